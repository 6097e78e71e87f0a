// The main window's paint buffer: a memory DC with a bitmap selected into it
// that holds the box being repainted, not the whole window (the window's
// own surface is the only whole frame kept). A small one is kept for the
// next paint; main_paint_win.cpp gives a large one back after its paint.
//
// The bitmap is a 24-bit DIB section: its pixels are mapped for it alone and
// go back to the system when it is deleted (a compatible bitmap's come from
// the C heap under Wine, which keeps a freed frame-sized block resident),
// and GDI+ draws into it as fast as into a compatible bitmap (a 32-bit DIB
// section sends it through a slow software path, under Wine above all).
//
// Members die in reverse order of declaration: the selection (declared last)
// puts the DC's first bitmap back before the bitmap is deleted, and the
// bitmap goes before its DC. Windows refuses to delete a bitmap that is still
// selected, which would leak one buffer per resize. (Tests give their own
// bitmap traits to see what is selected when a bitmap is deleted.)
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "internal/winutil/handles.h"
#include "native/windows/app/canvas/toolkit/dib_surface_win.h"

namespace qv {

template <typename BitmapTraits = winutil::GdiObjectTraits<HBITMAP>>
class BasicBackBuffer {
  public:
    // A DC holding a bitmap of at least width x height: the kept one when it
    // is as large, else a new one of just that size. Null when GDI refused
    // (the buffer is then empty and the next call tries again).
    HDC prepare(HDC reference, int width, int height) {
        if (!dc_) dc_.reset(CreateCompatibleDC(reference));
        if (!dc_) return nullptr;
        if (holds(width, height)) return dc_.get();
        selection_.reset();
        bitmap_.reset();
        width_ = height_ = 0;
        void* bits = nullptr;
        bitmap_.reset(canvas::topDownDib(reference, width, height, &bits, 24).release());
        if (!bitmap_) return nullptr;
        selection_.emplace(dc_.get(), bitmap_.get());
        width_ = width;
        height_ = height;
        return dc_.get();
    }

    // Gives the bitmap and the DC back.
    void release() {
        selection_.reset();
        bitmap_.reset();
        dc_.reset();
        width_ = height_ = 0;
    }

    // True when the kept bitmap has room for width x height.
    bool holds(int width, int height) const {
        return bitmap_ && width <= width_ && height <= height_;
    }

    int width() const { return width_; }
    int height() const { return height_; }
    // What a bitmap of width x height takes (rows are padded to 4 bytes).
    static int64_t bytesFor(int width, int height) {
        return ((int64_t{width} * 3 + 3) / 4) * 4 * int64_t{height};
    }
    int64_t bytes() const { return bitmap_ ? bytesFor(width_, height_) : 0; }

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
