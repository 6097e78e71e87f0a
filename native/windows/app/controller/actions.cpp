#include "native/windows/app/controller/actions.h"

#include <string>
#include <utility>

#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/sidebar.h"

namespace qv {

using canvas::Action;
using canvas::ActionKind;

namespace {

Action& lastAction() {
    static Action* action = new Action();
    return *action;
}

std::function<void(const Action&)>& trace() {
    static auto* fn = new std::function<void(const Action&)>();
    return *fn;
}

}  // namespace

const Action& lastHandledAction() { return lastAction(); }

void setActionTrace(std::function<void(const Action&)> fn) { trace() = std::move(fn); }

std::string describeAction(const Action& a) {
    return "kind=" + std::to_string(canvas::actionNumber(a.kind)) +
           " arg1=" + std::to_string(a.arg1) + " arg2=" + std::to_string(a.arg2) +
           " text=" + a.text + " text2=" + a.text2;
}

void handleAction(const Action& action) { handleActionOn(AppState::instance(), action); }

void handleActionOn(AppState& s, const Action& action) {
    // A copy: the region list the action came from is replaced by the next paint.
    const Action a = action;
    lastAction() = a;
    if (trace()) trace()(a);
    // While an update installs nothing runs; a forced update leaves only its own buttons.
    if (s.updateInstalling) return;
    bool updateKind = a.kind == ActionKind::CheckUpdate || a.kind == ActionKind::StartUpdate;
    if (s.updateRequired() && !updateKind) return;
    switch (a.kind) {
        case ActionKind::NavItem:
            s.navigate(sidebarRoute(a.arg1));
            break;
        case ActionKind::Back:
            if (!s.backStack.empty()) s.goBack();
            break;
        case ActionKind::Forward:
            if (!s.forwardStack.empty()) s.goForward();
            break;
        case ActionKind::Retry:
            if (s.ready) {
                s.loadPage();
            } else {
                s.startBootstrap(false);
            }
            break;
        case ActionKind::ShowLogin:
            s.showLoginDialog();
            break;
        case ActionKind::ToggleUserMenu:
            s.userMenuOpen = !s.userMenuOpen;
            s.repaint();
            break;
        case ActionKind::CloseDialog:
            s.closeModal();
            s.repaint();
            break;
        case ActionKind::CheckUpdate:
            s.startBootstrap(!s.updateRequired());
            break;
        default:
            break;
    }
}

}  // namespace qv
