// What the tests of the player's real windows under Wine share: the window
// classes the player window makes its windows of (start-up registers them in
// the program), a message pump, GDI+ for one test, and the player window
// shown and taken down again.
#pragma once

#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on

#include "native/windows/app/player/overlay/overlay_win.h"
#include "native/windows/app/player/player_state.h"
#include "native/windows/app/player/player_window_win.h"

namespace qv::playertest {

inline HWND hwnd(WindowHandle w) { return static_cast<HWND>(w); }

inline void registerWindowClass(const wchar_t* name, WNDPROC proc, HBRUSH background) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

// The player window, its video child, side panel, overlay and spinner.
inline void registerPlayerClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    registerWindowClass(L"QuorvexPlayer", player::playerWndProc, black);
    registerWindowClass(L"QuorvexVideo", player::videoWndProc, black);
    registerWindowClass(L"QuorvexSide", player::sideWndProc, nullptr);
    registerWindowClass(L"QuorvexOverlay", player::overlayWndProc, nullptr);
    registerWindowClass(L"QuorvexSpin", player::spinnerWndProc, nullptr);
}

inline void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// GDI+ for one test; declared before the world so that the world's GDI+
// objects (the canvas caches) go before GDI+ stops.
struct GdiplusRun {
    ULONG_PTR token = 0;
    Gdiplus::Status status;
    GdiplusRun() {
        Gdiplus::GdiplusStartupInput input;
        status = Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ~GdiplusRun() {
        if (status == Gdiplus::Ok) Gdiplus::GdiplusShutdown(token);
    }
};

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
