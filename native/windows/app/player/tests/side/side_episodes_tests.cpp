// The episodes tab on the recording canvas: ranges of long lines and which
// one shows, the cell labels, the heading's note, the VIP crowns, the
// equaliser of the playing cell and its repaint alone on the tick.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "native/windows/app/player/side/side_episodes.h"
#include "native/windows/app/player/tests/side/side_env.h"

namespace qv::sidetest {
namespace {

using player::playerState;

// A title with one line of n episodes; extra members come later and win.
std::string oneLine(int n, const std::string& extra = "",
                    const std::vector<std::string>& names = {}) {
    // extra must end with a comma, because "play_urls" follows it directly. It may repeat a member
    // written before it: "classify_id":1 turns the series into a film.
    return R"({"id":300,"title":"长剧","classify_id":2,)" + extra +
           R"("play_urls":[)"
           R"({"line":1,"line_name":"主线路","episodes":)" +
           episodesJson(n, 30000, names) + "}]}";
}

struct Episodes : SideTest {
    // A range's region carries no text, so its label is the text drawn in exactly the same
    // rectangle. A chip drawn without such a text would be missing from the result.
    std::vector<std::string> rangeChips() {
        std::vector<std::string> out;
        for (const auto& r : playerState().sideRegions) {
            if (r.group != static_cast<int32_t>(SideGroup::Range)) continue;
            for (const DrawOp* op : canvas.texts()) {
                if (op->rect == Rect{r.x, r.y, r.width, r.height}) out.push_back(op->text);
            }
        }
        return out;
    }
    // Episode indexes of the grid's cells, in order.
    std::vector<int32_t> cells() {
        std::vector<int32_t> out;
        for (const auto& r : playerState().sideRegions) {
            if (r.group == static_cast<int32_t>(SideGroup::Episode)) out.push_back(r.index);
        }
        return out;
    }
    // A crown is recognised as a path filled with a linear gradient, so any other path filled that
    // way would be counted as well.
    int crowns() {
        int n = 0;
        for (const DrawOp* op : canvas.ofKind(DrawOp::Kind::FillPath)) {
            n += op->brush.kind == canvas::PageBrush::Kind::Linear;
        }
        return n;
    }
};

TEST_F(Episodes, LongLinesAreCutIntoRanges) {
    struct Case {
        int episodes;
        std::vector<std::string> chips;
        size_t firstGrid;
    };
    // Up to 30 episodes there are no chips, up to 150 the ranges hold 30, and beyond that 60: 150
    // gives five ranges, 151 only three. The last range may be short, down to the single episode
    // of "31-31". The last column is the number of cells in the range shown first.
    const Case cases[] = {
        {1, {}, 1},
        {30, {}, 30},
        {31, {"1-30", "31-31"}, 30},
        {150, {"1-30", "31-60", "61-90", "91-120", "121-150"}, 30},
        {151, {"1-60", "61-120", "121-151"}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.episodes);
        restart();
        // Set before play(), which already paints at this height; the cells are counted from that
        // paint.
        height = 4000;  // the whole grid in view
        play(oneLine(c.episodes));
        EXPECT_EQ(rangeChips(), c.chips);
        EXPECT_EQ(cells().size(), c.firstGrid);
    }
    // An empty line still has one range, not zero.
    EXPECT_EQ(player::episodeRangesOf(0).count, 1);
    // The page counts from 0: page 2 of ranges of 60 starts at 2 x 60 + 1 = 121, and its end is
    // cut from 180 to the 151 episodes there are.
    EXPECT_EQ(player::episodeRangeLabel(2, player::episodeRangesOf(151), 151), "121-151");
}

TEST_F(Episodes, TheRangeFollowsThePlayingEpisodeElseTheUsersChoice) {
    height = 4000;
    play(oneLine(100));
    EXPECT_EQ(playerState().episodeRangePage, 0);
    // Page 2 is "61-90", indexes 60 to 89, while episode 0 goes on playing on page 0. A choice
    // away from the playing episode is therefore allowed.
    click(SideGroup::Range, 2);
    EXPECT_EQ(playerState().episodeRangePage, 2);
    EXPECT_EQ(cells().front(), 60);
    EXPECT_EQ(cells().back(), 89);
    paint();  // the choice stays while the episode stays
    EXPECT_EQ(playerState().episodeRangePage, 2);

    click(SideGroup::Range, 0);
    // Index 20 lies in the range just chosen, so the page does not move yet.
    click(SideGroup::Episode, 20);
    EXPECT_EQ(app.episodeIndex, 20);
    // Episode 45 plays: its range shows although the user had chosen 1-30.
    app.playVod(app.playingVod, 0, 44, "", -1);
    settle();
    paint();
    EXPECT_EQ(playerState().episodeRangePage, 1);
    EXPECT_EQ(cells().front(), 30);
    // The playing cell has a rectangle only if it was painted, so this confirms that the range
    // shown contains it.
    EXPECT_NE(playerState().liveChipRect.width, 0);
}

TEST(EpisodeLabels, NamesNumbersAndTheFeature) {
    struct Case {
        const char* name;
        Episode episode;
        int32_t index;
        size_t lineEpisodes;
        const char* want;
    };
    // The name is trimmed first. If it is then empty or only digits, the number is shown, so "01"
    // becomes "1"; if the number is 0, the place in the line plus one, so index 4 becomes "5". A
    // line's only episode reads "正片" instead of a number, but a real name still wins.
    const Case cases[] = {
        {"digits show the number", {1, "01", 1}, 0, 3, "1"},
        {"empty shows the number", {1, "", 7}, 6, 9, "7"},
        {"no number: the place", {1, "", 0}, 4, 9, "5"},
        {"a name", {1, "第1集", 1}, 0, 3, "第1集"},
        {"trimmed", {1, " 番外 ", 2}, 1, 3, "番外"},
        {"blank is empty", {1, "   ", 3}, 2, 3, "3"},
        {"the only episode", {1, "1", 1}, 0, 1, "正片"},
        {"the only episode's name", {1, "全集", 1}, 0, 1, "全集"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(player::episodeCellLabel(c.episode, c.index, c.lineEpisodes), c.want) << c.name;
    }
}

TEST(EpisodeHeading, NoteOfTheEpisodesOut) {
    struct Case {
        const char* members;
        const char* want;
    };
    // While fewer episodes are out than the total, the note gives both numbers and adds the remark
    // if there is one. Once they reach or pass the total, it gives the total alone and drops the
    // remark, so 30 of 10 reads "全10集". The total may be called "total" and be text; without a
    // positive one there is no note.
    const Case cases[] = {
        {R"({"vod_total":24,"updated_episodes":12,"remark":"每周五更新"})",
         "更新至12/24集，每周五更新"},
        {R"({"vod_total":24,"updated_episodes":12})", "更新至12/24集"},
        {R"({"vod_total":24,"updated_episodes":24,"remark":"完结"})", "全24集"},
        {R"({"total":"10","updated_episodes":30})", "全10集"},
        {R"({"vod_total":0,"updated_episodes":3})", ""},
        {R"({"vod_total":-5})", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(player::episodeHeadingNote(parseJson(c.members)), c.want) << c.members;
    }
}

TEST_F(Episodes, FilmsHaveNoHeadingAndOneLineNoLineChips) {
    // The film class removes the heading, but its one episode still gets a cell.
    play(oneLine(1, R"("classify_id":1,)"));
    EXPECT_FALSE(drew("选集"));
    EXPECT_EQ(regionCount(SideGroup::Line), 0);
    EXPECT_EQ(regionCount(SideGroup::Episode), 1);

    restart();
    play(oneLine(8, R"("vod_total":8,)"));
    const DrawOp* heading = canvas.findText("选集");
    ASSERT_NE(heading, nullptr);
    // The heading starts at the tab's top.
    EXPECT_FLOAT_EQ(heading->rect.y, playerState().sideViewRect.y + 16);
    EXPECT_TRUE(drew("全8集"));

    restart();
    play(seriesJson());
    EXPECT_EQ(regionCount(SideGroup::Line), 2);
    EXPECT_TRUE(drew("线路"));
    // The playing line's chip is pink with white text.
    const auto* chip = region(SideGroup::Line, 0);
    ASSERT_NE(chip, nullptr);
    const DrawOp* label = canvas.findText("主线路");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->brush.color, player::side::kWhite);
}

TEST_F(Episodes, VipCrownsMarkTheEpisodesPastTheFreeOnes) {
    struct Case {
        const char* name;
        std::string members;
        int crowns;
    };
    // Each line has 8 episodes and the first free ones carry no crown: 8 - 2 = 6, 8 - 0 = 8, 8 - 3
    // = 5. A missing "limit_free" counts as false, 1 and 0 serve as true and false, and a title
    // that is free for now or not VIP has no crowns whatever its rule says.
    const Case cases[] = {
        {"two free", R"("is_vip":true,"limit_free":false,"play_rule":{"free_episodes":2},)", 6},
        {"none free", R"("is_vip":true,"play_rule":{"free_episodes":0},)", 8},
        {"the other spelling", R"("isvip":1,"limitfree":0,"play_rule":{"free_episodes":3},)", 5},
        {"limited free", R"("is_vip":true,"limit_free":true,)", 0},
        {"not VIP", R"("is_vip":false,"play_rule":{"free_episodes":0},)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        login(true);  // a VIP plays them all; the marks stay
        play(oneLine(8, c.members));
        EXPECT_EQ(crowns(), c.crowns);
    }
}

TEST_F(Episodes, TheEqualiserMovesWhilePlayingOnly) {
    struct Bar {
        uint64_t now;
        int32_t bar;
        float want;
    };
    // f = 0.3 + 0.7 (0.5 - 0.5 cos(2 pi phase / 800)), phase of now + 1e6 - 200 j.
    const Bar bars[] = {
        {0, 0, 0.3f},     // phase 0
        {400, 0, 1.0f},   // phase 400: the top
        {200, 0, 0.65f},  // a quarter
        {200, 1, 0.3f},   // bar 1 is 200 ms behind
        {0, 2, 1.0f},     // bar 2 is 400 ms behind
    };
    for (const Bar& b : bars) {
        EXPECT_NEAR(player::equaliserBar(b.now, b.bar, true), b.want, 1e-5)
            << b.now << "/" << b.bar;
        // At rest every bar has the same height, whatever the time.
        EXPECT_FLOAT_EQ(player::equaliserBar(b.now, b.bar, false), 0.6f);
    }

    play(oneLine(6));
    // The bars are told from other rounded rectangles by their width of 2 and by lying
    // horizontally within the playing cell. The cell is read again on each call, so it belongs to
    // the latest paint.
    auto barHeights = [this] {
        std::vector<float> out;
        const player::RectF& cell = playerState().liveChipRect;
        for (const DrawOp* op : canvas.ofKind(DrawOp::Kind::FillRoundRect)) {
            if (op->rect.width == 2 && op->rect.x > cell.x && op->rect.x < cell.x + cell.width) {
                out.push_back(op->rect.height);
            }
        }
        return out;
    };
    platform.setNow(1000400);  // phases 400, 200, 0
    paint();
    std::vector<float> moving = barHeights();
    ASSERT_EQ(moving.size(), 3u);
    // A full bar is 12 high, so the three phases give 12, 7.8 and 3.6.
    EXPECT_NEAR(moving[0], 12, 1e-4);
    EXPECT_NEAR(moving[1], 12 * 0.65f, 1e-4);
    EXPECT_NEAR(moving[2], 12 * 0.3f, 1e-4);
    player::mpvProperties().paused.store(true);
    paint();
    EXPECT_EQ(barHeights(), std::vector<float>(3, 12 * 0.6f));
    // The pause is lifted in the next line, so the resting bars can come only from mpv not
    // running.
    playerState().mpvActive = false;
    player::mpvProperties().paused.store(false);
    paint();
    EXPECT_EQ(barHeights(), std::vector<float>(3, 12 * 0.6f));
}

TEST_F(Episodes, TheTickRepaintsThePlayingCellAlone) {
    play(oneLine(6));
    player::PlayerState& ps = playerState();
    // A copy, so the later calls are measured against the cell as it was first painted.
    const player::RectF cell = ps.liveChipRect;
    ASSERT_GT(cell.width, 0);
    // The box is given as left, top, right and bottom in pixels, which equal DIPs at scale 1. It
    // grows outwards to cover fractions: a cell from 16.5 to 86.7 becomes 16 to 88.
    const player::PixelBox box{static_cast<int32_t>(cell.x), static_cast<int32_t>(cell.y),
                               static_cast<int32_t>(std::ceil(cell.x + cell.width)) + 1,
                               static_cast<int32_t>(std::ceil(cell.y + cell.height)) + 1};
    player::tickSidePanel();
    EXPECT_EQ(side.boxes, std::vector<player::PixelBox>({box}));
    // The paint has only the box to go by, so the one the tick asks for must be recognised, and
    // the whole panel must not be.
    EXPECT_TRUE(player::repaintsLiveChipOnly(box));
    EXPECT_FALSE(player::repaintsLiveChipOnly({0, 0, 400, 900}));

    // The repaint draws inside the cell and the view only.
    canvas.ops.clear();
    player::paintLiveChip(canvas, clip, scale);
    // Without any operation the loop below would pass without checking anything.
    ASSERT_FALSE(canvas.ops.empty());
    for (const DrawOp& op : canvas.ops) {
        // The bounds checked here are the horizontal ones, with a small allowance for float sums.
        // Vertically it is the clip to the view that limits the drawing, for a cell that is partly
        // scrolled out.
        EXPECT_GE(op.rect.x, cell.x);
        EXPECT_LE(op.rect.x + op.rect.width, cell.x + cell.width + 0.01f);
    }
    EXPECT_EQ(clip.set.back(), (Rect{0, ps.sideViewRect.y, width, ps.sideViewRect.height}));

    struct Still {
        const char* name;
        void (*set)(player::PlayerState&);
    };
    // Each entry breaks one of the conditions for the animation. The lambdas capture nothing,
    // which lets them be stored as plain function pointers.
    const Still still[] = {
        {"paused", [](player::PlayerState&) { player::mpvProperties().paused.store(true); }},
        {"mpv not running", [](player::PlayerState& s) { s.mpvActive = false; }},
        {"details tab", [](player::PlayerState& s) { s.sideTab = 1; }},
        {"a dialog", [](player::PlayerState& s) { s.sideDialog = 1; }},
    };
    for (const Still& c : still) {
        SCOPED_TRACE(c.name);
        // All conditions are restored before each case, so a missing repaint can be due only to
        // the one that c.set() breaks.
        ps.mpvActive = true;
        ps.sideTab = ps.sideDialog = 0;
        player::mpvProperties().paused.store(false);
        c.set(ps);
        side.boxes.clear();
        player::tickSidePanel();
        EXPECT_TRUE(side.boxes.empty());
    }
    ps.mpvActive = true;
    ps.sideTab = ps.sideDialog = 0;
    player::mpvProperties().paused.store(false);
    // Tested apart from the table because it is a member of the fake window, which a lambda
    // without captures cannot reach. Everything else is set to playing, so only the hidden panel
    // can stop the tick.
    side.shown = false;
    side.boxes.clear();
    player::tickSidePanel();
    EXPECT_TRUE(side.boxes.empty());
}

}  // namespace
}  // namespace qv::sidetest
