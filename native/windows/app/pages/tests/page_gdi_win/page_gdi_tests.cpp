// Pages painted through GDI+ into an offscreen 32-bit bitmap: the regions a
// real paint records and a few pixels of what it drew, not whole images
// (font rendering would make those brittle).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "internal/winutil/handles.h"
#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/framework/tests/support/gdi_page_env_win.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/canvas/toolkit/path_builder.h"
#include "native/windows/app/canvas/toolkit/path_sink_win.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/base/tests/support/gdiplus_env_win.h"
#include "tests/support/picture_files_win.h"

namespace qv::canvastest {
namespace {

using namespace qv::canvas;

constexpr uint32_t kBackground = GdiPageEnv::kBackground;

// Pixels as ARGB values, the pixels that differ from the background in a
// box, and the regions the paint recorded.
struct GdiPage : GdiPageEnv {
    uint32_t at(int x, int y) { return pixel(x, y).GetValue(); }
    int changedIn(const Rect& r) {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y) {
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                n += at(x, y) != kBackground;
            }
        }
        return n;
    }
    const HitRegion* region(int32_t id) {
        for (const HitRegion& r : painter.regions) {
            if (r.id == id) return &r;
        }
        return nullptr;
    }
};

TEST(PageGdi, ButtonsAndChipsFillWhatTheirRegionsCover) {
    GdiPage p;
    p.painter.drawButton(0, 100, 120, 40, "播放", ButtonStyle::Primary, Action(ActionKind::Play),
                         1);
    p.painter.drawChipAt(200, 100, "全部", false, Action(ActionKind::Filter), 2);
    const HitRegion* button = p.region(1);
    const HitRegion* chip = p.region(2);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(button->rect, (Rect{228, 164, 120, 40}));
    EXPECT_EQ(p.at(232, 184), 0xffff4081u) << "primary fill, inside the left edge";
    EXPECT_EQ(p.at(228, 164), kBackground) << "the rounded corner stays clear";
    EXPECT_EQ(p.at(350, 184), kBackground) << "nothing right of the region";
    float midY = chip->rect.y + chip->rect.height / 2;
    EXPECT_EQ(p.at(static_cast<int>(chip->rect.x) + 4, static_cast<int>(midY)), 0xff1c2130u)
        << "card fill of an unselected chip";
    EXPECT_GT(p.changedIn(button->rect), 200);
    EXPECT_EQ(p.gdi.lastStatus, Gdiplus::Ok);
}

TEST(PageGdi, TextIsDrawnWithThePageFontAndItsSmallestSize) {
    GdiPage p;
    p.painter.drawPageTitle("我的收藏", "12");
    Rect title{228, 76, 200, 32};
    EXPECT_GT(p.changedIn(title), 30) << "text reaches the bitmap (font stand-ins mapped)";
    float w = p.painter.measureText("Quorvex 影视", 14);
    EXPECT_GT(w, 0);
    EXPECT_EQ(p.painter.measureText("abc", 6), p.painter.measureText("abc", 8));
    EXPECT_GT(p.painter.measureWrapped("word word word word word", 14, 40),
              p.painter.measureWrapped("word word word word word", 14, 400));
    EXPECT_EQ(p.gdi.lastStatus, Gdiplus::Ok);
}

TEST(PageGdi, StrokeIsNotInsetAndATransparentFillChangesNothing) {
    GdiPage p;
    p.painter.strokeRoundRect(Rect{10, 10, 20, 10}, 0xffffffff, 0, 2);
    EXPECT_EQ(p.at(20, 10), 0xffffffffu) << "top edge";
    EXPECT_EQ(p.at(20, 18), 0xffffffffu) << "the bottom edge sits at y 18";
    EXPECT_EQ(p.at(20, 19), kBackground) << "stays half a pen inside the bottom";
    EXPECT_EQ(p.at(28, 14), 0xffffffffu) << "the right edge sits at x 28";
    EXPECT_EQ(p.at(29, 14), kBackground);
    EXPECT_EQ(p.at(9, 14), 0xffffffffu) << "reaches half a pen left of the rect";

    p.painter.fillRoundRect(Rect{100, 100, 40, 40}, 0x000000ff, 6);
    EXPECT_EQ(p.changedIn(Rect{100, 100, 40, 40}), 0);
    EXPECT_EQ(p.gdi.lastStatus, Gdiplus::Ok);
}

using qv::testpictures::halves;

TEST(PageGdi, PosterCoversItsRoundedBoxAndRestoresTheClip) {
    GdiPage p;
    GdiPicture picture(halves(300, 100));
    p.pictures["https://img/a.png"] = &picture;
    Rect box{400, 200, 100, 150};
    p.painter.drawPoster("https://img/a.png", box, 12);
    // Drawn 450 x 150 from x 225: the box shows the picture's middle.
    EXPECT_EQ(p.at(420, 275), 0xffff0000u);
    EXPECT_EQ(p.at(480, 275), 0xff0000ffu);
    EXPECT_EQ(p.at(400, 200), kBackground) << "the rounded corner is clipped";
    EXPECT_EQ(p.at(390, 275), kBackground) << "the overhang is cut";
    EXPECT_EQ(p.at(510, 275), kBackground);

    p.painter.drawPoster("https://img/loading.png", Rect{600, 200, 100, 150}, 12);
    EXPECT_EQ(p.at(650, 275), 0xff242a3au) << "placeholder while the picture loads";

    p.painter.fillRoundRect(Rect{0, 0, 1200, 756}, 0xff102030, 0);
    EXPECT_EQ(p.at(5, 5), 0xff302010u) << "the clip is whole again";
    EXPECT_EQ(p.gdi.lastStatus, Gdiplus::Ok);
}

// The pixels of r in b, row by row.
std::vector<uint32_t> pixelsOf(Gdiplus::Bitmap& b, const Rect& r) {
    std::vector<uint32_t> out;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y) {
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
            Gdiplus::Color c;
            b.GetPixel(x, y, &c);
            out.push_back(c.GetValue());
        }
    }
    return out;
}

int largestChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            int p = static_cast<int>((a[i] >> shift) & 0xff);
            int q = static_cast<int>((b[i] >> shift) & 0xff);
            worst = std::max(worst, std::abs(p - q));
        }
    }
    return worst;
}

TEST(PageGdi, APosterIsScaledOncePerSizeAndDrawnAsScalingItEachTimeWould) {
    GdiPicture picture(halves(240, 360));
    // A card at a fraction of a pixel, as grid columns fall.
    const Rect card{400.4f, 200.6f, 190.3f, 286.2f};
    GdiPage p;
    p.pictures["https://img/p.png"] = &picture;
    p.painter.drawPoster("https://img/p.png", card, 10);
    EXPECT_EQ(picture.copies(), 1u);

    // The same picture scaled while drawing, in a rounded clip, on the same
    // background: what every paint used to do.
    GdiPage reference;
    reference.painter.fillRoundRect(card, colors::kRaised, 10);
    {
        Gdiplus::GraphicsPath path;
        GdiplusPathSink sink(path);
        PathBuilder(sink).addRoundRect(card, 10);
        reference.graphics.SetClip(&path, Gdiplus::CombineModeIntersect);
        reference.graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        Rect dest = coverFit(240, 360, card);
        reference.graphics.DrawImage(picture.bitmap(),
                                     Gdiplus::RectF(dest.x, dest.y, dest.width, dest.height));
        reference.graphics.ResetClip();
    }
    Rect around{card.x - 2, card.y - 2, card.width + 4, card.height + 4};
    // Premultiplied storage may round a blended channel by one.
    EXPECT_LE(
        largestChannelDifference(pixelsOf(p.bitmap, around), pixelsOf(reference.bitmap, around)),
        1);

    struct Case {
        const char* name;
        Rect card;
        std::size_t copies;
    };
    const Case cases[] = {
        {"scrolled by whole pixels: the same copy", Rect{400.4f, 160.6f, 190.3f, 286.2f}, 1},
        {"another size: a second copy", Rect{400, 200, 150, 225}, 2},
        {"a third size: still two, the oldest dropped", Rect{400, 200, 120, 180}, 2},
        {"the second size again: kept", Rect{400, 200, 150, 225}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GdiPage q;
        q.pictures["https://img/p.png"] = &picture;
        q.painter.drawPoster("https://img/p.png", c.card, 10);
        EXPECT_EQ(picture.copies(), c.copies);
        EXPECT_EQ(q.at(static_cast<int>(c.card.x + 20), static_cast<int>(c.card.y + 50)),
                  0xffff0000u);
        EXPECT_EQ(q.gdi.lastStatus, Gdiplus::Ok);
    }
}

// A picture made from its file lets its full-size bitmap go once a poster
// has its copy: repaints and whole-pixel scrolls draw the copy without
// decoding it again, a new size decodes it (and lets it go while the sizes
// fit the kept copies; a resize keeps it), and the pixels are those of a
// picture that kept it.
TEST(PageGdi, APosterDrawnFromItsCopyNeedsNoFullSizePicture) {
    std::unique_ptr<Gdiplus::Bitmap> full = halves(240, 360);
    const std::string png = testpictures::pngOf(*full);
    ASSERT_FALSE(png.empty());
    GdiPicture kept(halves(240, 360));
    GdiPicture letGo(decodeArgbBitmap(png), png);
    struct Step {
        const char* name;
        Rect card;
        bool holds;  // the full-size bitmap afterwards
    } steps[] = {
        {"first drawn", Rect{400.4f, 200.6f, 190.3f, 286.2f}, false},
        {"repainted", Rect{400.4f, 200.6f, 190.3f, 286.2f}, false},
        {"scrolled by whole pixels", Rect{400.4f, 150.6f, 190.3f, 286.2f}, false},
        {"another size, beside the first", Rect{400, 200, 150, 225}, false},
        {"the first size again", Rect{400.4f, 200.6f, 190.3f, 286.2f}, false},
        {"a third size, which pushes one out", Rect{400, 200, 120, 180}, true},
        {"and a fourth", Rect{400, 200, 100, 150}, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        GdiPage a, b;
        a.pictures["https://img/p.png"] = &letGo;
        b.pictures["https://img/p.png"] = &kept;
        a.painter.drawPoster("https://img/p.png", s.card, 10);
        b.painter.drawPoster("https://img/p.png", s.card, 10);
        EXPECT_EQ(letGo.holdsBitmap(), s.holds);
        EXPECT_TRUE(kept.holdsBitmap());
        Rect around{s.card.x - 2, s.card.y - 2, s.card.width + 4, s.card.height + 4};
        EXPECT_EQ(pixelsOf(a.bitmap, around), pixelsOf(b.bitmap, around));
        EXPECT_EQ(a.gdi.lastStatus, Gdiplus::Ok);
    }
}

// A carousel slide that moved on lets its copy go, and its full-size bitmap
// with it, while another drawing of the same picture keeps its own; shown
// again, it is made anew from the file's bytes, looks as before, and lets the
// bitmap go again.
TEST(PageGdi, ARestingSlideLetsItsCopyGoAndIsMadeAgainWhenShown) {
    const std::string address = "https://img/slide.png";
    std::unique_ptr<Gdiplus::Bitmap> full = halves(640, 250);
    const std::string png = testpictures::pngOf(*full);
    ASSERT_FALSE(png.empty());
    const Rect slide{228.5f, 64.25f, 515.5f, 200};
    const Rect elsewhere{731.75f, 64.25f, 515.5f, 200};  // the other place of two up
    const Rect poster{300, 320, 40.5f, 60};
    struct Case {
        const char* name;
        bool posterToo;
        Rect restAt;
        std::size_t copiesLeft;
    };
    const Case cases[] = {
        {"only the slide", false, slide, 0},
        {"rested where the other slide stands", false, elsewhere, 0},
        {"a poster of the same picture keeps its copy", true, slide, 1},
        {"a rest of another size drops nothing", false, Rect{228.5f, 64.25f, 400, 200}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GdiPicture kept(halves(640, 250));
        GdiPicture resting(decodeArgbBitmap(png), png);
        GdiPage a, b;
        a.pictures[address] = &resting;
        b.pictures[address] = &kept;
        a.painter.drawPoster(address, slide, 14);
        b.painter.drawPoster(address, slide, 14);
        if (c.posterToo) a.painter.drawPoster(address, poster, 4);
        a.painter.restPoster(address, c.restAt, 14);
        a.painter.restPoster("https://img/never-loaded.png", slide, 14);
        EXPECT_EQ(resting.copies(), c.copiesLeft);
        EXPECT_FALSE(resting.holdsBitmap());

        // Shown again in a fresh frame.
        GdiPage again;
        again.pictures[address] = &resting;
        again.painter.drawPoster(address, slide, 14);
        EXPECT_FALSE(resting.holdsBitmap());
        Rect around{slide.x - 2, slide.y - 2, slide.width + 4, slide.height + 4};
        EXPECT_EQ(pixelsOf(again.bitmap, around), pixelsOf(b.bitmap, around));
        EXPECT_EQ(again.gdi.lastStatus, Gdiplus::Ok);
    }
}

// The slide of the next view is made ahead on a worker from the picture's
// bytes: the paint that shows it finds the copy already there (no decode on
// the UI thread) and draws what a slide made on the spot looks like. A copy
// kept or under way starts no second task; one whose picture went meanwhile
// is dropped; one finished after its world ended is dropped by its worker.
TEST(PageGdi, AnExpectedSlideIsMadeAheadAndShownWithoutADecode) {
    const std::string address = "https://img/slide.png";
    const std::string png = testpictures::pngOf(*halves(640, 250));
    ASSERT_FALSE(png.empty());
    const Rect slide{228.5f, 64.25f, 515.5f, 200};
    const Rect around{slide.x - 2, slide.y - 2, slide.width + 4, slide.height + 4};
    GdiPage reference;
    GdiPicture direct(halves(640, 250));
    reference.pictures[address] = &direct;
    reference.painter.drawPoster(address, slide, 14);

    GdiPage p;
    GdiPicture next(decodeArgbBitmap(png), png);
    p.pictures[address] = &next;
    auto lookup = [&p](std::string_view a) -> GdiPicture* {
        auto it = p.pictures.find(std::string(a));
        return it == p.pictures.end() ? nullptr : it->second;
    };
    std::vector<std::function<void()>> tasks;
    auto start = [&tasks](std::function<void()> task) {
        tasks.push_back(std::move(task));
        return true;
    };
    auto runTasks = [&tasks] {
        for (std::function<void()>& t : tasks) std::thread(std::move(t)).join();
        tasks.clear();
    };
    // A later paint over the same objects, with a canvas of its own.
    auto paintAgain = [&](auto&& draw) {
        GdiPageCanvas canvas(p.gdi, lookup);
        PagePainter painter(canvas, p.state);
        draw(canvas, painter);
    };
    p.painter.drawPoster(address, slide, 14);
    p.painter.restPoster(address, slide, 14);
    ASSERT_EQ(next.copies(), 0u);
    ASSERT_FALSE(next.holdsBitmap());

    p.painter.expectPosters({ExpectedImage{address, slide, 14}});
    prepareExpectedImages(lookup, start);
    prepareExpectedImages(lookup, start);
    EXPECT_EQ(tasks.size(), 1u) << "under way: not asked twice";
    runTasks();
    EXPECT_EQ(next.copies(), 0u) << "the UI thread takes it, at its next paint";
    paintAgain([&](GdiPageCanvas& canvas, PagePainter&) {
        ASSERT_TRUE(canvas.image(address));
        EXPECT_EQ(next.copies(), 1u);
        EXPECT_FALSE(next.holdsBitmap()) << "decoded on the UI thread";
    });
    EXPECT_EQ(preparedCopiesPending(), 0u);
    paintAgain([&](GdiPageCanvas&, PagePainter& painter) {
        painter.drawPoster(address, slide, 14);
        EXPECT_FALSE(next.holdsBitmap());
        EXPECT_EQ(pixelsOf(p.bitmap, around), pixelsOf(reference.bitmap, around));
    });
    prepareExpectedImages(lookup, start);
    EXPECT_TRUE(tasks.empty()) << "its copy is kept";

    // Its picture leaves the cache before the copy is taken.
    p.painter.restPoster(address, slide, 14);
    prepareExpectedImages(lookup, start);
    ASSERT_EQ(tasks.size(), 1u);
    runTasks();
    p.pictures.clear();
    paintAgain([&](GdiPageCanvas& canvas, PagePainter&) { canvas.image(address); });
    EXPECT_EQ(next.copies(), 0u);
    EXPECT_EQ(preparedCopiesPending(), 0u);

    // Nothing expected: nothing made.
    p.pictures[address] = &next;
    p.painter.expectPosters({});
    prepareExpectedImages(lookup, start);
    EXPECT_TRUE(tasks.empty());

    // A world that ends before its worker does.
    {
        GdiPage gone;
        gone.pictures[address] = &next;
        gone.painter.expectPosters({ExpectedImage{address, slide, 14}});
        prepareExpectedImages([&](std::string_view) { return &next; }, start);
        ASSERT_EQ(tasks.size(), 1u);
    }
    runTasks();
    EXPECT_EQ(next.copies(), 0u);
    EXPECT_EQ(p.gdi.lastStatus, Gdiplus::Ok);
}

TEST(PageGdi, WhatReachesIntoTheClipIsDrawnAndWhatDoesNotIsSkipped) {
    // The clip is x 100..200; each operation lies outside it but for its
    // overhang, or wholly outside.
    const Rect box{100, 100, 100, 100};
    struct Case {
        const char* name;
        void (*draw)(PagePainter& p);
        bool reaches;
    };
    const Case cases[] = {
        {"a stroke's half pen",
         [](PagePainter& p) {
             p.strokeRoundRect(Rect{40, 120, 63, 40}, 0xffffffff, 0, 4);
         },
         true},
        {"a line icon's pen",
         [](PagePainter& p) {
             IconPart line;
             line.a = PointF{90, 150};
             line.b = PointF{99, 150};
             p.canvas->drawIcon({line}, 0xffffffff, 6);
         },
         true},
        {"a fill touching the edge",
         [](PagePainter& p) {
             p.fillRoundRect(Rect{60, 110, 41, 30}, 0xffffffff, 0);
         },
         true},
        {"a text box across the edge",
         [](PagePainter& p) {
             p.drawText(Rect{60, 130, 80, 30}, "WWWWWWWWWW", 0xffffffff, 20);
         },
         true},
        {"a fill wholly left of the clip",
         [](PagePainter& p) {
             p.fillRoundRect(Rect{10, 110, 60, 30}, 0xffffffff, 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GdiPage whole;
        c.draw(whole.painter);
        GdiPage clipped;
        clipped.graphics.SetClip(Gdiplus::RectF(box.x, box.y, box.width, box.height));
        clipped.surface.setWorldClip(std::nullopt);  // the graphics' clip changed
        c.draw(clipped.painter);
        EXPECT_EQ(pixelsOf(clipped.bitmap, box), pixelsOf(whole.bitmap, box));
        EXPECT_EQ(clipped.changedIn(box) > 0, c.reaches);
    }
}

TEST(PageGdi, GradientFillStaysInsideItsFigure) {
    GdiPage p;
    p.painter.fillGradientRoundRect(Rect{100, 100, 100, 40}, 0xff0000ff, 0xffff0000,
                                    GradientMode::Horizontal, 20);
    uint32_t left = p.at(115, 120), right = p.at(185, 120);
    EXPECT_GT((left >> 16) & 0xff, 150u) << "red at the start";
    EXPECT_GT(right & 0xff, 150u) << "blue at the end";
    EXPECT_EQ(p.at(101, 101), kBackground) << "outside the pill";
    p.painter.fillRoundRect(Rect{0, 0, 50, 50}, 0xffffffff, 0);
    EXPECT_EQ(p.at(5, 5), 0xffffffffu) << "the clip was restored";
}

// A shape straight from GDI+, as the canvas drew each one before it kept
// them: a gradient filling its figure or cut to it, or an outline in start.
struct Shape {
    KeptShape shape;
    Rect r;
    Color start, middle, end;
    GradientMode mode;
    float radius;
    float pen;
};

void drawDirectly(Gdiplus::Graphics& g, const Shape& c) {
    Gdiplus::GraphicsPath path;
    GdiplusPathSink sink(path);
    PathBuilder(sink).addRoundRect(c.r, c.radius);
    if (c.shape == KeptShape::Outline) {
        Gdiplus::Pen pen(Gdiplus::Color(toArgb(c.start)), c.pen);
        g.DrawPath(&pen, &path);
        return;
    }
    const Gdiplus::RectF r(c.r.x, c.r.y, c.r.width, c.r.height);
    Gdiplus::LinearGradientBrush brush(r, Gdiplus::Color(toArgb(c.start)),
                                       Gdiplus::Color(toArgb(c.end)),
                                       static_cast<Gdiplus::LinearGradientMode>(c.mode));
    brush.SetWrapMode(Gdiplus::WrapModeTile);
    Gdiplus::Color colors[3] = {Gdiplus::Color(toArgb(c.start)), Gdiplus::Color(toArgb(c.middle)),
                                Gdiplus::Color(toArgb(c.end))};
    Gdiplus::REAL positions[3] = {0.0f, 0.5f, 1.0f};
    brush.SetInterpolationColors(colors, positions, 3);
    if (c.shape == KeptShape::Clipped) {
        Gdiplus::GraphicsState state = g.Save();
        g.SetClip(&path, Gdiplus::CombineModeIntersect);
        g.FillRectangle(&brush, r);
        g.Restore(state);
    } else {
        g.FillPath(&brush, &path);
    }
}

void drawOnCanvas(PageCanvas& canvas, const Shape& c, float up) {
    const Rect r{c.r.x, c.r.y - up, c.r.width, c.r.height};
    const PageBrush brush = PageBrush::linear(r, c.start, c.middle, c.end, c.mode);
    switch (c.shape) {
        case KeptShape::Fill:
            canvas.fillRoundRect(r, brush, c.radius);
            break;
        case KeptShape::Clipped:
            canvas.fillClipped(r, brush, c.radius);
            break;
        case KeptShape::Outline:
            canvas.strokeRoundRect(r, c.start, c.radius, c.pen);
            break;
    }
}

TEST(PageGdi, AGradientOrATranslucentOutlineIsDrawnOncePerPlaceAndLooksAsDrawingItDirectly) {
    struct Case {
        const char* name;
        Shape shape;
        int edgePixels = 0;
    };
    const Case cases[] = {
        {"a carousel's shade: translucent, rounded, cut to its figure",
         {KeptShape::Clipped,
          {228, 76, 504, 400},
          0xe617110f,
          0x7317110f,
          0x0017110f,
          GradientMode::Horizontal,
          14,
          0}},
        {"a poster's band at a fraction of a pixel",
         {KeptShape::Clipped,
          {400.4f, 470.6f, 190.3f, 28},
          0x00000000,
          0x64000000,
          0xc8000000,
          GradientMode::Vertical,
          0,
          0}},
        {"a badge: opaque, diagonal, rounded",
         {KeptShape::Fill,
          {410.4f, 210.6f, 32, 16},
          0xff47e0fd,
          0xff08b3ea,
          0xff0c58ea,
          GradientMode::ForwardDiagonal,
          5,
          0}},
        {"a square bar in whole pixels",
         {KeptShape::Fill,
          {100, 600, 300, 40},
          0xff0000ff,
          0xff00ff00,
          0xffff0000,
          GradientMode::Horizontal,
          0,
          0}},
        {"a badge's translucent rim",
         {KeptShape::Outline,
          {410.4f, 210.6f, 31, 15},
          0x4bffffff,
          0,
          0,
          GradientMode::Horizontal,
          5,
          1}},
        {"a wide translucent outline",
         {KeptShape::Outline,
          {300, 300, 200, 120},
          0x80ff4081,
          0,
          0,
          GradientMode::Horizontal,
          10,
          3},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On a background that shows through the translucent ones.
        const Gdiplus::Color background(0xff405060);
        GdiPage kept;
        kept.graphics.Clear(background);
        drawOnCanvas(kept.surface, c.shape, 0);
        Gdiplus::Bitmap direct(1200, 756, PixelFormat32bppARGB);
        {
            Gdiplus::Graphics g(&direct);
            g.Clear(background);
            g.SetSmoothingMode(kept.graphics.GetSmoothingMode());
            drawDirectly(g, c.shape);
        }
        const Rect& r = c.shape.r;
        const Rect around{std::floor(r.x) - 4, std::floor(r.y) - 4, r.width + 9, r.height + 9};
        const std::vector<uint32_t> first = pixelsOf(kept.bitmap, around);
        // Premultiplied storage may round a blended channel by one, and a
        // wide pen's curve, flattened at other coordinates, may end a pixel
        // sooner or later.
        const std::vector<uint32_t> want = pixelsOf(direct, around);
        int edge = 0;
        for (std::size_t i = 0; i < first.size() && i < want.size(); ++i) {
            edge += largestChannelDifference({first[i]}, {want[i]}) > 1;
        }
        EXPECT_LE(edge, c.edgePixels);
        Gdiplus::Bitmap blank(1200, 756, PixelFormat32bppARGB);
        Gdiplus::Graphics(&blank).Clear(background);
        EXPECT_NE(first, pixelsOf(blank, around)) << "something was drawn";
        EXPECT_EQ(keptShapeCopies(), 1u);

        // Scrolled by whole pixels: the same copy, the same pixels moved.
        kept.graphics.Clear(background);
        drawOnCanvas(kept.surface, c.shape, 40);
        EXPECT_EQ(keptShapeCopies(), 1u);
        EXPECT_EQ(pixelsOf(kept.bitmap, Rect{around.x, around.y - 40, around.width, around.height}),
                  first);
        EXPECT_EQ(kept.gdi.lastStatus, Gdiplus::Ok);
    }
}

TEST(PageGdi, KeptGradientsAreToldApartByEveryColourAndStayWithinTheirBound) {
    {
        // A carousel's shade: its rows between the rounded corners are one
        // row, kept once.
        GdiPage q;
        const Rect shade{100, 76, 1024, 400};
        q.surface.fillClipped(
            shade, PageBrush::linear(shade, 0xe617110f, 0x0017110f, GradientMode::Horizontal), 14);
        EXPECT_EQ(keptShapeCopies(), 1u);
        EXPECT_LE(keptShapePixels(), int64_t{1024} * 32);
        EXPECT_NE(q.at(200, 300), kBackground);
    }
    GdiPage p;
    // Apart only in their red, the lowest byte of a colour.
    p.painter.fillRoundRectBrush(
        Rect{10, 10, 40, 20},
        PageBrush::linear(Rect{10, 10, 40, 20}, 0xff000010, 0xff000010, GradientMode::Horizontal),
        0);
    p.painter.fillRoundRectBrush(
        Rect{100, 10, 40, 20},
        PageBrush::linear(Rect{100, 10, 40, 20}, 0xff000070, 0xff000070, GradientMode::Horizontal),
        0);
    EXPECT_EQ(p.at(30, 20), 0xff100000u);
    EXPECT_EQ(p.at(120, 20), 0xff700000u);
    EXPECT_EQ(keptShapeCopies(), 2u);

    // Ever new ones: the oldest go, the count and the pixels stay bounded.
    for (int i = 0; i < 100; ++i) {
        const Rect r{10, 100, 200 + static_cast<float>(i), 100};
        p.painter.fillRoundRectBrush(
            r, PageBrush::linear(r, 0xff000000, 0xffffffff, GradientMode::Horizontal), 0);
    }
    EXPECT_LE(keptShapeCopies(), 64u);
    EXPECT_LE(keptShapePixels(), int64_t{1} << 20);
    EXPECT_GT(keptShapeCopies(), 1u);

    // Larger than a copy may be: drawn, not kept.
    const std::size_t before = keptShapeCopies();
    const Rect large{0, 0, 1200, 600};
    p.painter.fillRoundRectBrush(
        large, PageBrush::linear(large, 0xff0000ff, 0xff0000ff, GradientMode::Vertical), 0);
    EXPECT_EQ(p.at(600, 300), 0xffff0000u);
    EXPECT_EQ(keptShapeCopies(), before);
    EXPECT_EQ(p.gdi.lastStatus, Gdiplus::Ok);
}

TEST(PageGdi, NavIconsStrokeAndFill) {
    GdiPage p;
    p.painter.drawNavIcon("pause", 100, 100, 50, 0xffffffff);
    EXPECT_EQ(p.at(100 + 17, 100 + 25), 0xffffffffu) << "inside the left bar";
    EXPECT_EQ(p.at(100 + 25, 100 + 25), kBackground) << "between the bars";
    p.painter.drawNavIcon("close", 200, 100, 50, 0xffffffff);
    EXPECT_NE(p.at(225, 125), kBackground) << "the crossing of the strokes";
    EXPECT_EQ(p.gdi.lastStatus, Gdiplus::Ok);
}

TEST(PageGdi, RegionsOfAScrolledPageAreClippedToTheRealClip) {
    GdiPage p;
    p.graphics.SetClip(Gdiplus::RectF(200, 56, 1000, 644));
    p.state.route = Route{PageKind::Filter, "1", 0};
    p.state.page.data3 = parseJson("{}");
    p.painter.setContentArea(Rect{200, 56, 1000, 700}, 40);
    pages::paintPage(p.painter);
    const HitRegion* retry = p.region(3002);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->rect.y, 56) << "the part under the header is cut off";
    EXPECT_EQ(retry->rect.height, 8);
    EXPECT_EQ(hitTest(p.painter.regions, 1110, 50), -1);
    EXPECT_EQ(hitTest(p.painter.regions, 1110, 60), 0);
}

// A compatible bitmap like the main window's back buffer, a graphics on
// it clipped to box, and a page canvas that may blend into its DC by GDI.
struct BufferPage {
    shelltest::AppStateEnv env;
    winutil::WindowDc screen{nullptr};
    winutil::MemoryDc dc{CreateCompatibleDC(screen.get())};
    winutil::GdiObject<HBITMAP> buffer{CreateCompatibleBitmap(screen.get(), 600, 400)};
    winutil::SelectGuard select{dc.get(), buffer.get()};
    std::map<std::string, GdiPicture*> pictures;

    // What drawing draws inside box, through GDI's blend or GDI+ alone.
    void paint(bool byGdi, const Rect& box, void (*drawing)(PagePainter& p)) {
        Gdiplus::Graphics g(dc.get());
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        GdiCanvas gdi(&g);
        GdiPageCanvas surface(gdi, [this](std::string_view a) -> GdiPicture* {
            auto it = pictures.find(std::string(a));
            return it == pictures.end() ? nullptr : it->second;
        });
        if (byGdi) surface.setTargetDc(dc.get());
        PagePainter painter(surface, env.state);
        painter.fillRoundRect(Rect{0, 0, 600, 400}, 0xff604020, 0);
        g.SetClip(Gdiplus::RectF(box.x, box.y, box.width, box.height));
        surface.setWorldClip(std::nullopt);  // the graphics' clip changed
        drawing(painter);
        EXPECT_EQ(gdi.lastStatus, Gdiplus::Ok);
    }
    std::vector<COLORREF> pixels() {
        std::vector<COLORREF> out;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 600; ++x) out.push_back(GetPixel(dc.get(), x, y));
        }
        return out;
    }
};

TEST(PageGdi, CopiesBlendedByGdiPutWhatGdiPlusPutsAndOnlyWithinTheClip) {
    struct Case {
        const char* name;
        void (*draw)(PagePainter& p);
    };
    const Case cases[] = {
        {"a poster across the clip's edges",
         [](PagePainter& p) {
             p.drawPoster("https://img/p.png", Rect{80.4f, 60.6f, 190.3f, 286.2f}, 10);
         }},
        {"a translucent shade across them",
         [](PagePainter& p) {
             p.fillGradientRoundRect(Rect{50, 50, 504, 300}, 0xe617110f, 0x0017110f,
                                     GradientMode::Horizontal, 14);
         }},
        {"a square bar in whole pixels across them",
         [](PagePainter& p) {
             const Rect r{40, 180, 500, 40};
             p.fillRoundRectBrush(
                 r, PageBrush::linear(r, 0xff0000ff, 0x80ff0000, GradientMode::Horizontal), 0);
         }},
        {"a badge wholly inside",
         [](PagePainter& p) {
             const Rect r{200.4f, 150.6f, 32, 16};
             p.fillRoundRectBrush(
                 r, PageBrush::linear(r, 0xff47e0fd, 0xff0c58ea, GradientMode::ForwardDiagonal), 5);
         }},
    };
    GdiPicture picture(halves(240, 360));
    const Rect box{100, 100, 300, 200};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BufferPage byGdi, byGdiPlus, nothing;
        for (BufferPage* b : {&byGdi, &byGdiPlus, &nothing}) {
            b->pictures["https://img/p.png"] = &picture;
        }
        byGdi.paint(true, box, c.draw);
        byGdiPlus.paint(false, box, c.draw);
        nothing.paint(false, box, [](PagePainter&) {});
        const std::vector<COLORREF> got = byGdi.pixels(), want = byGdiPlus.pixels(),
                                    before = nothing.pixels();
        int outside = 0, apart = 0, drawn = 0;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 600; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * 600 + x;
                const bool in =
                    x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
                if (!in) outside += got[i] != before[i];
                apart += got[i] != want[i];
                drawn += in && got[i] != before[i];
            }
        }
        EXPECT_EQ(outside, 0) << "nothing outside the clip";
        EXPECT_EQ(apart, 0) << "what GDI+ alone draws";
        EXPECT_GT(drawn, 0);
    }
}

TEST(PageGdi, PaintsThroughACompatibleBitmapLikeTheMainWindow) {
    shelltest::AppStateEnv env;
    winutil::WindowDc screen(nullptr);
    winutil::MemoryDc dc(CreateCompatibleDC(screen.get()));
    winutil::GdiObject<HBITMAP> buffer(CreateCompatibleBitmap(screen.get(), 300, 200));
    ASSERT_TRUE(dc.valid() && buffer.valid());
    winutil::SelectGuard select(dc.get(), buffer.get());
    {
        Gdiplus::Graphics g(dc.get());
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        GdiCanvas gdi(&g);
        GdiPageCanvas surface(gdi);
        PagePainter painter(surface, env.state);
        painter.fillRoundRect(Rect{0, 0, 300, 200}, 0xff000000, 0);
        painter.fillRoundRect(Rect{10, 10, 100, 50}, 0xff8140ff, 8);
        EXPECT_EQ(gdi.lastStatus, Gdiplus::Ok);
    }
    EXPECT_EQ(GetPixel(dc.get(), 60, 35), RGB(0xff, 0x40, 0x81));
    EXPECT_EQ(GetPixel(dc.get(), 5, 5), RGB(0, 0, 0));
}

}  // namespace
}  // namespace qv::canvastest
