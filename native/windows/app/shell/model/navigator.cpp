/*
 * Forwards page requests to a navigator held as a plain pointer in the model set; it is not owned,
 * so it must outlive its installation.
 */
#include "native/windows/app/shell/model/navigator.h"

#include "native/windows/app/shell/model/model_objects.h"

namespace qv {

Navigator* navigator() { return modelObjects().navigator; }
void setNavigator(Navigator* navigator) { modelObjects().navigator = navigator; }

void requestNavigation(AppState& state, const Route& route) {
    if (Navigator* n = navigator()) n->navigate(state, route);
}

void requestAccountReload(AppState& state) {
    if (Navigator* n = navigator()) n->reloadForAccount(state);
}

}  // namespace qv
