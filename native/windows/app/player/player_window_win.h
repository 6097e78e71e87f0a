// The player window on Windows: the top-level QuorvexPlayer with its custom
// frame, the black video child mpv renders into, the side panel's child, the
// overlay's and spinner's owned popups, full screen, keys and timers.
//
// The rules (sizes, layout, keys, the tick's duties) are portable
// (player_window.h); this file only makes the windows and the Windows calls.
#pragma once

#ifdef _WIN32

#include <windows.h>

namespace qv::player {

// Timers of the player window.
inline constexpr UINT_PTR kTickTimer = 1;     // 100 ms, for the life of the program
inline constexpr UINT_PTR kFadeTimer = 2;     // 15 ms, overlay fade
inline constexpr UINT_PTR kSpinnerTimer = 3;  // 16 ms, while the spinner shows
inline constexpr UINT_PTR kClickTimer = 4;    // 230 ms, a single click on the video pauses
inline constexpr UINT_PTR kPresentTimer = 5;  // once: a slow address shows the window

LRESULT CALLBACK playerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK videoWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK spinnerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registers the classes of these windows and the overlay's for the module
// instance (QuorvexPlayer, QuorvexVideo, QuorvexSide, QuorvexOverlay,
// QuorvexSpin). playerProcedure is the player frame's: playerWndProc, or
// the program's wrapper of it.
void registerPlayerWindowClasses(HINSTANCE instance, WNDPROC playerProcedure = playerWndProc);

// Installs these windows as the player's window (setPlayerWindow) and the
// side panel's (side/side_win.h). Called once at start-up, after the classes
// are registered.
void installPlayerWindow();

// Creates every player window once (nothing for those that exist).
void createPlayerWindow();
// Creates, hidden, only the player window and its video window.
void createPlayerVideoWindow();
void layoutPlayerChildren();
void placeOverlay();
void setFullscreen(bool on);
void toggleMaximize();
// Shown when hidden, restored when minimised, brought to the foreground.
void presentPlayerWindow();
void hidePlayerPopups();
bool isPlayerWindowShown();
void updateSpinner();
void paintSpinner();
// The player window's DPI (the system's before it exists) over 96.
float playerDpiScale();

}  // namespace qv::player

#endif  // _WIN32
