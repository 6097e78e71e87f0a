// The page dispatcher's own layouts: the filter page, the detail page's
// lines, ranges and episode grid, the favourites page, and kinds it does not
// know. Of the page painters it calls only their contract is relied on here
// (the movie grid records one OpenVideo region per card).
#include <gtest/gtest.h>

#include <string>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/detail_page.h"
#include "native/windows/app/pages/page_table.h"

namespace qv::canvastest {
namespace {

using namespace colors;

// The name is either 第N集 or N padded to two digits. Without withNum the key is still written, as
// 0. So episodesJson(2, true, false) gives names "01" and "02" with pid 1 and 2 and num 0 in both.
std::string episodesJson(int n, bool digitNames, bool withNum) {
    std::string out("[");
    for (int i = 0; i < n; ++i) {
        std::string number = std::to_string(i + 1);
        std::string name;
        if (!digitNames) {
            name.append("第").append(number).append("集");
        } else {
            name.append(i + 1 < 10 ? "0" : "").append(number);
        }
        if (i) out += ',';
        out.append(R"({"pid":)").append(number).append(R"(,"name":")").append(name);
        out.append(R"(","num":)").append(withNum ? number : "0").append("}");
    }
    out += ']';
    return out;
}

// The extra text is spliced in just before the closing brace, so it has to be empty or start with
// a comma. The id 42 matches the route in DetailEnv and the playingVodId that the playback tests
// set.
std::string vodJson(const std::string& lines, const std::string& extra = "") {
    return R"({"id":42,"title":"星河","play_urls":)" + lines + extra + "}";
}

// "line" is 1 whatever the name, so two lines in one reply differ by name, episodes and position,
// not by this number.
std::string lineJson(const std::string& name, const std::string& episodes) {
    return R"({"line":1,"line_name":")" + name + R"(","episodes":)" + episodes + "}";
}

// A JSON array of the given elements (built by appending: GCC 12 warns
// wrongly about restrict on a literal + string chain).
std::string arrayOf(std::initializer_list<std::string> elements) {
    std::string out("[");
    for (const std::string& e : elements) {
        if (out.size() > 1) out += ',';
        out += e;
    }
    out += ']';
    return out;
}

// A detail page for title 42. A test fills the reply with setVod(), adjusts the state, then calls
// paint(); the state is kept between paints, so a test can change one field and paint again.
struct DetailEnv : PageEnv {
    DetailEnv() {
        state.route = Route{PageKind::Detail, "", 42};
        painter.viewHeight = 100000;  // every cell visible unless a test says otherwise
    }
    // Replaces the whole reply, not just the title. Members passed in the second argument land
    // beside vod_info in the outer object and need a leading comma.
    void setVod(const std::string& vod, const std::string& more = "") {
        state.page.data1 = parseJson(R"({"vod_info":)" + vod + more + "}");
    }
    // The height is set after repaint() and so overrides whatever a test put there. A test that
    // needs a short view has to call repaint() and paintPage() itself.
    void paint() {
        repaint();
        painter.viewHeight = 100000;
        pages::paintPage(painter);
    }
    // Walks the ids upwards and stops at the first one without a region, so asking for more chips
    // than expected also proves that there are no extra ones: 5 asked from 8000 with three chips
    // painted gives three labels.
    std::vector<std::string> chipLabels(int32_t firstId, int32_t count) {
        std::vector<std::string> out;
        for (int32_t id = firstId; id < firstId + count; ++id) {
            const HitRegion* r = regionWithId(id);
            if (!r) break;
            // A label is tied to its chip by having exactly the same rectangle as the chip's
            // region.
            for (const DrawOp* t : canvas.texts()) {
                if (t->rect == r->rect) out.push_back(t->text);
            }
        }
        return out;
    }
    int countText(const std::string& text) {
        int n = 0;
        for (const DrawOp* t : canvas.texts()) n += t->text == text;
        return n;
    }
};

// 120 episodes at 50 a range make three chips. Reversed, the ranges are counted from the end, so
// the short one stays last: 120-71, 70-21, 20-1 and not 120-101 first.
TEST(DetailPage, RangeChipsFollowTheOrder) {
    DetailEnv env;
    env.setVod(vodJson(arrayOf({lineJson("A", episodesJson(120, false, true))})));
    env.paint();
    EXPECT_EQ(env.chipLabels(8000, 5), (std::vector<std::string>{"1-50", "51-100", "101-120"}));
    EXPECT_EQ(env.regionWithId(regions::kEpisodeRanges[1])->action, Action(ActionKind::Page, 1, 1));
    EXPECT_NE(env.canvas.findText("↓ 倒序"), nullptr);
    EXPECT_EQ(env.regionWithId(regions::kReverseEpisodes)->action.kind,
              ActionKind::ReverseEpisodes);
    EXPECT_EQ(env.regionsOf(ActionKind::PlayEpisode).size(), 50u) << "the first range's cells";

    env.state.page.episodesReversed = true;
    env.paint();
    EXPECT_EQ(env.chipLabels(8000, 5), (std::vector<std::string>{"120-71", "70-21", "20-1"}));
    EXPECT_NE(env.canvas.findText("↑ 正序"), nullptr);
    // The argument is the zero-based index in the reply's order, whatever the display order:
    // episode 120 is 119.
    EXPECT_EQ(env.regionsOf(ActionKind::PlayEpisode).front()->action.arg1, 119)
        << "reversed, the first cell plays the last episode";
}

// A lone episode with a digit name is shown as 正片, a padded name such as "01" loses its zero, and
// an empty name falls back to the episode's position, here 2.
TEST(DetailPage, EpisodeCellLabels) {
    struct Case {
        const char* name;
        std::string episodes;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"one episode named with digits", R"([{"pid":1,"name":"1","num":1}])", {"正片"}},
        {"digit names without num",
         episodesJson(12, true, false),
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
        {"own names", R"([{"name":"上"},{"name":""}])", {"上", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetailEnv env;
        env.setVod(vodJson(arrayOf({lineJson("A", c.episodes)})));
        env.paint();
        std::vector<std::string> labels;
        for (const HitRegion* r : env.regionsOf(ActionKind::PlayEpisode)) {
            for (const DrawOp* t : env.canvas.texts()) {
                // The label's box starts at the cell's top and 4 px in from its left edge; this
                // pairs the text with its cell, in the order of the regions.
                if (t->rect.y == r->rect.y && t->rect.x == r->rect.x + 4) labels.push_back(t->text);
            }
        }
        EXPECT_EQ(labels, c.want);
    }
}

// With 12 episodes the tags number 12 less the free ones: 2 free leave 10. The playing episode
// shows no tag, which makes 9, and limitfree removes them all. One row spells the flag isvip, so
// both spellings have to be read.
TEST(DetailPage, VipTagsMarkEpisodesBeyondTheFreeOnes) {
    struct Case {
        const char* name;
        std::string extra;
        bool playing;
        int tags;
    };
    const Case cases[] = {
        {"two free", R"(,"is_vip":true,"play_rule":{"free_episodes":2})", false, 10},
        {"two free, episode 6 playing", R"(,"is_vip":true,"play_rule":{"free_episodes":2})", true,
         9},
        {"no free episodes", R"(,"isvip":true,"play_rule":{"free_episodes":0})", false, 12},
        {"limited free", R"(,"is_vip":true,"limitfree":true)", false, 0},
        {"not VIP", R"(,"is_vip":false)", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetailEnv env;
        env.setVod(vodJson(arrayOf({lineJson("A", episodesJson(12, false, true))}), c.extra));
        // Index 5 is episode 6, which lies beyond the two free ones and would carry a tag if it
        // were not playing. The id has to match the painted title's 42.
        if (c.playing) {
            env.state.playbackOpen = true;
            env.state.playingVodId = 42;
            env.state.episodeIndex = 5;
        }
        env.paint();
        // The cells' tags are 8 px; the header's title badge is another "VIP".
        int cellTags = 0;
        for (const DrawOp* t : env.canvas.texts()) cellTags += t->text == "VIP" && t->size == 8;
        EXPECT_EQ(cellTags, c.tags);
        EXPECT_EQ(env.regionsOf(ActionKind::PlayEpisode).size(), 12u)
            << "locked cells are clickable";
        if (c.playing) {
            const DrawOp* cell = env.canvas.findText("第6集");
            ASSERT_NE(cell, nullptr);
            EXPECT_TRUE(cell->bold);
            EXPECT_EQ(cell->color, kWhite);
        }
    }
}

// Painting itself writes episodeRange into the page state, and does so when the playing episode
// has changed since the last paint. The steps share one state, so their order matters.
TEST(DetailPage, TheRangeFollowsTheNewlyPlayingEpisodeOnce) {
    DetailEnv env;
    env.setVod(vodJson(arrayOf({lineJson("A", episodesJson(120, false, true))})));
    env.state.playbackOpen = true;
    env.state.playingVodId = 42;
    env.state.lineIndex = 0;
    env.state.episodeIndex = 74;  // episode 75
    env.paint();
    // Index 74 / 50 = 1, the second range.
    EXPECT_EQ(env.state.page.episodeRange, 1);
    EXPECT_EQ(env.chipLabels(8001, 1), (std::vector<std::string>{"51-100"}));

    env.state.page.episodeRange = 0;  // the user picks another range
    env.paint();
    EXPECT_EQ(env.state.page.episodeRange, 0) << "no jump back for the same episode";
    EXPECT_EQ(env.regionsOf(ActionKind::PlayEpisode).front()->action.arg1, 0);

    // Index 75 is in the same range as 74, so it is the change of episode, not of range, that
    // moves the grid from range 0 back to 1.
    env.state.episodeIndex = 75;
    env.paint();
    EXPECT_EQ(env.state.page.episodeRange, 1);

    // Episode index 10 would belong to range 0, so a range that stays 1 shows that the playing
    // line is compared with the line on display, which is still the first.
    env.state.lineIndex = 1;  // another line plays: nothing follows
    env.state.episodeIndex = 10;
    env.paint();
    EXPECT_EQ(env.state.page.episodeRange, 1);
}

// The lines have 3 and 5 episodes, so the count and the number of cells tell which one is
// selected. Index 7 is past the last line, index 1, and has to end up there.
TEST(DetailPage, LineChipsSitOnTheTitleRow) {
    DetailEnv env;
    env.setVod(vodJson(arrayOf({lineJson("甲", episodesJson(3, false, true)),
                                lineJson("乙线", episodesJson(5, false, true))})));
    env.state.page.detailLine = 7;  // clamped to the last line
    env.paint();
    const HitRegion* first = env.regionWithId(regions::kPlayLines[0]);
    const HitRegion* second = env.regionWithId(regions::kPlayLines[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->action, Action(ActionKind::SelectLine, 1));
    // The chips are laid out against the right edge of the content, 228 + 944 = 1172, with the
    // last line's chip outermost and a gap of 6 between them.
    EXPECT_EQ(second->rect.x + second->rect.width, 228 + 944) << "right-aligned";
    EXPECT_EQ(second->rect.x - (first->rect.x + first->rect.width), 6);
    EXPECT_NE(env.canvas.findText("5 集"), nullptr) << "the selected line's count";
    EXPECT_EQ(env.regionsOf(ActionKind::PlayEpisode).size(), 5u);
}

// Painted twice: first with all cells in view to learn where the grid starts, then with a view
// that ends just inside it.
TEST(DetailPage, OnlyVisibleCellsAreRecorded) {
    DetailEnv env;
    env.setVod(vodJson(arrayOf({lineJson("A", episodesJson(50, false, true))})));
    env.paint();
    // The view ends 50 px into the grid, below the header card.
    float view = env.regionsOf(ActionKind::PlayEpisode).front()->rect.y - env.painter.originY + 50;
    // DetailEnv::paint() would set the height back to 100000, so its steps are spelled out here
    // with the short height in between.
    env.repaint();
    env.painter.viewHeight = view;
    pages::paintPage(env.painter);
    auto cells = env.regionsOf(ActionKind::PlayEpisode);
    ASSERT_FALSE(cells.empty());
    EXPECT_LT(cells.size(), 50u);
    for (const HitRegion* r : cells) {
        // Regions are in canvas coordinates while the view height is counted from originY, hence
        // the sum. A cell that starts above the end and runs past it still counts as visible.
        EXPECT_LT(r->rect.y, env.painter.originY + view);
    }
}

// A title that is already there wins over both loading and an error. Without one the page shows
// the loading text, the error's own text, or 影片不存在 when there is neither.
TEST(DetailPage, LoadingErrorsAndMissingTitle) {
    struct Case {
        const char* name;
        bool loading;
        std::string error;
        bool withVod;
        const char* shown;
    };
    const Case cases[] = {
        {"loading, nothing cached", true, "", false, "加载中…"},
        {"loading with the title already there", true, "", true, "星河"},
        {"error with the title there", false, "超时", true, "星河"},
        {"error without a title", false, "超时", false, "超时"},
        {"no title", false, "", false, "影片不存在"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetailEnv env;
        // An empty list of lines still paints the header, with the note 暂无播放资源 in place of the
        // episodes.
        if (c.withVod) env.setVod(vodJson("[]"));
        env.state.page.pageLoading = c.loading;
        env.state.page.pageError = c.error;
        env.paint();
        EXPECT_NE(env.canvas.findText(c.shown), nullptr);
        if (c.withVod) {
            EXPECT_NE(env.canvas.findText("暂无播放资源"), nullptr);
        }
    }
}

// The ids run from 101 to 115, so a last card with id 112 shows that the first twelve are kept in
// their order.
TEST(DetailPage, AtMostTwelveRelatedTitles) {
    DetailEnv env;
    std::string related = "[";
    for (int i = 1; i <= 15; ++i) {
        related += std::string(i > 1 ? "," : "") + R"({"id":)" + std::to_string(100 + i) +
                   R"(,"vod_name":"R)" + std::to_string(i) + R"("})";
    }
    related += "]";
    // related_vods stands beside vod_info in the reply, not inside it.
    env.state.page.data1 =
        parseJson(R"({"vod_info":)" + vodJson("[]") + R"(,"related_vods":)" + related + "}");
    env.paint();
    EXPECT_NE(env.canvas.findText("相关推荐"), nullptr);
    auto cards = env.regionsOf(ActionKind::OpenVideo);
    ASSERT_EQ(cards.size(), 12u);
    EXPECT_EQ(cards.back()->action.arg1, 112);
}

// With no options yet and the page loading, the missing options must not be reported as a failure;
// placeholder bars stand in for the rows.
TEST(FilterPage, SkeletonBeforeTheOptionsArrive) {
    PageEnv env;
    env.state.route = Route{PageKind::Filter, "1", 0};
    env.state.page.pageLoading = true;
    // Read before painting, because painting moves the cursor and the panel is expected where it
    // stood at the start.
    float top = env.painter.cursorY;
    pages::paintPage(env.painter);
    auto fills = env.canvas.ofKind(DrawOp::Kind::FillRoundRect);
    ASSERT_GE(fills.size(), 1u);
    EXPECT_EQ(fills[0]->rect, (Rect{228, 64 + top, 944, 292})) << "the panel";
    // Six label bars, each followed by its option bars while offset + 74 fits.
    int labels = 0, options = 0;
    // The bars are told apart by size alone. Options advance by 66, a 60 px bar and a gap of 6: 68
    // + 12 x 66 = 860 is the thirteenth and last in a row, which gives 78 in six rows.
    for (const DrawOp* f : fills) {
        if (f->rect.width == 30) ++labels;
        if (f->rect.width == 60 && f->rect.height == 28) ++options;
    }
    EXPECT_EQ(labels, 6);
    EXPECT_EQ(options, 6 * 13) << "x offsets 68, 134, ... 860; 926 + 74 is beyond 944";
    EXPECT_EQ(env.canvas.findText("筛选条件加载失败"), nullptr);
    EXPECT_NE(env.canvas.findText("正在加载影片…"), nullptr);
}

// An empty object that has arrived counts as failed options. The texts come in drawing order, so
// their indexes prove that the error and its button are painted before the bar.
TEST(FilterPage, EmptyOptionsShowAnErrorAboveTheBar) {
    PageEnv env;
    env.state.route = Route{PageKind::Filter, "1", 0};
    env.state.page.data3 = parseJson("{}");
    pages::paintPage(env.painter);
    auto texts = env.textsDrawn();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "筛选条件加载失败");
    EXPECT_EQ(texts[1], "重试");
    EXPECT_EQ(texts[2], "排序") << "the filter bar is still painted below it, its sort row alone";
    EXPECT_EQ(env.regionWithId(regions::kErrorRetry)->action.kind, ActionKind::Retry);
}

TEST(FilterPage, CountLineGridAndPager) {
    PageEnv env;
    env.state.route = Route{PageKind::Filter, "1", 0};
    // An empty array under one key is enough to keep the error away, unlike the bare {} of the
    // test above.
    env.state.page.data3 = parseJson(R"({"classify":[]})");
    std::string list = R"({"total":0,"list":[)";
    for (int i = 1; i <= 7; ++i)
        list += std::string(i > 1 ? "," : "") + R"({"id":)" + std::to_string(i) + "}";
    // The total is 0 although seven titles are listed, so the count shown has to come from the
    // length of the list.
    env.state.page.data1 = parseJson(list + "]}");
    pages::paintPage(env.painter);
    EXPECT_NE(env.canvas.findText("共 7 部"), nullptr);
    EXPECT_EQ(env.regionsOf(ActionKind::OpenVideo).size(), 7u);
    EXPECT_EQ(env.regionWithId(regions::kPagerNext), nullptr)
        << "fewer than 24 cards: no next page";
    EXPECT_EQ(env.canvas.findText("筛选条件加载失败"), nullptr);

    env.repaint();
    env.state.page.data1 = parseJson(R"({"total":0,"list":[]})");
    pages::paintPage(env.painter);
    EXPECT_NE(env.canvas.findText("共 0 部"), nullptr);
    EXPECT_NE(env.canvas.findText("没有符合条件的影片"), nullptr);
}

TEST(FilterPage, RegionsAreClippedToTheView) {
    PageEnv env;
    env.state.route = Route{PageKind::Filter, "1", 0};
    env.state.page.data3 = parseJson("{}");
    // Set before painting, since the regions are cut while they are recorded. The retry button
    // ends at y 104, so a clip starting at 100 leaves 4 px of it.
    env.canvas.clip = Rect{200, 100, 1000, 600};
    pages::paintPage(env.painter);
    const HitRegion* retry = env.regionWithId(regions::kErrorRetry);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->rect.y, 100) << "the part under the header cannot be hit";
    EXPECT_EQ(retry->rect.height, 4);
}

// The count and the pager go by pageTotal, not by the two cards in the reply. Here the reply is a
// bare array rather than an object with a list.
TEST(FavoritesPage, TitleCountAndEmptyNote) {
    PageEnv env;
    env.state.route = Route{PageKind::Favorites, "", 0};
    env.state.page.pageTotal = 31;
    env.state.page.data1 = parseJson(R"([{"id":5},{"id":6}])");
    env.painter.viewHeight = 100000;
    pages::paintPage(env.painter);
    EXPECT_NE(env.canvas.findText("我的收藏"), nullptr);
    EXPECT_NE(env.canvas.findText("31"), nullptr);
    EXPECT_EQ(env.regionsOf(ActionKind::OpenVideo).size(), 2u);
    EXPECT_NE(env.regionWithId(regions::kPagerNext), nullptr)
        << "31 titles at 24 a page: a next page";

    env.repaint();
    env.state.page.data1 = JsonValue();
    env.state.page.pageTotal = 0;
    pages::paintPage(env.painter);
    EXPECT_NE(env.canvas.findText("0"), nullptr);
    EXPECT_NE(env.canvas.findText("还没有收藏任何影片"), nullptr);

    env.repaint();
    // The data is as empty as before and just the flag differs: while loading, the empty note
    // gives way to placeholders.
    env.state.page.pageLoading = true;
    pages::paintPage(env.painter);
    EXPECT_EQ(env.canvas.findText("还没有收藏任何影片"), nullptr);
    EXPECT_EQ(env.canvas.ofKind(DrawOp::Kind::FillRoundRect).size(), 36u) << "the skeleton grid";
}

// A kind outside the known ones, negative or too large, must leave no drawing, no region and an
// unmoved cursor.
TEST(Dispatcher, UnknownKindsPaintNothing) {
    for (int32_t kind : {-1, 16, 99}) {
        SCOPED_TRACE(kind);
        PageEnv env;
        env.state.route.page = static_cast<PageKind>(kind);
        float cursor = env.painter.cursorY;
        pages::paintPage(env.painter);
        EXPECT_TRUE(env.canvas.ops.empty());
        EXPECT_TRUE(env.painter.regions.empty());
        EXPECT_EQ(env.painter.cursorY, cursor);
    }
}

}  // namespace
}  // namespace qv::canvastest
