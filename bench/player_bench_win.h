// A Wine benchmark of the player's windows, for main's life: GDI+, per-monitor
// DPI, the player's window classes as the program registers them with the
// floor's beside them, and the player window installed; and the number of
// paints each measurement takes from the command line.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "internal/winutil/window_class_win.h"
#include "native/windows/app/player/player_window_win.h"
#include "native/windows/app/shell/base/gdiplus_session_win.h"

namespace qv::bench {

// 200 unless the first argument says otherwise, and at least 10.
inline int paintsFrom(int argc, char** argv) {
    return argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
}

class PlayerBenchSession {
  public:
    PlayerBenchSession(const wchar_t* floorClass, WNDPROC floorProcedure) {
        if (!gdiplus_.ok()) return;
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        HINSTANCE instance = GetModuleHandleW(nullptr);
        player::registerPlayerWindowClasses(instance);
        winutil::registerWindowClass(instance, floorClass, floorProcedure,
                                     static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        player::installPlayerWindow();
    }
    PlayerBenchSession(const PlayerBenchSession&) = delete;
    PlayerBenchSession& operator=(const PlayerBenchSession&) = delete;
    bool ok() const { return gdiplus_.ok(); }

  private:
    GdiplusSession gdiplus_;
};

}  // namespace qv::bench
