// The Windows program's platform: closures travel as WM_RUN_CLOSURE messages
// to the main window, repaints are InvalidateRect, the tick is GetTickCount64.
#include <windows.h>

#include "native/windows/app/shell/platform.h"
#include "native/windows/app/shell/workers.h"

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

    uint64_t tickMs() override { return GetTickCount64(); }
};

}  // namespace

ShellPlatform& windowsShellPlatform() {
    static WindowsShellPlatform platform;
    return platform;
}

}  // namespace qv
