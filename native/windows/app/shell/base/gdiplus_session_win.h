// GDI+ for the owner's life. Its end first destroys the installed set's
// graphics objects (base_objects.h), newest first, then shuts GDI+ down, so
// no GDI+ object of any layer outlives it; it also waits for a worker that
// draws with GDI+ (GdiplusWorkerUse). Windows only.
#pragma once

#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on

#include <mutex>
#include <shared_mutex>

#include "native/windows/app/shell/base/base_objects.h"

namespace qv {

class GdiplusSession;

// Held by a worker thread while it uses GDI+ (a picture made ahead of its
// paint): a session's end waits for it, and a worker that comes after the
// last session finds ok() false and leaves GDI+ alone.
class GdiplusWorkerUse {
  public:
    GdiplusWorkerUse() : lock_(mutex()) {}
    bool ok() const;

  private:
    friend class GdiplusSession;
    static std::shared_mutex& mutex() {
        static std::shared_mutex m;
        return m;
    }
    std::shared_lock<std::shared_mutex> lock_;
};

class GdiplusSession {
  public:
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        ok_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
        std::lock_guard use(GdiplusWorkerUse::mutex());
        if (ok_) ++live();
    }
    ~GdiplusSession() {
        if (!ok_) return;
        std::lock_guard use(GdiplusWorkerUse::mutex());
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
    friend class GdiplusWorkerUse;
    static int& live() {
        static int n = 0;
        return n;
    }
    ULONG_PTR token_ = 0;
    bool ok_ = false;
};

inline bool GdiplusWorkerUse::ok() const { return GdiplusSession::live() > 0; }

}  // namespace qv
