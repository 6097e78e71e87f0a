// The player windows' native EDIT controls (the rating comment, the danmaku
// input): their font, 13 DIP at the player window's DPI, kept while the DPI
// stays; and the procedure each puts in front of the control's own. Windows only.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include "internal/winutil/handles.h"

namespace qv::player {

// The font at the DPI it was made for, one of the base set's graphics objects.
struct EditControlFont {
    winutil::GdiObject<HFONT> font;
    UINT dpi = 0;
};

// The font for the player window's DPI (96 without the window). Made again
// when the DPI changed, and then also given to both EDIT controls.
HFONT editControlFont();

// Puts procedure in front of the EDIT's own one, which is kept in the
// control's user data (the class leaves that to us).
void subclassEdit(HWND edit, WNDPROC procedure);
// The message handed to the EDIT's own procedure.
LRESULT callEditBase(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
// Enter's, Ctrl+Enter's and Esc's characters: the player's edits take those
// keys themselves, and the control would beep at them.
bool isEditKeyChar(WPARAM character);

}  // namespace qv::player

#endif  // _WIN32
