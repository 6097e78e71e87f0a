// The movie requests page: the facts and status of a request, the rank
// badges, the card sizes, the user's own requests, the order box that wraps
// and the empty and loading states.
#include <gtest/gtest.h>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/account_ui.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/pages/requests_page.h"

namespace qv::canvastest {
namespace {

namespace r = qv::regions;
using pages::rgb;

// Checks the helpers that turn a request's JSON into its facts line, status text and colour, then
// paints the requests page on a recording canvas and reads back texts, colours and hit regions.
// The page takes the list from data1 and its total from pageTotal, and compares owners with the
// signed-in user's id, 7, to decide which cards can be edited. Tests set the page state first and
// call paint() after it; a later change needs another paint() to show. Buttons on cards are looked
// up by position in the list, while their actions carry an id from the request.
TEST(RequestTexts, FactsLine) {
    struct Case {
        const char* request;
        const char* want;
    };
    // A missing field, an empty region, the year "0" and a cost of 0 leave no trace, not even a
    // separator. The year may be text or a number, the cost coin_cost or coinCost, and the
    // creation time is cut to its date.
    const Case cases[] = {
        {R"({"year":"2014","region":"美国","director":"诺","actors":"麦","nickname":"凯","create_time":"2026-01-02 10:00:00","coin_cost":5})",
         "年代 2014   地区 美国   导演 诺   主演 麦   用户 凯   2026-01-02   5 金币"},
        {R"({"year":"0","region":"","coin_cost":0,"username":"u"})", "用户 u"},
        {R"({"year":2020,"coinCost":3})", "年代 2020   3 金币"},
        {R"({})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(pages::requestFacts(parseJson(c.request)), c.want);
    }
}

TEST(RequestTexts, StatusTagsAndColours) {
    struct Case {
        const char* request;
        const char* text;
        canvas::Color color;
    };
    // An unknown code such as 5 gets a text and colour of its own. A statusText in the request
    // replaces the words but not the colour, which comes from the number alone.
    const Case cases[] = {
        {R"({"status":0})", "待处理", rgb(0xFBBF24)},
        {R"({"status":1})", "处理中", rgb(0x38BDF8)},
        {R"({"status":2})", "已完成", rgb(0x3CCF91)},
        {R"({"status":3})", "已拒绝", rgb(0xFF5A5F)},
        {R"({"status":5})", "未知", rgb(0xA7ADBD)},
        {R"({"status":2,"statusText":"上线啦"})", "上线啦", rgb(0x3CCF91)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        JsonValue req = parseJson(c.request);
        EXPECT_EQ(pages::requestStatusText(req), c.text);
        EXPECT_EQ(pages::requestStatusColor(req.member("status").asInt()), c.color);
    }
}

struct RequestsEnv : PageEnv {
    RequestsEnv() {
        state.route = Route{PageKind::Requests, "", 0};
        state.auth = parseJson(R"({"token":"t","user_id":7})");
    }
    void paint(float width = 944) {
        repaint();
        painter.width = width;
        painter.viewHeight = 6000;
        pages::paintPage(painter);
    }
    bool drew(const std::string& t) const { return canvas.findText(t) != nullptr; }
    // Request i gets id 100 + i, title 片i and 10 * i votes, so the second is 102 with 20 votes.
    // The default owner 9 is not the signed-in user 7. The total of 40 does not depend on n.
    void requests(int n, int owner = 9) {
        std::string items;
        for (int i = 1; i <= n; ++i) {
            items += (i > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(100 + i) +
                     R"(,"title":"片)" + std::to_string(i) + R"(","status":1,"upvote_count":)" +
                     std::to_string(10 * i) + R"(,"user_id":)" + std::to_string(owner) + "}";
        }
        state.page.data1 = parseJson("[" + items + "]");
        state.page.pageTotal = 40;
    }
    // The colour of the rank number shown for a rank.
    Color rankColor(int rank) const { return canvas.findText(std::to_string(rank))->brush.color; }
};

TEST(RequestsPage, BannerTabsAndCards) {
    RequestsEnv env;
    env.requests(2);
    env.paint();
    EXPECT_EQ(env.regionWithId(r::kNewRequest)->action, act(ActionKind::NewRequest));
    // The first tab sends -1 rather than its index 0, which is itself a status code.
    EXPECT_EQ(env.regionWithId(r::kRequestStatusTabs[0])->action,
              act(ActionKind::RequestsStatus, -1));
    EXPECT_EQ(env.regionWithId(r::kRequestStatusTabs[3])->action,
              act(ActionKind::RequestsStatus, 3));
    EXPECT_EQ(env.regionWithId(r::kMyRequests)->action, act(ActionKind::ToggleMyRequests));
    EXPECT_EQ(env.regionWithId(r::kRequestsByTime)->action,
              Action(ActionKind::RequestsSort, 0, 0, "create_time"));
    EXPECT_EQ(env.regionWithId(r::kRequestsByVotes)->action,
              Action(ActionKind::RequestsSort, 0, 0, "upvote_count"));
    EXPECT_EQ(env.regionWithId(r::kRequestBoosts[1])->action, act(ActionKind::BoostRequest, 102));
    EXPECT_EQ(env.regionWithId(r::kRequestEdits[0]), nullptr) << "not the user's";
    for (const char* t : {"求片广场", "共 40 条", "我要求片", "片1", "处理中", "20", "加个鸡腿",
                          "上一页", "下一页"}) {
        EXPECT_TRUE(env.drew(t)) << t;
    }
    // A short request without facts, reply or film: content 58, card 90, 10 apart.
    Rect first = env.regionWithId(r::kRequestBoosts[0])->rect;
    Rect second = env.regionWithId(r::kRequestBoosts[1])->rect;
    // The 90 is the content of 58 with 16 above and below; the same 16 keeps the button off the
    // card's right edge, 228 + 944 - 16 = 1156.
    EXPECT_FLOAT_EQ(second.y - first.y, 90 + 10);
    EXPECT_FLOAT_EQ(first.x + first.width, 228 + 944 - 16);
}

TEST(RequestsPage, RankBadgesByOrderAndPage) {
    struct Case {
        const char* order;
        int32_t page;
        std::vector<std::pair<int, Color>> want;
    };
    // The medal colours need both the order by votes and page 1. Page 2 counts on from 19; its
    // rank 20 would read the same as the second request's 20 votes, so 19 and 21 are the ones
    // looked up.
    const Case cases[] = {
        {"upvote_count",
         1,
         {{1, rgb(0xFFBF55)}, {2, rgb(0xBCCFEB)}, {3, rgb(0xF4986F)}, {4, rgb(0xA7ADBD)}}},
        {"upvote_count", 2, {{19, rgb(0xA7ADBD)}, {21, rgb(0xA7ADBD)}}},
        {"create_time", 1, {{1, rgb(0xA7ADBD)}, {3, rgb(0xA7ADBD)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.order) + " page " + std::to_string(c.page));
        RequestsEnv env;
        env.requests(4);
        env.state.page.orderBy = c.order;
        env.state.page.pageNumber = c.page;
        env.paint();
        // rankColor() uses the text it finds without a null test, so a rank listed in a case has
        // to be on the page.
        for (auto [rank, color] : c.want) EXPECT_EQ(env.rankColor(rank), color) << rank;
    }
}

TEST(RequestsPage, OwnRequestsGetEditAndDeleteAndANarrowerColumn) {
    RequestsEnv env;
    env.requests(2, 7);
    // The owner may be in user_id or userId; with user 7 signed in, the first card is the user's
    // own and the second is not.
    env.state.page.data1 = parseJson(
        R"([{"id":5,"title":"自己的","user_id":7,"description":"x"},{"id":6,"title":"别人的","userId":8,"description":"x"}])");
    env.paint();
    EXPECT_EQ(env.regionWithId(r::kRequestEdits[0])->action, act(ActionKind::EditRequest, 5));
    EXPECT_EQ(env.regionWithId(r::kRequestDeletes[0])->action, act(ActionKind::DeleteRequest, 5));
    EXPECT_EQ(env.regionWithId(r::kRequestEdits[1]), nullptr);
    Rect own = env.regionWithId(r::kRequestBoosts[0])->rect;
    Rect other = env.regionWithId(r::kRequestBoosts[1])->rect;
    // The edit and delete buttons push the boost button 42 to the left, and the description loses
    // the same 42.
    EXPECT_FLOAT_EQ(other.x - own.x, 42);
    std::vector<const DrawOp*> descriptions;
    for (const DrawOp* op : env.canvas.texts()) {
        if (op->text == "x") descriptions.push_back(op);
    }
    ASSERT_EQ(descriptions.size(), 2u);
    EXPECT_FLOAT_EQ(descriptions[1]->rect.width - descriptions[0]->rect.width, 42);

    env.state.page.mineOnly = true;
    env.paint();
    EXPECT_NE(env.regionWithId(r::kRequestEdits[1]), nullptr) << "the own filter makes all own";
}

TEST(RequestsPage, ReplyAndFilmLink) {
    RequestsEnv env;
    // The second request has a film id but no film title or reply; the id alone is enough for the
    // link.
    env.state.page.data1 = parseJson(
        R"([{"id":5,"title":"t","adminReply":"已上架","vod_id":77,"vod_title":"星际"},{"id":6,"title":"u","vodId":78}])");
    env.paint();
    EXPECT_TRUE(env.drew("站务回复：已上架"));
    EXPECT_TRUE(env.drew("已添加影片 星际"));
    EXPECT_TRUE(env.drew("去观看"));
    EXPECT_EQ(env.regionWithId(r::kRequestFilms[0])->action, act(ActionKind::OpenVideo, 77));
    EXPECT_EQ(env.regionWithId(r::kRequestFilms[1])->action, act(ActionKind::OpenVideo, 78));
}

TEST(RequestsPage, TheOrderBoxWrapsWhenNarrow) {
    struct Case {
        float width;
        bool wraps;
    };
    // At 944 the box, 180 wide, sits at the right end of the tabs' line: 228 + 944 - 180 + 4 =
    // 996, where 4 is the inset of its first button. At 520 it moves to the left edge, 50 further
    // down.
    const Case cases[] = {{944, false}, {520, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        RequestsEnv env;
        env.paint(c.width);
        Rect box = env.regionWithId(r::kRequestsByTime)->rect;
        Rect tab = env.regionWithId(r::kRequestStatusTabs[0])->rect;
        if (c.wraps) {
            EXPECT_FLOAT_EQ(box.x, 228 + 4);
            EXPECT_FLOAT_EQ(box.y, tab.y + 50 + 4);
        } else {
            EXPECT_FLOAT_EQ(box.x, 228 + c.width - 180 + 4);
            EXPECT_FLOAT_EQ(box.y, tab.y + 4);
        }
    }
}

TEST(RequestsPage, EmptyAndLoading) {
    struct Case {
        bool loading, mine;
        const char* note;
    };
    // An empty list that is still loading shows the loading note; otherwise the own filter picks
    // the wording. None of the three cases has a pager.
    const Case cases[] = {{true, false, "加载中…"},
                          {false, false, "这里暂时没有求片"},
                          {false, true, "你还没有求片申请"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        RequestsEnv env;
        env.state.page.pageLoading = c.loading;
        env.state.page.mineOnly = c.mine;
        env.paint();
        EXPECT_TRUE(env.drew(c.note));
        EXPECT_FALSE(env.drew("上一页"));
    }
}

}  // namespace
}  // namespace qv::canvastest
