// Which page is current: navigation with history and the login gate, the
// back and forward steps, the replacement of the route without history; and
// the navigator that carries out AppState's controller operations.
#include <string>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/controller/handlers.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv::controller {

void navigate(AppState& s, const Route& wanted) {
    // A copy: the caller's route may live in one of the stacks changed below.
    const Route target = wanted;
    if (pageNeedsLogin(target.page) && !s.isLoggedIn()) {
        s.showLoginDialog();
        return;
    }
    // Before the first successful bootstrap there is no history to keep.
    if (s.ready) {
        if (target == s.route) return;
        s.backStack.push_back(s.route);
        if (s.backStack.size() > kBackStackLimit) s.backStack.erase(s.backStack.begin());
        s.forwardStack.clear();
    }
    s.route = target;
    s.scrollOffsets[s.route.key()] = 0;
    s.userMenuOpen = false;
    s.suggestionsOpen = false;
    if (s.modal != ModalKind::Update) s.modal = ModalKind::None;
    s.loadPage();
    s.repaint();
}

void goBack(AppState& s) {
    s.forwardStack.push_back(s.route);
    s.route = s.backStack.back();
    s.backStack.pop_back();
    s.loadPage();
    s.repaint();
}

void goForward(AppState& s) {
    s.backStack.push_back(s.route);
    s.route = s.forwardStack.back();
    s.forwardStack.pop_back();
    s.loadPage();
    s.repaint();
}

void restoreRoute(AppState& s, const Route& target) {
    s.route = target;
    // The page comes back where the user left it (an offset is made at 0 the
    // first time its route is shown), like a step back.
    s.scrollOffsets.try_emplace(s.route.key(), 0);
    s.loadPage();
    s.repaint();
}

void reloadForAccount(AppState& state) {
    state.loadPage();
    state.repaint();
}

Navigator& controllerNavigator() {
    struct ControllerNavigator final : Navigator {
        void navigate(AppState& s, const Route& target) override {
            controller::navigate(s, target);
        }
        void goBack(AppState& s) override { controller::goBack(s); }
        void goForward(AppState& s) override { controller::goForward(s); }
        void restoreRoute(AppState& s, const Route& target) override {
            controller::restoreRoute(s, target);
        }
        void loadPage(AppState& s) override { controller::loadPage(s); }
        void reloadForAccount(AppState& s) override { controller::reloadForAccount(s); }
        void startBootstrap(AppState& s, bool manual) override {
            controller::startBootstrap(s, manual);
        }
        void submitLoginForm(AppState& s) override { controller::submitLoginForm(s); }
        void sendEmailCode(AppState& s) override { controller::sendEmailCode(s); }
    };
    static ControllerNavigator navigator;
    return navigator;
}

}  // namespace qv::controller
