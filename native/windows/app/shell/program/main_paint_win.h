// The main window's paint resources kept between paints (main_paint_win.cpp).
#pragma once

#include <windows.h>

#include <cstdint>

#include "native/windows/app/shell/program/back_buffer_win.h"

namespace qv {

// The buffer the main window's paints draw their box into; between paints it
// holds at most a small box, never a whole frame.
BackBuffer& mainBackBuffer();

// Starts reading and decoding the sidebar's logo on a worker (GDI+ must be
// up); the first paint takes the picture, waiting only for what is left of
// the decode. Without it, the first paint decodes the logo itself.
void startLoadingLogo();

// A wheel step has scrolled the page by shift pixels (planScroll): the page's
// pixels are moved in the window and what the step changes is painted at
// once; when that cannot be done (the window not showing a whole frame of
// its size, hidden or minimised, a repaint already pending or left undone
// under the player, a dialog open, a step as tall as the page), the whole
// window is repainted as for any other change.
void scrollMainWindow(HWND window, int32_t shift);

}  // namespace qv
