#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "native/windows/app/canvas/toolkit/backdrop_cache.h"
#include "native/windows/app/canvas/toolkit/dib_surface_win.h"
#include "native/windows/app/canvas/toolkit/path_builder.h"
#include "native/windows/app/canvas/toolkit/path_sink_win.h"
#include "native/windows/app/canvas/toolkit/toolkit_objects.h"
#include "native/windows/app/shell/base/image_cache_win.h"

namespace qv::canvas {

// GDI+ objects that do not depend on a Graphics, made on first use and kept
// between paints (UI thread only).
struct GdiPageObjects {
    std::map<std::pair<float, bool>, std::unique_ptr<Gdiplus::Font>> fonts;
    std::map<std::pair<bool, int>, std::unique_ptr<Gdiplus::StringFormat>> textFormats;
    std::unique_ptr<Gdiplus::StringFormat> measureFormat, glyphFormat;
    std::map<float, std::unique_ptr<Gdiplus::Font>> glyphFonts;
    std::unique_ptr<Gdiplus::SolidBrush> brush;
    std::unique_ptr<Gdiplus::Pen> pen, iconPen;
    // Plain gradient rectangles, drawn once and then copied 1:1: a wide
    // gradient fill is one of the slowest things GDI+ does under Wine.
    std::map<std::vector<float>, std::unique_ptr<DibSurface>> gradients;
};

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

// ---- kept objects ------------------------------------------------------------------

GdiPageObjects& objects() { return madeOnFirstUse(toolkitObjects().gdiPage); }

Gdiplus::Font* pageFont(float size, bool bold) {
    auto& slot = objects().fonts[{size, bold}];
    if (!slot) {
        slot = std::make_unique<Gdiplus::Font>(
            uiFontFamily(), size, bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular,
            Gdiplus::UnitPixel);
    }
    return slot.get();
}

Gdiplus::Font* glyphFont(float size) {
    auto& slot = objects().glyphFonts[size];
    if (!slot) {
        slot = std::make_unique<Gdiplus::Font>(pageSymbolFamily(), size, Gdiplus::FontStyleRegular,
                                               Gdiplus::UnitPixel);
    }
    return slot.get();
}

// A wrapped text starts at the top, an unwrapped one is centred; both are
// trimmed with an ellipsis.
Gdiplus::StringFormat* textFormat(bool wrap, int align) {
    auto& slot = objects().textFormats[{wrap, align}];
    if (!slot) {
        slot = std::make_unique<Gdiplus::StringFormat>(wrap ? Gdiplus::StringFormatFlagsLineLimit
                                                            : Gdiplus::StringFormatFlagsNoWrap);
        slot->SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
        slot->SetAlignment(alignmentOf(align));
        slot->SetLineAlignment(wrap ? Gdiplus::StringAlignmentNear
                                    : Gdiplus::StringAlignmentCenter);
    }
    return slot.get();
}

Gdiplus::StringFormat* measureFormat() {
    auto& slot = objects().measureFormat;
    if (!slot) slot = std::make_unique<Gdiplus::StringFormat>();
    return slot.get();
}

Gdiplus::StringFormat* glyphFormat() {
    auto& slot = objects().glyphFormat;
    if (!slot) {
        slot = std::make_unique<Gdiplus::StringFormat>(Gdiplus::StringFormatFlagsNoWrap |
                                                       Gdiplus::StringFormatFlagsNoClip);
        slot->SetAlignment(Gdiplus::StringAlignmentCenter);
        slot->SetLineAlignment(Gdiplus::StringAlignmentCenter);
    }
    return slot.get();
}

Gdiplus::SolidBrush* solidBrush(Color c) {
    auto& slot = objects().brush;
    if (!slot) slot = std::make_unique<Gdiplus::SolidBrush>(gdiColor(c));
    slot->SetColor(gdiColor(c));
    return slot.get();
}

Gdiplus::Pen* strokePen(Color c, float width) {
    auto& slot = objects().pen;
    if (!slot) slot = std::make_unique<Gdiplus::Pen>(gdiColor(c), width);
    slot->SetColor(gdiColor(c));
    slot->SetWidth(width);
    return slot.get();
}

// Line icons: round joins and caps.
Gdiplus::Pen* iconPen(Color c, float width) {
    auto& slot = objects().iconPen;
    if (!slot) {
        slot = std::make_unique<Gdiplus::Pen>(gdiColor(c), width);
        slot->SetLineJoin(Gdiplus::LineJoinRound);
        slot->SetStartCap(Gdiplus::LineCapRound);
        slot->SetEndCap(Gdiplus::LineCapRound);
    }
    slot->SetColor(gdiColor(c));
    slot->SetWidth(width);
    return slot.get();
}

// The kept solid brush, or a gradient brush that `made` owns.
Gdiplus::Brush* brushOf(const PageBrush& b, std::unique_ptr<Gdiplus::Brush>& made,
                        GdiCanvas& canvas) {
    if (b.kind == PageBrush::Kind::Solid) return solidBrush(b.color);
    auto brush = std::make_unique<Gdiplus::LinearGradientBrush>(rectF(b.area), gdiColor(b.start),
                                                                gdiColor(b.end), gdiMode(b.mode));
    canvas.note(brush->GetLastStatus());
    canvas.note(
        brush->SetWrapMode(b.mirrored ? Gdiplus::WrapModeTileFlipXY : Gdiplus::WrapModeTile));
    if (b.stops.size() >= 2) {
        std::vector<Gdiplus::Color> colors;
        std::vector<Gdiplus::REAL> positions;
        const auto last = static_cast<Gdiplus::REAL>(b.stops.size() - 1);
        for (size_t i = 0; i < b.stops.size(); ++i) {
            colors.push_back(gdiColor(b.stops[i]));
            positions.push_back(static_cast<Gdiplus::REAL>(i) / last);
        }
        canvas.note(brush->SetInterpolationColors(colors.data(), positions.data(),
                                                  static_cast<INT>(colors.size())));
    } else if (b.hasMiddle) {
        Gdiplus::Color colors[3] = {gdiColor(b.start), gdiColor(b.middle), gdiColor(b.end)};
        Gdiplus::REAL positions[3] = {0.0f, 0.5f, 1.0f};
        canvas.note(brush->SetInterpolationColors(colors, positions, 3));
    }
    made = std::move(brush);
    return made.get();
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
    RoundPath(const Rect& r, float radius, Gdiplus::Status& status) {
        GdiplusPathSink sink(path);
        PathBuilder(sink).addRoundRect(r, radius);
        status = sink.lastStatus;
    }
    // A failure is noted on canvas.
    RoundPath(const Rect& r, float radius, GdiCanvas& canvas) {
        GdiplusPathSink sink(path);
        PathBuilder(sink).addRoundRect(r, radius);
        canvas.note(sink.lastStatus);
    }
};

Rect grown(const Rect& r, float by) {
    return Rect{r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

Rect iconBounds(const std::vector<IconPart>& parts) {
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    auto add = [&](float x, float y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    };
    for (const IconPart& part : parts) {
        switch (part.kind) {
            case IconPart::Kind::Line:
                add(part.a.x, part.a.y);
                add(part.b.x, part.b.y);
                break;
            case IconPart::Kind::FilledPolygon:
                for (const PointF& pt : part.polygon) add(pt.x, pt.y);
                break;
            default:
                add(part.box.x, part.box.y);
                add(part.box.x + part.box.width, part.box.y + part.box.height);
                break;
        }
    }
    if (left > right) return Rect{};
    return Rect{left, top, right - left, bottom - top};
}

}  // namespace

// ---- pictures ----------------------------------------------------------------------

namespace {

// The picture drawn into dest (bicubic), cut to the rounded figure of clip,
// as a premultiplied copy of the whole pixels the clip touches, placed at
// (x, y) to be drawn 1:1: the picture's kept copy for this geometry up to a
// shift by whole pixels, or a new one. Null when GDI+ could not make it.
Gdiplus::Bitmap* scaledCopy(GdiPicture& picture, const Rect& clip, float radius, const Rect& dest,
                            int& x, int& y) {
    if (!picture.bitmap()) return nullptr;
    x = static_cast<int>(std::floor(clip.x));
    y = static_cast<int>(std::floor(clip.y));
    const int w = static_cast<int>(std::ceil(clip.x + clip.width)) - x;
    const int h = static_cast<int>(std::ceil(clip.y + clip.height)) - y;
    if (w < 1 || h < 1) return nullptr;
    // Relative to the copy's corner, so a scrolled card finds its copy.
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    Rect relClip{clip.x - fx, clip.y - fy, clip.width, clip.height};
    Rect relDest{dest.x - fx, dest.y - fy, dest.width, dest.height};
    const GdiPicture::CopyKey key{relClip.x,      relClip.y,      relClip.width,
                                  relClip.height, relDest.x,      relDest.y,
                                  relDest.width,  relDest.height, radius};
    if (Gdiplus::Bitmap* kept = picture.copy(key)) return kept;
    auto copy = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
    if (copy->GetLastStatus() != Gdiplus::Ok) return nullptr;
    {
        Gdiplus::Graphics g(copy.get());
        if (g.GetLastStatus() != Gdiplus::Ok) return nullptr;
        Gdiplus::Status status = Gdiplus::Ok;
        RoundPath figure(relClip, radius, status);
        if (status != Gdiplus::Ok || g.SetClip(&figure.path) != Gdiplus::Ok) return nullptr;
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        if (g.DrawImage(picture.bitmap(), rectF(relDest)) != Gdiplus::Ok) return nullptr;
    }
    return picture.keepCopy(key, std::move(copy));
}

}  // namespace

PageImage pageImageOf(GdiPicture& picture) {
    return PageImage{&picture, picture.width(), picture.height()};
}

// ---- canvas ------------------------------------------------------------------------

GdiPageCanvas::GdiPageCanvas(GdiCanvas& canvas, ImageSource images)
    : canvas_(canvas), images_(std::move(images)) {
    if (!images_) {
        images_ = [](std::string_view address) -> GdiPicture* {
            return gdiPictureOf(imageCache().getImage(address));
        };
    }
}

bool GdiPageCanvas::unseen(const Rect& bounds) {
    // Asked once per clip: the query costs more than many a fill under Wine.
    if (!visible_) {
        Gdiplus::RectF v;
        if (g().GetVisibleClipBounds(&v) != Gdiplus::Ok) return false;
        visible_ = Rect{v.X, v.Y, v.Width, v.Height};
    }
    const Gdiplus::RectF visible(visible_->x, visible_->y, visible_->width, visible_->height);
    Rect b = grown(bounds, 1);
    return visible.Width <= 0 || visible.Height <= 0 || b.x >= visible.X + visible.Width ||
           b.y >= visible.Y + visible.Height || b.x + b.width <= visible.X ||
           b.y + b.height <= visible.Y;
}

namespace {

// A gradient fill that a kept image can stand for: square corners, whole
// pixels, and the gradient's area the rectangle itself.
bool keptGradient(const Rect& r, const PageBrush& b, float radius) {
    auto whole = [](float v) { return v == std::floor(v); };
    return b.kind == PageBrush::Kind::Linear && radius < 1 && b.area == r && b.stops.empty() &&
           whole(r.x) && whole(r.y) && whole(r.width) && whole(r.height) && r.width >= 1 &&
           r.height >= 1 && r.width * r.height <= 4096.0f * 512.0f;
}

}  // namespace

void GdiPageCanvas::fillRoundRect(const Rect& r, const PageBrush& brush, float radius) {
    if (unseen(r)) return;
    if (keptGradient(r, brush, radius)) {
        auto& kept = objects().gradients;
        const std::vector<float> key{r.width,
                                     r.height,
                                     static_cast<float>(brush.start),
                                     static_cast<float>(brush.end),
                                     static_cast<float>(brush.middle),
                                     brush.hasMiddle ? 1.0f : 0.0f,
                                     static_cast<float>(brush.mode),
                                     brush.mirrored ? 1.0f : 0.0f};
        auto it = kept.find(key);
        if (it == kept.end()) {
            if (kept.size() >= 16) kept.clear();
            auto image = std::make_unique<DibSurface>();
            if (image->prepare(static_cast<int>(r.width), static_cast<int>(r.height))) {
                image->fill(0);
                Gdiplus::Graphics g(image->bitmap());
                PageBrush at = brush;
                at.area = Rect{0, 0, r.width, r.height};
                std::unique_ptr<Gdiplus::Brush> made;
                note(g.FillRectangle(brushOf(at, made, canvas_), rectF(at.area)));
                it = kept.emplace(key, std::move(image)).first;
            }
        }
        if (it != kept.end()) {
            const DibSurface& image = *it->second;
            // GDI blends premultiplied pixels far faster than GDI+ under Wine.
            if (targetDc_ != nullptr) {
                BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
                if (AlphaBlend(targetDc_, static_cast<int>(r.x), static_cast<int>(r.y),
                               image.width(), image.height(), image.dc(), 0, 0, image.width(),
                               image.height(), blend)) {
                    GdiFlush();
                    return;
                }
            }
            note(g().DrawImage(image.bitmap(), static_cast<INT>(r.x), static_cast<INT>(r.y),
                               image.width(), image.height()));
            return;
        }
    }
    RoundPath figure(r, radius, canvas_);
    std::unique_ptr<Gdiplus::Brush> made;
    note(g().FillPath(brushOf(brush, made, canvas_), &figure.path));
}

void GdiPageCanvas::strokeRoundRect(const Rect& figure, Color c, float radius, float pen) {
    if (unseen(grown(figure, pen))) return;
    RoundPath path(figure, radius, canvas_);
    note(g().DrawPath(strokePen(c, pen), &path.path));
}

void GdiPageCanvas::fillClipped(const Rect& r, const PageBrush& brush, float radius) {
    if (unseen(r)) return;
    Gdiplus::GraphicsState state = g().Save();
    RoundPath figure(r, radius, canvas_);
    note(g().SetClip(&figure.path, Gdiplus::CombineModeIntersect));
    std::unique_ptr<Gdiplus::Brush> made;
    note(g().FillRectangle(brushOf(brush, made, canvas_), rectF(r)));
    note(g().Restore(state));
}

void GdiPageCanvas::drawText(const Rect& r, std::string_view text, const PageBrush& brush,
                             float size, int align, bool bold, bool wrap) {
    if (unseen(r)) return;
    std::wstring w = canvasText(text);
    if (w.empty()) return;
    Gdiplus::Font* font = pageFont(size, bold);
    note(font->GetLastStatus());
    std::unique_ptr<Gdiplus::Brush> made;
    note(g().DrawString(w.c_str(), static_cast<INT>(w.size()), font, rectF(r),
                        textFormat(wrap, align), brushOf(brush, made, canvas_)));
}

float GdiPageCanvas::measureText(std::string_view text, float size, bool bold) {
    std::wstring w = canvasText(text);
    if (w.empty()) return 0;
    Gdiplus::RectF box;
    note(g().MeasureString(w.c_str(), static_cast<INT>(w.size()), pageFont(size, bold),
                           Gdiplus::RectF(0, 0, 0, 0), measureFormat(), &box));
    return box.Width;
}

float GdiPageCanvas::measureWrapped(std::string_view text, float size, float width) {
    std::wstring w = canvasText(text);
    if (w.empty()) return 0;
    Gdiplus::RectF box;
    note(g().MeasureString(w.c_str(), static_cast<INT>(w.size()), pageFont(size, false),
                           Gdiplus::RectF(0, 0, width, width * 100000.0f), measureFormat(), &box));
    return box.Height;
}

void GdiPageCanvas::drawGlyph(char16_t ch, const Rect& r, Color c, float size) {
    // Unclipped: the glyph may reach past its box by up to its size.
    if (unseen(grown(r, size))) return;
    auto wch = static_cast<wchar_t>(ch);
    note(g().DrawString(&wch, 1, glyphFont(size), rectF(r), glyphFormat(), solidBrush(c)));
}

void GdiPageCanvas::drawIcon(const std::vector<IconPart>& parts, Color c, float pen) {
    if (parts.empty() || unseen(grown(iconBounds(parts), pen))) return;
    Gdiplus::Pen* p = iconPen(c, pen);
    Gdiplus::SolidBrush* fill = solidBrush(c);
    for (const IconPart& part : parts) {
        const Rect& b = part.box;
        switch (part.kind) {
            case IconPart::Kind::Line:
                note(g().DrawLine(p, part.a.x, part.a.y, part.b.x, part.b.y));
                break;
            case IconPart::Kind::Ellipse:
                note(g().DrawEllipse(p, rectF(b)));
                break;
            case IconPart::Kind::Rectangle:
                note(g().DrawRectangle(p, rectF(b)));
                break;
            case IconPart::Kind::Arc:
                note(g().DrawArc(p, rectF(b), part.startAngle, part.sweep));
                break;
            case IconPart::Kind::FilledRectangle:
                note(g().FillRectangle(fill, rectF(b)));
                break;
            case IconPart::Kind::FilledPolygon: {
                std::vector<Gdiplus::PointF> pts;
                for (const PointF& pt : part.polygon) pts.emplace_back(pt.x, pt.y);
                note(g().FillPolygon(fill, pts.data(), static_cast<INT>(pts.size()),
                                     Gdiplus::FillModeAlternate));
                break;
            }
        }
    }
}

void GdiPageCanvas::fillPath(std::string_view data, float scale, float dx, float dy,
                             const PageBrush& brush) {
    Gdiplus::GraphicsPath path(Gdiplus::FillModeWinding);
    GdiplusPathSink sink(path);
    PathBuilder(sink).addSvgPath(data, scale, dx, dy);
    note(sink.lastStatus);
    std::unique_ptr<Gdiplus::Brush> made;
    note(g().FillPath(brushOf(brush, made, canvas_), &path));
}

void GdiPageCanvas::strokePath(std::string_view data, float scale, float dx, float dy, Color c,
                               float pen) {
    Gdiplus::GraphicsPath path;
    GdiplusPathSink sink(path);
    PathBuilder(sink).addSvgPath(data, scale, dx, dy);
    note(sink.lastStatus);
    note(g().DrawPath(iconPen(c, pen), &path));
}

std::optional<PageImage> GdiPageCanvas::image(std::string_view address) {
    GdiPicture* picture = images_(address);
    if (!picture || !picture->bitmap()) return std::nullopt;
    return pageImageOf(*picture);
}

bool GdiPageCanvas::imageFailed(std::string_view address) {
    return imageCache().isFailed(normalizeImageAddress(address));
}

void GdiPageCanvas::drawImage(const PageImage& image, const Rect& clip, float radius,
                              const Rect& dest) {
    auto* picture = static_cast<GdiPicture*>(const_cast<void*>(image.handle));
    if (!picture || !picture->bitmap() || unseen(clip)) return;
    int x = 0, y = 0;
    if (Gdiplus::Bitmap* copy = scaledCopy(*picture, clip, radius, dest, x, y)) {
        note(g().DrawImage(copy, x, y, static_cast<INT>(copy->GetWidth()),
                           static_cast<INT>(copy->GetHeight())));
        return;
    }
    // No memory for a copy: scale while drawing.
    Gdiplus::GraphicsState state = g().Save();
    RoundPath figure(clip, radius, canvas_);
    note(g().SetClip(&figure.path, Gdiplus::CombineModeIntersect));
    note(g().SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic));
    note(g().DrawImage(picture->bitmap(), rectF(dest)));
    note(g().Restore(state));
}

void GdiPageCanvas::drawBlurredImage(const PageImage& image, std::string_view address,
                                     const Rect& clip, float radius, const Rect& dest) {
    auto* picture = static_cast<GdiPicture*>(const_cast<void*>(image.handle));
    Gdiplus::Image* img = picture ? picture->bitmap() : nullptr;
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
    if (worldClip_) return *worldClip_;
    Gdiplus::RectF b;
    note(g().GetVisibleClipBounds(&b));
    return Rect{b.X, b.Y, b.Width, b.Height};
}

bool GdiPageCanvas::clipEmpty() {
    if (worldClip_) return worldClip_->width <= 0 || worldClip_->height <= 0;
    return g().IsClipEmpty() != FALSE;
}

// ---- caches ------------------------------------------------------------------------

void releasePageCanvasObjects() { toolkitObjects().gdiPage.reset(); }

}  // namespace qv::canvas
