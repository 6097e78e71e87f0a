// GraphicsClip on an offscreen bitmap: what a fill through the page canvas
// reaches at each level of clips, and the clip the painters read
// (clipBounds), nested and not. GDI+ is started by the program's session
// (gdi_canvas_tests.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/canvas/toolkit/graphics_clip_win.h"
#include "native/windows/app/canvas/toolkit/toolkit_objects.h"

namespace qv::canvas {

void PrintTo(const Rect& r, std::ostream* out) {
    *out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

}  // namespace qv::canvas

namespace {

using qv::canvas::GdiCanvas;
using qv::canvas::GdiPageCanvas;
using qv::canvas::GraphicsClip;
using qv::canvas::PageBrush;
using qv::canvas::Rect;

constexpr uint32_t kBlack = 0xff000000;  // ARGB
constexpr uint32_t kRed = 0xffff0000;    // ARGB
constexpr uint32_t kGreen = 0xff00ff00;  // ARGB

struct ClipSurface {
    static constexpr int kSize = 40;
    qv::canvas::FreshToolkit world;
    Gdiplus::Bitmap bitmap{kSize, kSize, PixelFormat32bppARGB};
    Gdiplus::Graphics graphics{&bitmap};
    GdiCanvas gdi{&graphics};
    GdiPageCanvas page{gdi, [](std::string_view) { return nullptr; }};
    GraphicsClip clip{graphics, page};

    ClipSurface() { graphics.Clear(Gdiplus::Color(kBlack)); }
    // The whole bitmap filled through the page canvas (0xAABBGGRR).
    void fill(uint32_t colour) {
        page.fillRoundRect(Rect{0, 0, kSize, kSize}, PageBrush::solid(colour), 0);
    }
    uint32_t at(int x, int y) {
        Gdiplus::Color c;
        bitmap.GetPixel(x, y, &c);
        return c.GetValue();
    }
    // The box of the pixels the fill reached; empty when none.
    Rect inked(uint32_t argb) {
        int left = kSize, top = kSize, right = 0, bottom = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                if (at(x, y) != argb) continue;
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
            }
        }
        if (right <= left) return Rect{};
        return Rect{static_cast<float>(left), static_cast<float>(top),
                    static_cast<float>(right - left), static_cast<float>(bottom - top)};
    }
};

TEST(GraphicsClip, EachLevelIsCutToTheOneOutsideIt) {
    struct Case {
        std::string name;
        // The box being repainted, on the graphics and as the painter's
        // clip, before the first level (the main window's part).
        std::optional<Rect> outer;
        std::vector<Rect> levels;
        Rect want;  // the painter's clip at the innermost level
        Rect ink;   // what a fill there reaches
    };
    const std::vector<Case> cases = {
        {"one level", std::nullopt, {{10, 10, 20, 20}}, {10, 10, 20, 20}, {10, 10, 20, 20}},
        {"nested",
         std::nullopt,
         {{0, 0, 30, 30}, {20, 5, 20, 10}},
         {20, 5, 10, 10},
         {20, 5, 10, 10}},
        {"within a repainted box",
         Rect{0, 0, 40, 20},
         {{10, 10, 20, 20}},
         {10, 10, 20, 10},
         {10, 10, 20, 10}},
        {"nested apart", std::nullopt, {{0, 0, 10, 10}, {20, 20, 10, 10}}, {20, 20, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipSurface s;
        if (c.outer) {
            const Rect& o = *c.outer;
            s.graphics.SetClip(Gdiplus::RectF(o.x, o.y, o.width, o.height));
            s.page.setWorldClip(o);
        }
        for (const Rect& r : c.levels) s.clip.clipTo(r);
        EXPECT_EQ(s.page.clipBounds(), c.want);
        EXPECT_EQ(s.page.clipEmpty(), c.want.width <= 0 || c.want.height <= 0);
        s.fill(0xff0000ffu);  // red
        EXPECT_EQ(s.inked(kRed), c.ink);
        for (std::size_t i = 0; i < c.levels.size(); ++i) s.clip.restore();
        EXPECT_EQ(s.page.worldClip(), c.outer) << "the clip set before is back";
        s.fill(0xff00ff00u);  // green
        EXPECT_EQ(s.inked(kGreen), c.outer.value_or(Rect{0, 0, 40, 40}))
            << "the graphics draws where it did before the first level";
    }
}

TEST(GraphicsClip, RestoringAnInnerLevelPutsBackTheOuterOne) {
    ClipSurface s;
    s.clip.clipTo(Rect{0, 0, 30, 30});
    s.clip.clipTo(Rect{20, 20, 20, 20});
    s.clip.restore();
    EXPECT_EQ(s.page.clipBounds(), (Rect{0, 0, 30, 30}));
    s.fill(0xff0000ffu);
    EXPECT_EQ(s.inked(kRed), (Rect{0, 0, 30, 30}));
    s.clip.restore();
}

}  // namespace
