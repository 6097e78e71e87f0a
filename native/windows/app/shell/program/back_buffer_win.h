// The main window's back buffer: a memory DC with a compatible bitmap
// selected into it, kept from one paint to the next while the size stays.
// A compatible bitmap rather than a 32-bit DIB section: GDI+ draws into the
// latter through a slow software path (under Wine above all).
//
// Members die in reverse order of declaration: the selection (declared last)
// puts the DC's first bitmap back before the bitmap is deleted, and the
// bitmap goes before its DC. Windows refuses to delete a bitmap that is still
// selected, which would leak one buffer per resize. (Tests give their own
// bitmap traits to see what is selected when a bitmap is deleted.)
#pragma once

#include <windows.h>

#include <optional>

#include "internal/winutil/handles.h"

namespace qv {

template <typename BitmapTraits = winutil::GdiObjectTraits<HBITMAP>>
class BasicBackBuffer {
  public:
    // A DC holding a width x height bitmap compatible with reference: the
    // kept one when the size is unchanged. Null when GDI refused (the buffer
    // is then empty and the next call tries again).
    HDC prepare(HDC reference, int width, int height) {
        if (!dc_) dc_.reset(CreateCompatibleDC(reference));
        if (!dc_) return nullptr;
        if (bitmap_ && width == width_ && height == height_) return dc_.get();
        selection_.reset();
        bitmap_.reset(CreateCompatibleBitmap(reference, width, height));
        width_ = height_ = 0;
        if (!bitmap_) return nullptr;
        selection_.emplace(dc_.get(), bitmap_.get());
        width_ = width;
        height_ = height;
        return dc_.get();
    }

    // Gives the bitmap and the DC back (the main window's teardown).
    void release() {
        selection_.reset();
        bitmap_.reset();
        dc_.reset();
        width_ = height_ = 0;
    }

    // True when the kept bitmap is width x height: what it holds is the
    // last frame painted at that size.
    bool holds(int width, int height) const {
        return bitmap_ && width == width_ && height == height_;
    }

    HDC dc() const { return dc_.get(); }
    HBITMAP bitmap() const { return bitmap_.get(); }

  private:
    winutil::MemoryDc dc_;
    winutil::UniqueOwner<BitmapTraits> bitmap_;
    std::optional<winutil::SelectGuard> selection_;
    int width_ = 0, height_ = 0;
};

using BackBuffer = BasicBackBuffer<>;

}  // namespace qv
