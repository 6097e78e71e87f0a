#include "native/windows/app/canvas/toolkit/dib_surface_win.h"

#include <algorithm>

namespace qv::canvas {

bool DibSurface::prepare(int w, int h) {
    if (dib_ && w == width_ && h == height_) return true;
    release();
    if (w < 1 || h < 1) return false;
    dc_.reset(CreateCompatibleDC(nullptr));
    if (!dc_) return false;
    void* bits = nullptr;
    dib_ = topDownDib(dc_.get(), w, h, &bits);
    if (!dib_ || bits == nullptr) {
        release();
        return false;
    }
    selection_.emplace(dc_.get(), dib_.get());
    view_ = std::make_unique<Gdiplus::Bitmap>(w, h, w * 4, PixelFormat32bppPARGB,
                                              static_cast<BYTE*>(bits));
    bits_ = bits;
    width_ = w;
    height_ = h;
    return true;
}

winutil::GdiObject<HBITMAP> topDownDib(HDC dc, int w, int h, void** bits, int bitsPerPixel) {
    *bits = nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    info.bmiHeader.biCompression = BI_RGB;
    winutil::GdiObject<HBITMAP> dib(CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0));
    if (!dib) *bits = nullptr;
    return dib;
}

void DibSurface::release() {
    view_.reset();
    selection_.reset();
    dib_.reset();
    dc_.reset();
    bits_ = nullptr;
    width_ = height_ = 0;
}

void DibSurface::fill(uint32_t bgra) {
    if (bits_ == nullptr) return;
    auto* p = static_cast<uint32_t*>(bits_);
    std::fill(p, p + static_cast<size_t>(width_) * static_cast<size_t>(height_), bgra);
}

bool blendLayered(HWND window, const DibSurface& surface, POINT dst, int constantAlpha) {
    if (window == nullptr || surface.dc() == nullptr) return false;
    SIZE size{surface.width(), surface.height()};
    POINT src{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(std::clamp(constantAlpha, 0, 255)),
                        AC_SRC_ALPHA};
    return UpdateLayeredWindow(window, nullptr, &dst, &size, surface.dc(), &src, 0, &blend,
                               ULW_ALPHA) != FALSE;
}

}  // namespace qv::canvas
