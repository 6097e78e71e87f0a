// What start-up brings up on the UI thread, as scope owners: the COM
// apartment (the shell calls of the link opener need one) and GDI+. Declared
// in that order, so that on every way out GDI+ shuts down first and COM is
// uninitialised after it.
#pragma once

#include <windows.h>
// clang-format off
#include <objbase.h>
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on

namespace qv {

// A single-threaded apartment on the calling thread for the owner's life.
class ComApartment {
  public:
    ComApartment()
        : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComApartment() {
        // Each successful CoInitializeEx (S_FALSE included) is matched once.
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool ok() const { return SUCCEEDED(result_); }

  private:
    HRESULT result_;
};

// GDI+ for the owner's life. Every GDI+ object must be gone before it dies.
class GdiplusSession {
  public:
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        ok_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
        if (ok_) ++live();
    }
    ~GdiplusSession() {
        if (!ok_) return;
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
