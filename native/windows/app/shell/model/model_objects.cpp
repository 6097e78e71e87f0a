/*
 * Looks everything up in the installed set, so installing another also switches
 * AppState::instance() and the seams.
 */
#include "native/windows/app/shell/model/model_objects.h"

namespace qv {

ModelObjects& modelObjects() { return InstalledSet<ModelObjects>::current(); }

ModelObjects* installObjects(ModelObjects* objects) {
    return InstalledSet<ModelObjects>::install(objects);
}

AppState& AppState::instance() { return modelObjects().state; }

}  // namespace qv
