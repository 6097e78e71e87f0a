// Which regions a paint records, which one a click lands in, what a mouse
// move repaints.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"

namespace qv::canvastest {
namespace {

TEST(HitTest, EdgesAreHalfOpenAndTheLaterRegionWins) {
    std::vector<HitRegion> regions;
    regions.push_back({Rect{10, 10, 20, 10}, act(ActionKind::Back), 1});
    regions.push_back({Rect{25, 10, 20, 10}, act(ActionKind::Forward), 2});
    struct Case {
        const char* name;
        int32_t x, y;
        int32_t want;
    };
    const Case cases[] = {
        {"left edge inside", 10, 15, 0},
        {"top edge inside", 15, 10, 0},
        {"bottom edge outside", 15, 20, -1},
        {"right edge of the later region outside", 45, 12, -1},
        {"overlap goes to the later region", 27, 12, 1},
        {"right edge of the first, inside the second", 30, 12, 1},
        {"nowhere", 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hitTest(regions, c.x, c.y), c.want);
    }
}

TEST(AddRegion, RecordsOnlyWhatCanBeHitAndSeen) {
    PageEnv env;  // visible band: window y 64 .. 748
    struct Case {
        const char* name;
        Rect rect;
        bool recorded;
    };
    const Case cases[] = {
        {"inside", Rect{300, 100, 50, 20}, true},
        {"half a pixel high", Rect{300, 100, 50, 0.5f}, false},
        {"under a pixel wide", Rect{300, 100, 0.9f, 20}, false},
        {"wholly above the band", Rect{300, 20, 50, 43}, false},
        {"bottom on the band's top", Rect{300, 24, 50, 40}, true},
        {"top on the band's bottom", Rect{300, 748, 50, 20}, true},
        {"one pixel below the band", Rect{300, 749, 50, 20}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.painter.regions.clear();
        env.painter.addRegion(c.rect, act(ActionKind::Retry), 7);
        EXPECT_EQ(env.painter.regions.size(), c.recorded ? 1u : 0u);
    }
}

TEST(AddRegion, MovesTheActionAndAppendRegionSkipsTheTests) {
    PageEnv env;
    Action a(ActionKind::Search, 0, 0, "query");
    env.painter.addRegion(Rect{300, 100, 50, 20}, std::move(a), 9);
    ASSERT_EQ(env.painter.regions.size(), 1u);
    EXPECT_EQ(env.painter.regions[0].action.text, "query");
    EXPECT_EQ(env.painter.regions[0].id, 9);

    env.painter.appendRegion(Rect{218, 13, 30, 30}, act(ActionKind::Back), 11);
    EXPECT_EQ(env.painter.regions.size(), 2u) << "header buttons lie above the page band";
}

TEST(ClipRegionsToView, CutsRegionsToTheClipFromTheGivenIndex) {
    PageEnv env;
    env.canvas.clip = Rect{200, 56, 1000, 644};                                // window y 56 .. 700
    env.painter.appendRegion(Rect{300, 0, 50, 40}, act(ActionKind::Back), 1);  // before
    env.painter.appendRegion(Rect{300, 40, 50, 40}, act(ActionKind::Retry), 2);  // straddles top
    env.painter.appendRegion(Rect{300, 10, 50, 20}, act(ActionKind::Retry), 3);  // above
    env.painter.appendRegion(Rect{300, 690, 50, 40}, act(ActionKind::Retry),
                             4);  // straddles bottom
    env.painter.clipRegionsToView(1);
    const auto& r = env.painter.regions;
    EXPECT_EQ(r[0].rect, (Rect{300, 0, 50, 40})) << "regions before the index stay";
    EXPECT_EQ(r[1].rect, (Rect{300, 56, 50, 24}));
    EXPECT_EQ(r[2].rect.height, 0) << "wholly above: kept with no height";
    EXPECT_EQ(r[3].rect, (Rect{300, 690, 50, 10}));
    EXPECT_EQ(hitTest(r, 310, 15), 0) << "the clipped one above is never hit";
    EXPECT_EQ(hitTest(r, 310, 705), -1) << "under the mini-player bar";
}

TEST(FinishPaint, RegionsReplaceTheListAndHoverIsRecomputed) {
    PageEnv env;
    hitRegions().push_back({Rect{0, 0, 10, 10}, act(ActionKind::Back), 1});
    env.state.mouseX = 310;
    env.state.mouseY = 105;
    env.painter.addRegion(Rect{300, 100, 50, 20}, act(ActionKind::Retry), 2);
    finishPaint(env.painter);
    ASSERT_EQ(hitRegions().size(), 1u);
    EXPECT_EQ(hitRegions()[0].id, 2);
    EXPECT_EQ(env.state.hoverIndex, 0);
    EXPECT_TRUE(env.painter.regions.empty());
}

struct HoverFixture : PageEnv {
    // The part-of-window repaints asked of the platform so far.
    std::vector<PixelRect> partials() {
        std::vector<PixelRect> out;
        for (const auto& p : platform.partialRepaints()) {
            out.push_back(PixelRect{p.left, p.top, p.right, p.bottom});
        }
        return out;
    }
    HoverFixture() {
        // A dialog's layers: backdrop, box, two buttons.
        hitRegions().push_back({Rect{0, 0, 1200, 756}, act(ActionKind::CancelDialog), 400});
        hitRegions().push_back({Rect{386, 200, 428, 350}, Action(), 401});
        hitRegions().push_back({Rect{410.5f, 480.2f, 180, 40}, act(ActionKind::SubmitDialog), 403});
        hitRegions().push_back({Rect{610, 480, 180, 40}, act(ActionKind::SetLoginMode, 1), 404});
    }
};

// A page without a dialog: two cards side by side, a sidebar entry, a
// header button, and a plain label region (kind 0).
struct PageHoverFixture : PageEnv {
    std::vector<PixelRect> partials() {
        std::vector<PixelRect> out;
        for (const auto& p : platform.partialRepaints()) {
            out.push_back(PixelRect{p.left, p.top, p.right, p.bottom});
        }
        return out;
    }
    PageHoverFixture() {
        hitRegions().push_back(
            {Rect{224.5f, 100, 190, 286.4f}, act(ActionKind::OpenVideo, 101), 1});
        hitRegions().push_back(
            {Rect{434.5f, 100, 190, 286.4f}, act(ActionKind::OpenVideo, 102), 2});
        hitRegions().push_back({Rect{10, 84, 180, 36}, act(ActionKind::NavItem, 1), 3});
        hitRegions().push_back({Rect{1062, 13, 110, 30}, act(ActionKind::ShowLogin), 4});
        hitRegions().push_back({Rect{700, 100, 100, 20}, Action(), 5});
    }
};

TEST(UpdateHover, WithoutADialogOnlyTheRegionsLeftAndEnteredRepaint) {
    const PixelRect card1{223, 99, 416, 388};  // grown and rounded outwards
    const PixelRect card2{433, 99, 626, 388};
    const PixelRect entry{9, 83, 191, 121};
    const PixelRect login{1061, 12, 1173, 44};
    struct Case {
        const char* name;
        int32_t x, y;
        std::vector<PixelRect> repainted;
    };
    // One walk over the page; each row is the next mouse move.
    const Case walk[] = {
        {"nothing -> card", 300, 200, {card1}},
        {"within the card", 301, 201, {}},
        {"card -> next card", 500, 200, {card2, card1}},
        {"card -> sidebar entry", 50, 100, {card2, entry}},
        {"entry -> header button", 1100, 20, {entry, login}},
        {"button -> a label of kind 0", 750, 110, {login}},
        {"label -> nothing", 900, 600, {}},
        {"nothing -> card", 500, 200, {card2}},
        {"leaving the window", -1, -1, {card2}},
    };
    PageHoverFixture env;
    std::size_t seen = 0;
    for (const Case& c : walk) {
        SCOPED_TRACE(c.name);
        updateHover(env.window, env.state, c.x, c.y);
        EXPECT_EQ(env.state.mouseX, c.x);
        EXPECT_EQ(env.state.mouseY, c.y);
        std::vector<PixelRect> all = env.partials();
        std::vector<PixelRect> now(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
        seen = all.size();
        std::sort(now.begin(), now.end(), [](const PixelRect& a, const PixelRect& b) {
            return std::tie(a.left, a.top) < std::tie(b.left, b.top);
        });
        std::vector<PixelRect> want = c.repainted;
        std::sort(want.begin(), want.end(), [](const PixelRect& a, const PixelRect& b) {
            return std::tie(a.left, a.top) < std::tie(b.left, b.top);
        });
        EXPECT_EQ(now, want);
    }
    EXPECT_EQ(env.repaints(), 0) << "never the whole window";
}

// A carousel's arrow lies on its slide, whose look follows the pointer over
// all of it: coming straight onto the arrow or leaving from it repaints the
// slide too.
TEST(UpdateHover, TheRegionsAHoveredOneLiesOnRepaintWithIt) {
    PageHoverFixture env;
    hitRegions().clear();
    hitRegions().push_back({Rect{228, 76, 944, 400}, act(ActionKind::OpenVideo, 7), 1});
    hitRegions().push_back({Rect{236, 252, 36, 48}, act(ActionKind::ScrollStrip, -1), 2});
    const PixelRect slide{227, 75, 1173, 477};
    const PixelRect arrow{235, 251, 273, 301};
    updateHover(env.window, env.state, 100, 270);  // outside
    updateHover(env.window, env.state, 250, 270);  // straight onto the arrow
    EXPECT_EQ(env.partials(), (std::vector<PixelRect>{arrow, slide}));
    updateHover(env.window, env.state, 100, 270);  // and straight out again
    EXPECT_EQ(env.partials(), (std::vector<PixelRect>{arrow, slide, arrow, slide}));
    updateHover(env.window, env.state, 600, 300);  // onto the slide alone
    EXPECT_EQ(env.partials().back(), slide);
    EXPECT_EQ(env.repaints(), 0);
}

TEST(UpdateHover, TheUserMenusCloseAnywhereRegionRepaintsWhole) {
    PageHoverFixture env;
    // The open menu: its backdrop under one entry.
    hitRegions().clear();
    hitRegions().push_back({Rect{0, 0, 1280, 800}, act(ActionKind::CloseDialog), 1});
    hitRegions().push_back({Rect{1106, 64, 148, 32}, act(ActionKind::NavItem, 11), 2});
    updateHover(env.window, env.state, 600, 400);  // nothing -> backdrop
    updateHover(env.window, env.state, 1150, 70);  // backdrop -> entry
    const std::vector<PixelRect> want = {
        {-1, -1, 1281, 801}, {-1, -1, 1281, 801}, {1105, 63, 1255, 97}, {-1, -1, 1281, 801}};
    EXPECT_EQ(env.partials(), want) << "the menu's entries sit on it: all of it is repainted";
}

TEST(UpdateHover, UnderADialogOnlyTheTwoButtonsRepaint) {
    HoverFixture env;
    env.state.modal = ModalKind::Login;
    updateHover(env.window, env.state, 420, 490);  // backdrop -> submit
    updateHover(env.window, env.state, 620, 490);  // submit -> mode switch
    updateHover(env.window, env.state, 500, 300);  // mode switch -> box
    EXPECT_EQ(env.repaints(), 0) << "never the whole window, never the backdrop";
    const PixelRect submit{409, 479, 592, 522};  // grown and rounded outwards
    const PixelRect modeSwitch{609, 479, 791, 521};
    std::vector<PixelRect> partial = env.partials();
    ASSERT_EQ(partial.size(), 4u);
    EXPECT_EQ(partial[0], submit);
    EXPECT_EQ(partial[1], submit);
    EXPECT_EQ(partial[2], modeSwitch);
    EXPECT_EQ(partial[3], modeSwitch) << "the box itself is not repainted";
}

}  // namespace
}  // namespace qv::canvastest
