// Benchmark (Windows, run under Wine): paints of the main window at 1280 x 800
// client pixels through its real window procedure (WM_PAINT with the back
// buffer, GDI+ and the copy to the window; mouse moves; wheel steps), each
// against floors measured in the same run, interleaved in rounds of ten. The
// floors replay the same frame (recorded from the painter, with the real
// text measurement) without any of the program's layout:
//
//   fast GDI+       a kept compatible bitmap; fonts, formats and brushes
//                   kept; posters and the backdrop scaled once with their
//                   corners baked in; nothing drawn outside the clip box;
//   GDI+, GDI text  the same with text and glyphs drawn by GDI;
//   plain GDI       fills, strokes and text by GDI, pictures by AlphaBlend
//                   of the same scaled copies;
//   BitBlt          a copy of the finished frame.
//
//   qv_bench_paint.exe [paints] [--shots FOLDER]    (default 200 paints)
//
// Per scene: a whole paint; a repaint of one pixel (what any repaint costs
// beyond drawing); a repaint of one region's box and a mouse move from it to
// the next region (the floors paint the box the move repaints); wheel steps
// down and up (the floors paint the strip a step brings into view, and the
// fast GDI+ one also the whole frame). Prints per measurement the median,
// 10th and 90th percentiles in milliseconds of ours, then each floor's median
// and our ratio to it (median over median), and the goal where there is one.
// With --shots, each scene's window (ours and each floor's) is written as a
// BMP.
//
// Sections: pictures | scenes | frame recording | floors | measuring | main
#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on

#include <algorithm>
#include <array>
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
#include "bench/floor_gdiplus_win.h"
#include "internal/winutil/handles.h"
#include "internal/winutil/wide.h"
#include "internal/winutil/window_class_win.h"
#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/dib_surface_win.h"
#include "native/windows/app/canvas/toolkit/frame_marks.h"
#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/canvas/toolkit/hit_regions.h"
#include "native/windows/app/canvas/toolkit/path_builder.h"
#include "native/windows/app/canvas/toolkit/path_sink_win.h"
#include "native/windows/app/canvas/toolkit/recording_canvas.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/detail_page.h"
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
#include "tests/support/picture_bytes.h"

namespace {

using qv::bench::argb;
using qv::bench::rectF;
using qv::canvas::DrawOp;
using qv::canvas::Rect;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kCards = 40;
constexpr int kPosters = 60;  // the home page's: 4 slides, 10 hot-list rows, 2 modules of 23
// The detail page's pictures come after the posters: its backdrop ("poster")
// and its cover.
constexpr int kDetailBackdrop = kPosters;
constexpr int kDetailCover = kPosters + 1;
constexpr int kPictures = kPosters + 2;

// ---- pictures ----------------------------------------------------------------------------

std::string pictureAddress(int i) {
    return "https://img.example.invalid/posters/" + std::to_string(i) + ".bmp";
}

qv::JsonValue posterList() {
    std::string list = "{\"total\":40,\"list\":[";
    for (int i = 0; i < kCards; ++i) {
        if (i > 0) list += ",";
        list += "{\"id\":" + std::to_string(1000 + i) + ",\"title\":\"影片 " + std::to_string(i) +
                "\",\"cover\":\"" + pictureAddress(i) + "\",\"year\":2024,\"rating\":\"8.1\"}";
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
        slides.append("\",\"cover\":\"").append(pictureAddress(n));
        slides.append("\",\"promo_text\":\"独播\",\"description\":\"简介\",\"rating\":8.6}");
    }
    for (int i = 0; i < 10; ++i, ++n) {
        if (i > 0) hot += ",";
        hot.append("{\"id\":").append(number(3000 + i));
        hot.append(",\"title\":\"热播 ").append(number(i));
        hot.append("\",\"cover\":\"").append(pictureAddress(n));
        hot.append("\",\"year\":2024,\"tags\":[\"剧情\"],\"rating\":9.1}");
    }
    for (int m = 0; m < 2; ++m) {
        if (m > 0) modules += ",";
        modules.append("{\"module_name\":\"模块 ").append(number(m)).append("\",\"vods\":[");
        for (int i = 0; i < 23; ++i, ++n) {
            if (i > 0) modules += ",";
            modules.append("{\"id\":").append(number(4000 + n));
            modules.append(",\"title\":\"影片 ").append(number(n));
            modules.append("\",\"cover\":\"").append(pictureAddress(n));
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

// A title with everything its header shows: badge, subtitle, score, facts,
// statistics, people, a description that folds, the VIP note, 24 episodes,
// six related titles (posters from the cache) and three comments.
qv::JsonValue detailPage() {
    std::string episodes, related;
    for (int i = 1; i <= 24; ++i) {
        if (i > 1) episodes += ",";
        episodes.append("{\"pid\":").append(std::to_string(700 + i));
        episodes.append(",\"name\":\"第").append(std::to_string(i)).append("集\",\"num\":");
        episodes.append(std::to_string(i)).append("}");
    }
    for (int i = 0; i < 6; ++i) {
        if (i > 0) related += ",";
        related.append("{\"id\":").append(std::to_string(5000 + i));
        related.append(",\"title\":\"相关 ").append(std::to_string(i));
        related.append("\",\"cover\":\"").append(pictureAddress(10 + i));
        related.append("\",\"year\":2023,\"rating\":\"7.9\"}");
    }
    std::string vod =
        R"({"id":31,"title":"长夜将明","is_vip":1,"title_en":"The Long Night",)"
        R"("title_sub":"第一季","year":2024,"areas":["中国大陆"],)"
        R"("tags":["剧情","悬疑","犯罪"],"duration":"45分钟","remark":"",)"
        R"("updated_episodes":24,"rating":8.7,"play":1234567,"hot_score":9876,)"
        R"("favorite":4321,"director":"陈导演","actor":"演员甲 / 演员乙 / 演员丙)"
        R"( / 演员丁 / 演员戊 / 演员己","description":"一座城市的十年往事，)"
        R"(一桩旧案牵出层层谜团。刑警与记者在长夜里追寻真相，每一条线索都指向更深的黑暗。)"
        R"(这是一段关于坚持、代价与救赎的故事，也是一座城市在时代洪流中的缩影。)"
        R"(当真相终于浮出水面，每个人都要面对自己的选择。","play_rule":)"
        R"({"vip_quality":["1080P","4K"]},"like":5678,"dislike":123,)";
    vod.append("\"poster\":\"").append(pictureAddress(kDetailBackdrop));
    vod.append("\",\"cover\":\"").append(pictureAddress(kDetailCover));
    vod.append("\",\"play_urls\":[{\"line\":1,\"line_name\":\"高清线路\",\"episodes\":[");
    vod.append(episodes).append("]}]}");
    std::string page("{\"vod_info\":");
    page.append(vod).append(",\"related_vods\":[").append(related).append("]}");
    return qv::parseJson(page);
}

qv::JsonValue detailComments() {
    std::string list("{\"total\":3,\"comments\":[");
    for (int i = 0; i < 3; ++i) {
        if (i > 0) list += ",";
        list.append("{\"id\":").append(std::to_string(900 + i));
        list.append(",\"author\":\"观众").append(std::to_string(i));
        list.append("\",\"content\":\"节奏紧凑，演员表现出色，结尾意味深长，值得一看。\",");
        list.append("\"date\":\"2024-05-0").append(std::to_string(i + 1));
        list.append("\",\"like_count\":").append(std::to_string(12 * (i + 1)));
        list.append(",\"dislike_count\":1}");
    }
    list += "]}";
    return qv::parseJson(list);
}

// ---- scenes ------------------------------------------------------------------------------

// One screen of the main window. A new page is one more row: its state, the
// hit region whose repaint stands for a hover and the one a mouse move goes
// to from there (-1: no hover measured), and whether wheel steps are measured.
struct Scene {
    const char* name;
    void (*enter)(qv::AppState& state);
    int32_t hoverRegion;
    int32_t hoverNext;
    bool wheel;
};

void enterConnecting(qv::AppState& state) {
    state.connecting = true;
    state.ready = false;
}

void enterFavourites(qv::AppState& state) {
    state.connecting = false;
    state.ready = true;
    state.route = qv::Route{qv::PageKind::Favorites, "", 0};
    state.page = qv::UiState();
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

void enterDetail(qv::AppState& state) {
    state.connecting = false;
    state.ready = true;
    state.route = qv::Route{qv::PageKind::Detail, "", 31};
    state.page = qv::UiState();
    state.page.data1 = detailPage();
    state.page.data2 = detailComments();
    state.page.myRating = 8;
}

const Scene kScenes[] = {
    {"connecting screen", enterConnecting, -1, -1, false},
    {"favourites page, 40 cached posters", enterFavourites, qv::regions::kMovieCards[1001],
     qv::regions::kMovieCards[1002], true},
    {"home page, 60 cached posters", enterHome, qv::regions::kHotList[0], qv::regions::kHotList[1],
     true},
    {"detail page, backdrop and glyphs", enterDetail, qv::regions::kDetailButtons[0],
     qv::regions::kDetailButtons[1], true},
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
    void drawBlurredImage(const qv::canvas::PageImage& image, std::string_view address,
                          const Rect& clip, float radius, const Rect& dest) override {
        rec_.drawBlurredImage(image, address, clip, radius, dest);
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

class RecordingClip final : public qv::canvas::CanvasClip {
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

// ---- floors ------------------------------------------------------------------------------------

COLORREF colorref(qv::canvas::Color c) { return c & 0x00ffffff; }

RECT pixelRect(const Rect& r) {
    return RECT{static_cast<LONG>(std::lround(r.x)), static_cast<LONG>(std::lround(r.y)),
                static_cast<LONG>(std::lround(r.x + r.width)),
                static_cast<LONG>(std::lround(r.y + r.height))};
}

bool meets(const Rect& a, const Gdiplus::RectF& b) {
    return a.x < b.X + b.Width && b.X < a.x + a.width && a.y < b.Y + b.Height &&
           b.Y < a.y + a.height;
}

void roundPath(Gdiplus::GraphicsPath& path, const Rect& r, float radius) {
    qv::canvas::GdiplusPathSink sink(path);
    qv::canvas::PathBuilder(sink).addRoundRect(r, radius);
}

// Where an icon can put pixels: its parts' bounds (only the points each kind
// of part uses) grown by the pen.
Rect iconBounds(const DrawOp& op) {
    const Rect b = qv::canvas::iconBounds(op.icon);
    return Rect{b.x - op.pen, b.y - op.pen, b.width + 2 * op.pen, b.height + 2 * op.pen};
}

// The soft copy of a picture the way the program makes it: 20 px wide with
// bilinear filtering, then 160 px wide with bicubic filtering and mirrored
// edges.
std::unique_ptr<Gdiplus::Bitmap> blurred(Gdiplus::Bitmap* source) {
    auto w = static_cast<float>(source->GetWidth());
    auto h = static_cast<float>(source->GetHeight());
    const int smallW = 20, bigW = qv::canvas::kBlurredWidth;
    const int smallH = qv::canvas::blurredHeight(smallW, w, h);
    const int bigH = qv::canvas::blurredHeight(bigW, w, h);
    Gdiplus::Bitmap small(smallW, smallH, PixelFormat32bppPARGB);
    {
        Gdiplus::Graphics g(&small);
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        g.DrawImage(source,
                    Gdiplus::RectF(0, 0, static_cast<float>(smallW), static_cast<float>(smallH)));
    }
    auto big = std::make_unique<Gdiplus::Bitmap>(bigW, bigH, PixelFormat32bppPARGB);
    {
        Gdiplus::Graphics g(big.get());
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        Gdiplus::ImageAttributes mirrored;
        mirrored.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        g.DrawImage(&small, Gdiplus::Rect(0, 0, bigW, bigH), 0, 0, smallW, smallH,
                    Gdiplus::UnitPixel, &mirrored);
    }
    return big;
}

enum class Floor { GdiPlus, GdiText, PlainGdi, Blit };
constexpr Floor kFloors[] = {Floor::GdiPlus, Floor::GdiText, Floor::PlainGdi, Floor::Blit};

const char* floorName(Floor f) {
    switch (f) {
        case Floor::GdiPlus:
            return "fast GDI+";
        case Floor::GdiText:
            return "GDI+, GDI text";
        case Floor::PlainGdi:
            return "plain GDI";
        case Floor::Blit:
            return "BitBlt";
    }
    return "";
}

// The recorded frame drawn the fast way into a kept compatible bitmap, in
// one of the floors' ways.
class FloorPainter {
  public:
    FloorPainter() {
        single_.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
        single_.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        wrapped_.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
        wrapped_.SetLineAlignment(Gdiplus::StringAlignmentNear);
        glyph_.SetAlignment(Gdiplus::StringAlignmentCenter);
        glyph_.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    }
    ~FloorPainter() { release(); }

    std::vector<FrameOp> frame;
    Floor floor = Floor::GdiPlus;

    // Pictures and the backdrop scaled once into premultiplied copies with
    // the rounded corners baked in, placed at whole pixels; the finished
    // frame (what the program's window shows after a whole paint) for the
    // BitBlt.
    void prepare(HWND shown) {
        scaled_.clear();
        for (const FrameOp& f : frame) {
            if (f.kind != FrameOp::Kind::Draw) continue;
            const DrawOp& op = f.draw;
            if (op.kind != DrawOp::Kind::Image && op.kind != DrawOp::Kind::BlurredImage) continue;
            Gdiplus::Bitmap* source = qv::bitmapOf(qv::imageCache().getImage(op.image));
            if (source == nullptr) continue;
            std::unique_ptr<Gdiplus::Bitmap> soft;
            if (op.kind == DrawOp::Kind::BlurredImage) soft = blurred(source);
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
                if (soft) {
                    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
                    Gdiplus::ImageAttributes mirrored;
                    mirrored.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
                    g.DrawImage(
                        soft.get(), rectF(op.rect), 0, 0, static_cast<float>(soft->GetWidth()),
                        static_cast<float>(soft->GetHeight()), Gdiplus::UnitPixel, &mirrored);
                } else {
                    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
                    g.DrawImage(source, rectF(op.rect));
                }
            }
            Scaled s{std::move(copy), x, y, {}};
            s.dib = dibOf(*s.bitmap);
            scaled_[&f] = std::move(s);
        }
        qv::winutil::WindowDc finished(shown);
        if (!blitDc_) {
            blitDc_.reset(CreateCompatibleDC(finished.get()));
            blitBitmap_.reset(CreateCompatibleBitmap(finished.get(), kWidth, kHeight));
            blitSelection_.emplace(blitDc_.get(), blitBitmap_.get());
        }
        BitBlt(blitDc_.get(), 0, 0, kWidth, kHeight, finished.get(), 0, 0, SRCCOPY);
    }

    void paint(HWND window) {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window, &ps);
        RECT box{};
        GetClipBox(dc, &box);
        const int bw = box.right - box.left, bh = box.bottom - box.top;
        if (floor == Floor::Blit) {
            BitBlt(dc, box.left, box.top, bw, bh, blitDc_.get(), box.left, box.top, SRCCOPY);
            EndPaint(window, &ps);
            return;
        }
        if (!dc_) dc_.reset(CreateCompatibleDC(dc));
        if (!bitmap_) {
            bitmap_.reset(CreateCompatibleBitmap(dc, kWidth, kHeight));
            selection_.emplace(dc_.get(), bitmap_.get());
        }
        if (floor == Floor::PlainGdi) {
            int saved = SaveDC(dc_.get());
            IntersectClipRect(dc_.get(), box.left, box.top, box.right, box.bottom);
            drawGdi(dc_.get(), box);
            RestoreDC(dc_.get(), saved);
        } else {
            Gdiplus::Graphics g(dc_.get());
            g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
            g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
            g.SetClip(Gdiplus::Rect(box.left, box.top, bw, bh));
            draw(g, box);
        }
        BitBlt(dc, box.left, box.top, bw, bh, dc_.get(), box.left, box.top, SRCCOPY);
        EndPaint(window, &ps);
    }

    void release() {
        scaled_.clear();
        fonts_.clear();
        brush_.reset();
        selection_.reset();
        bitmap_.reset();
        dc_.reset();
        blitSelection_.reset();
        blitBitmap_.reset();
        blitDc_.reset();
        gdiBrushes_.clear();
        gdiPens_.clear();
        gdiFonts_.clear();
        pixelSelection_.reset();
        pixel_.reset();
        pixelDc_.reset();
    }

  private:
    struct Scaled {
        std::unique_ptr<Gdiplus::Bitmap> bitmap;
        int x = 0, y = 0;
        qv::winutil::GdiObject<HBITMAP> dib;  // the same pixels for AlphaBlend
    };

    // A top-down 32-bit DIB section holding a premultiplied copy's pixels.
    static qv::winutil::GdiObject<HBITMAP> dibOf(Gdiplus::Bitmap& copy) {
        const int w = static_cast<int>(copy.GetWidth()), h = static_cast<int>(copy.GetHeight());
        void* bits = nullptr;
        qv::winutil::GdiObject<HBITMAP> dib = qv::canvas::topDownDib(nullptr, w, h, &bits);
        if (!dib || !bits) return dib;
        Gdiplus::Rect all(0, 0, w, h);
        Gdiplus::BitmapData data{};
        if (copy.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) ==
            Gdiplus::Ok) {
            for (int y = 0; y < h; ++y) {
                std::memcpy(static_cast<uint8_t*>(bits) + static_cast<std::size_t>(y * w * 4),
                            static_cast<const uint8_t*>(data.Scan0) +
                                static_cast<std::ptrdiff_t>(y) * data.Stride,
                            static_cast<std::size_t>(w) * 4);
            }
            copy.UnlockBits(&data);
        }
        return dib;
    }

    // ---- GDI+ --------------------------------------------------------------------------------

    Gdiplus::SolidBrush* solid(qv::canvas::Color c) {
        if (!brush_) brush_ = std::make_unique<Gdiplus::SolidBrush>(argb(c));
        brush_->SetColor(argb(c));
        return brush_.get();
    }

    Gdiplus::Brush* brushOf(const qv::canvas::PageBrush& b, std::unique_ptr<Gdiplus::Brush>& keep) {
        if (b.kind == qv::canvas::PageBrush::Kind::Solid) return solid(b.color);
        auto brush = std::make_unique<Gdiplus::LinearGradientBrush>(
            rectF(b.area), argb(b.start), argb(b.end),
            static_cast<Gdiplus::LinearGradientMode>(static_cast<int>(b.mode)));
        brush->SetWrapMode(Gdiplus::WrapModeTile);
        if (b.hasMiddle) {
            Gdiplus::Color colors[3] = {argb(b.start), argb(b.middle), argb(b.end)};
            Gdiplus::REAL positions[3] = {0.0f, 0.5f, 1.0f};
            brush->SetInterpolationColors(colors, positions, 3);
        }
        keep = std::move(brush);
        return keep.get();
    }

    void draw(Gdiplus::Graphics& g, const RECT& box) {
        Gdiplus::RectF visible;
        std::vector<Gdiplus::GraphicsState> saved;
        std::vector<RECT> clips{box};
        g.GetVisibleClipBounds(&visible);
        for (const FrameOp& f : frame) {
            if (f.kind == FrameOp::Kind::ClipTo) {
                saved.push_back(g.Save());
                g.SetClip(rectF(f.clip), Gdiplus::CombineModeIntersect);
                g.GetVisibleClipBounds(&visible);
                RECT c = pixelRect(f.clip), both{};
                IntersectRect(&both, &clips.back(), &c);
                clips.push_back(both);
                continue;
            }
            if (f.kind == FrameOp::Kind::Restore) {
                if (!saved.empty()) g.Restore(saved.back());
                if (!saved.empty()) saved.pop_back();
                if (clips.size() > 1) clips.pop_back();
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
                    if (floor == Floor::GdiText) {
                        gdiTextOn(g, op, clips.back());
                        break;
                    }
                    std::wstring w = qv::winutil::toWide(op.text);
                    Gdiplus::StringFormat& format = op.wrap ? wrapped_ : single_;
                    format.SetAlignment(static_cast<Gdiplus::StringAlignment>(op.align));
                    Gdiplus::Brush* b = brushOf(op.brush, keep);
                    g.DrawString(w.c_str(), static_cast<INT>(w.size()),
                                 fonts_.text(op.size, op.bold), rectF(op.rect), &format, b);
                    break;
                }
                case DrawOp::Kind::Glyph: {
                    Rect grown{op.rect.x - op.size, op.rect.y - op.size,
                               op.rect.width + 2 * op.size, op.rect.height + 2 * op.size};
                    if (!meets(grown, visible)) break;
                    if (floor == Floor::GdiText) {
                        gdiTextOn(g, op, clips.back());
                        break;
                    }
                    auto ch = static_cast<wchar_t>(op.glyph);
                    g.DrawString(&ch, 1, fonts_.glyph(op.size), rectF(op.rect), &glyph_,
                                 solid(op.color));
                    break;
                }
                case DrawOp::Kind::Icon: {
                    if (!meets(iconBounds(op), visible)) break;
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
                case DrawOp::Kind::FillPath:
                case DrawOp::Kind::StrokePath:
                    break;  // pages draw no path data
                case DrawOp::Kind::Image:
                case DrawOp::Kind::BlurredImage: {
                    const Scaled* s = shownPicture(f, visible);
                    if (s == nullptr) break;
                    g.DrawImage(s->bitmap.get(), s->x, s->y,
                                static_cast<INT>(s->bitmap->GetWidth()),
                                static_cast<INT>(s->bitmap->GetHeight()));
                    break;
                }
            }
        }
    }

    // ---- GDI ---------------------------------------------------------------------------------

    HFONT gdiFont(float size, bool bold, bool symbol) {
        auto& slot = gdiFonts_[std::make_tuple(size, bold, symbol)];
        if (!slot) {
            slot.reset(CreateFontW(-static_cast<int>(std::lround(size)), 0, 0, 0,
                                   bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                   DEFAULT_PITCH,
                                   symbol ? L"Segoe Fluent Icons" : L"Microsoft YaHei UI"));
        }
        return slot.get();
    }

    HBRUSH gdiBrush(COLORREF c) {
        auto& slot = gdiBrushes_[c];
        if (!slot) slot.reset(CreateSolidBrush(c));
        return slot.get();
    }

    HPEN gdiPen(COLORREF c, float width) {
        auto& slot = gdiPens_[std::make_pair(c, static_cast<int>(std::lround(width)))];
        if (!slot) {
            LOGBRUSH lb{BS_SOLID, c, 0};
            slot.reset(ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                                    std::max(1, static_cast<int>(std::lround(width))), &lb, 0,
                                    nullptr));
        }
        return slot.get();
    }

    // A text or glyph op by GDI, in the DC's clip and background mode.
    void gdiText(HDC dc, const DrawOp& op) {
        RECT r = pixelRect(op.rect);
        if (op.kind == DrawOp::Kind::Glyph) {
            SelectObject(dc, gdiFont(op.size, false, true));
            SetTextColor(dc, colorref(op.color));
            auto ch = static_cast<wchar_t>(op.glyph);
            DrawTextW(dc, &ch, 1, &r,
                      DT_NOPREFIX | DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
            return;
        }
        std::wstring w = qv::winutil::toWide(op.text);
        SelectObject(dc, gdiFont(op.size, op.bold, false));
        qv::canvas::Color c =
            op.brush.kind == qv::canvas::PageBrush::Kind::Solid ? op.brush.color : op.brush.start;
        SetTextColor(dc, colorref(c));
        UINT format = DT_NOPREFIX | DT_END_ELLIPSIS |
                      (op.align == 1   ? DT_CENTER
                       : op.align == 2 ? DT_RIGHT
                                       : DT_LEFT) |
                      (op.wrap ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER);
        DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &r, format);
    }

    // The same amid GDI+ drawing, in the clip of the op's content.
    void gdiTextOn(Gdiplus::Graphics& g, const DrawOp& op, const RECT& clip) {
        HDC dc = g.GetHDC();
        int saved = SaveDC(dc);
        IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
        SetBkMode(dc, TRANSPARENT);
        gdiText(dc, op);
        RestoreDC(dc, saved);
        g.ReleaseHDC(dc);
    }

    // A picture op's scaled copy, when there is one and it meets what is visible.
    const Scaled* shownPicture(const FrameOp& f, const Gdiplus::RectF& visible) const {
        auto it = scaled_.find(&f);
        if (it == scaled_.end() || !meets(f.draw.clip, visible)) return nullptr;
        return &it->second;
    }

    // A colour at its alpha over what is there, through a 1 x 1 premultiplied pixel.
    void blend(HDC dc, const RECT& r, qv::canvas::Color c) {
        if (!pixelDc_) {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = 1;
            info.bmiHeader.biHeight = 1;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            pixelDc_.reset(CreateCompatibleDC(dc));
            pixel_.reset(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixelBits_, nullptr, 0));
            pixelSelection_.emplace(pixelDc_.get(), pixel_.get());
        }
        const uint32_t a = c >> 24;
        const uint32_t red = (c & 0xff) * a / 255, green = ((c >> 8) & 0xff) * a / 255,
                       blue = ((c >> 16) & 0xff) * a / 255;
        GdiFlush();
        *static_cast<uint32_t*>(pixelBits_) = (a << 24) | (red << 16) | (green << 8) | blue;
        BLENDFUNCTION f{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, pixelDc_.get(), 0, 0, 1,
                   1, f);
    }

    void fillGdi(HDC dc, const DrawOp& op) {
        RECT r = pixelRect(op.rect);
        if (op.brush.kind == qv::canvas::PageBrush::Kind::Linear) {
            auto v = [](LONG x, LONG y, qv::canvas::Color c) {
                return TRIVERTEX{x,
                                 y,
                                 static_cast<COLOR16>((c & 0xff) << 8),
                                 static_cast<COLOR16>(((c >> 8) & 0xff) << 8),
                                 static_cast<COLOR16>(((c >> 16) & 0xff) << 8),
                                 0xff00};
            };
            TRIVERTEX vx[2] = {v(r.left, r.top, op.brush.start),
                               v(r.right, r.bottom, op.brush.end)};
            GRADIENT_RECT gr{0, 1};
            GradientFill(dc, vx, 2, &gr, 1,
                         op.brush.mode == qv::canvas::GradientMode::Vertical
                             ? GRADIENT_FILL_RECT_V
                             : GRADIENT_FILL_RECT_H);
            return;
        }
        const qv::canvas::Color c = op.brush.color;
        if ((c >> 24) == 0) return;
        if ((c >> 24) < 255) {
            blend(dc, r, c);
            return;
        }
        if (op.radius < 1) {
            FillRect(dc, &r, gdiBrush(colorref(c)));
            return;
        }
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, gdiBrush(colorref(c)));
        const int d = static_cast<int>(std::lround(2 * op.radius));
        RoundRect(dc, r.left, r.top, r.right + 1, r.bottom + 1, d, d);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
    }

    void drawGdi(HDC dc, const RECT& box) {
        Gdiplus::RectF visible(static_cast<float>(box.left), static_cast<float>(box.top),
                               static_cast<float>(box.right - box.left),
                               static_cast<float>(box.bottom - box.top));
        std::vector<std::pair<int, Gdiplus::RectF>> saved;
        HDC scratch = CreateCompatibleDC(dc);
        SetBkMode(dc, TRANSPARENT);
        for (const FrameOp& f : frame) {
            if (f.kind == FrameOp::Kind::ClipTo) {
                saved.emplace_back(SaveDC(dc), visible);
                RECT c = pixelRect(f.clip);
                IntersectClipRect(dc, c.left, c.top, c.right, c.bottom);
                Gdiplus::RectF::Intersect(visible, visible, rectF(f.clip));
                continue;
            }
            if (f.kind == FrameOp::Kind::Restore) {
                if (!saved.empty()) {
                    RestoreDC(dc, saved.back().first);
                    visible = saved.back().second;
                    saved.pop_back();
                }
                continue;
            }
            const DrawOp& op = f.draw;
            switch (op.kind) {
                case DrawOp::Kind::FillRoundRect:
                case DrawOp::Kind::FillClipped:
                    if (meets(op.rect, visible)) fillGdi(dc, op);
                    break;
                case DrawOp::Kind::StrokeRoundRect: {
                    if (!meets(op.rect, visible)) break;
                    RECT r = pixelRect(op.rect);
                    HGDIOBJ oldPen = SelectObject(dc, gdiPen(colorref(op.color), op.pen));
                    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
                    const int d = static_cast<int>(std::lround(2 * op.radius));
                    RoundRect(dc, r.left, r.top, r.right, r.bottom, d, d);
                    SelectObject(dc, oldBrush);
                    SelectObject(dc, oldPen);
                    break;
                }
                case DrawOp::Kind::Text:
                case DrawOp::Kind::Glyph:
                    if (meets(op.rect, visible)) gdiText(dc, op);
                    break;
                case DrawOp::Kind::Icon: {
                    if (!meets(iconBounds(op), visible)) break;
                    HGDIOBJ oldPen = SelectObject(dc, gdiPen(colorref(op.color), op.pen));
                    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
                    for (const qv::canvas::IconPart& p : op.icon) {
                        using K = qv::canvas::IconPart::Kind;
                        RECT b = pixelRect(p.box);
                        if (p.kind == K::Line) {
                            MoveToEx(dc, static_cast<int>(p.a.x), static_cast<int>(p.a.y), nullptr);
                            LineTo(dc, static_cast<int>(p.b.x), static_cast<int>(p.b.y));
                        }
                        if (p.kind == K::Ellipse) Ellipse(dc, b.left, b.top, b.right, b.bottom);
                        if (p.kind == K::Rectangle) Rectangle(dc, b.left, b.top, b.right, b.bottom);
                        if (p.kind == K::Arc) {
                            const float cx = p.box.x + p.box.width / 2;
                            const float cy = p.box.y + p.box.height / 2;
                            const float a0 = p.startAngle * 3.14159265f / 180;
                            const float a1 = (p.startAngle + p.sweep) * 3.14159265f / 180;
                            SetArcDirection(dc, p.sweep >= 0 ? AD_CLOCKWISE : AD_COUNTERCLOCKWISE);
                            Arc(dc, b.left, b.top, b.right, b.bottom,
                                static_cast<int>(cx + 100 * std::cos(a0)),
                                static_cast<int>(cy + 100 * std::sin(a0)),
                                static_cast<int>(cx + 100 * std::cos(a1)),
                                static_cast<int>(cy + 100 * std::sin(a1)));
                        }
                        if (p.kind == K::FilledRectangle) {
                            FillRect(dc, &b, gdiBrush(colorref(op.color)));
                        }
                        if (p.kind == K::FilledPolygon) {
                            std::vector<POINT> pts;
                            for (const qv::canvas::PointF& q : p.polygon)
                                pts.push_back(POINT{static_cast<LONG>(std::lround(q.x)),
                                                    static_cast<LONG>(std::lround(q.y))});
                            SelectObject(dc, gdiBrush(colorref(op.color)));
                            Polygon(dc, pts.data(), static_cast<int>(pts.size()));
                            SelectObject(dc, GetStockObject(NULL_BRUSH));
                        }
                    }
                    SelectObject(dc, oldBrush);
                    SelectObject(dc, oldPen);
                    break;
                }
                case DrawOp::Kind::FillPath:
                case DrawOp::Kind::StrokePath:
                    break;  // pages draw no path data
                case DrawOp::Kind::Image:
                case DrawOp::Kind::BlurredImage: {
                    const Scaled* s = shownPicture(f, visible);
                    if (s == nullptr || !s->dib) break;
                    HGDIOBJ old = SelectObject(scratch, s->dib.get());
                    const int w = static_cast<int>(s->bitmap->GetWidth());
                    const int h = static_cast<int>(s->bitmap->GetHeight());
                    BLENDFUNCTION blendFn{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
                    AlphaBlend(dc, s->x, s->y, w, h, scratch, 0, 0, w, h, blendFn);
                    SelectObject(scratch, old);
                    break;
                }
            }
        }
        DeleteDC(scratch);
    }

    qv::winutil::MemoryDc dc_;
    qv::winutil::GdiObject<HBITMAP> bitmap_;
    std::optional<qv::winutil::SelectGuard> selection_;
    qv::winutil::MemoryDc blitDc_;
    qv::winutil::GdiObject<HBITMAP> blitBitmap_;
    std::optional<qv::winutil::SelectGuard> blitSelection_;
    std::map<const FrameOp*, Scaled> scaled_;
    qv::bench::FloorFonts fonts_;
    std::unique_ptr<Gdiplus::SolidBrush> brush_;
    Gdiplus::StringFormat single_{Gdiplus::StringFormatFlagsNoWrap};
    Gdiplus::StringFormat wrapped_{Gdiplus::StringFormatFlagsLineLimit};
    Gdiplus::StringFormat glyph_{Gdiplus::StringFormatFlagsNoWrap |
                                 Gdiplus::StringFormatFlagsNoClip};
    std::map<std::tuple<float, bool, bool>, qv::winutil::GdiObject<HFONT>> gdiFonts_;
    std::map<COLORREF, qv::winutil::GdiObject<HBRUSH>> gdiBrushes_;
    std::map<std::pair<COLORREF, int>, qv::winutil::GdiObject<HPEN>> gdiPens_;
    qv::winutil::MemoryDc pixelDc_;
    qv::winutil::GdiObject<HBITMAP> pixel_;
    std::optional<qv::winutil::SelectGuard> pixelSelection_;
    void* pixelBits_ = nullptr;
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

using qv::bench::Stats;
using qv::bench::statsOf;

void show(HWND visible, HWND hidden) {
    ShowWindow(hidden, SW_HIDE);
    ShowWindow(visible, SW_SHOWNOACTIVATE);
    UpdateWindow(visible);
}

void repaint(HWND window, const RECT* area) {
    InvalidateRect(window, area, FALSE);
    UpdateWindow(window);
}

// The pointer is not really over the window: drop the leave notices that
// tracking it posted, as they would undo the hover.
void dropMouseLeave(HWND window) {
    MSG msg;
    while (PeekMessageW(&msg, window, WM_MOUSELEAVE, WM_MOUSELEAVE, PM_REMOVE)) {
    }
}

// One timed thing done again and again on one window: ours, or a floor.
struct Lane {
    std::string name;
    HWND window;
    std::function<void()> step;
    std::vector<double> ms;
};

// Every lane in turn, ten steps each (after two untimed ones), round after
// round, so that a slower minute of a shared machine weighs on all alike.
void runLanes(std::vector<Lane>& lanes, HWND ours, HWND floor, int steps) {
    for (int round = 0; round < std::max(1, steps / 10); ++round) {
        for (Lane& lane : lanes) {
            show(lane.window, lane.window == ours ? floor : ours);
            lane.step();
            lane.step();
            qv::bench::timeSteps(lane.step, 10, lane.ms);
        }
    }
}

// Ours against every floor painting `area` (the whole window when null).
std::vector<Lane> withFloors(Lane ours, HWND floorWindow, FloorPainter& painter,
                             std::optional<RECT> area) {
    std::vector<Lane> lanes{std::move(ours)};
    for (Floor f : kFloors) {
        lanes.push_back(Lane{floorName(f),
                             floorWindow,
                             [f, floorWindow, &painter, area] {
                                 painter.floor = f;
                                 repaint(floorWindow, area ? &*area : nullptr);
                             },
                             {}});
    }
    return lanes;
}

void report(const std::string& what, const std::vector<Lane>& lanes, const char* goal) {
    const Stats ours = statsOf(lanes.front().ms);
    std::printf("%s\n  ours %7.2f ms (p10 %6.2f, p90 %6.2f, %zu steps)", what.c_str(), ours.median,
                ours.p10, ours.p90, lanes.front().ms.size());
    for (std::size_t i = 1; i < lanes.size(); ++i) {
        const Stats floor = statsOf(lanes[i].ms);
        std::printf(" | %s %6.2f ms, ratio %5.2f", lanes[i].name.c_str(), floor.median,
                    floor.median > 0 ? ours.median / floor.median : 0.0);
    }
    std::printf("\n");
    if (goal != nullptr) std::printf("  goal: %s\n", goal);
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
    qv::winutil::registerWindowClass(instance, cls, procedure, nullptr);
    // A popup, so that the client area is exactly 1280 x 800.
    return CreateWindowExW(0, cls, qv::kMainWindowTitle, WS_POPUP | WS_CLIPCHILDREN, x, 0, kWidth,
                           kHeight, nullptr, nullptr, instance, nullptr);
}

std::optional<Rect> regionRect(int32_t id) {
    const std::vector<qv::canvas::HitRegion>& regions = qv::canvas::hitRegions();
    auto it =
        std::find_if(regions.begin(), regions.end(), [id](const auto& r) { return r.id == id; });
    if (it == regions.end()) return std::nullopt;
    return it->rect;
}

POINT centre(const Rect& r) {
    return POINT{static_cast<LONG>(r.x + r.width / 2), static_cast<LONG>(r.y + r.height / 2)};
}

// The measurements of one scene; false when its regions were not found.
bool measureScene(const Scene& scene, HWND window, HWND floorWindow, FloorPainter& floor,
                  int paints, const std::string& shots) {
    qv::AppState& state = qv::AppState::instance();
    const bool detail = scene.enter == enterDetail;
    std::vector<Lane> whole =
        withFloors(Lane{"ours", window, [window] { repaint(window, nullptr); }, {}}, floorWindow,
                   floor, std::nullopt);
    runLanes(whole, window, floorWindow, paints);
    report(std::string(scene.name) + ": whole paint", whole,
           detail ? "within 1.2x of the fast GDI+ floor" : nullptr);
    if (!shots.empty()) {
        show(window, floorWindow);
        writeShot(window, shots + "/" + scene.name + " - ours.bmp");
        for (Floor f : kFloors) {
            floor.floor = f;
            show(floorWindow, window);
            repaint(floorWindow, nullptr);
            writeShot(floorWindow, shots + "/" + scene.name + " - " + floorName(f) + ".bmp");
        }
    }
    // A repaint of the last pixel: what a repaint costs beyond its drawing
    // (the layout of the whole frame, its regions and fields).
    const RECT corner{kWidth - 1, kHeight - 1, kWidth, kHeight};
    std::vector<Lane> layout =
        withFloors(Lane{"ours", window, [window, corner] { repaint(window, &corner); }, {}},
                   floorWindow, floor, corner);
    runLanes(layout, window, floorWindow, paints);
    report(std::string(scene.name) + ": repaint of one pixel (the layout)", layout, nullptr);
    if (scene.hoverRegion < 0) return true;

    show(window, floorWindow);
    const std::optional<Rect> card = regionRect(scene.hoverRegion);
    const std::optional<Rect> next = regionRect(scene.hoverNext);
    if (!card || !next) {
        std::fprintf(stderr, "%s: no regions %d and %d to hover\n", scene.name, scene.hoverRegion,
                     scene.hoverNext);
        return false;
    }
    const RECT area{static_cast<LONG>(std::floor(card->x)), static_cast<LONG>(std::floor(card->y)),
                    static_cast<LONG>(std::ceil(card->x + card->width)),
                    static_cast<LONG>(std::ceil(card->y + card->height))};
    std::vector<Lane> one =
        withFloors(Lane{"ours", window, [window, area] { repaint(window, &area); }, {}},
                   floorWindow, floor, area);
    runLanes(one, window, floorWindow, paints);
    report(std::string(scene.name) + ": repaint of one region's box", one, nullptr);

    // The move from one region to the next: the floors paint the box that
    // move repaints (both rects, as updateHover grows them).
    const qv::canvas::PixelRect a = qv::canvas::hoverRepaintRect(*card);
    const qv::canvas::PixelRect b = qv::canvas::hoverRepaintRect(*next);
    const RECT box{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
    const POINT from = centre(*card), to = centre(*next);
    auto move = std::make_shared<bool>(false);
    std::vector<Lane> hover =
        withFloors(Lane{"ours",
                        window,
                        [window, from, to, move] {
                            const POINT p = *move ? to : from;
                            *move = !*move;
                            SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
                            UpdateWindow(window);
                            dropMouseLeave(window);
                        },
                        {}},
                   floorWindow, floor, box);
    runLanes(hover, window, floorWindow, paints);
    report(std::string(scene.name) + ": hover, region to next region", hover,
           detail ? "under 8 ms" : "under 16 ms");
    if (!scene.wheel) return true;

    // Wheel steps down and up again from a page scrolled a little, the
    // pointer resting on the first region: each step through the window
    // procedure and whatever it paints. The floors paint, in the frame
    // scrolled so, the strip a step brings into view (the least a step can
    // draw), and the fast GDI+ floor also the whole frame (what a step cost
    // when it painted everything again).
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(from.x, from.y));
    dropMouseLeave(window);
    state.scrollOffsets[state.route.key()] = 240;
    // In view: the floor's finished frame is read from the window.
    show(window, floorWindow);
    repaint(window, nullptr);
    floor.frame = recordFrame(state);
    floor.prepare(window);
    const RECT strip{200, kHeight - 120, kWidth, kHeight};
    auto down = std::make_shared<bool>(true);
    std::vector<Lane> wheel = withFloors(
        Lane{"ours",
             window,
             [window, down] {
                 const short delta = *down ? -120 : 120;
                 *down = !*down;
                 SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(640, 400));
                 UpdateWindow(window);
             },
             {}},
        floorWindow, floor, strip);
    for (std::size_t i = 1; i < wheel.size(); ++i) wheel[i].name += ", strip";
    wheel.push_back(Lane{"fast GDI+, whole frame",
                         floorWindow,
                         [floorWindow, &floor] {
                             floor.floor = Floor::GdiPlus;
                             repaint(floorWindow, nullptr);
                         },
                         {}});
    runLanes(wheel, window, floorWindow, paints);
    report(std::string(scene.name) + ": wheel step", wheel, "under 16 ms");
    state.scrollOffsets[state.route.key()] = 0;
    return true;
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

    for (int i = 0; i < kPictures; ++i) {
        std::string address = qv::normalizeImageAddress(pictureAddress(i));
        const bool backdrop = i == kDetailBackdrop;
        qv::imageCache().onImageLoaded(
            address, qv::testpictures::gradientBmp(backdrop ? 300 : 240, backdrop ? 450 : 360, i),
            false);
    }
    if (qv::imageCache().size() != kPictures) {
        std::fprintf(stderr, "pictures not cached: %zu\n", qv::imageCache().size());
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
        repaint(window, nullptr);
        floor.frame = recordFrame(state);
        floor.prepare(window);
        if (!measureScene(scene, window, floorWindow, floor, paints, shots)) status = 1;
    }
    // Every picture was drawn from the cache: none went to the network.
    for (int i = 0; i < kPictures; ++i) {
        if (qv::imageCache().getImage(pictureAddress(i)) == nullptr) {
            std::fprintf(stderr, "picture %d not drawn from the cache\n", i);
            status = 1;
        }
    }

    floorPainter = nullptr;
    floorOwner.reset();
    DestroyWindow(floorWindow);
    DestroyWindow(window);
    qv::discardPostedClosures();
    qv::canvas::releasePageCaches();
    qv::baseObjects().graphics.release();
    Gdiplus::GdiplusShutdown(token);
    return status;
}
