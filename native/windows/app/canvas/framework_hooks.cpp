#include "native/windows/app/canvas/framework_hooks.h"

namespace qv::canvas {

FrameworkHooks& frameworkHooks() {
    static FrameworkHooks* hooks = new FrameworkHooks();
    return *hooks;
}

void runAction(const Action& action) {
    if (frameworkHooks().handleAction) frameworkHooks().handleAction(action);
}

void invalidateRect(WindowHandle window, const PixelRect& r) {
    if (!window) return;
    if (frameworkHooks().invalidateRect) {
        frameworkHooks().invalidateRect(window, r);
    } else {
        platformInvalidateRect(window, r);
    }
}

}  // namespace qv::canvas
