#include <windows.h>

#include "native/windows/app/canvas/framework_hooks.h"

namespace qv::canvas {

void platformInvalidateRect(WindowHandle window, const PixelRect& r) {
    RECT rc{r.left, r.top, r.right, r.bottom};
    InvalidateRect(static_cast<HWND>(window), &rc, FALSE);
}

}  // namespace qv::canvas
