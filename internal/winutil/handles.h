// Scope owners of Windows handles: each handle kind has one owner type with
// one release function, so no caller closes, deletes or releases by hand.
//
//   UniqueOwner<Traits>  the move-only owner; Traits name the handle type, its
//                        empty value(s) and its release call
//   Handle               kernel objects (CloseHandle); null and
//                        INVALID_HANDLE_VALUE both count as empty;
//                        closeChecked closes one now and reports the result
//   GdiObject<T>         bitmaps, fonts, brushes, pens (DeleteObject)
//   MemoryDc             a DC from CreateCompatibleDC (DeleteDC)
//   InternetHandle       WinHTTP sessions, connections, requests
//   OwnedWindow          a window made for one object (DestroyWindow)
//   SelectGuard          a SelectObject undone when the guard dies, so an
//                        object is always deselected before its owner deletes
//                        it: declare the guard after the owners it selects
//   WindowDc             GetDC / ReleaseDC
//
// COM objects are held in Microsoft::WRL::ComPtr (<wrl/client.h>). Windows only.
#pragma once

#ifdef _WIN32

#include <windows.h>
#include <winhttp.h>

#include <utility>

namespace qv::winutil {

template <typename Traits>
class UniqueOwner {
  public:
    using Value = typename Traits::Value;

    UniqueOwner() = default;
    explicit UniqueOwner(Value v) : v_(v) {}
    ~UniqueOwner() { reset(); }
    UniqueOwner(const UniqueOwner&) = delete;
    UniqueOwner& operator=(const UniqueOwner&) = delete;
    UniqueOwner(UniqueOwner&& other) noexcept : v_(other.release()) {}
    UniqueOwner& operator=(UniqueOwner&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    Value get() const { return v_; }
    bool valid() const { return Traits::valid(v_); }
    explicit operator bool() const { return valid(); }

    // Gives the value up without releasing it.
    Value release() {
        Value v = v_;
        v_ = Traits::empty();
        return v;
    }
    // Releases the held value (if any) and takes v.
    void reset(Value v = Traits::empty()) {
        if (Traits::valid(v_)) Traits::close(v_);
        v_ = v;
    }

  private:
    Value v_ = Traits::empty();
};

struct KernelHandleTraits {
    using Value = HANDLE;
    static Value empty() { return nullptr; }
    static bool valid(Value v) { return v != nullptr && v != INVALID_HANDLE_VALUE; }
    static void close(Value v) { ::CloseHandle(v); }
};
using Handle = UniqueOwner<KernelHandleTraits>;

// Closes a kernel handle now and says whether the close succeeded: for a file
// just written a failed close can mean data that never reached the disk.
inline bool closeChecked(Handle& h) {
    HANDLE v = h.release();
    return !KernelHandleTraits::valid(v) || ::CloseHandle(v) != 0;
}

template <typename T>
struct GdiObjectTraits {
    using Value = T;
    static Value empty() { return nullptr; }
    static bool valid(Value v) { return v != nullptr; }
    static void close(Value v) { ::DeleteObject(v); }
};
template <typename T>
using GdiObject = UniqueOwner<GdiObjectTraits<T>>;

struct MemoryDcTraits {
    using Value = HDC;
    static Value empty() { return nullptr; }
    static bool valid(Value v) { return v != nullptr; }
    static void close(Value v) { ::DeleteDC(v); }
};
using MemoryDc = UniqueOwner<MemoryDcTraits>;

struct InternetHandleTraits {
    using Value = HINTERNET;
    static Value empty() { return nullptr; }
    static bool valid(Value v) { return v != nullptr; }
    static void close(Value v) { ::WinHttpCloseHandle(v); }
};
using InternetHandle = UniqueOwner<InternetHandleTraits>;

struct WindowTraits {
    using Value = HWND;
    static Value empty() { return nullptr; }
    static bool valid(Value v) { return v != nullptr; }
    static void close(Value v) { ::DestroyWindow(v); }
};
using OwnedWindow = UniqueOwner<WindowTraits>;

class SelectGuard {
  public:
    SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
    ~SelectGuard() {
        if (previous_ != nullptr && previous_ != HGDI_ERROR) ::SelectObject(dc_, previous_);
    }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

  private:
    HDC dc_;
    HGDIOBJ previous_;
};

class WindowDc {
  public:
    explicit WindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
    ~WindowDc() {
        if (dc_ != nullptr) ::ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return dc_; }

  private:
    HWND window_;
    HDC dc_;
};

}  // namespace qv::winutil

#endif  // _WIN32
