#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "internal/winutil/wide.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/canvas/toolkit/path_builder.h"
#include "native/windows/app/canvas/toolkit/path_sink_win.h"
#include "native/windows/app/canvas/toolkit/toolkit_objects.h"

namespace qv::canvas {

// ---- caches -------------------------------------------------------------------

struct GdiCanvasCaches {
    std::unique_ptr<Gdiplus::FontFamily> ui, player, symbol;
    std::unique_ptr<Gdiplus::StringFormat> typographic;
    // The player's text fonts by pixel size and style, and its glyph fonts.
    std::map<std::pair<float, int>, std::unique_ptr<Gdiplus::Font>> playerFonts;
    std::map<float, std::unique_ptr<Gdiplus::Font>> symbolFonts;
};

namespace {

GdiCanvasCaches& caches() { return graphicsObject<GdiCanvasCaches>(); }

// The first family of the list that GDI+ can make; else the last attempt,
// whose fonts then fail.
std::unique_ptr<Gdiplus::FontFamily> firstFamily(std::initializer_list<const wchar_t*> names) {
    std::unique_ptr<Gdiplus::FontFamily> f;
    for (const wchar_t* n : names) {
        f = std::make_unique<Gdiplus::FontFamily>(n);
        if (f->GetLastStatus() == Gdiplus::Ok && f->IsAvailable()) break;
    }
    return f;
}

const Gdiplus::FontFamily* cached(std::unique_ptr<Gdiplus::FontFamily>& slot,
                                  std::initializer_list<const wchar_t*> names) {
    if (!slot) slot = firstFamily(names);
    return slot.get();
}

}  // namespace

const Gdiplus::FontFamily* uiFontFamily() {
    return cached(caches().ui, {L"Microsoft YaHei UI", L"Microsoft YaHei", L"Segoe UI"});
}

const Gdiplus::FontFamily* playerFontFamily() {
    return cached(caches().player,
                  {L"Microsoft YaHei UI", L"Microsoft YaHei", L"Segoe UI", L"Arial"});
}

const Gdiplus::FontFamily* symbolFontFamily() {
    return cached(caches().symbol, {L"Segoe Fluent Icons", L"Segoe MDL2 Assets"});
}

const Gdiplus::StringFormat* typographicFormat() {
    auto& slot = caches().typographic;
    if (!slot) {
        const Gdiplus::StringFormat* generic = Gdiplus::StringFormat::GenericTypographic();
        slot.reset(generic ? generic->Clone() : nullptr);
        if (!slot) slot = std::make_unique<Gdiplus::StringFormat>();  // some usable format
        slot->SetFormatFlags(slot->GetFormatFlags() |
                             Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
    }
    return slot.get();
}

namespace {

// Regular (0) or bold (1) player text at a pixel size of at least 6.
Gdiplus::Font* playerFont(float size, int style) {
    size = std::max(6.0f, size);
    auto& slot = caches().playerFonts[{size, style == 1 ? 1 : 0}];
    if (!slot) {
        slot = std::make_unique<Gdiplus::Font>(
            playerFontFamily(), size,
            style == 1 ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    }
    return slot.get();
}

Gdiplus::Font* symbolFont(float size) {
    size = std::max(6.0f, size);
    auto& slot = caches().symbolFonts[size];
    if (!slot) {
        slot = std::make_unique<Gdiplus::Font>(symbolFontFamily(), size, Gdiplus::FontStyleRegular,
                                               Gdiplus::UnitPixel);
    }
    return slot.get();
}

}  // namespace

std::wstring canvasText(std::string_view utf8) { return winutil::toWide(utf8); }

Gdiplus::Color gdiColor(Color c) { return Gdiplus::Color(toArgb(c)); }

Gdiplus::StringAlignment alignmentOf(int align) {
    switch (align) {
        case 1:
            return Gdiplus::StringAlignmentCenter;
        case 2:
            return Gdiplus::StringAlignmentFar;
        default:
            return Gdiplus::StringAlignmentNear;
    }
}

// ---- shapes -----------------------------------------------------------------

namespace {

Rect nonNegative(Rect r) {
    r.width = std::max(0.0f, r.width);
    r.height = std::max(0.0f, r.height);
    return r;
}

}  // namespace

void GdiCanvas::fillRoundRect(const Rect& r, Color c, float radius) {
    if (r.width <= 0 || r.height <= 0 || (c >> 24) == 0) return;
    Gdiplus::SolidBrush brush(gdiColor(c));
    if (radius < 0.5f) {
        note(graphics->FillRectangle(&brush, r.x, r.y, r.width, r.height));
        return;
    }
    Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
    GdiplusPathSink sink(path);
    PathBuilder(sink).addRoundRectClamped(r, radius);
    note(sink.lastStatus);
    note(graphics->FillPath(&brush, &path));
}

void GdiCanvas::strokeRoundRect(const Rect& r, Color c, float radius, float pen) {
    Rect inset{r.x + pen / 2, r.y + pen / 2, r.width - pen, r.height - pen};
    Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
    GdiplusPathSink sink(path);
    PathBuilder(sink).addRoundRectClamped(inset, std::max(0.0f, radius - pen / 2));
    note(sink.lastStatus);
    Gdiplus::Pen p(gdiColor(c), pen);
    note(graphics->DrawPath(&p, &path));
}

void GdiCanvas::fillCircle(float cx, float cy, float radius, Color c) {
    Gdiplus::SolidBrush brush(gdiColor(c));
    note(graphics->FillEllipse(&brush, cx - radius, cy - radius, 2 * radius, 2 * radius));
}

void GdiCanvas::fillLinearGradient(const Rect& r, const std::vector<uint32_t>& stops, float radius,
                                   float angle) {
    if (r.width <= 0 || r.height <= 0 || stops.empty()) return;
    Gdiplus::RectF grown(r.x - 1, r.y - 1, r.width + 2, r.height + 2);
    Gdiplus::LinearGradientBrush brush(grown, Gdiplus::Color(stops.front()),
                                       Gdiplus::Color(stops.back()), angle, FALSE);
    note(brush.SetWrapMode(Gdiplus::WrapModeTileFlipXY));
    if (stops.size() > 2) {
        std::vector<Gdiplus::Color> colors;
        std::vector<Gdiplus::REAL> positions;
        for (size_t i = 0; i < stops.size(); ++i) {
            colors.emplace_back(stops[i]);
            positions.push_back(static_cast<Gdiplus::REAL>(i) /
                                static_cast<Gdiplus::REAL>(stops.size() - 1));
        }
        note(brush.SetInterpolationColors(colors.data(), positions.data(),
                                          static_cast<INT>(colors.size())));
    }
    Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
    GdiplusPathSink sink(path);
    PathBuilder(sink).addRoundRectClamped(r, radius);
    note(sink.lastStatus);
    note(graphics->FillPath(&brush, &path));
}

void GdiCanvas::fillVerticalGradient(const Rect& r, Color top, Color bottom) {
    if (r.width <= 0 || r.height <= 0) return;
    Gdiplus::RectF area(0, r.y - 1, r.width, r.height + 2);
    Gdiplus::LinearGradientBrush brush(area, gdiColor(top), gdiColor(bottom),
                                       Gdiplus::LinearGradientModeVertical);
    note(brush.SetWrapMode(Gdiplus::WrapModeTileFlipXY));
    note(graphics->FillRectangle(&brush, r.x, r.y, r.width, r.height));
}

// ---- text -------------------------------------------------------------------

void GdiCanvas::drawString(const Rect& r, std::string_view text, Color c, float size, int align,
                           int style, Gdiplus::StringFormat& format) {
    std::wstring w = canvasText(text);
    if (w.empty() || r.width < 1 || r.height < 1) return;
    Gdiplus::Font* font = playerFont(size, style);
    note(font->GetLastStatus());
    note(format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter));
    note(format.SetAlignment(alignmentOf(align)));
    Gdiplus::SolidBrush brush(gdiColor(c));
    note(graphics->DrawString(w.c_str(), static_cast<INT>(w.size()), font,
                              Gdiplus::RectF(r.x, r.y, r.width, r.height), &format, &brush));
}

void GdiCanvas::drawText(const Rect& r, std::string_view text, Color c, float size, int align,
                         int style) {
    std::unique_ptr<Gdiplus::StringFormat> f(typographicFormat()->Clone());
    if (!f) return;
    note(f->SetFormatFlags(f->GetFormatFlags() | Gdiplus::StringFormatFlagsNoWrap |
                           Gdiplus::StringFormatFlagsLineLimit));
    note(f->SetLineAlignment(Gdiplus::StringAlignmentCenter));
    drawString(r, text, c, size, align, style, *f);
}

void GdiCanvas::drawTextBox(const Rect& r, std::string_view text, Color c, float size, int align,
                            int style, bool wrap, int lineAlign) {
    std::unique_ptr<Gdiplus::StringFormat> f(typographicFormat()->Clone());
    if (!f) return;
    INT flags = f->GetFormatFlags() | Gdiplus::StringFormatFlagsLineLimit;
    flags = wrap ? (flags & ~Gdiplus::StringFormatFlagsNoWrap)
                 : (flags | Gdiplus::StringFormatFlagsNoWrap);
    note(f->SetFormatFlags(flags));
    note(f->SetLineAlignment(alignmentOf(lineAlign)));
    drawString(r, text, c, size, align, style, *f);
}

float GdiCanvas::measureText(std::string_view text, float size, int style) {
    std::wstring w = canvasText(text);
    if (w.empty()) return 0;
    Gdiplus::RectF box;
    note(graphics->MeasureString(w.c_str(), static_cast<INT>(w.size()), playerFont(size, style),
                                 Gdiplus::RectF(0, 0, 0, 0), typographicFormat(), &box));
    return std::ceil(box.Width);
}

float GdiCanvas::measureWrapped(std::string_view text, float size, float width, int style) {
    std::wstring w = canvasText(text);
    if (w.empty() || width < 2) return 0;
    std::unique_ptr<Gdiplus::StringFormat> f(typographicFormat()->Clone());
    if (!f) return 0;
    note(f->SetFormatFlags(f->GetFormatFlags() & ~Gdiplus::StringFormatFlagsNoWrap));
    Gdiplus::RectF box;
    note(graphics->MeasureString(w.c_str(), static_cast<INT>(w.size()), playerFont(size, style),
                                 Gdiplus::RectF(0, 0, width, width * 100000.0f), f.get(), &box));
    return std::ceil(box.Height);
}

// ---- glyphs and crown -------------------------------------------------------------

void GdiCanvas::drawGlyph(wchar_t ch, const Rect& r, Color c, float size) {
    Gdiplus::Font* font = symbolFont(size);
    Gdiplus::StringFormat f(Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsNoClip);
    note(f.SetAlignment(Gdiplus::StringAlignmentCenter));
    note(f.SetLineAlignment(Gdiplus::StringAlignmentCenter));
    Gdiplus::SolidBrush brush(gdiColor(c));
    Rect box = nonNegative(r);
    note(graphics->DrawString(&ch, 1, font, Gdiplus::RectF(box.x, box.y, box.width, box.height), &f,
                              &brush));
}

void GdiCanvas::drawCrown(float x, float y, float w, float h) {
    const float pts[7][2] = {{0.08f, 0.84f}, {0.04f, 0.28f}, {0.30f, 0.52f}, {0.50f, 0.10f},
                             {0.70f, 0.52f}, {0.96f, 0.28f}, {0.92f, 0.84f}};
    Gdiplus::PointF poly[7];
    for (int i = 0; i < 7; ++i) poly[i] = Gdiplus::PointF(x + pts[i][0] * w, y + pts[i][1] * h);
    Gdiplus::LinearGradientBrush brush(Gdiplus::PointF(x, y - 1), Gdiplus::PointF(x, y + h + 1),
                                       Gdiplus::Color(0xffFBBF24), Gdiplus::Color(0xffD97706));
    note(graphics->FillPolygon(&brush, poly, 7, Gdiplus::FillModeAlternate));
}

}  // namespace qv::canvas
