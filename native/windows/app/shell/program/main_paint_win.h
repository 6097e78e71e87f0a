// The main window's paint resources kept between paints (main_paint_win.cpp).
#pragma once

#include "native/windows/app/shell/program/back_buffer_win.h"

namespace qv {

// The back buffer every WM_PAINT of the main window draws into.
BackBuffer& mainBackBuffer();

}  // namespace qv
