// The named fields as EDIT controls of the main window, and what the main
// window's procedure hands them.
//
//   setFieldOwner      the main window (parent of every field); installs the
//                      EDIT control backend and the registry as the state's
//                      field texts
//   runFieldKey        a key through the fields' rules, running the action
//                      they name; true when a rule took the key
//   runFieldAction     runs an action the fields' rules named (None: nothing)
//   setFocusTrace      told when a field gains or loses the keyboard focus
//                      (the smoke build writes it to its trace)
//   setFieldFont       the fields' font (owned by the main window), also sent
//                      to the fields that exist
//   textFieldProc      the fields' window procedure
//   fieldColors        WM_CTLCOLOREDIT / WM_CTLCOLORSTATIC of a field
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "native/windows/app/canvas/framework/text_fields.h"

namespace qv::canvas {

bool runFieldKey(FieldHandle window, int32_t virtualKey, int64_t keyData);
void runFieldAction(const Action& action);

void setFieldOwner(HWND mainWindow);
using FocusTrace = void (*)(const std::string& field, bool focused);
void setFocusTrace(FocusTrace trace);
void setFieldFont(HFONT font);

LRESULT CALLBACK textFieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// For a field with a background brush: sets the text colour #E6E8EE and the
// field's background colour on dc and returns the brush; null for any other
// control (the main window then does its default processing).
HBRUSH fieldColors(HWND control, HDC dc);

}  // namespace qv::canvas
