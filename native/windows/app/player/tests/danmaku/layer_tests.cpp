// The layered-window layer's pixels: one comment painted from its text's
// coverage (outline, solid and gradient fill), scaled down, and frames
// composed at wall times with moving and still comments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "native/windows/app/danmaku/danmaku_renderer.h"
#include "native/windows/app/player/danmaku/danmaku_layer.h"

namespace qv::player {
namespace {

struct Px {
    int a, r, g, b;
};

Px px(const LayerImage& img, int32_t x, int32_t y) {
    const uint32_t v = img.pixels[static_cast<size_t>(y * img.width + x)];
    return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 0xFF),
            static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF)};
}

// A text stand-in: a fully covered block of w x h at (4, 4) on a mask the
// look's size.
CoverageMask block(int32_t width, int32_t height, int32_t w, int32_t h) {
    CoverageMask m;
    m.width = width;
    m.height = height;
    m.alpha.assign(static_cast<size_t>(width * height), 0);
    for (int32_t y = 4; y < 4 + h; ++y) {
        for (int32_t x = 4; x < 4 + w; ++x) m.alpha[static_cast<size_t>(y * width + x)] = 255;
    }
    return m;
}

// The look the renderer gives a comment at 22 px (a 1.144 px outline, 4 px pad).
dm::DanmakuLook lookOf(int32_t width, int32_t height, const char* color) {
    dm::DanmakuLook look;
    look.width = width;
    look.height = height;
    look.origin = {4, 4};
    const float ow = 0.052f * 22, d = 0.7071f * ow;
    look.outline = {{{4 - d, 4 - d},
                     {4, 4 - ow},
                     {4 + d, 4 - d},
                     {4 - ow, 4},
                     {4 + ow, 4},
                     {4 - d, 4 + d},
                     {4, 4 + ow},
                     {4 + d, 4 + d}}};
    look.stops = parseGradient(color);
    look.gradient = look.stops.size() >= 2;
    if (look.gradient) {
        const dm::DanmakuGradientLine g = dm::gradientLine(
            dm::gradientAngle(color), static_cast<float>(width), static_cast<float>(height), 4);
        look.gradientStart = g.start;
        look.gradientEnd = g.end;
    }
    return look;
}

TEST(LayerPaint, SolidFillInsideADarkOutline) {
    const LayerImage img = paintDanmakuLook(block(28, 16, 20, 8), lookOf(28, 16, "#FFFFFF"));
    ASSERT_EQ(img.width, 28);
    ASSERT_EQ(img.height, 16);
    const Px inside = px(img, 14, 8);
    EXPECT_EQ(inside.a, 255);
    EXPECT_EQ(inside.r, 255);
    EXPECT_EQ(inside.b, 255);
    // One pixel outside the text: the outline, black and mostly opaque.
    for (const Px p : {px(img, 3, 8), px(img, 24, 8), px(img, 14, 3), px(img, 14, 12)}) {
        EXPECT_GT(p.a, 150);
        EXPECT_LT(p.r, 10);
    }
    // Beyond the outline's reach: nothing.
    EXPECT_EQ(px(img, 1, 8).a, 0);
    EXPECT_EQ(px(img, 14, 14).a, 0);
    EXPECT_EQ(px(img, 0, 0).a, 0);
}

TEST(LayerPaint, GradientRunsAlongItsDirection) {
    const LayerImage img = paintDanmakuLook(
        block(108, 16, 100, 8), lookOf(108, 16, "linear-gradient(90deg, #ff0000, #ff7f00)"));
    const Px left = px(img, 5, 8), middle = px(img, 54, 8), right = px(img, 103, 8);
    EXPECT_EQ(left.r, 255);
    EXPECT_LT(left.g, 10);
    EXPECT_NEAR(middle.g, 64, 6);
    EXPECT_NEAR(right.g, 127, 4);
    EXPECT_EQ(right.b, 0);

    // Downwards ("to bottom"): the top row red, the bottom row the other end.
    const LayerImage down = paintDanmakuLook(
        block(28, 108, 20, 100), lookOf(28, 108, "linear-gradient(to bottom, #0000ff, #00ff00)"));
    EXPECT_GT(px(down, 14, 5).b, 240);
    EXPECT_GT(px(down, 14, 102).g, 240);
}

TEST(LayerPaint, ScaledDownImagesKeepTheirColourAndAverageTheirEdges) {
    LayerImage img;
    img.width = 100;
    img.height = 10;
    img.pixels.assign(1000, 0);
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 51; ++x) img.pixels[static_cast<size_t>(y * 100 + x)] = 0xFFFF0000u;
    }
    const LayerImage half = scaleLayerImage(img, 0.5f);
    ASSERT_EQ(half.width, 50);
    ASSERT_EQ(half.height, 5);
    EXPECT_EQ(half.pixels[2 * 50 + 10], 0xFFFF0000u);
    // Column 25 covers source columns 50 (red) and 51 (clear): half of each.
    EXPECT_NEAR(static_cast<int>(half.pixels[2 * 50 + 25] >> 24), 128, 1);
    EXPECT_EQ(half.pixels[2 * 50 + 40], 0u);

    const LayerImage third = scaleLayerImage(img, 0.3333f);
    EXPECT_EQ(third.width, 33);
    EXPECT_EQ(third.height, 3);
}

LayerImage solid(int32_t w, int32_t h, uint32_t colour) {
    LayerImage img;
    img.width = w;
    img.height = h;
    img.pixels.assign(static_cast<size_t>(w * h), colour);
    return img;
}

struct LayerScene : ::testing::Test {
    DanmakuLayerScene scene;
    std::vector<uint32_t> frame;
    void SetUp() override {
        scene.resize(200, 100);
        frame.assign(200 * 100, 0xDEADBEEFu);  // what the buffer held before
    }
    uint32_t at(int32_t x, int32_t y) const { return frame[static_cast<size_t>(y * 200 + x)]; }
};

TEST_F(LayerScene, AMovingSpriteIsWhereItsMotionHasItAtThatTime) {
    LayerSprite s;
    s.image = solid(20, 10, 0xFFFFFFFFu);
    s.y = 30;
    s.motion = LayerMotion{150, -100, 1.5, -20, 10.0};
    scene.raise(&s);

    PixelBox changed = scene.compose(10.0, frame.data());
    EXPECT_EQ(changed, (PixelBox{0, 0, 200, 100}));  // the first frame is whole
    EXPECT_EQ(at(150, 30), 0xFFFFFFFFu);
    EXPECT_EQ(at(149, 30), 0u);
    EXPECT_EQ(at(0, 0), 0u);

    // Half a second later it is 50 px further left; its old place is clear.
    changed = scene.compose(10.5, frame.data());
    EXPECT_EQ(at(100, 35), 0xFFFFFFFFu);
    EXPECT_EQ(at(119, 39), 0xFFFFFFFFu);
    EXPECT_EQ(at(120, 35), 0u);
    EXPECT_EQ(at(160, 35), 0u);
    EXPECT_EQ(changed, (PixelBox{100, 30, 170, 40}));
    EXPECT_TRUE(scene.moving(10.5));

    // Its motion is over: off the left edge, nothing left to move.
    EXPECT_FALSE(scene.moving(11.5));
    changed = scene.compose(11.6, frame.data());
    EXPECT_EQ(at(100, 35), 0u);
    EXPECT_EQ(changed, (PixelBox{100, 30, 120, 40}));  // only where it was
}

TEST_F(LayerScene, StillSpritesDrawInOrderAndClipAtTheEdges) {
    LayerSprite under, over, edge;
    under.image = solid(40, 10, 0xFF0000FFu);  // blue
    under.x = 10;
    under.y = 10;
    over.image = solid(10, 10, 0x80800000u);  // red at half alpha, premultiplied
    over.x = 20;
    over.y = 10;
    edge.image = solid(30, 10, 0xFF00FF00u);
    edge.x = 185;
    edge.y = 95;
    scene.raise(&under);
    scene.raise(&over);
    scene.raise(&edge);
    scene.compose(0, frame.data());
    EXPECT_FALSE(scene.moving(0));
    EXPECT_EQ(at(15, 15), 0xFF0000FFu);
    EXPECT_EQ(at(25, 15), 0xFF80007Fu);  // red over blue
    EXPECT_EQ(at(199, 99), 0xFF00FF00u);
    EXPECT_EQ(at(184, 99), 0u);

    // Raised again it goes to the top; removed it leaves.
    scene.raise(&under);
    scene.remove(&edge);
    scene.compose(0, frame.data());
    EXPECT_EQ(at(25, 15), 0xFF0000FFu);
    EXPECT_EQ(at(199, 99), 0u);
}

// A comment that stays where it was is not drawn again: only the moving
// one's old and new places change, and so only they are handed on.
TEST_F(LayerScene, StillSpritesAreNotDrawnAgain) {
    LayerSprite still, moving;
    still.image = solid(20, 10, 0xFFFFFFFFu);
    still.x = 90;
    still.y = 80;
    moving.image = solid(10, 10, 0xFF00FF00u);
    moving.y = 10;
    moving.motion = LayerMotion{100, -100, 10, -10, 0};
    scene.raise(&still);
    scene.raise(&moving);
    scene.compose(0, frame.data());
    frame[static_cast<size_t>(85 * 200 + 95)] = 0x12345678u;  // a mark no redraw would keep
    const PixelBox changed = scene.compose(0.1, frame.data());
    EXPECT_EQ(changed, (PixelBox{90, 10, 110, 20}));
    EXPECT_EQ(at(95, 85), 0x12345678u);
    EXPECT_EQ(at(90, 15), 0xFF00FF00u);
    EXPECT_EQ(at(105, 15), 0u);

    // Overlapped by one that moves across it, it is drawn again under it.
    moving.y = 80;
    moving.motion = LayerMotion{95, 0, 10, 95, 0};
    scene.compose(0.2, frame.data());
    EXPECT_EQ(at(92, 85), 0xFFFFFFFFu);
    EXPECT_EQ(at(97, 85), 0xFF00FF00u);
    EXPECT_EQ(scene.compose(0.3, frame.data()), PixelBox{});  // nothing changed
}

TEST_F(LayerScene, WhatIsFarOffTheFrameOrNoNumberIsNotDrawn) {
    LayerSprite far, nan;
    far.image = solid(10, 10, 0xFFFFFFFFu);
    far.x = 3e9f;
    nan.image = solid(10, 10, 0xFFFFFFFFu);
    nan.x = std::nanf("");
    scene.raise(&far);
    scene.raise(&nan);
    scene.compose(0, frame.data());
    for (uint32_t v : frame) ASSERT_EQ(v, 0u);
    scene.invalidate();
    EXPECT_EQ(scene.compose(0, frame.data()), (PixelBox{0, 0, 200, 100}));
}

}  // namespace
}  // namespace qv::player
