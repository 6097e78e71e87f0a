// The main window's paint resources kept between paints (main_paint_win.cpp).
#pragma once

#include "native/windows/app/shell/program/back_buffer_win.h"

namespace qv {

// The back buffer every WM_PAINT of the main window draws into.
BackBuffer& mainBackBuffer();

// Gives back the back buffer and the logo picture: at shut-down, before
// GdiplusShutdown. A later paint makes them again.
void releaseMainPaint();

}  // namespace qv
