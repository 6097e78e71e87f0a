// GdiCanvas painted into an offscreen 32-bit ARGB bitmap; checks a few pixels
// rather than whole images, which font rendering would make brittle.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/shell/base/tests/support/gdiplus_env_win.h"

namespace {

using qv::canvas::GdiCanvas;
using qv::canvas::Rect;

// A bitmap cleared to a known background, with a canvas on it.
struct Surface {
    static constexpr uint32_t kBackground = 0xff000000;  // opaque black, ARGB
    Gdiplus::Bitmap bitmap;
    Gdiplus::Graphics graphics;
    GdiCanvas canvas;
    Surface(int w, int h)
        : bitmap(w, h, PixelFormat32bppARGB), graphics(&bitmap), canvas(&graphics) {
        graphics.Clear(Gdiplus::Color(kBackground));
    }
    uint32_t at(int x, int y) {
        Gdiplus::Color c;
        bitmap.GetPixel(x, y, &c);
        return c.GetValue();
    }
    // The green channel of every other pixel as text: '#' ink, '+' some, '.' none.
    std::string art() {
        std::string out;
        for (UINT y = 0; y < bitmap.GetHeight(); y += 2) {
            for (UINT x = 0; x < bitmap.GetWidth(); x += 2) {
                int g = static_cast<int>((at(x, y) >> 8) & 0xff);
                out += g > 160 ? '#' : g > 40 ? '+' : '.';
            }
            out += '\n';
        }
        return out;
    }
    int changedPixels() {
        int n = 0;
        for (UINT y = 0; y < bitmap.GetHeight(); ++y) {
            for (UINT x = 0; x < bitmap.GetWidth(); ++x) n += at(x, y) != kBackground;
        }
        return n;
    }
};

int channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xff); }

TEST(GdiCanvas, RoundRectFillHonoursAlphaAndColourOrder) {
    Surface s(40, 40);
    s.canvas.fillRoundRect(Rect{0, 0, 40, 40}, 0x000000ffu, 6);  // alpha 0: nothing
    EXPECT_EQ(s.changedPixels(), 0);
    s.canvas.fillRoundRect(Rect{0, 0, 40, 40}, 0xff0000ffu, 6);  // opaque red (0xAABBGGRR)
    EXPECT_EQ(s.at(20, 20), 0xffff0000u);
    EXPECT_EQ(s.at(0, 0), Surface::kBackground) << "the corner is rounded off";
    EXPECT_EQ(s.canvas.lastStatus, Gdiplus::Ok);
}

TEST(GdiCanvas, StrokeStaysInsideTheRect) {
    Surface s(30, 20);
    s.canvas.strokeRoundRect(Rect{0, 0, 20, 10}, 0xffffffffu, 0, 2);
    EXPECT_EQ(s.at(10, 0), 0xffffffffu) << "the top edge is inside the rect";
    EXPECT_EQ(s.at(10, 9), 0xffffffffu) << "the bottom edge is inside the rect";
    EXPECT_EQ(s.at(10, 5), Surface::kBackground) << "the middle stays empty";
    EXPECT_EQ(s.at(21, 5), Surface::kBackground) << "nothing to the right of the rect";
    EXPECT_EQ(s.at(10, 11), Surface::kBackground) << "nothing below the rect";
}

TEST(GdiCanvas, LinearGradientStops) {
    Surface one(40, 10);
    one.canvas.fillLinearGradient(Rect{0, 0, 40, 10}, {0xff3366ccu}, 0, 0);
    EXPECT_EQ(one.at(2, 5), 0xff3366ccu);
    EXPECT_EQ(one.at(37, 5), 0xff3366ccu);

    Surface three(42, 10);
    three.canvas.fillLinearGradient(Rect{0, 0, 42, 10}, {0xffff0000u, 0xff00ff00u, 0xff0000ffu}, 0,
                                    0);
    uint32_t mid = three.at(21, 5);
    EXPECT_GT(channel(mid, 8), 200) << std::hex << mid << ": the middle stop sits at the centre";
    EXPECT_LT(channel(mid, 16), 60);
    EXPECT_LT(channel(mid, 0), 60);
}

TEST(GdiCanvas, TextIsDrawnAndMeasuredInWholePixels) {
    Surface s(200, 40);
    float w = s.canvas.measureText("Quorvex 影视", 14, 0);
    EXPECT_GT(w, 0);
    EXPECT_EQ(w, std::floor(w));
    EXPECT_EQ(s.canvas.measureText("", 14, 0), 0);
    s.canvas.drawText(Rect{0, 0, 200, 40}, "Quorvex 影视", 0xffffffffu, 14, 0, 1);
    EXPECT_GT(s.changedPixels(), 20) << "text reaches the bitmap (font stand-ins mapped)";

    // Below the smallest size text is drawn at 6 px, so it still measures.
    EXPECT_EQ(s.canvas.measureText("abc", 4, 0), s.canvas.measureText("abc", 6, 0));
    float h1 = s.canvas.measureWrapped("word word word word word", 14, 40, 0);
    float h2 = s.canvas.measureWrapped("word word word word word", 14, 400, 0);
    EXPECT_GT(h1, h2) << "a narrow box wraps onto more lines";
    EXPECT_EQ(s.canvas.measureWrapped("x", 14, 1.5f, 0), 0);
}

TEST(GdiCanvas, CrownIsFilledWithItsGradient) {
    Surface s(100, 100);
    s.canvas.drawCrown(0, 0, 100, 100);
    uint32_t c = s.at(50, 60);
    EXPECT_GT(channel(c, 16), 200);  // red
    EXPECT_GT(channel(c, 8), 100);   // green: between amber and orange
    EXPECT_LT(channel(c, 0), 60);    // little blue
    EXPECT_EQ(s.at(50, 95), Surface::kBackground) << "below the crown's base";
}

// The icon glyphs come from the symbol fonts; the test prefix has a stand-in
// under both names. Each glyph is drawn white at 48 px, centred in a 56 x 48
// box (a little wider than the size, as the program's boxes are), so one unit
// of the icons' 24-unit design is two pixels. Points are given in those units
// from the box's centre: a missing font draws nothing, and a box or a wrong
// glyph puts ink where the icon has none.
TEST(GdiCanvas, IconGlyphsDrawTheirShapes) {
    for (const wchar_t* family : {L"Segoe Fluent Icons", L"Segoe MDL2 Assets"}) {
        Gdiplus::FontFamily f(family);
        EXPECT_TRUE(f.GetLastStatus() == Gdiplus::Ok && f.IsAvailable())
            << "the symbol font family is installed";
    }
    struct Point {
        int dx, dy;
    };
    struct Case {
        const char* name;
        wchar_t glyph;
        std::vector<Point> ink, dark;
    };
    const Case cases[] = {
        {"play", 0xE768, {{-3, 0}, {-5, -5}, {-5, 5}}, {{6, -6}, {-9, 0}, {6, 6}}},
        {"pause", 0xE769, {{-4, 0}, {4, -6}, {4, 6}}, {{0, 0}, {-9, 0}, {9, 0}}},
        {"minimise", 0xE921, {{0, 0}, {-6, 0}, {6, 0}}, {{0, -5}, {0, 5}}},
        {"close", 0xE8BB, {{0, 0}, {-5, -5}, {5, 5}, {5, -5}}, {{0, -6}, {-6, 0}, {0, 6}}},
        {"chevron down", 0xE70D, {{0, 3}, {-5, -2}, {5, -2}}, {{0, -3}, {0, 7}}},
        {"filled heart", 0xEB52, {{0, 1}, {-4, -3}, {4, -3}}, {{0, -9}, {-9, 7}, {9, 7}}},
        {"heart", 0xEB51, {}, {{0, 1}, {-4, -2}, {4, -2}, {0, -9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(56, 48);
        s.canvas.drawGlyph(c.glyph, Rect{0, 0, 56, 48}, 0xffffffffu, 48);
        EXPECT_EQ(s.canvas.lastStatus, Gdiplus::Ok);
        auto green = [&s](const Point& p) {
            return channel(s.at(28 + 2 * p.dx, 24 + 2 * p.dy), 8);
        };
        bool right = s.changedPixels() > 60;
        EXPECT_TRUE(right) << "the glyph is drawn";
        for (const Point& p : c.ink) {
            right &= green(p) > 160;
            EXPECT_GT(green(p), 160) << "ink at (" << p.dx << ", " << p.dy << ")";
        }
        for (const Point& p : c.dark) {
            right &= green(p) < 40;
            EXPECT_LT(green(p), 40) << "no ink at (" << p.dx << ", " << p.dy << ")";
        }
        if (!right) ADD_FAILURE() << "drawn, one character per design unit:\n" << s.art();
    }
}

TEST(GdiCanvas, CachesAreMadeAgainAfterRelease) {
    const Gdiplus::FontFamily* before = qv::canvas::uiFontFamily();
    ASSERT_NE(before, nullptr);
    qv::baseObjects().graphics.release();
    const Gdiplus::FontFamily* after = qv::canvas::uiFontFamily();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetLastStatus(), Gdiplus::Ok);
}

}  // namespace
