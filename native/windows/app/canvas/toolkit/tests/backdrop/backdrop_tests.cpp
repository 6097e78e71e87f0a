// The blurred copies of backdrop pictures: their sizes follow the picture's
// aspect up to a bound, and the cache keeps at most its limit, dropping to
// the newest copy when one more arrives.
#include <gtest/gtest.h>

#include <string>

#include "native/windows/app/canvas/toolkit/backdrop_cache.h"
#include "native/windows/app/canvas/toolkit/page_canvas.h"

namespace qv::canvas {
namespace {

TEST(BlurredHeight, FollowsTheAspectAndIsAtLeastTwo) {
    struct Case {
        const char* name;
        int32_t width;
        float w, h;
        int32_t want;
    };
    const Case cases[] = {
        {"portrait poster, small step", 20, 300, 450, 30},
        {"portrait poster, large step", 160, 300, 450, 240},
        {"landscape 16:9 rounds to nearest", 160, 1920, 1080, 90},
        {"20 px of 16:9 is 11.25 -> 11", 20, 1920, 1080, 11},
        {"a very wide strip keeps 2 rows", 20, 4000, 10, 2},
        {"no size", 160, 0, 0, 2},
        {"1:4 is the tallest kept as it is", 160, 100, 400, 640},
        {"a 1 x 10000 strip is bounded, not 1.6 million rows", 160, 1, 10000, 640},
        {"its small step likewise", 20, 1, 10000, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(blurredHeight(c.width, c.w, c.h), c.want);
    }
}

BlurredBitmap bitmapOf(int32_t marker) {
    BlurredBitmap b;
    b.width = 1;
    b.height = 1;
    b.pixels = {static_cast<uint32_t>(marker)};
    return b;
}

TEST(BackdropCache, KeepsCopiesByAddress) {
    BackdropCache cache;
    EXPECT_EQ(cache.find("https://img.test/a.jpg"), nullptr);
    cache.insert("https://img.test/a.jpg", bitmapOf(1));
    ASSERT_NE(cache.find("https://img.test/a.jpg"), nullptr);
    EXPECT_EQ(cache.find("https://img.test/a.jpg")->pixels.front(), 1u);
    EXPECT_EQ(cache.find("https://img.test/b.jpg"), nullptr);
}

TEST(BackdropCache, OverflowLeavesOnlyTheNewestCopy) {
    BackdropCache cache;
    for (int i = 0; i < static_cast<int>(BackdropCache::kLimit); ++i) {
        cache.insert(std::string("u").append(std::to_string(i)), bitmapOf(i));
    }
    EXPECT_EQ(cache.size(), BackdropCache::kLimit);
    const BlurredBitmap& newest = cache.insert("newest", bitmapOf(99));
    EXPECT_EQ(newest.pixels.front(), 99u);
    EXPECT_EQ(cache.size(), 1u);
    ASSERT_NE(cache.find("newest"), nullptr);
    EXPECT_EQ(cache.find("u0"), nullptr);
    EXPECT_EQ(&newest, cache.find("newest")) << "the returned copy is the kept one";
}

}  // namespace
}  // namespace qv::canvas
