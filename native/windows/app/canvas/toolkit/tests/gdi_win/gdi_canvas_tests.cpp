// GdiCanvas painted into an offscreen 32-bit ARGB bitmap; checks a few pixels
// rather than whole images, which font rendering would make brittle.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"

namespace {

using qv::canvas::GdiCanvas;
using qv::canvas::Rect;

class GdiplusEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput in;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &in, nullptr), Gdiplus::Ok);
    }
    void TearDown() override {
        qv::canvas::releaseCanvasCaches();
        Gdiplus::GdiplusShutdown(token_);
    }

  private:
    ULONG_PTR token_ = 0;
};

const auto* const gdiplusEnv = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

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

TEST(GdiCanvas, CachesAreMadeAgainAfterRelease) {
    const Gdiplus::FontFamily* before = qv::canvas::uiFontFamily();
    ASSERT_NE(before, nullptr);
    qv::canvas::releaseCanvasCaches();
    const Gdiplus::FontFamily* after = qv::canvas::uiFontFamily();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetLastStatus(), Gdiplus::Ok);
}

}  // namespace
