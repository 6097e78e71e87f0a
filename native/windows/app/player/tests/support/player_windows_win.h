// What the tests of the player's real windows under Wine share: the player's
// window classes registered once (start-up does it in the program), a message
// pump, and the player window shown and taken down again.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "native/windows/app/canvas/toolkit/dib_surface_win.h"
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

// A player window's kept bitmap as a 32-bit BMP named name in $QV_SHOT_DIR
// (colours premultiplied: over black); nothing without that folder.
inline void saveImage(const canvas::DibSurface& s, const char* name) {
    const char* dir = std::getenv("QV_SHOT_DIR");
    if (dir == nullptr || *dir == 0 || s.bits() == nullptr) return;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = s.width();
    info.biHeight = -s.height();
    info.biPlanes = 1;
    info.biBitCount = 32;
    const size_t bytes = static_cast<size_t>(s.width()) * s.height() * 4;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + bytes);
    std::string path = std::string(dir) + "/" + name + ".bmp";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(&file, sizeof file, 1, f);
    std::fwrite(&info, sizeof info, 1, f);
    std::fwrite(s.bits(), bytes, 1, f);
    std::fclose(f);
}

}  // namespace qv::playertest
