// The named fields as EDIT controls of the main window, and what the main
// window's procedure hands them.
//
//   setFieldOwner      the main window (parent of every field); installs the
//                      EDIT control backend and the shell's fieldText hook
//   setFieldFont       the fields' font (owned by the main window), also sent
//                      to the fields that exist
//   textFieldProc      the fields' window procedure
//   fieldColors        WM_CTLCOLOREDIT / WM_CTLCOLORSTATIC of a field
#pragma once

#include <windows.h>

namespace qv::canvas {

void setFieldOwner(HWND mainWindow);
void setFieldFont(HFONT font);

LRESULT CALLBACK textFieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// For a field with a background brush: sets the text colour #E6E8EE and the
// field's background colour on dc and returns the brush; null for any other
// control (the main window then does its default processing).
HBRUSH fieldColors(HWND control, HDC dc);

}  // namespace qv::canvas
