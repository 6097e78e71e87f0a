#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "native/windows/app/canvas/toolkit/backdrop_cache.h"
#include "native/windows/app/canvas/toolkit/frame_marks.h"
#include "native/windows/app/canvas/toolkit/painter.h"
#include "native/windows/app/canvas/toolkit/dib_surface_win.h"
#include "native/windows/app/canvas/toolkit/path_builder.h"
#include "native/windows/app/canvas/toolkit/path_sink_win.h"
#include "native/windows/app/canvas/toolkit/toolkit_objects.h"
#include "native/windows/app/shell/base/gdiplus_session_win.h"
#include "native/windows/app/shell/base/image_cache_win.h"
#include "native/windows/app/shell/base/workers.h"

namespace qv::canvas {

// Copies of drawings made ahead on workers, waiting for the UI thread to
// take them. The workers hold it with the set's objects; once those end it
// is closed and a late copy is dropped by its worker.
struct PreparedCopies {
    struct Ready {
        std::string address;
        GdiPicture::CopyKey key{};
        float width = 0, height = 0;            // of the full-size picture it was made from
        std::unique_ptr<Gdiplus::Bitmap> copy;  // null when the bytes did not decode
    };
    std::mutex mu;
    bool closed = false;
    std::vector<Ready> ready;

    // Worker: false (ready left with the caller) once closed.
    bool put(Ready& r) {
        std::lock_guard lock(mu);
        if (closed) return false;
        ready.push_back(std::move(r));
        return true;
    }
    std::vector<Ready> take() {
        std::lock_guard lock(mu);
        return std::exchange(ready, {});
    }
    // UI thread, GDI+ still up: the copies not taken go now.
    void close() {
        std::vector<Ready> gone;
        std::lock_guard lock(mu);
        closed = true;
        gone.swap(ready);
    }
};

// GDI+ objects that do not depend on a Graphics, made on first use and kept
// between paints (UI thread only).
struct GdiPageObjects {
    GdiPageObjects() = default;
    GdiPageObjects(const GdiPageObjects&) = delete;
    GdiPageObjects& operator=(const GdiPageObjects&) = delete;
    ~GdiPageObjects() { prepared->close(); }

    // The drawings the last paint expects at its next planned change, the
    // ones being made ahead, and those made and not yet taken.
    std::vector<ExpectedImage> expected;
    std::vector<std::pair<std::string, GdiPicture::CopyKey>> preparing;
    std::shared_ptr<PreparedCopies> prepared = std::make_shared<PreparedCopies>();
    std::map<std::pair<float, bool>, std::unique_ptr<Gdiplus::Font>> fonts;
    std::map<std::pair<bool, int>, std::unique_ptr<Gdiplus::StringFormat>> textFormats;
    std::unique_ptr<Gdiplus::StringFormat> measureFormat, glyphFormat;
    std::map<float, std::unique_ptr<Gdiplus::Font>> glyphFonts;
    std::unique_ptr<Gdiplus::SolidBrush> brush;
    std::unique_ptr<Gdiplus::Pen> pen, iconPen;
    // Text widths and wrapped heights measured so far: a page measures the
    // same texts on every paint, a hover's included, and under Wine each
    // measure costs about as much as drawing the text.
    using MeasureKey = std::tuple<std::string, float, float, int, int>;
    std::map<MeasureKey, float> measured;
    // The backdrops as drawn, most recently used first (drawnBackdrop).
    struct Backdrop {
        std::string address;
        GdiPicture::CopyKey key;
        std::unique_ptr<Gdiplus::Bitmap> bitmap;
    };
    std::vector<Backdrop> backdrops;
    // Gradient fills and translucent outlines as drawn, most recently used
    // first (drawKept): GDI+ draws either through its slowest paths under
    // Wine, and a page draws the same ones on every paint (the shade of
    // each carousel slide, the band under each poster, the badges and
    // their rims).
    struct ShapeKey {
        KeptShape shape = KeptShape::Fill;
        // The figure, and the gradient's area or the pen, relative to the
        // copy's corner.
        std::array<float, 9> place{};
        Color start = 0, middle = 0, end = 0;  // an outline's colour is start
        bool hasMiddle = false;
        std::vector<Color> stops;
        GradientMode mode = GradientMode::Horizontal;
        bool mirrored = false;
        int smoothing = 0;
    };
    // Premultiplied BGRA rows, top-down, width x height as drawn; the
    // longest run of equal rows (a horizontal gradient's middle, most of a
    // carousel's shade) is kept once.
    struct KeptCopy {
        ShapeKey key;
        int width = 0, height = 0;
        int runTop = 0, runRows = 1;
        std::vector<uint32_t> pixels;
        const uint32_t* row(int j) const {
            const int kept = j < runTop ? j : j < runTop + runRows ? runTop : j - runRows + 1;
            return pixels.data() + static_cast<std::size_t>(kept) * static_cast<std::size_t>(width);
        }
    };
    std::vector<KeptCopy> shapes;
    int64_t shapePixels = 0;
    // What is drawn 1:1 is staged here, a band of rows at a time, for
    // GDI's blend (or GDI+'s drawing, from a kept shape).
    DibSurface staging;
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

GdiPageObjects& objects() {
    return baseObjects().graphics.get<GdiPageObjects>([] {
        // The families' cache is made first, so the fonts made from it go first.
        uiFontFamily();
        return std::make_shared<GdiPageObjects>();
    });
}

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
        slot = std::make_unique<Gdiplus::Font>(symbolFontFamily(), size, Gdiplus::FontStyleRegular,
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

}  // namespace

// ---- pictures ----------------------------------------------------------------------

namespace {

// Where a picture's copy for a drawing stands: the whole pixels the clip
// touches, from (x, y), w x h; clip and dest relative to that corner, so a
// scrolled card finds its copy; the key its picture keeps it under.
struct CopyPlace {
    int x = 0, y = 0, w = 0, h = 0;
    Rect clip, dest;
    float radius = 0;
    GdiPicture::CopyKey key{};
};

std::optional<CopyPlace> copyPlace(const Rect& clip, float radius, const Rect& dest) {
    CopyPlace at;
    at.x = static_cast<int>(std::floor(clip.x));
    at.y = static_cast<int>(std::floor(clip.y));
    at.w = static_cast<int>(std::ceil(clip.x + clip.width)) - at.x;
    at.h = static_cast<int>(std::ceil(clip.y + clip.height)) - at.y;
    if (at.w < 1 || at.h < 1) return std::nullopt;
    const auto fx = static_cast<float>(at.x), fy = static_cast<float>(at.y);
    at.clip = Rect{clip.x - fx, clip.y - fy, clip.width, clip.height};
    at.dest = Rect{dest.x - fx, dest.y - fy, dest.width, dest.height};
    at.radius = radius;
    at.key =
        GdiPicture::CopyKey{at.clip.x, at.clip.y,     at.clip.width,  at.clip.height, at.dest.x,
                            at.dest.y, at.dest.width, at.dest.height, radius};
    return at;
}

// full drawn into the place (bicubic), cut to its rounded figure, as a
// premultiplied copy. Uses no kept object, so a worker may make it too.
std::unique_ptr<Gdiplus::Bitmap> drawScaledCopy(Gdiplus::Bitmap& full, const CopyPlace& at) {
    auto copy = std::make_unique<Gdiplus::Bitmap>(at.w, at.h, PixelFormat32bppPARGB);
    if (copy->GetLastStatus() != Gdiplus::Ok) return nullptr;
    Gdiplus::Graphics g(copy.get());
    if (g.GetLastStatus() != Gdiplus::Ok) return nullptr;
    Gdiplus::Status status = Gdiplus::Ok;
    RoundPath figure(at.clip, at.radius, status);
    if (status != Gdiplus::Ok || g.SetClip(&figure.path) != Gdiplus::Ok) return nullptr;
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    if (g.DrawImage(&full, rectF(at.dest)) != Gdiplus::Ok) return nullptr;
    return copy;
}

// The picture drawn into dest (bicubic), cut to the rounded figure of clip,
// as a premultiplied copy of the whole pixels the clip touches, placed at
// (x, y) to be drawn 1:1: the picture's kept copy for this geometry up to a
// shift by whole pixels, or a new one. Null when GDI+ could not make it.
Gdiplus::Bitmap* scaledCopy(GdiPicture& picture, const Rect& clip, float radius, const Rect& dest,
                            int& x, int& y) {
    std::optional<CopyPlace> at = copyPlace(clip, radius, dest);
    if (!at) return nullptr;
    x = at->x;
    y = at->y;
    if (Gdiplus::Bitmap* kept = picture.copy(at->key)) return kept;
    // Only now the full-size picture, which may have to be decoded again.
    Gdiplus::Bitmap* full = picture.bitmap();
    if (!full) return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> copy = drawScaledCopy(*full, *at);
    if (!copy) return nullptr;
    return picture.keepCopy(at->key, std::move(copy));
}

// Equal to a thousandth of a pixel, as the pictures' copies are matched.
bool sameKey(const GdiPicture::CopyKey& a, const GdiPicture::CopyKey& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::fabs(a[i] - b[i]) >= 1e-3f) return false;
    }
    return true;
}

// The blurred bitmap scaled into dest the way a backdrop is drawn:
// bilinear, its edges mirrored.
Gdiplus::Status drawSoft(Gdiplus::Graphics& g, Gdiplus::Bitmap& soft, const Rect& dest) {
    Gdiplus::Status status = g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
    Gdiplus::ImageAttributes mirrored;
    if (status == Gdiplus::Ok) status = mirrored.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    if (status != Gdiplus::Ok) return status;
    return g.DrawImage(&soft, rectF(dest), 0, 0, static_cast<Gdiplus::REAL>(soft.GetWidth()),
                       static_cast<Gdiplus::REAL>(soft.GetHeight()), Gdiplus::UnitPixel, &mirrored);
}

// A backdrop's copy larger than this is not kept (a card made very tall by
// a long description): it is scaled while drawing instead.
constexpr int64_t kLargestBackdropCopy = 4096 * 2048;

// The blurred bitmap of address drawn into dest, cut to the rounded figure
// of clip, as a premultiplied copy of the whole pixels the clip touches,
// placed at (x, y) to be drawn 1:1: kept for the card's size and the one
// before it (a resize), and found again after a scroll by whole pixels.
// Null when it is too large to keep or GDI+ could not make it.
Gdiplus::Bitmap* drawnBackdrop(const BlurredBitmap& soft, std::string_view address,
                               const Rect& clip, float radius, const Rect& dest, int& x, int& y) {
    x = static_cast<int>(std::floor(clip.x));
    y = static_cast<int>(std::floor(clip.y));
    const int w = static_cast<int>(std::ceil(clip.x + clip.width)) - x;
    const int h = static_cast<int>(std::ceil(clip.y + clip.height)) - y;
    if (w < 1 || h < 1 || int64_t{w} * h > kLargestBackdropCopy) return nullptr;
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    Rect relClip{clip.x - fx, clip.y - fy, clip.width, clip.height};
    Rect relDest{dest.x - fx, dest.y - fy, dest.width, dest.height};
    const GdiPicture::CopyKey key{relClip.x,      relClip.y,      relClip.width,
                                  relClip.height, relDest.x,      relDest.y,
                                  relDest.width,  relDest.height, radius};
    auto& kept = objects().backdrops;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->address != address || !sameKey(it->key, key)) continue;
        std::rotate(kept.begin(), it, it + 1);
        return kept.front().bitmap.get();
    }
    auto copy = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
    if (copy->GetLastStatus() != Gdiplus::Ok) return nullptr;
    {
        Gdiplus::Graphics g(copy.get());
        if (g.GetLastStatus() != Gdiplus::Ok) return nullptr;
        Gdiplus::Status status = Gdiplus::Ok;
        RoundPath figure(relClip, radius, status);
        if (status != Gdiplus::Ok || g.SetClip(&figure.path) != Gdiplus::Ok) return nullptr;
        Gdiplus::Bitmap view(soft.width, soft.height, soft.width * 4, PixelFormat32bppPARGB,
                             reinterpret_cast<BYTE*>(const_cast<uint32_t*>(soft.pixels.data())));
        if (drawSoft(g, view, relDest) != Gdiplus::Ok) return nullptr;
    }
    // The card's size and the previous one, as a window is resized.
    if (kept.size() >= GdiPicture::kScaledCopies) kept.pop_back();
    kept.insert(kept.begin(), GdiPageObjects::Backdrop{std::string(address), key, std::move(copy)});
    return kept.front().bitmap.get();
}

}  // namespace

// ---- drawings made ahead -------------------------------------------------------------

namespace {

bool isPreparing(const GdiPageObjects& kept, const std::string& address,
                 const GdiPicture::CopyKey& key) {
    return std::any_of(kept.preparing.begin(), kept.preparing.end(),
                       [&](const auto& p) { return p.first == address && sameKey(p.second, key); });
}

// UI thread: the copies made ahead join their pictures, unless the picture
// went (or is another now) or a paint made the copy itself meanwhile.
void adoptPreparedCopies(const GdiPageCanvas::ImageSource& present) {
    GdiPageObjects* kept = baseObjects().graphics.find<GdiPageObjects>();
    if (!kept || kept->preparing.empty()) return;
    for (PreparedCopies::Ready& r : kept->prepared->take()) {
        std::erase_if(kept->preparing, [&](const auto& p) {
            return p.first == r.address && sameKey(p.second, r.key);
        });
        if (!r.copy) continue;
        GdiPicture* picture = present(r.address);
        if (!picture || picture->width() != r.width || picture->height() != r.height) continue;
        if (picture->copy(r.key)) continue;
        picture->keepCopy(r.key, std::move(r.copy));
    }
}

}  // namespace

void prepareExpectedImages(const GdiPageCanvas::ImageSource& images,
                           const std::function<bool(std::function<void()>)>& start) {
    GdiPageObjects* kept = baseObjects().graphics.find<GdiPageObjects>();
    if (!kept) return;
    for (const ExpectedImage& e : kept->expected) {
        GdiPicture* picture =
            images ? images(e.address) : gdiPictureOf(imageCache().getImage(e.address));
        if (!picture || picture->width() <= 0 || picture->height() <= 0) continue;
        const Rect dest = coverFit(picture->width(), picture->height(), e.clip);
        std::optional<CopyPlace> at = copyPlace(e.clip, e.radius, dest);
        // A picture without its bytes keeps its bitmap: its copy costs no decode.
        if (!at || picture->encoded().empty() || picture->copy(at->key) ||
            isPreparing(*kept, e.address, at->key)) {
            continue;
        }
        auto task = [prepared = kept->prepared, bytes = picture->encoded(), place = *at,
                     address = e.address, width = picture->width(), height = picture->height()] {
            GdiplusWorkerUse gdiplus;
            if (!gdiplus.ok()) return;  // the program is past its GDI+
            PreparedCopies::Ready r{address, place.key, width, height, nullptr};
            if (std::unique_ptr<Gdiplus::Bitmap> full = decodeArgbBitmap(bytes)) {
                r.copy = drawScaledCopy(*full, place);
            }
            // Not taken: dropped here, while GDI+ is sure to be up.
            if (!prepared->put(r)) r.copy.reset();
        };
        const bool started = start ? start(std::move(task)) : runDetached(std::move(task));
        if (started) kept->preparing.emplace_back(e.address, at->key);
    }
}

std::size_t preparedCopiesPending() {
    const GdiPageObjects* kept = baseObjects().graphics.find<GdiPageObjects>();
    return kept ? kept->preparing.size() : 0;
}

std::size_t keptBackdropCopies() {
    const GdiPageObjects* kept = baseObjects().graphics.find<GdiPageObjects>();
    return kept ? kept->backdrops.size() : 0;
}

PageImage pageImageOf(GdiPicture& picture) {
    return PageImage{&picture, picture.width(), picture.height()};
}

// ---- canvas ------------------------------------------------------------------------

GdiPageCanvas::GdiPageCanvas(GdiCanvas& canvas, ImageSource images)
    : canvas_(canvas), images_(std::move(images)) {
    present_ = images_;
    if (!images_) {
        images_ = [](std::string_view address) -> GdiPicture* {
            return gdiPictureOf(imageCache().getImage(address));
        };
        present_ = [](std::string_view address) -> GdiPicture* {
            return gdiPictureOf(imageCache().find(address));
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
    const Rect b = grown(bounds, 1);
    auto apart = [&b](const Rect& r) {
        return r.width <= 0 || r.height <= 0 || b.x >= r.x + r.width || b.y >= r.y + r.height ||
               b.x + b.width <= r.x || b.y + b.height <= r.y;
    };
    if (apart(*visible_)) return true;
    return !boxes_.empty() && std::all_of(boxes_.begin(), boxes_.end(), apart);
}

template <typename Draw>
void GdiPageCanvas::drawIn(const Rect& bounds, Draw&& draw) {
    const Rect visible = visible_.value_or(Rect{-1e9f, -1e9f, 2e9f, 2e9f});
    if (boxes_.empty()) {
        draw(visible);
        return;
    }
    const Rect b = grown(bounds, 1);
    // Wholly inside one box: the graphics' clip (the boxes' bounds) will do.
    for (const Rect& box : boxes_) {
        if (b.x >= box.x && b.y >= box.y && b.x + b.width <= box.x + box.width &&
            b.y + b.height <= box.y + box.height) {
            draw(overlap(box, visible));
            return;
        }
    }
    // Across boxes' edges: one pass per box, clipped to it, as a clip of the
    // boxes' bounds would draw between them. The boxes do not overlap, so
    // nothing is drawn twice over itself.
    for (const Rect& box : boxes_) {
        const Rect part = overlap(box, visible);
        if (part.width <= 0 || part.height <= 0 || overlap(part, b).width <= 0 ||
            overlap(part, b).height <= 0) {
            continue;
        }
        note(g().SetClip(rectF(part), Gdiplus::CombineModeReplace));
        draw(part);
        note(g().SetClip(rectF(visible), Gdiplus::CombineModeReplace));
    }
}

namespace {

// Kept shapes: at most this many, of at most this many pixels in all
// (4 MB); a larger one is drawn directly each time.
constexpr std::size_t kKeptShapes = 64;
constexpr int64_t kKeptShapePixels = int64_t{1} << 20;
constexpr int64_t kLargestKeptShape = kKeptShapePixels / 2;

// Places equal to a thousandth of a pixel, as the pictures' copies are
// matched: a figure scrolled by whole pixels lands on the same fractions
// up to the rounding of its sum.
bool samePlace(const std::array<float, 9>& a, const std::array<float, 9>& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::fabs(a[i] - b[i]) >= 1e-3f) return false;
    }
    return true;
}

bool sameShape(const GdiPageObjects::ShapeKey& a, const GdiPageObjects::ShapeKey& b) {
    return a.shape == b.shape && samePlace(a.place, b.place) && a.start == b.start &&
           a.middle == b.middle && a.end == b.end && a.hasMiddle == b.hasMiddle &&
           a.stops == b.stops && a.mode == b.mode && a.mirrored == b.mirrored &&
           a.smoothing == b.smoothing;
}

bool wholePixels(const Rect& r) {
    auto whole = [](float v) { return v == std::floor(v); };
    return whole(r.x) && whole(r.y) && whole(r.width) && whole(r.height);
}

// The premultiplied pixels GDI's blend takes from a copy that has no DC of
// its own go through a staging DIB this large, a band of rows at a time.
constexpr int64_t kStagingPixels = 64 * 1024;

// The rows of a drawn copy (width x height at bits), the longest run of
// equal rows kept once.
void keepRows(GdiPageObjects::KeptCopy& copy, const uint32_t* bits) {
    const auto width = static_cast<std::size_t>(copy.width);
    auto rowAt = [&](int j) { return bits + static_cast<std::size_t>(j) * width; };
    int bestTop = 0, bestRows = 1;
    for (int top = 0; top < copy.height;) {
        int end = top + 1;
        while (end < copy.height &&
               std::memcmp(rowAt(end), rowAt(top), width * sizeof(uint32_t)) == 0) {
            ++end;
        }
        if (end - top > bestRows) {
            bestTop = top;
            bestRows = end - top;
        }
        top = end;
    }
    copy.runTop = bestTop;
    copy.runRows = bestRows;
    copy.pixels.reserve(static_cast<std::size_t>(copy.height - bestRows + 1) * width);
    for (int j = 0; j < copy.height; ++j) {
        if (j > bestTop && j < bestTop + bestRows) continue;
        copy.pixels.insert(copy.pixels.end(), rowAt(j), rowAt(j) + width);
    }
}

}  // namespace

bool GdiPageCanvas::drawKept(KeptShape shape, const Rect& figure, const PageBrush& brush,
                             float radius, float pen) {
    // Whole pixels of it must fit an int; anything so far out is not kept.
    const float edges[] = {figure.x, figure.y, figure.width, figure.height, radius, pen};
    if (!std::all_of(std::begin(edges), std::end(edges),
                     [](float v) { return std::isfinite(v) && std::fabs(v) < 1e7f; })) {
        return false;
    }
    const bool outline = shape == KeptShape::Outline;
    // An outline's pen is centred on the figure; a pixel more for the edges.
    const Rect extent = outline ? grown(figure, pen / 2 + 1) : figure;
    const int x = static_cast<int>(std::floor(extent.x));
    const int y = static_cast<int>(std::floor(extent.y));
    const int w = static_cast<int>(std::ceil(extent.x + extent.width)) - x;
    const int h = static_cast<int>(std::ceil(extent.y + extent.height)) - y;
    if (w < 1 || h < 1 || int64_t{w} * h > kLargestKeptShape) return false;
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    GdiPageObjects::ShapeKey key;
    key.shape = shape;
    if (outline) {
        key.place = {figure.x - fx, figure.y - fy, figure.width, figure.height, radius, pen};
        key.start = brush.color;
    } else {
        key.place = {figure.x - fx,     figure.y - fy,    figure.width,
                     figure.height,     radius,           brush.area.x - fx,
                     brush.area.y - fy, brush.area.width, brush.area.height};
        key.start = brush.start;
        key.end = brush.end;
        key.hasMiddle = brush.hasMiddle;
        key.middle = brush.hasMiddle ? brush.middle : 0;
        key.stops = brush.stops;
        key.mode = brush.mode;
        key.mirrored = brush.mirrored;
    }
    key.smoothing = static_cast<int>(g().GetSmoothingMode());
    GdiPageObjects& kept = objects();
    auto it =
        std::find_if(kept.shapes.begin(), kept.shapes.end(),
                     [&key](const GdiPageObjects::KeptCopy& c) { return sameShape(c.key, key); });
    if (it != kept.shapes.end()) {
        std::rotate(kept.shapes.begin(), it, it + 1);
    } else {
        auto image = std::make_unique<DibSurface>();
        if (!image->prepare(w, h)) return false;
        image->fill(0);
        {
            Gdiplus::Graphics copy(image->bitmap());
            if (copy.GetLastStatus() != Gdiplus::Ok) return false;
            copy.SetSmoothingMode(static_cast<Gdiplus::SmoothingMode>(key.smoothing));
            const Rect at{key.place[0], key.place[1], figure.width, figure.height};
            Gdiplus::Status status = Gdiplus::Ok;
            RoundPath path(at, radius, status);
            if (status != Gdiplus::Ok) return false;
            if (outline) {
                status = copy.DrawPath(strokePen(brush.color, pen), &path.path);
            } else {
                PageBrush moved = brush;
                moved.area = Rect{key.place[5], key.place[6], brush.area.width, brush.area.height};
                std::unique_ptr<Gdiplus::Brush> made;
                Gdiplus::Brush* fill = brushOf(moved, made, canvas_);
                if (shape == KeptShape::Clipped) {
                    status = copy.SetClip(&path.path, Gdiplus::CombineModeIntersect);
                    if (status == Gdiplus::Ok) status = copy.FillRectangle(fill, rectF(at));
                } else {
                    status = copy.FillPath(fill, &path.path);
                }
            }
            if (status != Gdiplus::Ok) return false;
        }
        GdiPageObjects::KeptCopy made;
        made.key = std::move(key);
        made.width = w;
        made.height = h;
        keepRows(made, static_cast<const uint32_t*>(image->bits()));
        const auto pixels = static_cast<int64_t>(made.pixels.size());
        while (!kept.shapes.empty() && (kept.shapes.size() >= kKeptShapes ||
                                        kept.shapePixels + pixels > kKeptShapePixels)) {
            kept.shapePixels -= static_cast<int64_t>(kept.shapes.back().pixels.size());
            kept.shapes.pop_back();
        }
        kept.shapes.insert(kept.shapes.begin(), std::move(made));
        kept.shapePixels += pixels;
    }
    const GdiPageObjects::KeptCopy& copy = kept.shapes.front();
    // Drawn through the staging DIB, which must be there for it.
    if (!stagingFor(copy.width)) return false;
    drawIn(extent, [&](const Rect& area) {
        const int left = std::max(x, static_cast<int>(std::floor(area.x)));
        const int top = std::max(y, static_cast<int>(std::floor(area.y)));
        const int right =
            std::min(x + copy.width, static_cast<int>(std::ceil(area.x + area.width)));
        const int bottom =
            std::min(y + copy.height, static_cast<int>(std::ceil(area.y + area.height)));
        if (right <= left || bottom <= top) return;
        putRows([&copy, x, y, left](int row) { return copy.row(row - y) + (left - x); },
                PixelRect{left, top, right, bottom}, targetDc_ != nullptr && wholePixels(area));
    });
    return true;
}

std::size_t keptShapeCopies() {
    const GdiPageObjects* kept = baseObjects().graphics.find<GdiPageObjects>();
    return kept ? kept->shapes.size() : 0;
}

int64_t keptShapePixels() {
    const GdiPageObjects* kept = baseObjects().graphics.find<GdiPageObjects>();
    return kept ? kept->shapePixels : 0;
}

void GdiPageCanvas::fillRoundRect(const Rect& r, const PageBrush& brush, float radius) {
    if (unseen(r)) return;
    if (brush.kind == PageBrush::Kind::Linear && drawKept(KeptShape::Fill, r, brush, radius, 0)) {
        return;
    }
    RoundPath figure(r, radius, canvas_);
    std::unique_ptr<Gdiplus::Brush> made;
    Gdiplus::Brush* fill = brushOf(brush, made, canvas_);
    drawIn(r, [&](const Rect&) { note(g().FillPath(fill, &figure.path)); });
}

void GdiPageCanvas::strokeRoundRect(const Rect& figure, Color c, float radius, float pen) {
    const Rect bounds = grown(figure, pen);
    if (unseen(bounds)) return;
    // An opaque outline goes through GDI under Wine, fast enough as it is.
    if ((c >> 24) != 0xff &&
        drawKept(KeptShape::Outline, figure, PageBrush::solid(c), radius, pen)) {
        return;
    }
    RoundPath path(figure, radius, canvas_);
    drawIn(bounds, [&](const Rect&) { note(g().DrawPath(strokePen(c, pen), &path.path)); });
}

void GdiPageCanvas::fillClipped(const Rect& r, const PageBrush& brush, float radius) {
    if (unseen(r)) return;
    if (brush.kind == PageBrush::Kind::Linear &&
        drawKept(KeptShape::Clipped, r, brush, radius, 0)) {
        return;
    }
    RoundPath figure(r, radius, canvas_);
    std::unique_ptr<Gdiplus::Brush> made;
    Gdiplus::Brush* fill = brushOf(brush, made, canvas_);
    drawIn(r, [&](const Rect&) {
        Gdiplus::GraphicsState state = g().Save();
        note(g().SetClip(&figure.path, Gdiplus::CombineModeIntersect));
        note(g().FillRectangle(fill, rectF(r)));
        note(g().Restore(state));
    });
}

void GdiPageCanvas::drawText(const Rect& r, std::string_view text, const PageBrush& brush,
                             float size, int align, bool bold, bool wrap) {
    if (unseen(r)) return;
    std::wstring w = canvasText(text);
    if (w.empty()) return;
    Gdiplus::Font* font = pageFont(size, bold);
    note(font->GetLastStatus());
    std::unique_ptr<Gdiplus::Brush> made;
    Gdiplus::Brush* ink = brushOf(brush, made, canvas_);
    drawIn(r, [&](const Rect&) {
        note(g().DrawString(w.c_str(), static_cast<INT>(w.size()), font, rectF(r),
                            textFormat(wrap, align), ink));
    });
}

namespace {

// What is measured: a width on one line, regular or bold, or a height
// wrapped at a width.
enum class Measured { Regular, Bold, Wrapped };

// A measure of text at size, remembered: it only depends on these, the wrap
// width and the text rendering hint. Failures are not remembered.
template <typename Measure>
float remembered(Gdiplus::Graphics& g, std::string_view text, float size, Measured kind,
                 float wrapWidth, Measure measure) {
    auto& cache = objects().measured;
    GdiPageObjects::MeasureKey key{std::string(text), size, wrapWidth, static_cast<int>(kind),
                                   static_cast<int>(g.GetTextRenderingHint())};
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::optional<float> got = measure();
    if (!got) return 0;
    // A bound for pages of ever new texts (a search typed letter by letter).
    if (cache.size() >= 4096) cache.clear();
    cache.emplace(std::move(key), *got);
    return *got;
}

}  // namespace

float GdiPageCanvas::measureText(std::string_view text, float size, bool bold) {
    return remembered(g(), text, size, bold ? Measured::Bold : Measured::Regular, 0,
                      [&]() -> std::optional<float> {
                          std::wstring w = canvasText(text);
                          if (w.empty()) return 0.0f;
                          Gdiplus::RectF box;
                          Gdiplus::Status s = g().MeasureString(
                              w.c_str(), static_cast<INT>(w.size()), pageFont(size, bold),
                              Gdiplus::RectF(0, 0, 0, 0), measureFormat(), &box);
                          note(s);
                          if (s != Gdiplus::Ok) return std::nullopt;
                          return box.Width;
                      });
}

float GdiPageCanvas::measureWrapped(std::string_view text, float size, float width) {
    return remembered(g(), text, size, Measured::Wrapped, width, [&]() -> std::optional<float> {
        std::wstring w = canvasText(text);
        if (w.empty()) return 0.0f;
        Gdiplus::RectF box;
        Gdiplus::Status s = g().MeasureString(
            w.c_str(), static_cast<INT>(w.size()), pageFont(size, false),
            Gdiplus::RectF(0, 0, width, width * 100000.0f), measureFormat(), &box);
        note(s);
        if (s != Gdiplus::Ok) return std::nullopt;
        return box.Height;
    });
}

void GdiPageCanvas::drawGlyph(char16_t ch, const Rect& r, Color c, float size) {
    // Unclipped: the glyph may reach past its box by up to its size.
    const Rect bounds = grown(r, size);
    if (unseen(bounds)) return;
    auto wch = static_cast<wchar_t>(ch);
    drawIn(bounds, [&](const Rect&) {
        note(g().DrawString(&wch, 1, glyphFont(size), rectF(r), glyphFormat(), solidBrush(c)));
    });
}

void GdiPageCanvas::drawIcon(const std::vector<IconPart>& parts, Color c, float pen) {
    if (parts.empty()) return;
    const Rect bounds = grown(iconBounds(parts), pen);
    if (unseen(bounds)) return;
    drawIn(bounds, [&](const Rect&) { drawIconParts(parts, c, pen); });
}

void GdiPageCanvas::drawIconParts(const std::vector<IconPart>& parts, Color c, float pen) {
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
    Gdiplus::RectF b;
    path.GetBounds(&b);
    const Rect bounds{b.X, b.Y, b.Width, b.Height};
    if (unseen(bounds)) return;
    std::unique_ptr<Gdiplus::Brush> made;
    Gdiplus::Brush* fill = brushOf(brush, made, canvas_);
    drawIn(bounds, [&](const Rect&) { note(g().FillPath(fill, &path)); });
}

void GdiPageCanvas::strokePath(std::string_view data, float scale, float dx, float dy, Color c,
                               float pen) {
    Gdiplus::GraphicsPath path;
    GdiplusPathSink sink(path);
    PathBuilder(sink).addSvgPath(data, scale, dx, dy);
    note(sink.lastStatus);
    Gdiplus::RectF b;
    path.GetBounds(&b);
    const Rect bounds = grown(Rect{b.X, b.Y, b.Width, b.Height}, pen);
    if (unseen(bounds)) return;
    drawIn(bounds, [&](const Rect&) { note(g().DrawPath(iconPen(c, pen), &path)); });
}

std::optional<PageImage> GdiPageCanvas::image(std::string_view address) {
    // Once a paint, before its first picture: the copies made ahead since.
    if (!adopted_) {
        adopted_ = true;
        adoptPreparedCopies(present_);
    }
    GdiPicture* picture = images_(address);
    if (!picture || picture->width() <= 0 || picture->height() <= 0) return std::nullopt;
    return pageImageOf(*picture);
}

bool GdiPageCanvas::imageFailed(std::string_view address) {
    return imageCache().isFailed(normalizeImageAddress(address));
}

void GdiPageCanvas::drawImage(const PageImage& image, const Rect& clip, float radius,
                              const Rect& dest) {
    auto* picture = static_cast<GdiPicture*>(const_cast<void*>(image.handle));
    if (!picture || picture->width() <= 0 || unseen(clip)) return;
    int x = 0, y = 0;
    if (Gdiplus::Bitmap* copy = scaledCopy(*picture, clip, radius, dest, x, y)) {
        drawIn(clip, [&](const Rect& area) { drawOneToOne(*copy, x, y, area); });
        return;
    }
    // No memory for a copy: scale while drawing.
    Gdiplus::Bitmap* full = picture->bitmap();
    if (!full) return;
    RoundPath figure(clip, radius, canvas_);
    drawIn(clip, [&](const Rect&) {
        Gdiplus::GraphicsState state = g().Save();
        note(g().SetClip(&figure.path, Gdiplus::CombineModeIntersect));
        note(g().SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic));
        note(g().DrawImage(full, rectF(dest)));
        note(g().Restore(state));
    });
}

void GdiPageCanvas::drawBlurredImage(const PageImage& image, std::string_view address,
                                     const Rect& clip, float radius, const Rect& dest) {
    auto* picture = static_cast<GdiPicture*>(const_cast<void*>(image.handle));
    if (!picture || picture->width() <= 0 || picture->height() <= 0 || unseen(clip)) return;
    const BlurredBitmap* copy = backdropCache().find(address);
    if (!copy) {
        // The full-size picture only to blur it, once per address.
        Gdiplus::Image* img = picture->bitmap();
        if (!img) return;
        BlurredBitmap made = makeBlurred(img, canvas_);
        if (made.pixels.empty()) return;  // the card stays plain; the next paint tries again
        copy = &backdropCache().insert(std::string(address), std::move(made));
    }
    int x = 0, y = 0;
    if (Gdiplus::Bitmap* drawn = drawnBackdrop(*copy, address, clip, radius, dest, x, y)) {
        drawIn(clip, [&](const Rect& area) { drawOneToOne(*drawn, x, y, area); });
        return;
    }
    // Too large to keep, or no memory for it: scale while drawing.
    Gdiplus::Bitmap view(copy->width, copy->height, copy->width * 4, PixelFormat32bppPARGB,
                         reinterpret_cast<BYTE*>(const_cast<uint32_t*>(copy->pixels.data())));
    RoundPath figure(clip, radius, canvas_);
    drawIn(clip, [&](const Rect&) {
        Gdiplus::GraphicsState state = g().Save();
        note(g().SetClip(&figure.path, Gdiplus::CombineModeIntersect));
        note(drawSoft(g(), view, dest));
        note(g().Restore(state));
    });
}

void GdiPageCanvas::restImage(std::string_view address, const Rect& clip, float radius) {
    GdiPicture* picture = present_(address);
    if (!picture || picture->width() <= 0 || picture->height() <= 0) return;
    // The copy drawPoster made for this clip, wherever it stood: matched by
    // its sizes and radius, not by where it sat within a pixel.
    const Rect dest = coverFit(picture->width(), picture->height(), clip);
    const float sizes[] = {clip.width, clip.height, dest.width, dest.height, radius};
    const std::size_t at[] = {2, 3, 6, 7, 8};
    picture->letCopiesGo([&](const GdiPicture::CopyKey& key) {
        for (std::size_t i = 0; i < std::size(at); ++i) {
            if (std::fabs(key[at[i]] - sizes[i]) >= 1e-3f) return false;
        }
        return true;
    });
}

void GdiPageCanvas::expectImages(std::vector<ExpectedImage> next) {
    std::vector<ExpectedImage>& expected = objects().expected;
    if (expected != next) expected = std::move(next);
}

void GdiPageCanvas::drawOneToOne(Gdiplus::Bitmap& copy, int x, int y, const Rect& area) {
    // Only the part that can show: GDI+ blends every pixel it is given, also
    // those its clip then drops (a card cut by a hover box or a wheel strip).
    const int left = std::max(x, static_cast<int>(std::floor(area.x)));
    const int top = std::max(y, static_cast<int>(std::floor(area.y)));
    const int right = std::min(x + static_cast<int>(copy.GetWidth()),
                               static_cast<int>(std::ceil(area.x + area.width)));
    const int bottom = std::min(y + static_cast<int>(copy.GetHeight()),
                                static_cast<int>(std::ceil(area.y + area.height)));
    if (right <= left || bottom <= top) return;
    // The area is the clip there (a rectangle): in whole pixels, GDI's blend
    // of just that part puts what GDI+ would.
    if (targetDc_ != nullptr && wholePixels(area)) {
        Gdiplus::Rect from(left - x, top - y, right - left, bottom - top);
        Gdiplus::BitmapData data{};
        if (copy.LockBits(&from, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) ==
            Gdiplus::Ok) {
            const auto* scan = static_cast<const uint8_t*>(data.Scan0);
            const bool put = putRows(
                [&](int row) {
                    return reinterpret_cast<const uint32_t*>(
                        scan + static_cast<std::ptrdiff_t>(row - top) * data.Stride);
                },
                PixelRect{left, top, right, bottom}, true);
            note(copy.UnlockBits(&data));
            if (put) return;
        }
    }
    // Each pixel as it is: a filter would blend in its neighbours by the
    // rounding of where it lands, so a scrolled copy would not match.
    note(g().SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor));
    note(g().DrawImage(&copy, Gdiplus::Rect(left, top, right - left, bottom - top), left - x,
                       top - y, right - left, bottom - top, Gdiplus::UnitPixel));
}

bool GdiPageCanvas::stagingFor(int width) {
    DibSurface& staging = objects().staging;
    if (staging.width() >= width) return true;
    const int sw = std::max(staging.width(), width);
    return staging.prepare(sw, static_cast<int>(std::max<int64_t>(1, kStagingPixels / sw)));
}

bool GdiPageCanvas::putRows(const std::function<const uint32_t*(int row)>& rowAt,
                            const PixelRect& part, bool byGdi) {
    const int w = part.right - part.left, h = part.bottom - part.top;
    if (!stagingFor(w)) return false;
    DibSurface& staging = objects().staging;
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const auto stride = static_cast<std::size_t>(staging.width());
    auto* bits = static_cast<uint32_t*>(staging.bits());
    for (int done = 0; done < h;) {
        const int n = std::min(staging.height(), h - done);
        for (int row = 0; row < n; ++row) {
            const uint32_t* from = rowAt(part.top + done + row);
            std::memcpy(bits + static_cast<std::size_t>(row) * stride, from,
                        static_cast<std::size_t>(w) * sizeof(uint32_t));
        }
        const bool blended = byGdi && AlphaBlend(targetDc_, part.left - targetOrigin_.x,
                                                 part.top + done - targetOrigin_.y, w, n,
                                                 staging.dc(), 0, 0, w, n, blend) != FALSE;
        // Done with the staging bits before they are written again, and
        // GDI+ may draw into the target's bits next.
        if (byGdi) GdiFlush();
        if (!blended) {
            note(g().SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor));
            note(g().DrawImage(staging.bitmap(), Gdiplus::Rect(part.left, part.top + done, w, n), 0,
                               0, w, n, Gdiplus::UnitPixel));
        }
        done += n;
    }
    return true;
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

}  // namespace qv::canvas
