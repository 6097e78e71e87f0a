// The search page on a recording canvas: the chip sections without a query,
// the results with one, and a query or term that reaches its Search action
// byte for byte whatever it holds. The recording canvas measures an ASCII
// character at half the text size and any other at the whole size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/pages/search_page.h"

namespace qv::canvastest {
namespace {

using namespace colors;

// Paints the search page for the query held in the route, empty for the chip sections, and reads
// texts, fills and hit regions back from the recording canvas. History terms come from
// state.searchHistory and hot searches from the JSON in data2; both become chips whose action text
// is the term. Results come from data1, while the result line and the pager follow pageTotal and
// pageNumber. Tests fill the state, call paint() and then look at chips and texts, which show the
// state of that paint.
struct SearchEnv : PageEnv {
    explicit SearchEnv(const std::string& query = "") {
        state.route = Route{PageKind::Search, query, 0};
        painter.viewHeight = 100000;
    }
    void paint() {
        repaint();
        painter.viewHeight = 100000;
        pages::paintPage(painter);
    }
    // The Search chips in drawing order.
    std::vector<const HitRegion*> chips() const { return regionsOf(ActionKind::Search); }
    // Matches fill and chip by exactly equal rectangles, and the first match decides. No match
    // also gives false, so a chip without a fill counts as not selected.
    bool chipSelected(const HitRegion* r) const {
        for (const DrawOp* f : canvas.ofKind(DrawOp::Kind::FillRoundRect)) {
            if (f->rect == r->rect) return f->brush.color == kPink;
        }
        return false;
    }
};

// Numbers the keywords from 1: a count of 2 gives 热1 and 热2, and 0 gives an empty list.
std::string hotJson(int count) {
    std::string out("[");
    for (int i = 1; i <= count; ++i) {
        if (i > 1) out += ',';
        out.append(R"({"keyword":"热)").append(std::to_string(i)).append("\"}");
    }
    return out + "]";
}

TEST(SearchPage, HistoryThenHotSearches) {
    SearchEnv env;
    env.state.searchHistory = {"星河", "长夜将明"};
    env.state.page.data2 = parseJson(hotJson(5));
    env.paint();

    ASSERT_NE(env.canvas.findText("搜索历史"), nullptr);
    const HitRegion* clear = env.regionWithId(regions::kSectionLinks[6 * 100 + 1]);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->action, Action(ActionKind::ClearSearch, 1));

    auto chips = env.chips();
    ASSERT_EQ(chips.size(), 2u + 5u);
    EXPECT_EQ(chips[0]->action, Action(ActionKind::Search, 0, 0, "星河"));
    EXPECT_EQ(chips[1]->action.text, "长夜将明");
    // Ids repeat between the two sections, so a chip is told apart by its place in drawing order,
    // not by regionWithId().
    EXPECT_EQ(chips[0]->id, regions::kSearchChips[0]);
    EXPECT_EQ(chips[1]->id, regions::kSearchChips[1]);
    EXPECT_EQ(chips[2]->id, regions::kSearchChips[0]) << "every flow starts again at its first id";
    EXPECT_FALSE(env.chipSelected(chips[0])) << "history chips are plain";

    // History: header at 12 (38 high), chips at 50; hot header 28 + 20 below.
    EXPECT_EQ(chips[0]->rect, (Rect{228, 64 + 50, 26 + 24, 28}));
    // The two characters of 星河 are 13 wide each, 26 in all; with 24 of padding the chip is 50, and
    // the gap to the next one is 8.
    EXPECT_EQ(chips[1]->rect.x, 228 + 50 + 8);
    EXPECT_EQ(env.canvas.findText("热门搜索")->rect.y, 64 + 50 + 28 + 20);
    EXPECT_EQ(chips[2]->rect.y, 64 + 50 + 28 + 20 + 38);
    // cursorY leaves out the 64 that the rectangles include: 176 here, 12 below the end of the
    // last chips.
    EXPECT_EQ(env.painter.cursorY, 50 + 28 + 20 + 38 + 28 + 12);

    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chips[2 + i]->action.text, "热" + std::to_string(i + 1));
        EXPECT_EQ(env.chipSelected(chips[2 + i]), i < 3) << "the first three are highlighted";
    }
}

TEST(SearchPage, HotSearchesSkipEmptyKeywordsAndStopAtTwenty) {
    SearchEnv env;
    std::string hot = R"([{"keyword":""},"纯文本",{"keyword":null},)";
    // Dropping the leading bracket joins the 25 keywords to the three elements above in one list.
    hot += hotJson(25).substr(1);
    env.state.page.data2 = parseJson(hot);
    env.paint();
    EXPECT_EQ(env.canvas.findText("搜索历史"), nullptr) << "no history, no section";
    auto chips = env.chips();
    // 纯文本 and 热1 to 热19 make twenty; the empty and the null keyword take no place.
    ASSERT_EQ(chips.size(), 20u);
    EXPECT_EQ(chips[0]->action.text, "纯文本") << "a plain text element is a chip";
    EXPECT_EQ(chips[19]->action.text, "热19");
    EXPECT_TRUE(env.chipSelected(chips[2]));
    EXPECT_FALSE(env.chipSelected(chips[3])) << "empty keywords do not count towards the three";

    SearchEnv empties;
    empties.state.page.data2 = parseJson(R"([{"keyword":""}])");
    empties.paint();
    EXPECT_NE(empties.canvas.findText("热门搜索"), nullptr) << "drawn even when every one is empty";
    EXPECT_TRUE(empties.chips().empty());

    SearchEnv notAList;
    // An object is not taken as a list of one, so even the heading is missing.
    notAList.state.page.data2 = parseJson(R"({"keyword":"x"})");
    notAList.paint();
    EXPECT_EQ(notAList.canvas.findText("热门搜索"), nullptr);
}

TEST(SearchPage, TwentyTermsWrapOnANarrowWindow) {
    SearchEnv env;
    for (int i = 0; i < 20; ++i) env.state.searchHistory.push_back("词条" + std::to_string(i));
    env.state.page.data2 = parseJson(hotJson(1));
    env.repaint();
    env.painter.viewHeight = 100000;
    // paint() has no width parameter, so its steps are written out here and 300 is set between
    // them.
    env.painter.width = 300;
    pages::paintPage(env.painter);
    auto chips = env.chips();
    ASSERT_EQ(chips.size(), 21u);
    // "词条N" is 26 + 6.5 (+ 6.5) + 24 wide: 56.5, then 63 from 词条10 on.
    float lastLine = 0;
    int lines = 0;
    for (int i = 0; i < 20; ++i) {
        // A chip at the left edge starts a line. Four of the shorter ones take 4 * 56.5 + 3 * 8 =
        // 250 and a fifth would end at 314.5, past the 300; the twenty terms fill five lines, 28 +
        // 8 = 36 apart.
        if (chips[i]->rect.x == 228) {
            ++lines;
            if (i > 0) {
                EXPECT_EQ(chips[i]->rect.y, lastLine + 36);
            }
            lastLine = chips[i]->rect.y;
        }
        EXPECT_LE(chips[i]->rect.x + chips[i]->rect.width, 228 + 300) << i;
    }
    EXPECT_GT(lines, 3);
    EXPECT_EQ(env.canvas.findText("热门搜索")->rect.y, lastLine + 28 + 20);
}

TEST(SearchPage, TermsAndQueriesAreDataThatReachTheActionUnchanged) {
    const std::string terms[] = {
        "../favorites", "..", "a/b?x=1&y=2#z", "%2e%2e%2F", "  spaced  ", "星河 2", "\"quoted\"",
    };
    SearchEnv env;
    for (const std::string& t : terms) env.state.searchHistory.push_back(t);
    std::string hot = "[";
    for (const std::string& t : terms) {
        std::string literal;
        // The quoted term would end the JSON text early if it were pasted in as it is; the writer
        // escapes it, and parsing has to give back the same bytes.
        writeJsonString(literal, t);
        if (hot.size() > 1) hot += ',';
        hot.append(R"({"keyword":)").append(literal).append("}");
    }
    env.state.page.data2 = parseJson(hot + "]");
    env.paint();
    auto chips = env.chips();
    ASSERT_EQ(chips.size(), 2 * std::size(terms));
    for (std::size_t i = 0; i < chips.size(); ++i) {
        // The seven terms come twice: chips 0 to 6 from the history, 7 to 13 from the hot list.
        const std::string& want = terms[i % std::size(terms)];
        SCOPED_TRACE(want);
        EXPECT_EQ(chips[i]->action, Action(ActionKind::Search, 0, 0, want));
    }
    for (const HitRegion& r : env.painter.regions) {
        EXPECT_TRUE(r.action.kind == ActionKind::Search ||
                    r.action.kind == ActionKind::ClearSearch);
    }
    EXPECT_TRUE(env.core.calls().empty()) << "painting asks the service for nothing";

    for (const std::string& q : terms) {
        SCOPED_TRACE(q);
        // With no reply stored and nothing loading, the page reports that nothing was found, so
        // the query is drawn in two texts.
        SearchEnv page(q);
        page.paint();
        EXPECT_NE(page.canvas.findText("「" + q + "」"), nullptr);
        EXPECT_NE(page.canvas.findText("没有找到「" + q + "」相关影片"), nullptr);
        EXPECT_TRUE(page.painter.regions.empty());
        EXPECT_TRUE(page.core.calls().empty());
    }
}

TEST(SearchPage, ResultLineBodyAndPager) {
    struct Case {
        const char* name;
        const char* data;  // null: no reply yet
        int32_t total;
        int32_t page;
        bool loading;
        const char* line;
        std::size_t cards;
        const char* note;  // null: none
        bool previous, next;
    };
    // The count comes from pageTotal and not from the reply: the last page's reply has no total
    // and the line still says 45. A pageTotal of 0 leaves the count out. With 45 results there is
    // a next page after page 2 but not after page 3; without a total, page 2 can go back but not
    // on.
    const Case cases[] = {
        {"results with a total", R"({"results":[{"id":1},{"id":2}],"total":45})", 45, 2, false,
         "「星」共 45 个结果", 2, nullptr, true, true},
        {"last page", R"({"results":[{"id":1}]})", 45, 3, false, "「星」共 45 个结果", 1, nullptr,
         true, false},
        {"list instead of results", R"({"list":[{"id":3}]})", 1, 1, false, "「星」共 1 个结果", 1,
         nullptr, false, false},
        {"a bare array", R"([{"id":4},{"id":5},{"id":6}])", 0, 1, false, "「星」", 3, nullptr,
         false, false},
        {"loading", nullptr, 0, 1, true, "「星」", 0, "加载中…", false, false},
        {"nothing found", R"({"results":[],"total":0})", 0, 1, false, "「星」", 0,
         "没有找到「星」相关影片", false, false},
        {"no total from page 2", R"({"results":[{"id":7}]})", 0, 2, false, "「星」", 1, nullptr,
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchEnv env("星");
        if (c.data) env.state.page.data1 = parseJson(c.data);
        env.state.page.pageTotal = c.total;
        env.state.page.pageNumber = c.page;
        env.state.page.pageLoading = c.loading;
        env.paint();
        const DrawOp* line = env.canvas.findText(c.line);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->rect, (Rect{228, 64 + 12, 944, 24}));
        EXPECT_EQ(line->brush.color, kGrey);
        EXPECT_EQ(env.regionsOf(ActionKind::OpenVideo).size(), c.cards);
        if (c.note) {
            EXPECT_NE(env.canvas.findText(c.note), nullptr);
        }
        EXPECT_EQ(env.regionWithId(regions::kPagerPrevious) != nullptr, c.previous);
        EXPECT_EQ(env.regionWithId(regions::kPagerNext) != nullptr, c.next);
    }
}

TEST(SearchPage, WithoutAQueryEarlierResultsDrawNothing) {
    SearchEnv env;
    env.state.searchHistory = {"星河"};
    // Results left in data1 without a query keep even the history and hot chips from being drawn,
    // though both are set.
    env.state.page.data1 = parseJson(R"({"results":[{"id":1}]})");
    env.state.page.data2 = parseJson(hotJson(3));
    env.paint();
    EXPECT_TRUE(env.canvas.ops.empty());
    EXPECT_TRUE(env.painter.regions.empty());
}

TEST(ChipFlow, AnEmptyListDrawsNothing) {
    PageEnv env;
    // An empty list returns the start position 40 unchanged, so it leaves no gap before what
    // follows.
    EXPECT_EQ(pages::paintChipFlow(env.painter, 40, {}), 40);
    EXPECT_TRUE(env.canvas.ops.empty());
}

}  // namespace
}  // namespace qv::canvastest
