// Benchmark (Windows, run under Wine): paints of the main window at 1280 x 800
// client pixels through its real WM_PAINT (back buffer, GDI+, copy to the
// window), each against a floor measured in the same run: the same frame
// (recorded from the painter, with the real text measurement) replayed by a
// minimal routine of this file written the fast way — a compatible bitmap
// kept between paints, fonts, formats and brushes kept, posters scaled once
// with their corners baked in, nothing drawn outside the clip box.
//
//   qv_bench_paint.exe [paints] [--shots FOLDER]    (default 200 paints)
//
// Prints per scene the median, 10th and 90th percentiles in milliseconds of
// the real paint and of the floor, and their ratio (median over median). With
// --shots, each scene's window (ours and the floor's) is written as a BMP.
//
// Sections: posters | scenes | frame recording | floor | measuring | main
#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_clock_win.h"
#include "internal/winutil/handles.h"
#include "internal/winutil/wide.h"
#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/canvas/toolkit/hit_regions.h"
#include "native/windows/app/canvas/toolkit/path_builder.h"
#include "native/windows/app/canvas/toolkit/path_sink_win.h"
#include "native/windows/app/canvas/toolkit/recording_canvas.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/home_page.h"
#include "native/windows/app/shell/base/base_objects.h"
#include "native/windows/app/shell/base/image_cache.h"
#include "native/windows/app/shell/base/image_cache_win.h"
#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/program/main_paint.h"
#include "native/windows/app/shell/program/main_paint_win.h"
#include "native/windows/app/shell/program/main_window.h"
#include "native/windows/app/shell/program/main_window_win.h"
#include "native/windows/app/shell/program/text_fields_win.h"

namespace {

using qv::canvas::DrawOp;
using qv::canvas::Rect;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kCards = 40;
constexpr int kPosters = 60;  // the home page's: 4 slides, 10 hot-list rows, 2 modules of 23

// ---- posters ---------------------------------------------------------------------------

// A 24-bit bottom-up BMP of a poster-shaped gradient; the cache decodes it
// with GDI+ as it would a downloaded poster.
std::string posterBytes(int width, int height, int seed) {
    int row = (width * 3 + 3) & ~3;
    uint32_t pixels = static_cast<uint32_t>(row * height);
    std::string b(54 + pixels, '\0');
    auto put32 = [&b](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = 24;
    put32(34, pixels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::size_t at = 54 + static_cast<std::size_t>(y * row + x * 3);
            b[at] = static_cast<char>((x + seed * 9) & 0xff);
            b[at + 1] = static_cast<char>((y + seed * 5) & 0xff);
            b[at + 2] = static_cast<char>((x + y + seed) & 0xff);
        }
    }
    return b;
}

std::string posterAddress(int i) {
    return "https://img.example.invalid/posters/" + std::to_string(i) + ".bmp";
}

qv::JsonValue posterList() {
    std::string list = "{\"total\":40,\"list\":[";
    for (int i = 0; i < kCards; ++i) {
        if (i > 0) list += ",";
        list += "{\"id\":" + std::to_string(1000 + i) + ",\"title\":\"影片 " + std::to_string(i) +
                "\",\"cover\":\"" + posterAddress(i) + "\",\"year\":2024,\"rating\":\"8.1\"}";
    }
    list += "]}";
    return qv::parseJson(list);
}

// The home page with a poster on every slide, hot-list row and module card.
qv::JsonValue homePage() {
    // Built by appending: GCC 12 warns wrongly about restrict on literal + string.
    std::string slides, hot, modules;
    auto number = [](int i) { return std::to_string(i); };
    int n = 0;
    for (int i = 0; i < 4; ++i, ++n) {
        if (i > 0) slides += ",";
        slides.append("{\"movie_id\":").append(number(2000 + i));
        slides.append(",\"movie_name\":\"推荐 ").append(number(i));
        slides.append("\",\"cover\":\"").append(posterAddress(n));
        slides.append("\",\"promo_text\":\"独播\",\"description\":\"简介\",\"rating\":8.6}");
    }
    for (int i = 0; i < 10; ++i, ++n) {
        if (i > 0) hot += ",";
        hot.append("{\"id\":").append(number(3000 + i));
        hot.append(",\"title\":\"热播 ").append(number(i));
        hot.append("\",\"cover\":\"").append(posterAddress(n));
        hot.append("\",\"year\":2024,\"tags\":[\"剧情\"],\"rating\":9.1}");
    }
    for (int m = 0; m < 2; ++m) {
        if (m > 0) modules += ",";
        modules.append("{\"module_name\":\"模块 ").append(number(m)).append("\",\"vods\":[");
        for (int i = 0; i < 23; ++i, ++n) {
            if (i > 0) modules += ",";
            modules.append("{\"id\":").append(number(4000 + n));
            modules.append(",\"title\":\"影片 ").append(number(n));
            modules.append("\",\"cover\":\"").append(posterAddress(n));
            modules.append("\",\"year\":2024,\"rating\":\"8.1\",\"is_vip\":");
            modules.append(i % 3 == 0 ? "1" : "0");
            modules.append(",\"tags\":[\"4K\"],\"classify_id\":2,\"updated_episodes\":12,");
            modules.append("\"vod_total\":24}");
        }
        modules += "]}";
    }
    std::string page("{\"carousel_items\":[");
    page.append(slides).append("],\"ranking_items\":[").append(hot);
    page.append("],\"home_modules\":[").append(modules).append("]}");
    return qv::parseJson(page);
}

// ---- scenes ------------------------------------------------------------------------------

// One screen of the main window. A new page is one more row: its state, the
// hit region whose repaint stands for a hover, and the one a mouse move goes
// to from there (none: no hover measured).
struct Scene {
    const char* name;
    void (*enter)(qv::AppState& state);
    int32_t hoverRegion;
    int32_t hoverNext;
};

void enterConnecting(qv::AppState& state) {
    state.connecting = true;
    state.ready = false;
}

void enterFavourites(qv::AppState& state) {
    state.connecting = false;
    state.ready = true;
    state.route = qv::Route{qv::PageKind::Favorites, "", 0};
    state.page.data1 = posterList();
    state.page.pageTotal = kCards;
}

void enterHome(qv::AppState& state) {
    state.connecting = false;
    state.ready = true;
    state.route = qv::Route{qv::PageKind::Home, "", 0};
    state.page = qv::UiState();
    state.page.data1 = homePage();
}

const Scene kScenes[] = {
    {"connecting screen", enterConnecting, -1, -1},
    {"favourites page, 40 cached posters", enterFavourites, qv::regions::kMovieCards[1001],
     qv::regions::kMovieCards[1002]},
    {"home page, 60 cached posters", enterHome, qv::regions::kHotList[0], qv::regions::kHotList[1]},
};

// ---- frame recording -----------------------------------------------------------------------

// The frame as the painter asks for it: draw operations and the content
// clip's changes, in order.
struct FrameOp {
    enum class Kind { Draw, ClipTo, Restore };
    Kind kind = Kind::Draw;
    DrawOp draw;
    Rect clip;
};

// Records what the painter draws; measures text and finds pictures through a
// real GDI+ page canvas, so the layout is exactly that of the window's paint.
class FrameRecorder final : public qv::canvas::PageCanvas {
  public:
    explicit FrameRecorder(qv::canvas::GdiPageCanvas& real) : real_(real) {}
    std::vector<FrameOp> ops;

    void fillRoundRect(const Rect& r, const qv::canvas::PageBrush& brush, float radius) override {
        rec_.fillRoundRect(r, brush, radius);
        take();
    }
    void strokeRoundRect(const Rect& figure, qv::canvas::Color c, float radius,
                         float pen) override {
        rec_.strokeRoundRect(figure, c, radius, pen);
        take();
    }
    void fillClipped(const Rect& r, const qv::canvas::PageBrush& brush, float radius) override {
        rec_.fillClipped(r, brush, radius);
        take();
    }
    void drawText(const Rect& r, std::string_view text, const qv::canvas::PageBrush& brush,
                  float size, int align, bool bold, bool wrap) override {
        rec_.drawText(r, text, brush, size, align, bold, wrap);
        take();
    }
    float measureText(std::string_view text, float size, bool bold) override {
        return real_.measureText(text, size, bold);
    }
    float measureWrapped(std::string_view text, float size, float width) override {
        return real_.measureWrapped(text, size, width);
    }
    void drawGlyph(char16_t ch, const Rect& r, qv::canvas::Color c, float size) override {
        rec_.drawGlyph(ch, r, c, size);
        take();
    }
    void drawIcon(const std::vector<qv::canvas::IconPart>& parts, qv::canvas::Color c,
                  float pen) override {
        rec_.drawIcon(parts, c, pen);
        take();
    }
    std::optional<qv::canvas::PageImage> image(std::string_view address) override {
        std::optional<qv::canvas::PageImage> got = real_.image(address);
        if (!got) return std::nullopt;
        rec_.images[std::string(address)] = *got;
        return rec_.image(address);
    }
    void drawImage(const qv::canvas::PageImage& image, const Rect& clip, float radius,
                   const Rect& dest) override {
        rec_.drawImage(image, clip, radius, dest);
        take();
    }
    Rect clipBounds() override { return real_.clipBounds(); }
    bool clipEmpty() override { return real_.clipEmpty(); }

    void clipTo(const Rect& r) { ops.push_back(FrameOp{FrameOp::Kind::ClipTo, {}, r}); }
    void restore() { ops.push_back(FrameOp{FrameOp::Kind::Restore, {}, {}}); }

  private:
    void take() {
        ops.push_back(FrameOp{FrameOp::Kind::Draw, std::move(rec_.ops.back()), {}});
        rec_.ops.clear();
    }
    qv::canvas::GdiPageCanvas& real_;
    qv::canvas::RecordingCanvas rec_;
};

class RecordingClip final : public qv::ContentClip {
  public:
    explicit RecordingClip(FrameRecorder& r) : r_(r) {}
    void clipTo(const Rect& r) override { r_.clipTo(r); }
    void restore() override { r_.restore(); }

  private:
    FrameRecorder& r_;
};

// The frame of the current state at W x H, as a whole paint would draw it.
std::vector<FrameOp> recordFrame(qv::AppState& state) {
    Gdiplus::Bitmap scratch(8, 8, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&scratch);
    qv::canvas::GdiCanvas gdi(&g);
    qv::canvas::GdiPageCanvas real(gdi);
    FrameRecorder recorder(real);
    qv::canvas::PagePainter painter(recorder, state);
    painter.mouseX = static_cast<float>(state.mouseX);
    painter.mouseY = static_cast<float>(state.mouseY);
    RecordingClip clip(recorder);
    qv::paintMainWindow(painter, clip, kWidth, kHeight, std::nullopt);
    return std::move(recorder.ops);
}

// ---- floor -------------------------------------------------------------------------------------

Gdiplus::RectF rectF(const Rect& r) { return Gdiplus::RectF(r.x, r.y, r.width, r.height); }

Gdiplus::Color argb(qv::canvas::Color c) { return Gdiplus::Color(qv::canvas::toArgb(c)); }

bool meets(const Rect& a, const Gdiplus::RectF& b) {
    return a.x < b.X + b.Width && b.X < a.x + a.width && a.y < b.Y + b.Height &&
           b.Y < a.y + a.height;
}

void roundPath(Gdiplus::GraphicsPath& path, const Rect& r, float radius) {
    qv::canvas::GdiplusPathSink sink(path);
    qv::canvas::PathBuilder(sink).addRoundRect(r, radius);
}

// The recorded frame drawn the fast way into a kept compatible bitmap.
class FloorPainter {
  public:
    std::vector<FrameOp> frame;

    // Posters: scaled once into premultiplied copies with the rounded corners
    // baked in, placed at whole pixels.
    void prepare() {
        scaled_.clear();
        for (const FrameOp& f : frame) {
            if (f.kind != FrameOp::Kind::Draw || f.draw.kind != DrawOp::Kind::Image) continue;
            const DrawOp& op = f.draw;
            Gdiplus::Bitmap* source = qv::bitmapOf(qv::imageCache().getImage(op.image));
            if (source == nullptr) continue;
            int x = static_cast<int>(std::floor(op.clip.x));
            int y = static_cast<int>(std::floor(op.clip.y));
            int w = static_cast<int>(std::ceil(op.clip.x + op.clip.width)) - x;
            int h = static_cast<int>(std::ceil(op.clip.y + op.clip.height)) - y;
            auto copy = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
            {
                Gdiplus::Graphics g(copy.get());
                g.TranslateTransform(static_cast<float>(-x), static_cast<float>(-y));
                Gdiplus::GraphicsPath path;
                roundPath(path, op.clip, op.radius);
                g.SetClip(&path);
                g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
                g.DrawImage(source, rectF(op.rect));
            }
            scaled_[&f] = Scaled{std::move(copy), x, y};
        }
    }

    void paint(HWND window) {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window, &ps);
        RECT box{};
        GetClipBox(dc, &box);
        if (!dc_) dc_.reset(CreateCompatibleDC(dc));
        if (!bitmap_) {
            bitmap_.reset(CreateCompatibleBitmap(dc, kWidth, kHeight));
            selection_.emplace(dc_.get(), bitmap_.get());
        }
        {
            Gdiplus::Graphics g(dc_.get());
            g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
            g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
            g.SetClip(Gdiplus::Rect(box.left, box.top, box.right - box.left, box.bottom - box.top));
            draw(g);
        }
        BitBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, dc_.get(),
               box.left, box.top, SRCCOPY);
        EndPaint(window, &ps);
    }

    void release() {
        scaled_.clear();
        fonts_.clear();
        brush_.reset();
        selection_.reset();
        bitmap_.reset();
        dc_.reset();
    }

  private:
    struct Scaled {
        std::unique_ptr<Gdiplus::Bitmap> bitmap;
        int x = 0, y = 0;
    };

    Gdiplus::Font* font(float size, bool bold) {
        auto key = std::make_pair(size, bold);
        auto& slot = fonts_[key];
        if (!slot) {
            slot = std::make_unique<Gdiplus::Font>(
                qv::canvas::uiFontFamily(), size,
                bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        }
        return slot.get();
    }

    Gdiplus::SolidBrush* solid(qv::canvas::Color c) {
        if (!brush_) brush_ = std::make_unique<Gdiplus::SolidBrush>(argb(c));
        brush_->SetColor(argb(c));
        return brush_.get();
    }

    std::unique_ptr<Gdiplus::Brush> gradient(const qv::canvas::PageBrush& b) {
        auto brush = std::make_unique<Gdiplus::LinearGradientBrush>(
            rectF(b.area), argb(b.start), argb(b.end),
            static_cast<Gdiplus::LinearGradientMode>(static_cast<int>(b.mode)));
        brush->SetWrapMode(Gdiplus::WrapModeTile);
        return brush;
    }

    Gdiplus::Brush* brushOf(const qv::canvas::PageBrush& b, std::unique_ptr<Gdiplus::Brush>& keep) {
        if (b.kind == qv::canvas::PageBrush::Kind::Solid) return solid(b.color);
        keep = gradient(b);
        return keep.get();
    }

    static Rect iconBounds(const DrawOp& op) {
        float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
        auto add = [&](float x, float y) {
            l = std::min(l, x);
            t = std::min(t, y);
            r = std::max(r, x);
            b = std::max(b, y);
        };
        for (const qv::canvas::IconPart& p : op.icon) {
            add(p.a.x, p.a.y);
            add(p.b.x, p.b.y);
            add(p.box.x, p.box.y);
            add(p.box.x + p.box.width, p.box.y + p.box.height);
            for (const qv::canvas::PointF& q : p.polygon) add(q.x, q.y);
        }
        return Rect{l - op.pen, t - op.pen, r - l + 2 * op.pen, b - t + 2 * op.pen};
    }

    void draw(Gdiplus::Graphics& g) {
        Gdiplus::RectF visible;
        std::vector<Gdiplus::GraphicsState> saved;
        g.GetVisibleClipBounds(&visible);
        for (const FrameOp& f : frame) {
            if (f.kind == FrameOp::Kind::ClipTo) {
                saved.push_back(g.Save());
                g.SetClip(rectF(f.clip), Gdiplus::CombineModeIntersect);
                g.GetVisibleClipBounds(&visible);
                continue;
            }
            if (f.kind == FrameOp::Kind::Restore) {
                if (!saved.empty()) g.Restore(saved.back());
                if (!saved.empty()) saved.pop_back();
                g.GetVisibleClipBounds(&visible);
                continue;
            }
            const DrawOp& op = f.draw;
            std::unique_ptr<Gdiplus::Brush> keep;
            switch (op.kind) {
                case DrawOp::Kind::FillRoundRect:
                case DrawOp::Kind::FillClipped: {
                    if (!meets(op.rect, visible)) break;
                    Gdiplus::Brush* b = brushOf(op.brush, keep);
                    if (op.radius < 1) {
                        g.FillRectangle(b, rectF(op.rect));
                        break;
                    }
                    Gdiplus::GraphicsPath path;
                    roundPath(path, op.rect, op.radius);
                    g.FillPath(b, &path);
                    break;
                }
                case DrawOp::Kind::StrokeRoundRect: {
                    Rect grown{op.rect.x - op.pen, op.rect.y - op.pen, op.rect.width + 2 * op.pen,
                               op.rect.height + 2 * op.pen};
                    if (!meets(grown, visible)) break;
                    Gdiplus::GraphicsPath path;
                    roundPath(path, op.rect, op.radius);
                    Gdiplus::Pen pen(argb(op.color), op.pen);
                    g.DrawPath(&pen, &path);
                    break;
                }
                case DrawOp::Kind::Text: {
                    if (!meets(op.rect, visible)) break;
                    std::wstring w = qv::winutil::toWide(op.text);
                    Gdiplus::StringFormat& format = op.wrap ? wrapped_ : single_;
                    format.SetAlignment(static_cast<Gdiplus::StringAlignment>(op.align));
                    Gdiplus::Brush* b = brushOf(op.brush, keep);
                    g.DrawString(w.c_str(), static_cast<INT>(w.size()), font(op.size, op.bold),
                                 rectF(op.rect), &format, b);
                    break;
                }
                case DrawOp::Kind::Glyph:
                case DrawOp::Kind::Icon: {
                    // The connecting and poster screens draw line icons only.
                    if (op.kind == DrawOp::Kind::Glyph || !meets(iconBounds(op), visible)) break;
                    Gdiplus::Pen pen(argb(op.color), op.pen);
                    pen.SetLineJoin(Gdiplus::LineJoinRound);
                    pen.SetStartCap(Gdiplus::LineCapRound);
                    pen.SetEndCap(Gdiplus::LineCapRound);
                    for (const qv::canvas::IconPart& p : op.icon) {
                        using K = qv::canvas::IconPart::Kind;
                        if (p.kind == K::Line) g.DrawLine(&pen, p.a.x, p.a.y, p.b.x, p.b.y);
                        if (p.kind == K::Ellipse) g.DrawEllipse(&pen, rectF(p.box));
                        if (p.kind == K::Rectangle) g.DrawRectangle(&pen, rectF(p.box));
                        if (p.kind == K::Arc) g.DrawArc(&pen, rectF(p.box), p.startAngle, p.sweep);
                        if (p.kind == K::FilledRectangle)
                            g.FillRectangle(solid(op.color), rectF(p.box));
                        if (p.kind == K::FilledPolygon) {
                            std::vector<Gdiplus::PointF> pts;
                            for (const qv::canvas::PointF& q : p.polygon)
                                pts.emplace_back(q.x, q.y);
                            g.FillPolygon(solid(op.color), pts.data(),
                                          static_cast<INT>(pts.size()));
                        }
                    }
                    break;
                }
                case DrawOp::Kind::BlurredImage:
                    break;  // no scene shows the detail header's backdrop
                case DrawOp::Kind::FillPath:
                case DrawOp::Kind::StrokePath:
                    break;  // pages draw no path data
                case DrawOp::Kind::Image: {
                    auto it = scaled_.find(&f);
                    if (it == scaled_.end() || !meets(op.clip, visible)) break;
                    const Scaled& s = it->second;
                    g.DrawImage(s.bitmap.get(), s.x, s.y, static_cast<INT>(s.bitmap->GetWidth()),
                                static_cast<INT>(s.bitmap->GetHeight()));
                    break;
                }
            }
        }
    }

    qv::winutil::MemoryDc dc_;
    qv::winutil::GdiObject<HBITMAP> bitmap_;
    std::optional<qv::winutil::SelectGuard> selection_;
    std::map<const FrameOp*, Scaled> scaled_;
    std::map<std::pair<float, bool>, std::unique_ptr<Gdiplus::Font>> fonts_;
    std::unique_ptr<Gdiplus::SolidBrush> brush_;
    Gdiplus::StringFormat single_{Gdiplus::StringFormatFlagsNoWrap};
    Gdiplus::StringFormat wrapped_{Gdiplus::StringFormatFlagsLineLimit};

  public:
    FloorPainter() {
        single_.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
        single_.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        wrapped_.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
        wrapped_.SetLineAlignment(Gdiplus::StringAlignmentNear);
    }
};

FloorPainter* floorPainter = nullptr;

LRESULT CALLBACK floorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT && floorPainter != nullptr) {
        floorPainter->paint(window);
        return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

// ---- measuring
// -----------------------------------------------------------------------------------

using qv::bench::nowMs;

struct Stats {
    double p10, median, p90;
};

Stats statsOf(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    auto at = [&ms](double q) { return ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
    return Stats{at(0.1), at(0.5), at(0.9)};
}

void show(HWND visible, HWND hidden) {
    ShowWindow(hidden, SW_HIDE);
    ShowWindow(visible, SW_SHOWNOACTIVATE);
    UpdateWindow(visible);
}

// Paints of `area` (the whole client area when null), one at a time.
void paintTimes(HWND window, const RECT* area, int count, std::vector<double>& ms) {
    for (int i = 0; i < 3; ++i) {
        InvalidateRect(window, area, FALSE);
        UpdateWindow(window);
    }
    for (int i = 0; i < count; ++i) {
        double start = nowMs();
        InvalidateRect(window, area, FALSE);
        UpdateWindow(window);
        ms.push_back(nowMs() - start);
    }
}

// Our paints and the floor's in alternating rounds of ten, so that a slower
// minute of a shared machine weighs on both alike.
std::pair<Stats, Stats> measure(HWND ours, HWND floor, int paints, const RECT* area) {
    std::vector<double> a, b;
    for (int round = 0; round < std::max(1, paints / 10); ++round) {
        show(ours, floor);
        paintTimes(ours, area, 10, a);
        show(floor, ours);
        paintTimes(floor, area, 10, b);
    }
    return {statsOf(a), statsOf(b)};
}

// Mouse moves between two points, one at a time, each through the window
// procedure (updateHover) and the partial paint it asks for.
void hoverTimes(HWND window, POINT a, POINT b, int count, std::vector<double>& ms) {
    for (int i = 0; i < 3 + count; ++i) {
        const POINT to = i % 2 ? b : a;
        double start = nowMs();
        SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(to.x, to.y));
        UpdateWindow(window);
        if (i >= 3) ms.push_back(nowMs() - start);
    }
    // The pointer is not really over the window: drop the leave notices that
    // tracking it posted, as they would undo the hover.
    MSG msg;
    while (PeekMessageW(&msg, window, WM_MOUSELEAVE, WM_MOUSELEAVE, PM_REMOVE)) {
    }
}

// Our mouse moves and the floor's paints of the box they repaint, in
// alternating rounds of ten.
std::pair<Stats, Stats> measureHover(HWND ours, HWND floor, int moves, POINT a, POINT b,
                                     const RECT& box) {
    std::vector<double> x, y;
    for (int round = 0; round < std::max(1, moves / 10); ++round) {
        show(ours, floor);
        hoverTimes(ours, a, b, 10, x);
        show(floor, ours);
        paintTimes(floor, &box, 10, y);
    }
    return {statsOf(x), statsOf(y)};
}

void report(const std::string& what, const Stats& ours, const Stats& floor, int paints) {
    std::printf(
        "%-46s ours median %7.2f ms (p10 %6.2f p90 %6.2f)  floor %6.2f ms  ratio %5.2f  (%d "
        "paints)\n",
        what.c_str(), ours.median, ours.p10, ours.p90, floor.median, ours.median / floor.median,
        paints);
    std::fflush(stdout);
}

// The window's client area as a 24-bit BMP file.
void writeShot(HWND window, const std::string& path) {
    qv::winutil::WindowDc screen(window);
    qv::winutil::MemoryDc dc(CreateCompatibleDC(screen.get()));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = kHeight;  // bottom-up, as a BMP file stores it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    qv::winutil::GdiObject<HBITMAP> bitmap(
        CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dc || !bitmap) return;
    {
        qv::winutil::SelectGuard select(dc.get(), bitmap.get());
        BitBlt(dc.get(), 0, 0, kWidth, kHeight, screen.get(), 0, 0, SRCCOPY);
    }
    GdiFlush();
    const uint32_t row = (kWidth * 3 + 3) & ~3u;
    const uint32_t size = row * kHeight;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4d42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + size;
    info.bmiHeader.biSizeImage = size;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return;
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
    std::fwrite(bits, 1, size, out);
    std::fclose(out);
}

HWND makeWindow(const wchar_t* cls, WNDPROC procedure, int x) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = cls;
    RegisterClassExW(&wc);
    // A popup, so that the client area is exactly 1280 x 800.
    return CreateWindowExW(0, cls, qv::kMainWindowTitle, WS_POPUP | WS_CLIPCHILDREN, x, 0, kWidth,
                           kHeight, nullptr, nullptr, instance, nullptr);
}

}  // namespace

// ---- main
// ------------------------------------------------------------------------------------------

int main(int argc, char** argv) {
    int paints = 200;
    std::string shots;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--shots") == 0 && i + 1 < argc) {
            shots = argv[++i];
        } else {
            paints = std::max(10, std::atoi(argv[i]));
        }
    }
    qv::setShellPlatform(&qv::windowsShellPlatform());
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return 1;

    HWND window = makeWindow(qv::kMainWindowClass, qv::mainWndProc, 0);
    HWND floorWindow = makeWindow(L"QuorvexPaintFloor", floorProc, 0);
    if (window == nullptr || floorWindow == nullptr) return 1;

    qv::AppState& state = qv::AppState::instance();
    state.mainWindow = window;
    state.scale = qv::scaleForDpi(GetDpiForWindow(window));
    qv::uiWindow() = window;
    qv::uiAlive() = true;
    qv::canvas::setFieldOwner(window);
    state.env = qv::parseJson(R"({"app_version":"1.0.6"})");
    state.auth = qv::parseJson(R"({"token":"t","user_id":7,"nickname":"测试用户"})");

    for (int i = 0; i < kPosters; ++i) {
        std::string address = qv::normalizeImageAddress(posterAddress(i));
        qv::imageCache().onImageLoaded(address, posterBytes(240, 360, i), false);
    }
    if (qv::imageCache().size() != kPosters) {
        std::fprintf(stderr, "posters not cached: %zu\n", qv::imageCache().size());
        return 1;
    }

    // Holds GDI+ objects: gone before GDI+ stops.
    auto floorOwner = std::make_unique<FloorPainter>();
    FloorPainter& floor = *floorOwner;
    floorPainter = &floor;
    int status = 0;
    for (const Scene& scene : kScenes) {
        scene.enter(state);
        show(window, floorWindow);
        floor.frame = recordFrame(state);
        floor.prepare();
        auto [ours, fast] = measure(window, floorWindow, paints, nullptr);
        report(scene.name, ours, fast, paints);
        if (!shots.empty()) {
            show(window, floorWindow);
            writeShot(window, shots + "/" + scene.name + " - ours.bmp");
            show(floorWindow, window);
            writeShot(floorWindow, shots + "/" + scene.name + " - floor.bmp");
        }

        if (scene.hoverRegion < 0) continue;
        const std::vector<qv::canvas::HitRegion>& regions = qv::canvas::hitRegions();
        auto find = [&regions](int32_t id) -> std::optional<qv::canvas::Rect> {
            auto it = std::find_if(regions.begin(), regions.end(),
                                   [id](const auto& r) { return r.id == id; });
            if (it == regions.end()) return std::nullopt;
            return it->rect;
        };
        const std::optional<qv::canvas::Rect> card = find(scene.hoverRegion);
        const std::optional<qv::canvas::Rect> next = find(scene.hoverNext);
        if (!card || !next) {
            std::fprintf(stderr, "%s: no regions %d and %d to hover\n", scene.name,
                         scene.hoverRegion, scene.hoverNext);
            status = 1;
            continue;
        }
        RECT area{static_cast<LONG>(std::floor(card->x)), static_cast<LONG>(std::floor(card->y)),
                  static_cast<LONG>(std::ceil(card->x + card->width)),
                  static_cast<LONG>(std::ceil(card->y + card->height))};
        auto [hover, fastHover] = measure(window, floorWindow, paints, &area);
        report(std::string(scene.name) + ": repaint of one card", hover, fastHover, paints);

        // The move from the card to the next one: the floor paints the box
        // that move repaints (both cards' rects, as updateHover grows them).
        const qv::canvas::PixelRect a = qv::canvas::hoverRepaintRect(*card);
        const qv::canvas::PixelRect b = qv::canvas::hoverRepaintRect(*next);
        const RECT box{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                       std::max(a.bottom, b.bottom)};
        auto centre = [](const qv::canvas::Rect& r) {
            return POINT{static_cast<LONG>(r.x + r.width / 2),
                         static_cast<LONG>(r.y + r.height / 2)};
        };
        auto [move, fastMove] =
            measureHover(window, floorWindow, paints, centre(*card), centre(*next), box);
        report(std::string(scene.name) + ": hover, card to next card", move, fastMove, paints);
        std::printf("%-46s %.2f ms per move (goal: under 16 ms)\n", "", move.median);
    }
    // Every poster was drawn from the cache: none went to the network.
    for (int i = 0; i < kPosters; ++i) {
        if (qv::imageCache().getImage(posterAddress(i)) == nullptr) {
            std::fprintf(stderr, "poster %d not drawn from the cache\n", i);
            status = 1;
        }
    }

    floorPainter = nullptr;
    floor.release();
    floorOwner.reset();
    DestroyWindow(floorWindow);
    DestroyWindow(window);
    qv::discardPostedClosures();
    qv::canvas::releasePageCaches();
    qv::baseObjects().graphics.release();
    Gdiplus::GdiplusShutdown(token);
    return status;
}
