// What GDI+ makes of the browse pages' own drawing: the detail header's
// blurred backdrop (made once per picture and kept, scaled once per drawn
// size, bounded for any picture) and the three-stop gradient of a poster
// badge, checked by their pixels.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "native/windows/app/canvas/framework/tests/support/gdi_page_env_win.h"
#include "native/windows/app/canvas/toolkit/backdrop_cache.h"
#include "native/windows/app/canvas/toolkit/path_builder.h"
#include "native/windows/app/canvas/toolkit/path_sink_win.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/shell/base/tests/support/gdiplus_env_win.h"

namespace qv::canvastest {
namespace {

using namespace qv::canvas;

struct GdiPage : GdiPageEnv {
    Gdiplus::Color at(int x, int y) { return pixel(x, y); }
};

// A picture of one colour.
struct SolidPicture {
    // Owns the bitmap that the constructor fills. Pages refer to it by pointer, so the tests
    // declare the picture before the page and it is destroyed after it.
    GdiPicture picture;
    SolidPicture(int w, int h, Gdiplus::Color c)
        : picture(std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB)) {
        Gdiplus::Graphics g(picture.bitmap());
        g.Clear(c);
    }
};

TEST(HeaderGdi, TheBackdropTintsTheCardAndIsMadeOnce) {
    SolidPicture red(300, 450, Gdiplus::Color(255, 255, 0, 0));
    GdiPage p;
    // The key has to equal the poster address in the JSON below, by which the header looks the
    // picture up.
    p.pictures["https://img.test/red.jpg"] = &red.picture;
    JsonValue vod = parseJson(R"({"title":"片","poster":"https://img.test/red.jpg"})");
    pages::paintDetailHeader(p.painter, vod, 1);
    // (The header's icon glyphs fail under Wine, which has no symbol font.)
    EXPECT_EQ(backdropCache().size(), 1u);
    const BlurredBitmap* copy = backdropCache().find("https://img.test/red.jpg");
    ASSERT_NE(copy, nullptr);
    // The copy is 160 wide and keeps the picture's proportions: 450 x 160 / 300 = 240.
    EXPECT_EQ(copy->width, 160);
    EXPECT_EQ(copy->height, 240);

    // The card's lower right corner holds no text: red, darkened by the black
    // layer at alpha 158 (255 x 97 / 255 = 97).
    Gdiplus::Color c = p.at(228 + 900, 76 + 360);
    EXPECT_NEAR(c.GetR(), 97, 12);
    EXPECT_LT(c.GetG(), 20);
    EXPECT_LT(c.GetB(), 20);

    // Outside the rounded corner the page stays black.
    Gdiplus::Color corner = p.at(228, 76);
    // The limit lies between the page's 0 and the card's red of about 97, which leaves room for a
    // smoothed edge.
    EXPECT_LT(corner.GetR(), 60);

    pages::paintDetailHeader(p.painter, vod, 1);  // the next paint
    // Comparing the pointers shows that the second paint found the same entry.
    EXPECT_EQ(backdropCache().find("https://img.test/red.jpg"), copy) << "kept, not made again";
}

// The destination reaches 50 px beyond the card on each side, so picture pixels exist outside it
// and the clipping can be seen. Drawn directly, without the header's black layer, the green stays
// above 200.
TEST(HeaderGdi, MakingAndDrawingABlurredCopySucceeds) {
    SolidPicture green(640, 360, Gdiplus::Color(255, 0, 255, 0));
    GdiPage p;
    PageImage image = pageImageOf(green.picture);
    Rect card{100, 100, 400, 200};
    p.surface.drawBlurredImage(image, "https://img.test/green.jpg", card, 16,
                               Rect{50, 50, 500, 300});
    EXPECT_EQ(p.gdi.lastStatus, Gdiplus::Ok);
    // 360 x 160 / 640 = 90.
    EXPECT_EQ(backdropCache().find("https://img.test/green.jpg")->height, 90);
    EXPECT_GT(p.at(300, 200).GetG(), 200) << "inside the card";
    EXPECT_LT(p.at(60, 60).GetG(), 10) << "clipped to the card";
    // The corner's circle has its centre at (116, 116) and radius 16; (102, 102) is about 19.8
    // away, so it is inside the card's rectangle but outside its rounded shape.
    EXPECT_LT(p.at(102, 102).GetG(), 128) << "its rounded corner";
}

// A picture whose every pixel differs, so that a scaling step shows.
struct GradientPicture {
    GdiPicture picture;
    GradientPicture(int w, int h)
        : picture(std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB)) {
        Gdiplus::Graphics g(picture.bitmap());
        // Red, green and blue all change along the diagonal, so a shifted or differently scaled
        // copy gives other values.
        Gdiplus::LinearGradientBrush brush(Gdiplus::Point(0, 0), Gdiplus::Point(w, h),
                                           Gdiplus::Color(255, 250, 20, 90),
                                           Gdiplus::Color(255, 10, 200, 240));
        g.FillRectangle(&brush, 0, 0, w, h);
    }
};

// The page's pixels, row by row.
std::vector<uint32_t> pixelsOf(Gdiplus::Bitmap& b) {
    // The result carries no width, so two bitmaps can be compared this way only when they have the
    // same size.
    std::vector<uint32_t> out;
    for (UINT y = 0; y < b.GetHeight(); ++y) {
        for (UINT x = 0; x < b.GetWidth(); ++x) {
            Gdiplus::Color c;
            b.GetPixel(static_cast<INT>(x), static_cast<INT>(y), &c);
            out.push_back(c.GetValue());
        }
    }
    return out;
}

// Draws through the cache and compares the page, pixel for pixel, with a reference that scales the
// blurred bitmap while drawing. One page serves all rows, so the kept copies carry over from row
// to row.
TEST(HeaderGdi, TheBackdropIsScaledOncePerDrawnSizeAndDrawsAsScalingWhileDrawingDoes) {
    GradientPicture art(300, 450);
    const char* address = "https://img.test/art.jpg";
    PageImage image = pageImageOf(art.picture);
    struct Draw {
        const char* name;
        Rect card;
        std::size_t keptAfter;
    };
    // The order of the rows matters. The second moves the card by 60 whole pixels and reuses the
    // first copy; the third adds a width; the fourth adds another but the count stays at 2, since
    // one has to go.
    const Draw draws[] = {
        {"the card", Rect{100.5f, 100, 800, 360}, 1},
        {"the same card scrolled by whole pixels", Rect{100.5f, 40, 800, 360}, 1},
        {"a wider window", Rect{100.5f, 100, 900, 360}, 2},
        {"wider again: the oldest size goes", Rect{100.5f, 100, 1000, 360}, 2},
    };
    GdiPage ours;
    for (const Draw& d : draws) {
        SCOPED_TRACE(d.name);
        // Drawn as the header draws it: 15 % larger than the card, centred.
        const float w = d.card.width * 1.15f, h = w * 240 / 160;
        const Rect dest{d.card.x + (d.card.width - w) / 2, d.card.y + (d.card.height - h) / 2, w,
                        h};
        // The whole page is compared, so what the previous row drew has to be wiped first.
        ours.graphics.Clear(Gdiplus::Color(0xff000000));
        ours.surface.drawBlurredImage(image, address, d.card, 16, dest);
        EXPECT_EQ(ours.gdi.lastStatus, Gdiplus::Ok);
        EXPECT_EQ(keptBackdropCopies(), d.keptAfter);

        // The same blurred bitmap scaled into the page while drawing.
        const BlurredBitmap* soft = backdropCache().find(address);
        ASSERT_NE(soft, nullptr);
        Gdiplus::Bitmap direct(ours.bitmap.GetWidth(), ours.bitmap.GetHeight(),
                               PixelFormat32bppARGB);
        Gdiplus::Graphics g(&direct);
        g.Clear(Gdiplus::Color(0xff000000));
        // This bitmap uses the cached pixels in place without copying them, so the cache entry
        // must stay alive and unchanged until the drawing below is done. The cast is there because
        // the constructor takes a non-const pointer; the bitmap is just read.
        Gdiplus::Bitmap view(soft->width, soft->height, soft->width * 4, PixelFormat32bppPARGB,
                             reinterpret_cast<BYTE*>(const_cast<uint32_t*>(soft->pixels.data())));
        Gdiplus::GraphicsPath figure;
        GdiplusPathSink sink(figure);
        PathBuilder(sink).addRoundRect(d.card, 16);
        g.SetClip(&figure);
        // An exact match needs the same clip, interpolation and edge handling as the surface uses;
        // a change to any of these there has to be repeated here.
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
        Gdiplus::ImageAttributes mirrored;
        // At the picture's edges the filter then reads mirrored pixels instead of blending with
        // transparent ones from outside.
        mirrored.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        g.DrawImage(&view, Gdiplus::RectF(dest.x, dest.y, dest.width, dest.height), 0, 0, 160, 240,
                    Gdiplus::UnitPixel, &mirrored);
        // Compared inside EXPECT_TRUE, a mismatch does not print both pixel lists.
        EXPECT_TRUE(pixelsOf(ours.bitmap) == pixelsOf(direct));
    }
}

// In proportion, a 1 x 10000 picture at 160 wide would need 256 million pixels; the limit keeps it
// to 102400.
TEST(HeaderGdi, AFreakishlyTallPictureGetsABoundedBlur) {
    SolidPicture strip(1, 10000, Gdiplus::Color(255, 0, 0, 255));
    GdiPage p;
    p.surface.drawBlurredImage(pageImageOf(strip.picture), "https://img.test/strip.jpg",
                               Rect{100, 100, 400, 200}, 16, Rect{50, 50, 500, 300});
    const BlurredBitmap* copy = backdropCache().find("https://img.test/strip.jpg");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 160);
    EXPECT_EQ(copy->height, 640) << "four times its width, not 1.6 million rows";
    EXPECT_EQ(copy->pixels.size(), 160u * 640u);
    EXPECT_GT(p.at(300, 200).GetB(), 60) << "and it is drawn";
}

TEST(HeaderGdi, WithoutItsPictureTheCardStaysPlain) {
    GdiPage p;
    pages::paintDetailHeader(
        p.painter, parseJson(R"({"title":"片","poster":"https://img.test/none.jpg"})"), 1);
    // A picture that is not there leaves no entry in the cache either.
    EXPECT_EQ(backdropCache().size(), 0u);
    // #1C2130 under black at alpha 158: about (11, 13, 18).
    Gdiplus::Color c = p.at(228 + 900, 76 + 360);
    // The black layer leaves 97/255 of the card's colour: 28 x 97 / 255 = 10.7, and likewise 12.6
    // for green and 18.3 for blue.
    EXPECT_NEAR(c.GetR(), 11, 4);
    EXPECT_NEAR(c.GetG(), 13, 4);
    EXPECT_NEAR(c.GetB(), 18, 4);
}

TEST(HeaderGdi, ATagBadgeRunsThroughItsMiddleColour) {
    GdiPage p;
    Rect r{300, 300, 200, 40};
    // The text is empty so that no letters cover the sampled points, which lie at mid-height, 4 px
    // in from either end and in the centre.
    pages::paintCardBadge(p.painter, r, "", false, 10);
    Gdiplus::Color left = p.at(304, 320);
    Gdiplus::Color middle = p.at(400, 320);
    Gdiplus::Color right = p.at(496, 320);
    // #3B82F6, #06B6D4, #2563EB from left to right.
    EXPECT_NEAR(left.GetR(), 0x3b, 16);
    EXPECT_NEAR(middle.GetR(), 0x06, 16);
    // A plain blend of the two end colours would give a green of about 114 here, far from 0xb6 =
    // 182, so this fails if the middle stop is lost.
    EXPECT_NEAR(middle.GetG(), 0xb6, 16);
    EXPECT_NEAR(middle.GetB(), 0xd4, 16);
    EXPECT_NEAR(right.GetG(), 0x63, 16);
}

}  // namespace
}  // namespace qv::canvastest
