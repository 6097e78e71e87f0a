// The Windows program's platform: closures travel as WM_RUN_CLOSURE messages
// to the main window, repaints are InvalidateRect (whole or part), a window
// comes to the front restored, the tick is GetTickCount64.
#include <windows.h>

#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/workers.h"

namespace qv {

namespace {

class WindowsShellPlatform final : public ShellPlatform {
  public:
    bool postClosure(WindowHandle window, Closure* closure) override {
        return PostMessageW(static_cast<HWND>(window), WM_RUN_CLOSURE, 0,
                            reinterpret_cast<LPARAM>(closure)) != FALSE;
    }

    void invalidate(WindowHandle window) override {
        InvalidateRect(static_cast<HWND>(window), nullptr, FALSE);
    }

    void invalidateRect(WindowHandle window, int32_t left, int32_t top, int32_t right,
                        int32_t bottom) override {
        RECT r{left, top, right, bottom};
        InvalidateRect(static_cast<HWND>(window), &r, FALSE);
    }

    void bringToFront(WindowHandle window) override {
        HWND w = static_cast<HWND>(window);
        if (w == nullptr) return;
        if (IsIconic(w)) ShowWindow(w, SW_RESTORE);
        SetForegroundWindow(w);
    }

    uint64_t tickMs() override { return GetTickCount64(); }
};

}  // namespace

ShellPlatform& windowsShellPlatform() {
    static WindowsShellPlatform platform;
    return platform;
}

}  // namespace qv
