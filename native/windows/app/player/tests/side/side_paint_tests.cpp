// The side panel's frame on the recording canvas: nothing playing, the
// header with its chips and action row, the texts it builds from service
// numbers, the flow layout, the bottom bar with its toggles, the window
// buttons, the view's clip and scroll clamp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "native/windows/app/player/side/side_dialogs.h"
#include "native/windows/app/player/side/text_measure_cache.h"
#include "native/windows/app/player/tests/side/side_env.h"

namespace qv::sidetest {
namespace {

using player::playerState;

// Each panel test sets player and app state, lets the fixture paint the frame on a recording
// canvas, then reads back the recorded texts and the hit regions in playerState().sideRegions.
// Clicks and hovers name a region, so the frame that holds it has to be painted first. What a
// click did is read from the window, core or settings records. The number formatters, layoutFlow
// and the measuring cache are called directly, without a frame.
TEST_F(SideTest, NothingPlayingShowsTheReasonAndTheCloseButtonOnly) {
    struct Case {
        const char* name;
        std::string error;
        std::string want;
    };
    const Case cases[] = {
        {"no error", "", "没有正在播放的内容"},
        {"play failed", "播放地址获取失败", "播放地址获取失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.playbackOpen = false;
        app.playerError = c.error;
        playerState().sideDialog = player::kRatingDialog;  // never drawn without a title
        paint();
        // The whole list is compared, so a text drawn by the dialog set above, or by any other
        // part of the panel, would fail here.
        EXPECT_EQ(texts(), std::vector<std::string>({c.want, "关闭窗口"}));
        std::vector<int32_t> groups;
        for (const auto& r : playerState().sideRegions) groups.push_back(r.group);
        // Compared in order and by raw number: this pins the order in which the paint adds its
        // regions as well as the enum's values. The second case still finds four, so a paint
        // replaces the old regions instead of adding to them.
        EXPECT_EQ(groups, std::vector<int32_t>({36, 24, 25, 26}));
        // The button is centred, its top at half the height.
        const auto* close = region(SideGroup::CloseWindow);
        ASSERT_NE(close, nullptr);
        EXPECT_FLOAT_EQ(close->x + close->width / 2, width / 2);
        EXPECT_FLOAT_EQ(close->y, height / 2);
    }
    // Uses the regions left by the last case's paint. The button asks for the window to be hidden,
    // not closed.
    click(SideGroup::CloseWindow);
    EXPECT_EQ(window, std::vector<std::string>({"hide"}));
}

TEST_F(SideTest, ChipsDecideWhereTheActionRowStarts) {
    struct Case {
        const char* name;
        std::string members;
        std::vector<std::string> chips;  // texts of the chip row
        // The y of the action row: a chip row above it moves it down by 18, from 104 to 122.
        float rowTop;
    };
    // The last two cases cover the fallback from tags to types: tags that are text and not a list
    // are ignored, and a types text is split at a comma, a slash and the Chinese enumeration
    // comma. A heat of -4 and a score of -1 give no chip, just as zero or empty values do.
    const Case cases[] = {
        {"no heat, score or tags", R"("hot_score":0,"rating":"0","tags":[],)", {}, 104},
        {"heat, score and tags", kSeriesMeta, {"3.6万", "8.6", "悬疑", "剧情"}, 122},
        {"tags given as text give way to types",
         R"("hot_score":0,"rating":"","tags":"别的","types":"剧情,爱情/悬疑、犯罪",)",
         {"剧情", "爱情", "悬疑", "犯罪"},
         122},
        {"missing tags use types", R"("hot":-4,"vod_score":-1,"types":["动作"],)", {"动作"}, 122},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        play(seriesJson(c.members));
        const auto* action = region(SideGroup::Action, 0);
        ASSERT_NE(action, nullptr);
        EXPECT_FLOAT_EQ(action->y, c.rowTop);
        std::vector<std::string> chips;
        for (const DrawOp* op : canvas.texts()) {
            // Chips are told from other texts by height alone. With the row at 122 the band runs
            // from 86 up to but not including 104, which leaves out the action labels further
            // down.
            if (op->rect.y >= 86 && op->rect.y < c.rowTop - 18) chips.push_back(op->text);
        }
        EXPECT_EQ(chips, c.chips);
    }
}

TEST_F(SideTest, HeaderTitleLinkAndActionButtons) {
    play(seriesJson());
    const auto* title = region(SideGroup::Title);
    ASSERT_NE(title, nullptr);
    // The title's region is as wide as its text plus 2, not as wide as the header, so empty space
    // beside a short title does not react to the mouse.
    EXPECT_EQ((Rect{title->x, title->y, title->width, title->height}),
              (Rect{16, 40, canvas::RecordingCanvas::textWidth("长夜将明", 20) + 2, 28}));
    const auto* link = region(SideGroup::IntroLink);
    ASSERT_NE(link, nullptr);
    // The link is placed from the right: its width is the label plus 12 and 8, and its right edge
    // is 16 from the panel's edge.
    const float intro = 12 + canvas::RecordingCanvas::textWidth("简介", 13) + 8;
    EXPECT_FLOAT_EQ(link->x, width - 16 - intro);
    // Four buttons of equal width, 8 apart, over the panel less its padding.
    const float bw = (width - 32 - 24) / 4;
    // The 32 is the padding of 16 on both sides, the 24 the three gaps of 8. The last button
    // therefore ends at 16 + 4 * bw + 24, which is width - 16.
    for (int32_t i = 0; i < 4; ++i) {
        const auto* b = region(SideGroup::Action, i);
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->x, 16 + static_cast<float>(i) * (bw + 8));
        EXPECT_FLOAT_EQ(b->width, bw);
        EXPECT_FLOAT_EQ(b->height, 58);
    }
    for (const char* label : {"加入片单", "下载", "评分", "收藏 (12)"}) EXPECT_TRUE(drew(label));
    // The title turns pink under the mouse.
    hover(SideGroup::Title);
    EXPECT_EQ(canvas.findText("长夜将明")->brush.color, player::side::kAccent);
}

TEST_F(SideTest, ServiceNumbersStayInRange) {
    struct Score {
        const char* members;
        const char* want;
    };
    // An empty or null rating gives way to the other score members. The result is held between 0
    // and 10 with one decimal: 8.64 gives 8.6 and 1e308 gives 10.0. Text that is no finite number,
    // "nan" and "inf" included, gives 0.0.
    const Score scores[] = {
        {R"({"rating":"8.64"})", "8.6"},
        {R"({"vod_score":7})", "7.0"},
        {R"({"rating":"","vod_score":6.5})", "6.5"},
        {R"({"rating":null,"score":3})", "3.0"},
        {R"({"rating":-2})", "0.0"},
        {R"({"rating":"nan"})", "0.0"},
        {R"({"rating":"inf"})", "0.0"},
        {R"({"rating":1e308})", "10.0"},
        {R"({"rating":"很好"})", "0.0"},
        {R"({})", "0.0"},
    };
    for (const Score& c : scores) {
        EXPECT_EQ(player::formatScore(parseJson(c.members)), c.want) << c.members;
    }
    struct Favorite {
        const char* members;
        // Added to the service's number before the result is held at zero or above: 9 and 1 give
        // 10, 0 and -3 give 0.
        int32_t delta;
        const char* want;
    };
    // A huge count is held at the int32 maximum, and adding a delta of 1 must not wrap it round:
    // 1e30 becomes 2147483647, shown as 21.5 with the unit for a hundred million. From 12000 the
    // unit is ten thousand, giving 1.2.
    const Favorite favorites[] = {
        {R"({"favorite":12})", 0, "12"},       {R"({"fav_count":"9"})", 1, "10"},
        {R"({"favorite":0})", -3, "0"},        {R"({"favorite":-5})", 0, "0"},
        {R"({"favorite":"很多"})", 0, "0"},    {R"({"favorite":1e30})", 1, "21.5亿"},
        {R"({"favorite":12000})", 0, "1.2万"},
    };
    for (const Favorite& c : favorites) {
        EXPECT_EQ(player::favoriteCountText(parseJson(c.members), c.delta), c.want) << c.members;
    }
    struct Viewers {
        int32_t count;
        const char* want;
    };
    // Counts below 10000 are written out in full, larger ones in ten thousands rounded to one
    // decimal: 123456 is 12.3456, shown as 12.3. Unlike the favourite count, this text keeps that
    // unit up to the int32 maximum.
    const Viewers viewers[] = {
        {1, "1 人正在观看"},
        {9999, "9999 人正在观看"},
        {10000, "1.0 万人正在观看"},
        {123456, "12.3 万人正在观看"},
        {std::numeric_limits<int32_t>::max(), "214748.4 万人正在观看"},
    };
    for (const Viewers& c : viewers) EXPECT_EQ(player::viewerText(c.count), c.want) << c.count;
}

TEST_F(SideTest, ViewerCountShowsOnlyAboveZero) {
    play(seriesJson());
    for (int32_t count : {0, -3}) {
        playerState().viewerCount = count;
        paint();
        // Searches for the fixed part of the text, so the line is found whatever number it
        // carries.
        for (const std::string& t : texts()) EXPECT_EQ(t.find("正在观看"), std::string::npos) << t;
    }
    playerState().viewerCount = 10000;
    paint();
    const DrawOp* op = canvas.findText("1.0 万人正在观看");
    ASSERT_NE(op, nullptr);
    // The text starts at the top of the bottom bar, which is 50 high. The width left for it must
    // not come out negative.
    EXPECT_FLOAT_EQ(op->rect.y, height - 50);
    EXPECT_GE(op->rect.width, 0);
}

// A row takes another item while its right edge stays at or inside the room: 40 + 6 + 40 is 86,
// but a further 6 + 30 makes 122 and wraps, while 50 + 6 + 44 is exactly 100 and stays. The height
// returned is the rows plus the gaps between them, so two rows give 18 + 4 + 18 = 40 and no items
// give 0. An item wider than the room does not leave an empty row before it.
TEST(LayoutFlow, WrapsRowsAndKeepsAnOversizedFirstItem) {
    struct Case {
        const char* name;
        std::vector<float> widths;
        float height;
        std::vector<canvas::Rect> placed;
    };
    // x 10, y 20, room 100, items 18 high, gaps 6 and 4.
    const Case cases[] = {
        {"none", {}, 0, {}},
        {"one row", {40, 40}, 18, {{10, 20, 40, 18}, {56, 20, 40, 18}}},
        {"wraps", {40, 40, 30}, 40, {{10, 20, 40, 18}, {56, 20, 40, 18}, {10, 42, 30, 18}}},
        {"a wide first item stays", {150, 20}, 40, {{10, 20, 150, 18}, {10, 42, 20, 18}}},
        {"ends exactly at the edge", {50, 44}, 18, {{10, 20, 50, 18}, {66, 20, 44, 18}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<canvas::Rect> placed;
        std::vector<player::FlowItem> items;
        for (float w : c.widths) {
            // The callback receives the item's final place. It writes to placed by reference, so
            // the list also records the order of the calls.
            items.push_back({w, [&placed](const canvas::Rect& r) { placed.push_back(r); }});
        }
        EXPECT_FLOAT_EQ(player::layoutFlow(10, 20, 100, 18, 6, 4, items), c.height);
        EXPECT_EQ(placed, c.placed);
    }
}

TEST_F(SideTest, BottomBarTogglesFlipAndSaveTheSettings) {
    setJsonMember(app.settings, "auto_play_next", makeJsonBool(true));
    setJsonMember(app.settings, "auto_switch_cdn", makeJsonBool(true));
    play(seriesJson());
    // Counted before the click, so that saves made earlier do not matter and exactly one more is
    // required.
    const size_t saves = core.callsOf("qv_save_settings").size();
    click(SideGroup::AutoPlay);
    EXPECT_FALSE(app.settingEnabled("auto_play_next"));
    EXPECT_EQ(core.callsOf("qv_save_settings").size(), saves + 1);
    const auto* autoPlay = region(SideGroup::AutoPlay);
    ASSERT_NE(autoPlay, nullptr);
    EXPECT_FLOAT_EQ(autoPlay->y, height - 50);
    EXPECT_FLOAT_EQ(autoPlay->height, 50);

    // Node switching turned off drops the switch under way.
    player::PlayerState& ps = playerState();
    // Each field gets a value that differs from its cleared state, otherwise the checks after the
    // click would pass without anything being dropped.
    ps.switching = true;
    ps.abandonedNode = "n1";
    app.cdnSwitchToken = "6e31";
    app.cdnSwitchUntil = 99999999;
    // The generation is compared with its old value because dropping a switch moves it on by one;
    // it is not reset like the other fields.
    const int32_t gen = ps.switchGen;
    click(SideGroup::NodeSwitch);
    EXPECT_FALSE(app.settingEnabled("auto_switch_cdn"));
    EXPECT_EQ(ps.switchGen, gen + 1);
    EXPECT_FALSE(ps.switching);
    EXPECT_EQ(ps.abandonedNode, "");
    EXPECT_EQ(app.cdnSwitchToken, "");
    EXPECT_EQ(app.cdnSwitchUntil, 0u);
    // The switch ends 16 DIP from the right edge.
    const auto* nodes = region(SideGroup::NodeSwitch);
    ASSERT_NE(nodes, nullptr);
    EXPECT_FLOAT_EQ(nodes->x + nodes->width, width - 16);
}

TEST_F(SideTest, WindowButtonsOutsideFullScreenOnly) {
    play(seriesJson());
    for (SideGroup g : {SideGroup::Minimize, SideGroup::Maximize, SideGroup::Close}) {
        EXPECT_NE(region(g), nullptr);
    }
    click(SideGroup::Maximize);
    click(SideGroup::Minimize);
    click(SideGroup::Close);
    EXPECT_EQ(window, std::vector<std::string>({"maximize", "minimize", "close"}));
    // The flag shows in the regions after the next paint, which builds them anew.
    playerState().fullscreen = true;
    paint();
    for (SideGroup g : {SideGroup::Minimize, SideGroup::Maximize, SideGroup::Close}) {
        EXPECT_EQ(region(g), nullptr);
    }
}

TEST_F(SideTest, TabRegionsAreCutToTheViewAndTheScrollIsClamped) {
    // A low window and 151 episodes make the tab longer than its view, which the scroll check
    // below depends on.
    height = 600;
    play(seriesJson(kSeriesMeta, 151));
    player::PlayerState& ps = playerState();
    const player::RectF view = ps.sideViewRect;
    // The action row's top with chips, its height and a gap of 16: the view starts at 196 and,
    // with the bar of 50 below it, is 600 - 50 - 196 = 354 high.
    EXPECT_FLOAT_EQ(view.y, 122 + 58 + 16);
    EXPECT_FLOAT_EQ(view.height, height - 50 - view.y);
    // The tab is drawn inside the view's clip.
    ASSERT_FALSE(clip.set.empty());
    EXPECT_EQ(clip.set.front(), (Rect{0, view.y, width, view.height}));
    for (const auto& r : ps.sideRegions) {
        // Only groups 30 to 32 are held to the view; regions of the header and the bottom bar lie
        // outside it by design.
        if (r.group < 30 || r.group > 32) continue;
        EXPECT_GE(r.y, view.y);
        EXPECT_LE(r.y + r.height, view.y + view.height);
    }
    // A scroll past the end comes back to the last place on the next paint.
    const int32_t most = static_cast<int32_t>(std::trunc(ps.sideContentHeight - view.height));
    // The scroll is a whole number, so a fraction of the overflow is dropped: 812.6 would give
    // 812. Without any overflow the clamp would end at 0 and prove little.
    ASSERT_GT(most, 0);
    ps.episodesScroll = most + 500;
    const int before = playerWindow.sideRepaints;
    paint();
    EXPECT_EQ(ps.episodesScroll, most);
    // The paint that pulls the scroll back also asks for one more repaint.
    EXPECT_EQ(playerWindow.sideRepaints, before + 1);
}

// A canvas that counts what it is asked to measure.
struct CountingCanvas final : canvas::RecordingCanvas {
    // Raised by both overrides, so a measurement that reaches this canvas counts and one answered
    // from the cache does not.
    int measured = 0;
    float measureText(std::string_view text, float size, bool bold) override {
        ++measured;
        return RecordingCanvas::measureText(text, size, bold);
    }
    float measureWrapped(std::string_view text, float size, float width) override {
        ++measured;
        return RecordingCanvas::measureWrapped(text, size, width);
    }
};

TEST(TextMeasureCache, AsksOncePerTextAndFontAndForgetsPastItsLimit) {
    CountingCanvas inner;
    player::TextMeasureCache cache;
    // The wrapper works on the two objects above, whose counters are read from outside it, so they
    // are declared first and outlive it.
    player::CachedMeasureCanvas c(inner, cache);
    const float a = c.measureText("评分用户", 12, false);
    EXPECT_FLOAT_EQ(c.measureText("评分用户", 12, false), a);
    EXPECT_EQ(inner.measured, 1);
    // Another size, weight or wrapping width is another measurement.
    EXPECT_FLOAT_EQ(c.measureText("评分用户", 12, true), a);  // the recorder's rule ignores weight
    c.measureText("评分用户", 13, false);
    c.measureWrapped("评分用户", 12, 100);
    c.measureWrapped("评分用户", 12, 101);
    // One for the first text, then one each for bold, size 13, width 100 and width 101. The repeat
    // of width 100 that follows adds none.
    EXPECT_EQ(inner.measured, 5);
    c.measureWrapped("评分用户", 12, 100);
    EXPECT_EQ(inner.measured, 5);
    // Long texts are measured each time and kept nowhere.
    const std::string longText(player::TextMeasureCache::kLongestText + 1, 'x');
    c.measureText(longText, 12, false);
    c.measureText(longText, 12, false);
    EXPECT_EQ(inner.measured, 7);
    // Each number is a new key, ten more than the limit in all. The check after the loop bounds
    // the size and leaves open which entries are dropped.
    for (size_t i = 0; i < player::TextMeasureCache::kLimit + 10; ++i) {
        c.measureText(std::to_string(i), 12, false);
    }
    EXPECT_LE(cache.size(), player::TextMeasureCache::kLimit);
    // Drawing goes straight through.
    c.drawText({0, 0, 10, 10}, "x", canvas::PageBrush::solid(0), 12, 0, false, false);
    EXPECT_EQ(inner.texts().size(), 1u);
}

}  // namespace
}  // namespace qv::sidetest
