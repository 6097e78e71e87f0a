// GDI+ for the owner's life. Its end first destroys the installed set's
// graphics objects (base_objects.h), newest first, then shuts GDI+ down, so
// no GDI+ object of any layer outlives it. Windows only.
#pragma once

#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on

#include "native/windows/app/shell/base/base_objects.h"

namespace qv {

class GdiplusSession {
  public:
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        ok_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
        if (ok_) ++live();
    }
    ~GdiplusSession() {
        if (!ok_) return;
        baseObjects().graphics.release();
        Gdiplus::GdiplusShutdown(token_);
        --live();
    }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    bool ok() const { return ok_; }

    // Sessions started and not yet shut down in this process.
    static int running() { return live(); }

  private:
    static int& live() {
        static int n = 0;
        return n;
    }
    ULONG_PTR token_ = 0;
    bool ok_ = false;
};

}  // namespace qv
