// The main window's paint resources kept between paints (main_paint_win.cpp).
#pragma once

#include <windows.h>

#include <cstdint>

#include "native/windows/app/shell/program/back_buffer_win.h"

namespace qv {

// The back buffer every WM_PAINT of the main window draws into.
BackBuffer& mainBackBuffer();

// Starts reading and decoding the sidebar's logo on a worker (GDI+ must be
// up); the first paint takes the picture, waiting only for what is left of
// the decode. Without it, the first paint decodes the logo itself.
void startLoadingLogo();

// A wheel step has scrolled the page by shift pixels (planScroll): the kept
// frame is moved and what the step changes is painted at once; when that
// cannot be done (no whole frame kept yet, a repaint already pending, a
// dialog open, a step as tall as the page), the whole window is repainted as
// for any other change.
void scrollMainWindow(HWND window, int32_t shift);

}  // namespace qv
