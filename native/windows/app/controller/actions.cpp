#include "native/windows/app/controller/actions.h"

#include <string>
#include <utility>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/controller/controller_objects.h"

#include "native/windows/app/shell/model/app_state.h"

namespace qv {

using canvas::Action;
using canvas::ActionKind;

namespace {

Action& lastAction() { return controllerObjects().lastAction; }

std::function<void(const Action&)>& trace() { return controllerObjects().trace; }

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
    controller::handleAction(s, a);
}

}  // namespace qv
