#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"

#include <cstring>
#include <memory>
#include <string>

#include "native/windows/app/canvas/toolkit/backdrop_cache.h"
#include "native/windows/app/canvas/toolkit/path_builder.h"
#include "native/windows/app/canvas/toolkit/path_sink_win.h"
#include "native/windows/app/shell/base/image_cache_win.h"

namespace qv::canvas {

namespace {

Gdiplus::RectF rectF(const Rect& r) { return Gdiplus::RectF(r.x, r.y, r.width, r.height); }

Gdiplus::LinearGradientMode gdiMode(GradientMode m) {
    switch (m) {
        case GradientMode::Vertical:
            return Gdiplus::LinearGradientModeVertical;
        case GradientMode::ForwardDiagonal:
            return Gdiplus::LinearGradientModeForwardDiagonal;
        case GradientMode::BackwardDiagonal:
            return Gdiplus::LinearGradientModeBackwardDiagonal;
        default:
            return Gdiplus::LinearGradientModeHorizontal;
    }
}

std::unique_ptr<Gdiplus::Brush> makeBrush(const PageBrush& b, GdiCanvas& canvas) {
    if (b.kind == PageBrush::Kind::Solid) {
        return std::make_unique<Gdiplus::SolidBrush>(gdiColor(b.color));
    }
    auto brush = std::make_unique<Gdiplus::LinearGradientBrush>(rectF(b.area), gdiColor(b.start),
                                                                gdiColor(b.end), gdiMode(b.mode));
    canvas.note(brush->GetLastStatus());
    canvas.note(brush->SetWrapMode(Gdiplus::WrapModeTile));
    if (b.hasMiddle) {
        Gdiplus::Color colors[3] = {gdiColor(b.start), gdiColor(b.middle), gdiColor(b.end)};
        Gdiplus::REAL positions[3] = {0.0f, 0.5f, 1.0f};
        canvas.note(brush->SetInterpolationColors(colors, positions, 3));
    }
    return brush;
}

// The soft copy of a picture: a bilinear step down to 20 px wide, then a
// bicubic step up with mirrored edges, which blurs without a convolution.
BlurredBitmap makeBlurred(Gdiplus::Image* img, GdiCanvas& canvas) {
    auto iw = static_cast<float>(img->GetWidth());
    auto ih = static_cast<float>(img->GetHeight());
    const int32_t smallW = 20;
    const int32_t smallH = blurredHeight(smallW, iw, ih);
    const int32_t bigW = kBlurredWidth;
    const int32_t bigH = blurredHeight(bigW, iw, ih);

    Gdiplus::Bitmap small(smallW, smallH, PixelFormat32bppPARGB);
    {
        Gdiplus::Graphics g(&small);
        canvas.note(g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear));
        canvas.note(g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf));
        canvas.note(g.DrawImage(img, Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(smallW),
                                                    static_cast<Gdiplus::REAL>(smallH))));
    }
    Gdiplus::Bitmap big(bigW, bigH, PixelFormat32bppPARGB);
    {
        Gdiplus::Graphics g(&big);
        canvas.note(g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic));
        canvas.note(g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf));
        Gdiplus::ImageAttributes mirrored;
        canvas.note(mirrored.SetWrapMode(Gdiplus::WrapModeTileFlipXY));
        canvas.note(g.DrawImage(&small, Gdiplus::Rect(0, 0, bigW, bigH), 0, 0, smallW, smallH,
                                Gdiplus::UnitPixel, &mirrored));
    }
    BlurredBitmap out;
    Gdiplus::Rect all(0, 0, bigW, bigH);
    Gdiplus::BitmapData data{};
    if (big.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) !=
        Gdiplus::Ok) {
        return out;
    }
    out.width = bigW;
    out.height = bigH;
    out.pixels.resize(static_cast<size_t>(bigW) * static_cast<size_t>(bigH));
    for (int32_t y = 0; y < bigH; ++y) {
        const auto* row =
            static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
        std::memcpy(out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(bigW), row,
                    static_cast<size_t>(bigW) * 4);
    }
    canvas.note(big.UnlockBits(&data));
    return out;
}

// The rounded-rectangle figure of the page primitives.
struct RoundPath {
    Gdiplus::GraphicsPath path{Gdiplus::FillModeAlternate};
    RoundPath(const Rect& r, float radius, GdiCanvas& canvas) {
        GdiplusPathSink sink(path);
        PathBuilder(sink).addRoundRect(r, radius);
        canvas.note(sink.lastStatus);
    }
};

Gdiplus::Font pageFont(float size, bool bold) {
    return Gdiplus::Font(uiFontFamily(), size,
                         bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular,
                         Gdiplus::UnitPixel);
}

}  // namespace

GdiPageCanvas::GdiPageCanvas(GdiCanvas& canvas, ImageSource images)
    : canvas_(canvas), images_(std::move(images)) {
    if (!images_) {
        images_ = [](std::string_view address) -> Gdiplus::Image* {
            return bitmapOf(imageCache().getImage(address));
        };
    }
}

void GdiPageCanvas::fillRoundRect(const Rect& r, const PageBrush& brush, float radius) {
    RoundPath figure(r, radius, canvas_);
    std::unique_ptr<Gdiplus::Brush> b = makeBrush(brush, canvas_);
    note(g().FillPath(b.get(), &figure.path));
}

void GdiPageCanvas::strokeRoundRect(const Rect& figure, Color c, float radius, float pen) {
    RoundPath path(figure, radius, canvas_);
    Gdiplus::Pen p(gdiColor(c), pen);
    note(g().DrawPath(&p, &path.path));
}

void GdiPageCanvas::fillClipped(const Rect& r, const PageBrush& brush, float radius) {
    Gdiplus::GraphicsState state = g().Save();
    RoundPath figure(r, radius, canvas_);
    note(g().SetClip(&figure.path, Gdiplus::CombineModeIntersect));
    std::unique_ptr<Gdiplus::Brush> b = makeBrush(brush, canvas_);
    note(g().FillRectangle(b.get(), rectF(r)));
    note(g().Restore(state));
}

void GdiPageCanvas::drawText(const Rect& r, std::string_view text, const PageBrush& brush,
                             float size, int align, bool bold, bool wrap) {
    std::wstring w = canvasText(text);
    if (w.empty()) return;
    Gdiplus::Font font = pageFont(size, bold);
    note(font.GetLastStatus());
    Gdiplus::StringFormat format(wrap ? Gdiplus::StringFormatFlagsLineLimit
                                      : Gdiplus::StringFormatFlagsNoWrap);
    note(format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter));
    note(format.SetAlignment(alignmentOf(align)));
    note(format.SetLineAlignment(wrap ? Gdiplus::StringAlignmentNear
                                      : Gdiplus::StringAlignmentCenter));
    std::unique_ptr<Gdiplus::Brush> b = makeBrush(brush, canvas_);
    note(g().DrawString(w.c_str(), static_cast<INT>(w.size()), &font, rectF(r), &format, b.get()));
}

float GdiPageCanvas::measureText(std::string_view text, float size, bool bold) {
    std::wstring w = canvasText(text);
    if (w.empty()) return 0;
    Gdiplus::Font font = pageFont(size, bold);
    Gdiplus::StringFormat format;
    Gdiplus::RectF box;
    note(g().MeasureString(w.c_str(), static_cast<INT>(w.size()), &font, Gdiplus::RectF(0, 0, 0, 0),
                           &format, &box));
    return box.Width;
}

float GdiPageCanvas::measureWrapped(std::string_view text, float size, float width) {
    std::wstring w = canvasText(text);
    if (w.empty()) return 0;
    Gdiplus::Font font = pageFont(size, false);
    Gdiplus::StringFormat format;
    Gdiplus::RectF box;
    note(g().MeasureString(w.c_str(), static_cast<INT>(w.size()), &font,
                           Gdiplus::RectF(0, 0, width, width * 100000.0f), &format, &box));
    return box.Height;
}

void GdiPageCanvas::drawGlyph(char16_t ch, const Rect& r, Color c, float size) {
    Gdiplus::Font font(pageSymbolFamily(), size, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap |
                                 Gdiplus::StringFormatFlagsNoClip);
    note(format.SetAlignment(Gdiplus::StringAlignmentCenter));
    note(format.SetLineAlignment(Gdiplus::StringAlignmentCenter));
    Gdiplus::SolidBrush brush(gdiColor(c));
    auto wch = static_cast<wchar_t>(ch);
    note(g().DrawString(&wch, 1, &font, rectF(r), &format, &brush));
}

void GdiPageCanvas::drawIcon(const std::vector<IconPart>& parts, Color c, float pen) {
    Gdiplus::Pen p(gdiColor(c), pen);
    note(p.SetLineJoin(Gdiplus::LineJoinRound));
    note(p.SetStartCap(Gdiplus::LineCapRound));
    note(p.SetEndCap(Gdiplus::LineCapRound));
    Gdiplus::SolidBrush fill(gdiColor(c));
    for (const IconPart& part : parts) {
        const Rect& b = part.box;
        switch (part.kind) {
            case IconPart::Kind::Line:
                note(g().DrawLine(&p, part.a.x, part.a.y, part.b.x, part.b.y));
                break;
            case IconPart::Kind::Ellipse:
                note(g().DrawEllipse(&p, rectF(b)));
                break;
            case IconPart::Kind::Rectangle:
                note(g().DrawRectangle(&p, rectF(b)));
                break;
            case IconPart::Kind::Arc:
                note(g().DrawArc(&p, rectF(b), part.startAngle, part.sweep));
                break;
            case IconPart::Kind::FilledRectangle:
                note(g().FillRectangle(&fill, rectF(b)));
                break;
            case IconPart::Kind::FilledPolygon: {
                std::vector<Gdiplus::PointF> pts;
                for (const PointF& pt : part.polygon) pts.emplace_back(pt.x, pt.y);
                note(g().FillPolygon(&fill, pts.data(), static_cast<INT>(pts.size()),
                                     Gdiplus::FillModeAlternate));
                break;
            }
        }
    }
}

std::optional<PageImage> GdiPageCanvas::image(std::string_view address) {
    Gdiplus::Image* img = images_(address);
    if (!img) return std::nullopt;
    return PageImage{img, static_cast<float>(img->GetWidth()),
                     static_cast<float>(img->GetHeight())};
}

void GdiPageCanvas::drawImage(const PageImage& image, const Rect& clip, float radius,
                              const Rect& dest) {
    auto* img = static_cast<Gdiplus::Image*>(const_cast<void*>(image.handle));
    if (!img) return;
    Gdiplus::GraphicsState state = g().Save();
    RoundPath figure(clip, radius, canvas_);
    note(g().SetClip(&figure.path, Gdiplus::CombineModeIntersect));
    note(g().SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic));
    note(g().DrawImage(img, rectF(dest)));
    note(g().Restore(state));
}

void GdiPageCanvas::drawBlurredImage(const PageImage& image, std::string_view address,
                                     const Rect& clip, float radius, const Rect& dest) {
    auto* img = static_cast<Gdiplus::Image*>(const_cast<void*>(image.handle));
    if (!img || img->GetWidth() == 0 || img->GetHeight() == 0) return;
    const BlurredBitmap* copy = backdropCache().find(address);
    if (!copy) {
        BlurredBitmap made = makeBlurred(img, canvas_);
        if (made.pixels.empty()) return;  // the card stays plain; the next paint tries again
        copy = &backdropCache().insert(std::string(address), std::move(made));
    }
    // A view of the kept pixels; GDI+ reads them in place for this draw only.
    Gdiplus::Bitmap view(copy->width, copy->height, copy->width * 4, PixelFormat32bppPARGB,
                         reinterpret_cast<BYTE*>(const_cast<uint32_t*>(copy->pixels.data())));
    Gdiplus::GraphicsState state = g().Save();
    RoundPath figure(clip, radius, canvas_);
    note(g().SetClip(&figure.path, Gdiplus::CombineModeIntersect));
    note(g().SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear));
    Gdiplus::ImageAttributes mirrored;
    note(mirrored.SetWrapMode(Gdiplus::WrapModeTileFlipXY));
    note(g().DrawImage(&view, rectF(dest), 0, 0, static_cast<Gdiplus::REAL>(copy->width),
                       static_cast<Gdiplus::REAL>(copy->height), Gdiplus::UnitPixel, &mirrored));
    note(g().Restore(state));
}

Rect GdiPageCanvas::clipBounds() {
    Gdiplus::RectF b;
    note(g().GetVisibleClipBounds(&b));
    return Rect{b.X, b.Y, b.Width, b.Height};
}

bool GdiPageCanvas::clipEmpty() { return g().IsClipEmpty() != FALSE; }

}  // namespace qv::canvas
