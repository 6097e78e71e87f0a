// DibSurface: a top-down 32-bit DIB section selected into its own memory DC,
// the image of every layered player window (spinner, overlay, side panel).
// The bits are premultiplied BGRA that GDI+ draws into directly (bitmap())
// and UpdateLayeredWindow reads through dc(). The surface is kept between
// paints and made again only when the size changes.
#pragma once

#include <windows.h>
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <memory>
#include <optional>

#include "internal/winutil/handles.h"

namespace qv::canvas {

class DibSurface {
  public:
    // Ready at w x h pixels; false (and empty) when GDI could not make it.
    bool prepare(int w, int h);
    void release();

    HDC dc() const { return dc_.get(); }
    void* bits() const { return bits_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The bits as a premultiplied ARGB GDI+ bitmap; null while empty.
    Gdiplus::Bitmap* bitmap() const { return view_.get(); }
    // Every pixel set to one premultiplied BGRA value.
    void fill(uint32_t bgra);

  private:
    // Members die in reverse order: the GDI+ view first, then the selection
    // goes back before the bitmap is deleted, the bitmap before its DC.
    winutil::MemoryDc dc_;
    winutil::GdiObject<HBITMAP> dib_;
    std::optional<winutil::SelectGuard> selection_;
    std::unique_ptr<Gdiplus::Bitmap> view_;
    void* bits_ = nullptr;
    int width_ = 0, height_ = 0;
};

// A top-down DIB section of w x h pixels (32 or 24 bits each) for dc (null:
// the screen), its pixels in *bits; empty, with *bits null, when GDI could
// not make it.
winutil::GdiObject<HBITMAP> topDownDib(HDC dc, int w, int h, void** bits, int bitsPerPixel = 32);

// Shows surface on a layered window at dst (screen pixels) with per-pixel
// alpha and one constant alpha for the whole layer.
bool blendLayered(HWND window, const DibSurface& surface, POINT dst, int constantAlpha);

}  // namespace qv::canvas
