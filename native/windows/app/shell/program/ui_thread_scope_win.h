// What start-up brings up on the UI thread, as scope owners: the COM
// apartment (the shell calls of the link opener need one) and GDI+
// (gdiplus_session_win.h). Declared in that order, so that on every way out
// GDI+ shuts down first and COM is uninitialised after it.
#pragma once

#include <windows.h>
#include <objbase.h>

#include "native/windows/app/shell/base/gdiplus_session_win.h"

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

}  // namespace qv
