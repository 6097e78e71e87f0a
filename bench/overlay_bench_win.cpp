// Benchmark (Windows, run under Wine): the player overlay's paint at 1280 x
// 720 through the program's own paintOverlay (the kept 32-bit DIB, GDI+ over
// its bits, UpdateLayeredWindow), whole and on a mouse move over the
// progress bar (the time tip follows the pointer), each against a floor
// measured in the same run: the same frame (recorded from the painters with
// the real text measurement) replayed by a minimal routine of this file
// written the fast way — fonts, brushes and figures made once, the wide
// gradient bands drawn once and blended by GDI, everything drawn straight
// into the same kind of bitmap and handed over the same way. Beside it the
// floor with its text drawn by GDI (ExtTextOutW), to show how much of a frame
// is GDI+ text. A fade step (one re-blend at a new constant alpha, no paint)
// is measured against one bare UpdateLayeredWindow of the same bitmap.
//
//   qv_bench_overlay.exe [rounds]    (default 200 paints each)
//
// Prints the median, 10th and 90th percentiles in milliseconds of ours and
// of the floor and their ratio (median over median).
//
// Sections: frame recording | floor | measuring | main
#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on

#include <algorithm>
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
#include "native/windows/app/player/overlay/overlay_input.h"
#include "native/windows/app/player/overlay/overlay_paint.h"
#include "native/windows/app/player/overlay/overlay_win.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/player/player_window_win.h"
#include "native/windows/app/player/side/side_win.h"
#include "native/windows/app/shell/base/base_objects.h"
#include "native/windows/app/shell/model/app_state.h"

namespace {

using namespace qv::bench;
using qv::canvas::DrawOp;
using qv::canvas::Rect;

constexpr int kWidth = 1280, kHeight = 720;

// ---- frame recording -----------------------------------------------------------------------

// Records the ops and measures text through a real GDI+ page canvas, so the
// layout is exactly that of the overlay's paint.
class MeasuringRecorder final : public qv::canvas::RecordingCanvas {
  public:
    explicit MeasuringRecorder(qv::canvas::GdiPageCanvas& real) : real_(real) {}
    float measureText(std::string_view text, float size, bool bold) override {
        return real_.measureText(text, size, bold);
    }
    float measureWrapped(std::string_view text, float size, float width) override {
        return real_.measureWrapped(text, size, width);
    }

  private:
    qv::canvas::GdiPageCanvas& real_;
};

std::vector<DrawOp> recordFrame(const qv::canvas::DibSurface& surface) {
    Gdiplus::Graphics g(surface.bitmap());
    qv::canvas::GdiCanvas gdi(&g);
    qv::canvas::GdiPageCanvas page(gdi);
    MeasuringRecorder recorder(page);
    qv::player::paintOverlayFrame(recorder, kWidth, kHeight, 1, false);
    return recorder.ops;
}

// ---- floor -------------------------------------------------------------------------------------

// The recorded frame with everything it needs made once: one figure and one
// brush per op, fonts and formats by size.
class Floor {
  public:
    bool gdiText = false;

    void prepare(const std::vector<DrawOp>& ops) {
        ops_ = ops;
        figures_.prepare(ops_);
        bands_.clear();
        for (const DrawOp& op : ops_) {
            // Wide gradient bands drawn once and blended by GDI, the fast way.
            std::unique_ptr<qv::canvas::DibSurface> band;
            if (op.kind == DrawOp::Kind::FillRoundRect &&
                op.brush.kind == qv::canvas::PageBrush::Kind::Linear && op.radius < 1 &&
                op.rect.width * op.rect.height > 10000) {
                band = std::make_unique<qv::canvas::DibSurface>();
                band->prepare(static_cast<int>(op.rect.width), static_cast<int>(op.rect.height));
                band->fill(0);
                Gdiplus::Graphics g(band->bitmap());
                qv::canvas::PageBrush at = op.brush;
                at.area = Rect{0, 0, op.rect.width, op.rect.height};
                std::unique_ptr<Gdiplus::Brush> b = twoStopBrush(at);
                g.FillRectangle(b.get(), rectF(at.area));
            }
            bands_.push_back(std::move(band));
        }
        format_.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
        format_.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
        format_.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    }

    void paint(qv::canvas::DibSurface& surface, HWND window) {
        paintImage(surface);
        qv::canvas::blendLayered(window, surface, POINT{0, 0}, 255);
    }
    void paintImage(qv::canvas::DibSurface& surface) {
        surface.fill(0x01000000u);
        {
            Gdiplus::Graphics g(surface.bitmap());
            g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
            g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
            for (size_t i = 0; i < ops_.size(); ++i) {
                if (bands_[i]) {
                    const qv::canvas::DibSurface& band = *bands_[i];
                    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
                    AlphaBlend(surface.dc(), static_cast<int>(ops_[i].rect.x),
                               static_cast<int>(ops_[i].rect.y), band.width(), band.height(),
                               band.dc(), 0, 0, band.width(), band.height(), blend);
                    GdiFlush();
                    continue;
                }
                draw(g, i);
            }
        }
        if (gdiText) drawGdiText(surface.dc());
    }

    // Milliseconds of each op over `times` draws, costliest first.
    void profile(qv::canvas::DibSurface& surface, int times) {
        std::vector<std::pair<double, size_t>> cost;
        Gdiplus::Graphics g(surface.bitmap());
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        for (size_t i = 0; i < ops_.size(); ++i) {
            const double start = nowMs();
            for (int k = 0; k < times; ++k) draw(g, i);
            cost.push_back({(nowMs() - start) / times, i});
        }
        std::sort(cost.rbegin(), cost.rend());
        for (size_t k = 0; k < std::min<size_t>(8, cost.size()); ++k) {
            const DrawOp& op = ops_[cost[k].second];
            std::printf("  %6.3f ms  op %zu kind %d rect %.0f,%.0f %.0fx%.0f\n", cost[k].first,
                        cost[k].second, static_cast<int>(op.kind), op.rect.x, op.rect.y,
                        op.rect.width, op.rect.height);
        }
        const double start = nowMs();
        for (int k = 0; k < times; ++k) surface.fill(0x01000000u);
        std::printf("  %6.3f ms  clear\n", (nowMs() - start) / times);
    }

  private:
    HFONT gdiFont(float size, bool bold) {
        auto& slot = gdiFonts_[{size, bold}];
        if (!slot) {
            slot.reset(CreateFontW(-static_cast<int>(size), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0,
                                   0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0,
                                   L"Microsoft YaHei UI"));
        }
        return slot.get();
    }

    // The overlay draws no icons and no pictures.
    void draw(Gdiplus::Graphics& g, size_t i) {
        const DrawOp& op = ops_[i];
        if (figures_.draw(g, op, i) || op.kind != DrawOp::Kind::Text || gdiText) return;
        std::wstring w = qv::winutil::toWide(op.text);
        format_.SetAlignment(static_cast<Gdiplus::StringAlignment>(op.align));
        g.DrawString(w.c_str(), static_cast<INT>(w.size()), figures_.fonts.text(op.size, op.bold),
                     rectF(op.rect), &format_, figures_.brush(i));
    }

    void drawGdiText(HDC dc) {
        SetBkMode(dc, TRANSPARENT);
        for (const DrawOp& op : ops_) {
            if (op.kind != DrawOp::Kind::Text) continue;
            std::wstring w = qv::winutil::toWide(op.text);
            HGDIOBJ old = SelectObject(dc, gdiFont(op.size, op.bold));
            SetTextColor(dc, RGB(op.brush.color & 0xff, (op.brush.color >> 8) & 0xff,
                                 (op.brush.color >> 16) & 0xff));
            RECT r{static_cast<LONG>(op.rect.x), static_cast<LONG>(op.rect.y),
                   static_cast<LONG>(op.rect.x + op.rect.width),
                   static_cast<LONG>(op.rect.y + op.rect.height)};
            ExtTextOutW(dc, r.left, r.top, ETO_CLIPPED, &r, w.c_str(), static_cast<UINT>(w.size()),
                        nullptr);
            SelectObject(dc, old);
        }
    }

    std::vector<DrawOp> ops_;
    FloorFigures figures_;
    std::vector<std::unique_ptr<qv::canvas::DibSurface>> bands_;
    std::map<std::pair<float, bool>, qv::winutil::GdiObject<HFONT>> gdiFonts_;
    Gdiplus::StringFormat format_;
};

// ---- measuring ----------------------------------------------------------------------------------

void report(const char* what, const Stats& ours, const Stats& floor, const char* floorName) {
    printAgainstFloor({34, 14}, what, ours, floor, floorName);
}

void drain() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == qv::player::WM_OVERLAY_REDRAW) {
            qv::player::playerState().overlayRedrawPending = false;
            continue;  // painted by the measured step itself
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// A playing episode with everything the bar shows.
void playingState() {
    qv::AppState& app = qv::AppState::instance();
    app.playerTitle = "欢乐厨房 第2集";
    app.playSources = qv::parseJson(R"([
      {"url":"https://c.test/720","bitrate":720,"title":"720P","description":"高清"},
      {"url":"https://c.test/1080","bitrate":1080,"title":"1080P","description":"蓝光"},
      {"url":"https://c.test/4k","bitrate":2160,"title":"4K","isvip":true}])");
    app.sourceIndex = 1;
    qv::PlayLine line;
    line.episodes.resize(3);
    app.playLines = {line};
    app.episodeIndex = 1;
    qv::player::PlayerState& ps = qv::player::playerState();
    ps.mpvActive = true;
    ps.errorText.clear();
    qv::player::MpvProperties& props = qv::player::mpvProperties();
    props.duration.store(1500);
    props.timePos.store(400);
    props.cacheTime.store(700);
}

}  // namespace

int main(int argc, char** argv) {
    const int paints = paintsFrom(argc, argv);
    PlayerBenchSession session(L"QuorvexOverlayFloor", DefWindowProcW);
    if (!session.ok()) return 1;
    int status = 0;
    {
        qv::AppState::instance().settings = qv::parseJson(R"({"volume":60})");
        qv::player::createPlayerWindow();
        qv::player::PlayerState& ps = qv::player::playerState();
        HWND player = static_cast<HWND>(ps.playerWindow);
        if (player == nullptr) return 1;
        KillTimer(player, qv::player::kTickTimer);  // no idle hide while measuring
        ps.sidePanelShown = ps.sidePanelWanted = false;
        playingState();
        ShowWindow(player, SW_SHOWNORMAL);
        // Size the window so that the video (the whole client) is 1280 x 720.
        for (int i = 0; i < 3; ++i) {
            drain();
            const qv::player::PixelBox& v = ps.videoRectScreen;
            RECT w{};
            GetWindowRect(player, &w);
            SetWindowPos(player, nullptr, 0, 0, w.right - w.left + kWidth - (v.right - v.left),
                         w.bottom - w.top + kHeight - (v.bottom - v.top), SWP_NOZORDER);
        }
        drain();
        const qv::player::PixelBox& v = ps.videoRectScreen;
        if (v.right - v.left != kWidth || v.bottom - v.top != kHeight) {
            std::printf("video is %d x %d, not %d x %d\n", v.right - v.left, v.bottom - v.top,
                        kWidth, kHeight);
            return 1;
        }
        HWND floorWindow = CreateWindowExW(
            WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, L"QuorvexOverlayFloor", L"",
            WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ShowWindow(floorWindow, SW_SHOWNOACTIVATE);
        qv::canvas::DibSurface floorSurface;
        floorSurface.prepare(kWidth, kHeight);

        // Whole frame.
        qv::player::paintOverlay();
        Floor floor;
        floor.prepare(recordFrame(floorSurface));
        auto ours = [](int) { qv::player::paintOverlay(); };
        auto fast = [&](int) { floor.paint(floorSurface, floorWindow); };
        auto [whole, wholeFloor] = measure(ours, fast, paints);
        report("whole frame", whole, wholeFloor, "GDI+ floor");
        if (std::getenv("QV_BENCH_PROFILE") != nullptr) floor.profile(floorSurface, 20);
        auto [painted, paintedFloor] =
            measure([](int) { qv::player::paintOverlayImage(); },
                    [&](int) { floor.paintImage(floorSurface); }, paints);
        report("whole frame, paint only", painted, paintedFloor, "GDI+ floor");
        Floor gdiFloor;
        gdiFloor.gdiText = true;
        gdiFloor.prepare(recordFrame(floorSurface));
        auto [whole2, gdiText] = measure(
            ours, [&](int) { gdiFloor.paint(floorSurface, floorWindow); }, paints);
        report("whole frame", whole2, gdiText, "GDI-text floor");
        auto [painted2, gdiTextImage] =
            measure([](int) { qv::player::paintOverlayImage(); },
                    [&](int) { gdiFloor.paintImage(floorSurface); }, paints);
        report("whole frame, paint only", painted2, gdiTextImage, "GDI-text floor");

        // A move over the progress bar: the hover state and its tip, every
        // move a repaint.
        const float barY = kHeight - 66;
        qv::player::overlayMouseMove(300, barY);
        qv::player::paintOverlay();
        Floor hoverFloor;
        hoverFloor.prepare(recordFrame(floorSurface));
        auto move = [&](int i) {
            qv::player::overlayMouseMove(static_cast<float>(300 + (i % 2) * 7), barY);
            qv::player::paintOverlay();
        };
        auto [hover, hoverFast] = measure(
            move, [&](int) { hoverFloor.paint(floorSurface, floorWindow); }, paints);
        report("progress-bar hover move", hover, hoverFast, "GDI+ floor");
        auto moveImage = [&](int i) {
            qv::player::overlayMouseMove(static_cast<float>(300 + (i % 2) * 7), barY);
            qv::player::paintOverlayImage();
        };
        auto [hoverImage, hoverImageFloor] = measure(
            moveImage, [&](int) { hoverFloor.paintImage(floorSurface); }, paints);
        report("progress-bar hover move, paint only", hoverImage, hoverImageFloor, "GDI+ floor");
        drain();

        // A fade step: a re-blend at a new alpha, against a bare blend.
        auto fade = [&](int i) {
            ps.overlayAlpha = 100 + (i % 2) * 24;
            qv::player::blendOverlay();
        };
        const qv::canvas::DibSurface& image = qv::player::overlayImage();
        auto bare = [&](int i) {
            SIZE size{kWidth, kHeight};
            POINT src{0, 0}, dst{v.left, v.top};
            BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(100 + (i % 2) * 24),
                                AC_SRC_ALPHA};
            UpdateLayeredWindow(static_cast<HWND>(ps.overlayWindow), nullptr, &dst, &size,
                                image.dc(), &src, 0, &blend, ULW_ALPHA);
        };
        auto [step, bareStep] = measure(fade, bare, paints);
        report("fade step", step, bareStep, "bare ULW");

        const bool fastEnough = painted.median < 8 && hoverImage.median < 8;
        std::printf("paint of the whole frame and of a hover move under 8 ms: %s\n",
                    fastEnough ? "yes" : "no");
        qv::baseObjects().graphics.release();
        DestroyWindow(floorWindow);
        DestroyWindow(player);
    }
    return status;
}
