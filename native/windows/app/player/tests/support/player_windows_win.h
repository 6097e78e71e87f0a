// What the tests of the player's real windows under Wine share: the player's
// window classes registered once (start-up does it in the program), a message
// pump, and the player window shown and taken down again.
#pragma once

#include <windows.h>

#include "native/windows/app/player/player_state.h"
#include "native/windows/app/player/player_window_win.h"

namespace qv::playertest {

inline HWND hwnd(WindowHandle w) { return static_cast<HWND>(w); }

inline void registerPlayerClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    player::registerPlayerWindowClasses(GetModuleHandleW(nullptr));
}

inline void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// The player window shown and in front, its first messages handled.
inline void showPlayerWindow() {
    HWND player = hwnd(player::playerState().playerWindow);
    ShowWindow(player, SW_SHOWNORMAL);
    SetForegroundWindow(player);
    pump();
}

// Every window the player made, the owned ones before their owner.
inline void destroyPlayerWindows() {
    player::PlayerState& ps = player::playerState();
    for (WindowHandle w : {ps.danmakuHost, ps.spinnerWindow, ps.overlayWindow, ps.playerWindow}) {
        if (w != nullptr) DestroyWindow(hwnd(w));
    }
    pump();
}

}  // namespace qv::playertest
