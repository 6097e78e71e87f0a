// The main window on Windows: its window procedure, its paint handler, the
// process-wide objects start-up makes for the player's window classes, and
// the start-up and shut-down of the program around them.
#pragma once

#include <windows.h>

namespace qv {

inline constexpr const wchar_t* kMainWindowClass = L"QuorvexNative";
inline constexpr const wchar_t* kMainWindowTitle = L"Lumavo";

LRESULT CALLBACK mainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The player window's procedure with what the main window must hear of it:
// once the player moves, hides or goes below, the main window repaints what
// it left undone under it.
LRESULT CALLBACK playerFrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// WM_PAINT of the main window (main_paint_win.cpp).
void paintMainWindowMessage(HWND window);
// Told after every paint whether it was a whole one and whether a page was
// painted (the program was ready); none by default.
void setPaintObserver(void (*observer)(bool whole, bool ready));

// Set by start-up: the process instance (the player creates its windows
// with it) and the brushes of the player's panels and input host.
HINSTANCE programInstance();
HBRUSH inputBrush();
HBRUSH panelBrush();

struct ProgramOptions {
    // Each action the main window runs is written to the standard error
    // stream (the smoke build, whose test reads it).
    bool traceActions = false;
    // The first painted frame and the first painted page are written to the
    // standard error stream with the milliseconds since the process started.
    bool traceFirstFrames = false;
    // After each whole paint whose hit regions or placed fields changed, one
    // "regions {...}" line with them goes to the standard error stream (the
    // smoke build: its tests find what to click there).
    bool traceRegions = false;
    // A field that gains or loses the keyboard focus is written to the
    // standard error stream as "focus NAME" or "blur NAME" (the smoke build:
    // its tests type once the field has the focus).
    bool traceFocus = false;
    // Opened links are written to the standard error stream as "open link
    // ADDRESS" instead of being handed to the shell (the smoke build: no
    // browser starts in a test).
    bool recordLinks = false;
    // The layered-window danmaku layer may stand in when no composition
    // layer can be made (off: the smoke build's check of the failure path).
    bool danmakuStandIn = true;
};

// The whole life of the GUI program from wWinMain; returns only when start-up
// fails (exit code 1); otherwise the process ends with code 0 after the
// message loop.
int runProgram(HINSTANCE instance, int showCommand, const ProgramOptions& options);

}  // namespace qv
