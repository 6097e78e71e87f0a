// Without a windowing system a part of a window repaints as the whole.
#include "native/windows/app/canvas/framework_hooks.h"
#include "native/windows/app/shell/workers.h"

namespace qv::canvas {

void platformInvalidateRect(WindowHandle window, const PixelRect&) { invalidateWindow(window); }

}  // namespace qv::canvas
