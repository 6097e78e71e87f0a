// What the Wine benchmarks' floors keep of GDI+ from one paint to the next:
// the page fonts by size and weight and the symbol font by size, made on
// first use; and the conversions from the canvas's types they draw with.
// Everything here must go before GDI+ stops.
#pragma once

#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on

#include <map>
#include <memory>
#include <utility>

#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/canvas/toolkit/geometry.h"
#include "native/windows/app/canvas/toolkit/page_canvas.h"

namespace qv::bench {

inline Gdiplus::Color argb(canvas::Color c) { return Gdiplus::Color(canvas::toArgb(c)); }

inline Gdiplus::RectF rectF(const canvas::Rect& r) {
    return Gdiplus::RectF(r.x, r.y, r.width, r.height);
}

// A page brush made once for a recorded op: its colour, or its two-stop
// gradient over its area.
inline std::unique_ptr<Gdiplus::Brush> twoStopBrush(const canvas::PageBrush& b) {
    if (b.kind == canvas::PageBrush::Kind::Solid) {
        return std::make_unique<Gdiplus::SolidBrush>(argb(b.color));
    }
    auto mode = b.mode == canvas::GradientMode::Vertical ? Gdiplus::LinearGradientModeVertical
                                                         : Gdiplus::LinearGradientModeHorizontal;
    return std::make_unique<Gdiplus::LinearGradientBrush>(rectF(b.area), argb(b.start), argb(b.end),
                                                          mode);
}

class FloorFonts {
  public:
    Gdiplus::Font* text(float size, bool bold) {
        auto& slot = text_[std::make_pair(size, bold)];
        if (!slot) {
            slot = std::make_unique<Gdiplus::Font>(
                canvas::uiFontFamily(), size,
                bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        }
        return slot.get();
    }

    Gdiplus::Font* glyph(float size) {
        auto& slot = glyph_[size];
        if (!slot) {
            slot = std::make_unique<Gdiplus::Font>(canvas::symbolFontFamily(), size,
                                                   Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        }
        return slot.get();
    }

    void clear() {
        text_.clear();
        glyph_.clear();
    }

  private:
    std::map<std::pair<float, bool>, std::unique_ptr<Gdiplus::Font>> text_;
    std::map<float, std::unique_ptr<Gdiplus::Font>> glyph_;
};

}  // namespace qv::bench
