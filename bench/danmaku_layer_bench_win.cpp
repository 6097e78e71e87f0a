// Benchmark (Windows, run under Wine): one frame of the layered-window
// danmaku layer at 1280 x 720 with 48 comments on screen (40 scrolling over
// the seven upper lanes, 4 fixed at the top, 4 at the bottom), drawn by the
// layer's own code: the frame composed at the next display-rate wall time
// (what the last frame drew cleared, each comment's image blended where its
// motion has it) and the changed part copied into the window's bitmap and
// handed to the layered window. The floor, measured in the same run and
// interleaved with it: the same finished frame blitted and handed over
// again, box for box, with nothing composed. Beside them,
// the composition alone against a copy of the whole frame, and the cost of
// making one comment's image (layout, coverage, outline and fill), which is
// paid once per comment, not per frame.
//
//   qv_bench_danmaku_layer.exe [frames]    (default and at most 60 of each per round,
//                                          a second of motion; 20 rounds)
//
// Prints the median, 10th and 90th percentiles in milliseconds and the ratio
// of the medians.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_clock_win.h"
#include "native/windows/app/danmaku/danmaku_renderer.h"
#include "native/windows/app/player/danmaku/danmaku_layer.h"
#include "native/windows/app/player/danmaku/danmaku_layer_win.h"
#include "native/windows/app/player/danmaku/danmaku_text_win.h"

namespace {

using qv::bench::nowMs;
using qv::bench::Stats;
using qv::bench::statsOf;
using namespace qv::player;

constexpr int kWidth = 1280, kHeight = 720, kComments = 48;

void report(const char* what, const Stats& ours, const Stats& floor) {
    std::printf(
        "%-44s %7.3f ms (p10 %.3f, p90 %.3f)   floor %7.3f ms (p10 %.3f, p90 %.3f)   "
        "ratio %.2f\n",
        what, ours.median, ours.p10, ours.p90, floor.median, floor.p10, floor.p90,
        ours.median / floor.median);
}

// Comment texts of 4 to 10 characters, Chinese and Latin mixed, from a
// fixed seed: short enough for 40 to share the seven upper lanes, as the
// renderer's lanes allow them, without overlapping.
std::u16string commentText(std::mt19937& rng) {
    static const char16_t kHan[] =
        u"前方高能哈哈这集太好看了弹幕护体名场面打卡第一次看好激动泪目真实";
    static const char16_t kLatin[] = u"abcdefghijklmnopqrstuvwxyz0123456789 ";
    std::uniform_int_distribution<int> length(4, 10);
    const int n = length(rng);
    std::u16string out;
    for (int i = 0; i < n; ++i) {
        if (rng() % 3 == 0) {
            out.push_back(kLatin[rng() % (sizeof kLatin / sizeof kLatin[0] - 1)]);
        } else {
            out.push_back(kHan[rng() % (sizeof kHan / sizeof kHan[0] - 1)]);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::clamp(std::atoi(argv[1]), 10, 60) : 60;
    constexpr int kRounds = 20;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = danmakuLayerWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kDanmakuLayerClass;
    RegisterClassExW(&wc);
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, kWidth, kHeight, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    std::unique_ptr<DanmakuLayerWindow> window = DanmakuLayerWindow::create(owner);
    std::unique_ptr<DirectWriteMeasurer> text = DirectWriteMeasurer::create();
    if (window == nullptr || text == nullptr || !window->resize(kWidth, kHeight) ||
        !text->setFont(22)) {
        std::fprintf(stderr, "no layer window or no DirectWrite\n");
        return 1;
    }
    ShowWindow(window->handle(), SW_SHOWNOACTIVATE);

    // The layout of a 1280 x 720 video at scale 1, font 22.
    const qv::dm::DanmakuLayout layout = qv::dm::danmakuLayout(kWidth, kHeight, 22, 1);
    CoverageRasterizer raster(text->factory());
    std::mt19937 rng(20261227);
    const char* colours[] = {"#FFFFFF", "#FFE066", "linear-gradient(90deg, #ff0000, #ff7f00)",
                             "#78DCFF", "linear-gradient(90deg, #a8edea, #fed6e3)"};
    std::vector<std::unique_ptr<LayerSprite>> sprites;
    std::vector<double> spawnMs;
    DanmakuLayerScene scene;
    scene.resize(kWidth, kHeight);
    const size_t upper = (layout.lanes + 1) / 2;
    // Where the next scrolling comment of each upper lane starts: the lane's
    // comments one after the other a font size apart, as the renderer spaces them.
    std::vector<float> laneX(upper, 150);
    for (int i = 0; i < kComments; ++i) {
        const double t0 = nowMs();
        const std::u16string words = qv::dm::cleanDanmakuText(commentText(rng));
        std::unique_ptr<qv::dm::DanmakuTextLayout> laid =
            text->layout(words, qv::dm::kMaxDanmakuSurface, layout.lineHeight);
        const auto& dw = static_cast<const DirectWriteLayout&>(*laid);
        const std::optional<qv::dm::DanmakuLook> look =
            qv::dm::danmakuLook(dw, layout.fontPx, colours[i % 5]);
        CoverageMask mask;
        if (!look || !raster.draw(dw, look->width, look->height, look->origin, mask)) return 1;
        auto s = std::make_unique<LayerSprite>();
        s->image = paintDanmakuLook(mask, *look);
        spawnMs.push_back(nowMs() - t0);
        if (i < 40) {
            // All moving; none leaves the screen within a round.
            const size_t lane = static_cast<size_t>(i) % upper;
            s->y = layout.topMargin + static_cast<float>(lane) * layout.lineHeight;
            const float x = laneX[lane];
            laneX[lane] += static_cast<float>(s->image.width) + layout.fontPx;
            const double seconds = (x + s->image.width) / layout.speed;
            s->motion =
                LayerMotion{x, -layout.speed, seconds, -static_cast<float>(s->image.width), 0.0};
        } else {
            const bool top = i < 44;
            const size_t lane = top ? (static_cast<size_t>(i) - 40) % upper
                                    : layout.lanes - 1 - (static_cast<size_t>(i) - 44) % 3;
            s->y = layout.topMargin + static_cast<float>(lane) * layout.lineHeight;
            if (s->image.width > kWidth - 8) {
                s->scaled = scaleLayerImage(s->image, (kWidth - 8.0f) / s->image.width);
            }
            s->x = std::round((kWidth - s->shown().width) / 2.0f);
        }
        scene.raise(s.get());
        sprites.push_back(std::move(s));
    }

    // Interleaved rounds: ours, then the floor over the same boxes.
    std::vector<double> ours, floor, composeOnly, copyOnly;
    std::vector<uint32_t> buffer(static_cast<size_t>(kWidth) * kHeight);
    std::vector<uint32_t> copyTarget(buffer.size());
    DanmakuLayerScene alone;  // the same sprites into a buffer of the benchmark's own
    alone.resize(kWidth, kHeight);
    for (const auto& s : sprites) alone.raise(s.get());
    double wall = 0;
    window->present(scene, wall, 204, POINT{0, 0});
    std::vector<PixelBox> boxes(static_cast<size_t>(frames));
    for (int round = 0; round < kRounds; ++round) {
        // Every scrolling comment starts over from its place.
        for (const auto& s : sprites) {
            if (s->motion) s->motion->wallStart = wall;
        }
        for (int f = 0; f < frames; ++f) {
            wall += 1.0 / 60;
            const double t0 = nowMs();
            if (!window->present(scene, wall, 204, POINT{0, 0}, &boxes[static_cast<size_t>(f)])) {
                return 1;
            }
            ours.push_back(nowMs() - t0);
        }
        // The finished frame again, over the same boxes.
        for (int f = 0; f < frames; ++f) {
            const double t0 = nowMs();
            if (!window->handOver(boxes[static_cast<size_t>(f)], 204, POINT{0, 0})) return 1;
            floor.push_back(nowMs() - t0);
        }
        for (int f = 0; f < frames; ++f) {
            const double w = wall - (frames - f) / 60.0;
            const double t0 = nowMs();
            alone.compose(w, buffer.data());
            composeOnly.push_back(nowMs() - t0);
            const double t1 = nowMs();
            std::memcpy(copyTarget.data(), buffer.data(), buffer.size() * sizeof(uint32_t));
            copyOnly.push_back(nowMs() - t1);
        }
    }
    int onScreen = 0;
    for (const auto& sp : sprites) onScreen += sp->xAt(wall) < kWidth ? 1 : 0;
    std::printf("danmaku layer, %d x %d, %d comments on screen, %d frames x %d rounds\n", kWidth,
                kHeight, onScreen, frames, kRounds);
    report("frame (compose + hand over what changed)", statsOf(ours), statsOf(floor));
    report("compose alone vs copying the whole frame", statsOf(composeOnly), statsOf(copyOnly));
    const Stats spawn = statsOf(spawnMs);
    std::printf("%-44s %7.3f ms (p10 %.3f, p90 %.3f), once per comment\n",
                "one comment's image (layout, coverage, paint)", spawn.median, spawn.p10,
                spawn.p90);
    const Stats o = statsOf(ours), f = statsOf(floor);
    std::printf("goal: within 2x of the floor: %s; under 8 ms: %s (the floor alone: %.3f ms)\n",
                o.median / f.median <= 2 ? "met" : "not met", o.median < 8 ? "met" : "not met",
                f.median);
    DestroyWindow(owner);
    return 0;
}
