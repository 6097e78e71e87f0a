// Benchmark (Windows, run under Wine): the player's side panel at 400 x 900
// painted by the program's own paintSidePanel (WM_PAINT: the kept 32-bit DIB,
// GDI+ on its DC, the copy to the window), the episodes tab with 151
// episodes and the details tab with 20 ratings, each against a floor
// measured in the same run: the same frame (recorded from the painters with
// the real text measurement, what the view's clip hides left out) replayed
// by a minimal routine of this file written the fast way — fonts, formats,
// brushes and figures made once, drawn straight into the same kind of bitmap
// and copied to a window of the same size by the same WM_PAINT road. The
// equaliser's 100 ms step (the playing cell invalidated alone) is measured
// against the whole paint, with the pixels it copies and a check that
// nothing outside the cell changed.
//
//   qv_bench_side.exe [rounds]    (default 200 paints each)
//
// Prints the median, 10th and 90th percentiles in milliseconds of ours and
// of the floor and their ratio (median over median).
//
// Sections: frame recording | floor | measuring | the panel | main
#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_clock_win.h"
#include "bench/floor_gdiplus_win.h"
#include "bench/player_bench_win.h"
#include "internal/winutil/wide.h"
#include "native/windows/app/canvas/toolkit/dib_surface_win.h"
#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/canvas/toolkit/recording_canvas.h"
#include "native/windows/app/player/overlay/overlay_win.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/player/player_window_win.h"
#include "native/windows/app/player/side/side_paint.h"
#include "native/windows/app/player/side/side_win.h"
#include "native/windows/app/shell/base/base_objects.h"
#include "native/windows/app/shell/model/app_state.h"

namespace {

using namespace qv::bench;
using qv::canvas::DrawOp;
using qv::canvas::Rect;

constexpr int kWidth = 400, kHeight = 900;

// ---- frame recording -----------------------------------------------------------------------

// Records the ops with the clip each is drawn in, measuring text through a
// real GDI+ page canvas so that the layout is exactly that of the panel's
// paint; an op wholly outside its clip is left out, as the panel's canvas
// leaves it out.
class FrameRecorder final : public qv::canvas::RecordingCanvas {
  public:
    explicit FrameRecorder(qv::canvas::GdiPageCanvas& real) : real_(real) {
        clip = {0, 0, kWidth, kHeight};
    }
    std::vector<Rect> clips;  // one per op

    float measureText(std::string_view text, float size, bool bold) override {
        return real_.measureText(text, size, bold);
    }
    float measureWrapped(std::string_view text, float size, float width) override {
        return real_.measureWrapped(text, size, width);
    }
    void fillRoundRect(const Rect& r, const qv::canvas::PageBrush& b, float radius) override {
        RecordingCanvas::fillRoundRect(r, b, radius);
        keep(r);
    }
    void strokeRoundRect(const Rect& r, qv::canvas::Color c, float radius, float pen) override {
        RecordingCanvas::strokeRoundRect(r, c, radius, pen);
        keep({r.x - pen, r.y - pen, r.width + 2 * pen, r.height + 2 * pen});
    }
    void drawText(const Rect& r, std::string_view text, const qv::canvas::PageBrush& b, float size,
                  int align, bool bold, bool wrap) override {
        RecordingCanvas::drawText(r, text, b, size, align, bold, wrap);
        keep(r);
    }
    void drawGlyph(char16_t ch, const Rect& r, qv::canvas::Color c, float size) override {
        RecordingCanvas::drawGlyph(ch, r, c, size);
        keep({r.x - size, r.y - size, r.width + 2 * size, r.height + 2 * size});
    }
    void fillPath(std::string_view data, float scale, float dx, float dy,
                  const qv::canvas::PageBrush& b) override {
        RecordingCanvas::fillPath(data, scale, dx, dy, b);
        keep({dx - 1, dy - 1, 30 * scale, 30 * scale});
    }

  private:
    void keep(const Rect& bounds) {
        const Rect shown = qv::canvas::overlap(bounds, clip);
        if (shown.width <= 0 || shown.height <= 0) {
            ops.pop_back();
            return;
        }
        clips.push_back(clip);
    }
    qv::canvas::GdiPageCanvas& real_;
};

class RecorderClip final : public qv::canvas::CanvasClip {
  public:
    explicit RecorderClip(FrameRecorder& r) : r_(r) {}
    void clipTo(const Rect& c) override {
        saved_.push_back(r_.clip);
        r_.clip = qv::canvas::overlap(r_.clip, c);
    }
    void restore() override {
        r_.clip = saved_.back();
        saved_.pop_back();
    }

  private:
    FrameRecorder& r_;
    std::vector<Rect> saved_;
};

struct Frame {
    std::vector<DrawOp> ops;
    std::vector<Rect> clips;
};

Frame recordFrame(const qv::canvas::DibSurface& surface) {
    Gdiplus::Graphics g(surface.dc());
    qv::canvas::GdiCanvas gdi(&g);
    qv::canvas::GdiPageCanvas page(gdi);
    FrameRecorder recorder(page);
    RecorderClip clip(recorder);
    qv::player::paintSidePanelFrame(recorder, clip, kWidth, kHeight, 1, false);
    return {recorder.ops, recorder.clips};
}

// ---- floor -------------------------------------------------------------------------------------

// The recorded frame with everything it needs made once: one figure and one
// brush per op, fonts and formats by size.
class Floor {
  public:
    void prepare(const Frame& frame) {
        frame_ = frame;
        figures_.prepare(frame_.ops);
        texts_.clear();
        for (const DrawOp& op : frame_.ops) {
            texts_.push_back(op.kind == DrawOp::Kind::Text ? qv::winutil::toWide(op.text)
                                                           : std::wstring());
        }
        for (bool wrap : {false, true}) {
            for (int align = 0; align < 3; ++align) {
                auto f = std::make_unique<Gdiplus::StringFormat>(
                    wrap ? Gdiplus::StringFormatFlagsLineLimit : Gdiplus::StringFormatFlagsNoWrap);
                f->SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
                f->SetAlignment(static_cast<Gdiplus::StringAlignment>(align));
                f->SetLineAlignment(wrap ? Gdiplus::StringAlignmentNear
                                         : Gdiplus::StringAlignmentCenter);
                formats_[wrap][align] = std::move(f);
            }
        }
    }

    void paint(qv::canvas::DibSurface& surface) {
        Gdiplus::Graphics g(surface.dc());
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
        Rect current{0, 0, kWidth, kHeight};
        for (size_t i = 0; i < frame_.ops.size(); ++i) {
            if (!(frame_.clips[i] == current)) {
                current = frame_.clips[i];
                g.SetClip(rectF(current));
            }
            draw(g, i);
        }
    }

  private:
    // The frames measured here have no icons and no pictures.
    void draw(Gdiplus::Graphics& g, size_t i) {
        const DrawOp& op = frame_.ops[i];
        if (figures_.draw(g, op, i) || op.kind != DrawOp::Kind::Text) return;
        const std::wstring& w = texts_[i];
        g.DrawString(w.c_str(), static_cast<INT>(w.size()), figures_.fonts.text(op.size, op.bold),
                     rectF(op.rect), formats_[op.wrap][std::clamp(op.align, 0, 2)].get(),
                     figures_.brush(i));
    }

    Frame frame_;
    FloorFigures figures_;
    std::vector<std::wstring> texts_;
    std::unique_ptr<Gdiplus::StringFormat> formats_[2][3];
};

// The floor's window: WM_PAINT draws the floor into its bitmap and copies it.
struct FloorWindow {
    Floor floor;
    qv::canvas::DibSurface surface;
};
FloorWindow* floorWindowState = nullptr;

LRESULT CALLBACK floorWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) return 1;
    if (message != WM_PAINT || floorWindowState == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    FloorWindow& f = *floorWindowState;
    f.surface.prepare(kWidth, kHeight);
    f.floor.paint(f.surface);
    const RECT& r = paint.rcPaint;
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, f.surface.dc(), r.left, r.top,
           SRCCOPY);
    EndPaint(window, &paint);
    return 0;
}

// ---- measuring ----------------------------------------------------------------------------------

void report(const char* what, const Stats& ours, const Stats& floor, const char* floorName) {
    printAgainstFloor({32, 16}, what, ours, floor, floorName);
}

void repaintNow(HWND window, const RECT* box) {
    InvalidateRect(window, box, FALSE);
    UpdateWindow(window);
}

// ---- the panel ----------------------------------------------------------------------------------

std::string episodes(int n, int pidBase) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
        if (i > 0) out += ",";
        out += R"({"pid":)" + std::to_string(pidBase + i) + R"(,"name":"第)" +
               std::to_string(i + 1) + R"(集","num":)" + std::to_string(i + 1) + "}";
    }
    return out + "]";
}

// A long series playing its sixth episode, with facts, a synopsis and 20 of
// 25 ratings; no pictures, so that both paints draw the same frame.
void playingState() {
    qv::AppState& app = qv::AppState::instance();
    app.settings = qv::parseJson(R"({"auto_play_next":true,"auto_switch_cdn":false})");
    app.playbackOpen = true;
    app.playingVodId = 102;
    app.playingVod = qv::parseJson(
        R"({"id":102,"title":"长夜将明","title_en":"The Long Night","classify_id":2,)"
        R"("vod_total":160,"updated_episodes":151,"remark":"每周五更新","hot_score":35600,)"
        R"("rating":"8.6","favorite":1234,"play":1250000,"tags":["悬疑","剧情","独播"],)"
        R"("is_vip":true,"play_rule":{"free_episodes":6},"director":"张导","writer":"李编",)"
        R"("actor":"甲、乙、丙、丁","types":"剧情,悬疑","areas":["中国大陆"],"langs":"国语",)"
        R"("year":2024,"pubdate":"2024-06-01","duration":"45分钟",)"
        R"("description":"<p>一座城，一个长夜。刑警与记者在连环旧案中追索真相，)"
        R"(每一条线索都指向二十年前那个雨夜。</p><p>第二季即将开播。</p>",)"
        R"("play_urls":[{"line":1,"line_name":"主线路","episodes":)" +
        episodes(151, 1000) + R"(},{"line":2,"line_name":"备用线路","episodes":)" +
        episodes(151, 2000) + "}]}");
    app.playLines = qv::parsePlayLines(app.playingVod);
    app.lineIndex = 0;
    app.episodeIndex = 5;
    app.episodeNumber = 6;
    qv::player::PlayerState& ps = qv::player::playerState();
    ps.mpvActive = true;
    ps.viewerCount = 12345;
    ps.ratingsLoading = false;
    ps.ratingsTotal = 25;
    ps.ratingsVodId = 102;
    for (int i = 0; i < 20; ++i) {
        ps.ratings.push_back(qv::parseJson(
            R"({"nickname":"评分用户)" + std::to_string(i) + R"(","rating":)" +
            std::to_string(6 + i % 5) + R"(,"comment":"第)" + std::to_string(i) +
            R"(条短评：节奏紧凑，人物立得住，结尾让人意犹未尽。","created_at":"2025-01-)" +
            std::to_string(10 + i) + R"( 12:00:00"})"));
    }
}

std::vector<uint32_t> snapshot() {
    const qv::canvas::DibSurface& s = qv::player::sidePanelImage();
    const auto* p = static_cast<const uint32_t*>(s.bits());
    return std::vector<uint32_t>(p, p + static_cast<size_t>(s.width()) * s.height());
}

void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int paints = paintsFrom(argc, argv);
    PlayerBenchSession session(L"QuorvexSideFloor", floorWndProc);
    if (!session.ok()) return 1;
    int status = 0;
    {
        playingState();
        qv::player::createPlayerWindow();
        qv::player::PlayerState& ps = qv::player::playerState();
        HWND player = static_cast<HWND>(ps.playerWindow);
        HWND side = static_cast<HWND>(ps.sidePanelWindow);
        if (player == nullptr || side == nullptr) return 1;
        KillTimer(player, qv::player::kTickTimer);  // the equaliser is stepped by hand
        ShowWindow(player, SW_SHOWNORMAL);
        // Size the window so that the panel (the client's right 400 px) is 900 high.
        for (int i = 0; i < 3; ++i) {
            pump();
            RECT w{}, c{};
            GetWindowRect(player, &w);
            GetClientRect(player, &c);
            SetWindowPos(player, nullptr, 0, 0, w.right - w.left,
                         w.bottom - w.top + kHeight - (c.bottom - c.top), SWP_NOZORDER);
        }
        pump();
        RECT sc{};
        GetClientRect(side, &sc);
        if (sc.right != kWidth || sc.bottom != kHeight) {
            std::printf("side panel is %ld x %ld, not %d x %d\n", sc.right, sc.bottom, kWidth,
                        kHeight);
            return 1;
        }
        HWND floorWindow =
            CreateWindowExW(0, L"QuorvexSideFloor", L"", WS_POPUP, 0, 0, kWidth, kHeight, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
        ShowWindow(floorWindow, SW_SHOWNOACTIVATE);
        FloorWindow floorState;
        floorWindowState = &floorState;
        qv::canvas::DibSurface recordSurface;
        recordSurface.prepare(kWidth, kHeight);

        auto ours = [side] { repaintNow(side, nullptr); };
        auto floorPaint = [floorWindow] { repaintNow(floorWindow, nullptr); };
        struct Tab {
            const char* name;
            int32_t tab;
        };
        double episodesWhole = 0;
        for (const Tab& t :
             {Tab{"episodes tab, 151 episodes", 0}, Tab{"details tab, 20 ratings", 1}}) {
            ps.sideTab = t.tab;
            ours();
            floorState.floor.prepare(recordFrame(recordSurface));
            auto [whole, wholeFloor] = measure(ours, floorPaint, paints);
            report(t.name, whole, wholeFloor, "GDI+ floor");
            if (t.tab == 0) episodesWhole = whole.median;
        }

        // The equaliser's step: the playing cell alone.
        ps.sideTab = 0;
        ours();
        const qv::player::RectF cell = ps.liveChipRect;
        RECT box{static_cast<LONG>(std::floor(cell.x)), static_cast<LONG>(std::floor(cell.y)),
                 static_cast<LONG>(std::ceil(cell.x + cell.width)) + 1,
                 static_cast<LONG>(std::ceil(cell.y + cell.height)) + 1};
        const std::vector<uint32_t> before = snapshot();
        std::vector<double> step;
        auto cellStep = [side, &box] { repaintNow(side, &box); };
        timeSteps(cellStep, paints, step);
        const std::vector<uint32_t> after = snapshot();
        int outside = 0;
        for (size_t i = 0; i < after.size(); ++i) {
            const LONG x = static_cast<LONG>(i % kWidth), y = static_cast<LONG>(i / kWidth);
            const bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            if (!in && after[i] != before[i]) ++outside;
        }
        const Stats s = statsOf(step);
        const long cellPixels = (box.right - box.left) * (box.bottom - box.top);
        std::printf(
            "%-32s ours median %6.3f ms (p10 %5.3f p90 %5.3f)  whole paint   %6.2f ms  "
            "ratio %5.3f\n",
            "equaliser step (playing cell)", s.median, s.p10, s.p90, episodesWhole,
            s.median / episodesWhole);
        std::printf("  copies %ld of %d pixels (%.2f%%); pixels changed outside the cell: %d\n",
                    cellPixels, kWidth * kHeight, 100.0 * cellPixels / (kWidth * kHeight), outside);
        if (outside != 0) status = 1;

        floorWindowState = nullptr;
        qv::baseObjects().graphics.release();
        DestroyWindow(floorWindow);
        DestroyWindow(player);
    }
    return status;
}
