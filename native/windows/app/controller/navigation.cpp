// Which page is current: navigation with history and the login gate, the
// back and forward steps, and the replacement of the route without history.
#include <string>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv {

void AppState::navigate(const Route& wanted) {
    // A copy: the caller's route may live in one of the stacks changed below.
    const Route target = wanted;
    if (pageNeedsLogin(target.page) && !isLoggedIn()) {
        showLoginDialog();
        return;
    }
    // Before the first successful bootstrap there is no history to keep.
    if (ready) {
        if (target == route) return;
        backStack.push_back(route);
        if (backStack.size() > kBackStackLimit) backStack.erase(backStack.begin());
        forwardStack.clear();
    }
    route = target;
    scrollOffsets[route.key()] = 0;
    userMenuOpen = false;
    suggestionsOpen = false;
    if (modal != ModalKind::Update) modal = ModalKind::None;
    loadPage();
    repaint();
}

void AppState::goBack() {
    forwardStack.push_back(route);
    route = backStack.back();
    backStack.pop_back();
    loadPage();
    repaint();
}

void AppState::goForward() {
    backStack.push_back(route);
    route = forwardStack.back();
    forwardStack.pop_back();
    loadPage();
    repaint();
}

void AppState::restoreRoute(const Route& target) {
    route = target;
    // The page comes back where the user left it (an offset is made at 0 the
    // first time its route is shown), like a step back.
    scrollOffsets.try_emplace(route.key(), 0);
    loadPage();
    repaint();
}

namespace controller {

void reloadForAccount(AppState& state) {
    state.loadPage();
    state.repaint();
}

Navigator& controllerNavigator() {
    struct ByHistory final : Navigator {
        void navigate(AppState& state, const Route& route) override { state.navigate(route); }
        void reloadForAccount(AppState& state) override { controller::reloadForAccount(state); }
    };
    static ByHistory navigator;
    return navigator;
}

}  // namespace controller

}  // namespace qv
