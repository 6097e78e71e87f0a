// What the Wine benchmarks' floors keep of GDI+ from one paint to the next:
// the page fonts by size and weight and the symbol font by size, made on
// first use; a recorded frame's figures and brushes, made once, and the
// drawing of its shapes and glyphs with them; and the conversions from the
// canvas's types. Everything here must go before GDI+ stops.
#pragma once

#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on

#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/canvas/toolkit/geometry.h"
#include "native/windows/app/canvas/toolkit/page_canvas.h"
#include "native/windows/app/canvas/toolkit/path_builder.h"
#include "native/windows/app/canvas/toolkit/path_sink_win.h"
#include "native/windows/app/canvas/toolkit/recording_canvas.h"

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

// One figure (its path data, else its rounded rectangle) and one brush per
// recorded op, and a pen and a brush recoloured per stroke and glyph.
class FloorFigures {
  public:
    FloorFonts fonts;

    void prepare(const std::vector<canvas::DrawOp>& ops) {
        paths_.clear();
        brushes_.clear();
        for (const canvas::DrawOp& op : ops) {
            auto path = std::make_unique<Gdiplus::GraphicsPath>(Gdiplus::FillModeWinding);
            canvas::GdiplusPathSink sink(*path);
            canvas::PathBuilder builder(sink);
            if (op.kind == canvas::DrawOp::Kind::FillPath ||
                op.kind == canvas::DrawOp::Kind::StrokePath) {
                builder.addSvgPath(op.path, op.size, op.rect.x, op.rect.y);
            } else {
                builder.addRoundRect(op.rect, op.radius);
            }
            paths_.push_back(std::move(path));
            brushes_.push_back(twoStopBrush(op.brush));
        }
        glyphFormat_.SetAlignment(Gdiplus::StringAlignmentCenter);
        glyphFormat_.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    }

    Gdiplus::Brush* brush(std::size_t i) { return brushes_[i].get(); }

    // Op `i` when it is a fill, a stroke or a glyph; false for the rest
    // (text, icons, pictures), which each floor draws its own way.
    bool draw(Gdiplus::Graphics& g, const canvas::DrawOp& op, std::size_t i) {
        switch (op.kind) {
            case canvas::DrawOp::Kind::FillRoundRect:
            case canvas::DrawOp::Kind::FillClipped:
            case canvas::DrawOp::Kind::FillPath:
                g.FillPath(brushes_[i].get(), paths_[i].get());
                return true;
            case canvas::DrawOp::Kind::StrokeRoundRect:
            case canvas::DrawOp::Kind::StrokePath:
                pen_.SetColor(argb(op.color));
                pen_.SetWidth(op.pen);
                g.DrawPath(&pen_, paths_[i].get());
                return true;
            case canvas::DrawOp::Kind::Glyph: {
                wchar_t ch = static_cast<wchar_t>(op.glyph);
                solid_.SetColor(argb(op.color));
                g.DrawString(&ch, 1, fonts.glyph(op.size), rectF(op.rect), &glyphFormat_, &solid_);
                return true;
            }
            default:
                return false;
        }
    }

  private:
    std::vector<std::unique_ptr<Gdiplus::GraphicsPath>> paths_;
    std::vector<std::unique_ptr<Gdiplus::Brush>> brushes_;
    Gdiplus::StringFormat glyphFormat_{Gdiplus::StringFormatFlagsNoWrap |
                                       Gdiplus::StringFormatFlagsNoClip};
    Gdiplus::Pen pen_{Gdiplus::Color(255, 255, 255, 255), 1};
    Gdiplus::SolidBrush solid_{Gdiplus::Color(255, 255, 255, 255)};
};

}  // namespace qv::bench
