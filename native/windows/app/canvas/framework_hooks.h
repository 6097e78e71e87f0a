// Operations of the action controller, the login dialog and the main window
// that the page framework calls without knowing them. They are installed at
// start-up by their owners; an operation that is not installed does nothing.
//
//   handleAction       AppState::handleAction: the one entry of every click,
//                      Enter and field change that runs an action
//   closeModal         AppState::closeModal, with its own refusals
//   onUsernameChecked  the reply of the register form's username check
//   invalidateRect     repaint of part of the main window (InvalidateRect);
//                      the Windows tree defaults to InvalidateRect itself
#pragma once

#include <cstdint>
#include <functional>

#include "native/windows/app/canvas/action.h"
#include "native/windows/app/canvas/hit_regions.h"
#include "native/windows/app/shell/platform.h"
#include "native/windows/app/shell/request_layer.h"

namespace qv {
class AppState;
}

namespace qv::canvas {

struct FrameworkHooks {
    std::function<void(const Action&)> handleAction;
    std::function<void(AppState&)> closeModal;
    std::function<void(AppState&, const ApiResponse&, int32_t generation)> onUsernameChecked;
    std::function<void(WindowHandle, const PixelRect&)> invalidateRect;
};

FrameworkHooks& frameworkHooks();

// Runs an action through the installed handler; nothing when none is.
void runAction(const Action& action);

// Repaints a part of the window (no erase) through the hook, else the
// platform's own call (the whole window where there is none).
void invalidateRect(WindowHandle window, const PixelRect& r);

// The platform's rectangle repaint: InvalidateRect on Windows; natively the
// whole window through the shell platform.
void platformInvalidateRect(WindowHandle window, const PixelRect& r);

}  // namespace qv::canvas
