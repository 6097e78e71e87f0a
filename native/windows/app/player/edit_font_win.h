// The font of the player windows' native EDIT controls (the rating
// comment, the danmaku input): 13 DIP at the player window's DPI, kept
// while the DPI stays. Windows only.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include "internal/winutil/handles.h"

namespace qv::player {

struct EditFontCache {
    winutil::GdiObject<HFONT> font;
    UINT dpi = 0;
};

// The font for the player window's DPI (96 without the window). Made again
// when the DPI changed, and then also given to both EDIT controls.
HFONT editControlFont();

}  // namespace qv::player

#endif  // _WIN32
