// The playlists page (tabs, cards, mosaic, numbered pager) and the playlist
// detail page (header, like and delete buttons, the titles).
#include <gtest/gtest.h>

#include <set>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/pages/playlist_detail_page.h"
#include "native/windows/app/pages/playlists_page.h"

namespace qv::canvastest {
namespace {

namespace r = qv::regions;
using Entries = std::vector<int32_t>;

// Pins which page numbers the pager offers. Seven pages are still listed in full, while in the
// longer cases only the first page, the last page and the current page with its direct neighbours
// remain, with a 0 wherever numbers are skipped.
TEST(PlaylistPager, EntriesNeverListAPageTwice) {
    struct Case {
        int32_t page, pages;
        Entries want;  // 0: ellipsis
    };
    // Page 4 of 10 keeps 1, then 3 to 5, then 10, so both sides get a 0, even though the left one
    // hides only page 2. At page 3 the neighbours 2 to 4 join up with page 1, and at page 8 the
    // neighbours 7 to 9 join up with page 10, so that side has no 0. A count of zero pages gives
    // an empty list.
    const Case cases[] = {
        {3, 5, {1, 2, 3, 4, 5}},
        {1, 7, {1, 2, 3, 4, 5, 6, 7}},
        {1, 10, {1, 2, 0, 10}},
        {3, 10, {1, 2, 3, 4, 0, 10}},
        {4, 10, {1, 0, 3, 4, 5, 0, 10}},
        {5, 10, {1, 0, 4, 5, 6, 0, 10}},
        {8, 10, {1, 0, 7, 8, 9, 10}},
        {9, 10, {1, 0, 8, 9, 10}},
        {10, 10, {1, 0, 9, 10}},
        {4, 12, {1, 0, 3, 4, 5, 0, 12}},
        {3, 12, {1, 2, 3, 4, 0, 12}},
        {11, 12, {1, 0, 10, 11, 12}},
        {12, 12, {1, 0, 11, 12}},
        {1, 1, {1}},
        {1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " of " + std::to_string(c.pages));
        EXPECT_EQ(pages::pagerEntries(c.page, c.pages), c.want);
    }
    // Sweeps each position from 8 to 30 pages, because the danger is at the ends, where the
    // current page or a neighbour is also page 1 or the last page and could be added a second
    // time.
    for (int32_t pages = 8; pages <= 30; ++pages) {
        for (int32_t page = 1; page <= pages; ++page) {
            std::set<int32_t> seen;
            for (int32_t n : pages::pagerEntries(page, pages)) {
                // Ellipses are left out of the set, since two of them in one pager are legitimate.
                if (n == 0) continue;
                EXPECT_TRUE(seen.insert(n).second)
                    << "page " << page << " of " << pages << " lists " << n << " twice";
            }
            // Whatever is skipped, the current page and both ends must stay reachable.
            EXPECT_TRUE(seen.count(page) && seen.count(1) && seen.count(pages));
        }
    }
}

TEST(PlaylistPager, PagesFromTheReply) {
    struct Case {
        const char* reply;
        int32_t want;
    };
    // The page count is the total divided by 24, rounded up: 24 fits on one page and 25 needs two.
    // A total of 0 falls back to total_pages. A total beyond the int32 range gives the same result
    // as 2147483647, which is 89478486 pages, instead of wrapping around. An empty reply gives 0.
    const Case cases[] = {{R"({"total":25})", 2},
                          {R"({"total":24})", 1},
                          {R"({"total":0,"total_pages":3})", 3},
                          {R"({"total":2147483647})", 89478486},
                          {R"({"total":9000000000})", 89478486},
                          {R"({})", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(pages::playlistPages(parseJson(c.reply)), c.want);
    }
}

TEST(PlaylistImages, MosaicSources) {
    struct Case {
        const char* playlist;
        std::vector<std::string> want;
    };
    // Each item supplies its cover, or its poster when the cover is absent or empty, and the list
    // stops at four, so "e" is dropped. Items may come under cover_items or vods. The playlist's
    // own cover "z" counts only when the items yield no image.
    const Case cases[] = {
        {R"({"cover_items":[{"cover":"a"},{"poster":"b"},{"cover":"","poster":"c"},{"cover":"d"},{"cover":"e"}]})",
         {"a", "b", "c", "d"}},
        {R"({"vods":[{"cover":"a"}],"cover":"z"})", {"a"}},
        {R"({"cover_items":[],"cover":"z"})", {"z"}},
        {R"({})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playlist);
        EXPECT_EQ(pages::playlistImages(parseJson(c.playlist)), c.want);
    }
}

struct PlaylistsEnv : PageEnv {
    PlaylistsEnv() { state.route = Route{PageKind::Playlists, "", 0}; }
    // Tests call this more than once on the same env and then expect only the latest paint's
    // regions and text, so repaint() has to run before the page is painted again.
    void paint(float width = 944) {
        repaint();
        painter.width = width;
        painter.viewHeight = 4000;
        pages::paintPage(painter);
    }
    bool drew(const std::string& t) const { return canvas.findText(t) != nullptr; }
    // Builds n rows with ids 10, 20, 30 and so on, so a card's action can be traced back to its
    // row. The extra text is spliced in as raw JSON members after a comma, so it must hold at
    // least one member. The default total of 100 makes five pages.
    void lists(int n, const char* extra = R"("total":100)") {
        std::string items;
        for (int i = 1; i <= n; ++i) {
            items += (i > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(i * 10) +
                     R"(,"title":"单)" + std::to_string(i) +
                     R"(","item_count":3,"user_name":"甲","like_count":12000})";
        }
        state.page.data1 = parseJson("{\"list\":[" + items + "]," + extra + "}");
    }
};

TEST(PlaylistsPage, TabsButtonCardsAndPager) {
    PlaylistsEnv env;
    env.lists(3);
    env.state.page.pageNumber = 2;
    env.paint();
    EXPECT_EQ(env.regionWithId(r::kPlaylistsAll)->action,
              Action(ActionKind::PlaylistsTab, 0, 0, "all"));
    EXPECT_EQ(env.regionWithId(r::kPlaylistsMine)->action,
              Action(ActionKind::PlaylistsTab, 0, 0, "my"));
    EXPECT_EQ(env.regionWithId(r::kNewPlaylist)->action, act(ActionKind::NewPlaylist));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(env.regionWithId(r::kPlaylistCards[i])->action,
                  act(ActionKind::OpenPlaylist, (i + 1) * 10));
    }
    for (const char* t : {"单1", "3 部", "甲", "1.2万", "上一页", "下一页"})
        EXPECT_TRUE(env.drew(t)) << t;
    // 100 playlists: 5 pages, all listed; the current one is a click that reloads it.
    std::vector<int32_t> deltas;
    // The argument is an offset from the current page, not a page number. From page 2, the
    // previous button gives -1, the numbers 1 to 5 give -1, 0, 1, 2, 3, and the next button gives
    // 1. The order of the regions is checked too.
    for (const HitRegion* h : env.regionsOf(ActionKind::Page)) deltas.push_back(h->action.arg1);
    EXPECT_EQ(deltas, (std::vector<int32_t>{-1, -1, 0, 1, 2, 3, 1}));
}

TEST(PlaylistsPage, FirstPageHasNoPreviousAndOnePageNoPager) {
    PlaylistsEnv env;
    env.lists(2);
    env.paint();
    EXPECT_EQ(env.regionWithId(r::kPagerPrevious), nullptr);
    ASSERT_NE(env.regionWithId(r::kPagerNext), nullptr);
    // Twenty playlists fit on one page of 24, so the whole pager disappears, including the next
    // button that the first paint had.
    env.lists(2, R"("total":20)");
    env.paint();
    EXPECT_TRUE(env.regionsOf(ActionKind::Page).empty());
    EXPECT_FALSE(env.drew("下一页"));
}

TEST(PlaylistsPage, ColumnsByWidth) {
    struct Case {
        float width;
        int columns;
    };
    // The column count follows the width but stays between one and six: 2000 gets no more columns
    // than 1200, its cards just grow wider.
    const Case cases[] = {{1000, 5}, {1200, 6}, {2000, 6}, {300, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        PlaylistsEnv env;
        env.lists(12);
        env.paint(c.width);
        // Gaps of 18 lie only between columns, so five columns in 1000 leave (1000 - 72) / 5 =
        // 185.6 for each card.
        float w = (c.width - 18 * (c.columns - 1)) / c.columns;
        EXPECT_FLOAT_EQ(env.regionWithId(r::kPlaylistCards[0])->rect.width, w);
        // With zero-based indexes, the card at index c.columns is the first one of the second row.
        // Twelve rows of data are enough to fill that row even at six columns.
        const HitRegion* wrapped = env.regionWithId(r::kPlaylistCards[c.columns]);
        ASSERT_NE(wrapped, nullptr);
        EXPECT_FLOAT_EQ(wrapped->rect.x, 228) << "the next row starts at the left";
        EXPECT_FLOAT_EQ(wrapped->rect.y,
                        env.regionWithId(r::kPlaylistCards[0])->rect.y + w * 9 / 16 + 26 + 20);
    }
}

TEST(PlaylistsPage, OneCoverFillsTheTopLeftQuarterOnly) {
    PlaylistsEnv env;
    // Here the reply is a bare array instead of an object with a list member, and the page must
    // accept both. The row also lacks a title, count and user name, which triggers the fallback
    // texts checked at the end.
    env.state.page.data1 = parseJson(R"([{"id":1,"cover_items":[{"cover":"a.jpg"}]}])");
    env.canvas.images["a.jpg"] = PageImage{&env, 10, 10};
    env.paint(1000);
    std::vector<const DrawOp*> images = env.canvas.ofKind(DrawOp::Kind::Image);
    ASSERT_EQ(images.size(), 1u);
    Rect card = env.regionWithId(r::kPlaylistCards[0])->rect;
    float coverHeight = card.width * 9 / 16;
    // One unit is set aside for the divider before halving, even though no divider is drawn. At
    // width 1000 the card is 185.6 wide and its cover 104.4 high, so the image is clipped to 92.3
    // by 51.7.
    EXPECT_EQ(images[0]->clip, (Rect{card.x, card.y, (card.width - 1) / 2, (coverHeight - 1) / 2}));
    for (const DrawOp* op : env.canvas.ofKind(DrawOp::Kind::FillRoundRect)) {
        EXPECT_FALSE(op->rect.width == 1 || op->rect.height == 1) << "no dividers for one image";
    }
    EXPECT_TRUE(env.drew("无标题"));
    EXPECT_TRUE(env.drew("0 部"));
    EXPECT_TRUE(env.drew("匿名"));
}

TEST(PlaylistsPage, EmptyAndLoading) {
    PlaylistsEnv env;
    // No reply is stored in either paint, so the loading flag alone decides between the loading
    // text and the empty message.
    env.state.page.pageLoading = true;
    env.paint();
    EXPECT_TRUE(env.drew("加载中…"));
    env.state.page.pageLoading = false;
    env.paint();
    EXPECT_TRUE(env.drew("暂无片单"));
    EXPECT_NE(env.regionWithId(r::kNewPlaylist), nullptr);
}

struct DetailEnv : PageEnv {
    DetailEnv() {
        state.route = Route{PageKind::PlaylistDetail, "", 5};
        // The session belongs to user 7; the tests below turn ownership on or off through the
        // playlist's user_id.
        state.auth = parseJson(R"({"token":"t","user_id":7})");
    }
    void paint(float width = 944) {
        repaint();
        painter.width = width;
        painter.viewHeight = 4000;
        pages::paintPage(painter);
    }
    bool drew(const std::string& t) const { return canvas.findText(t) != nullptr; }
};

TEST(PlaylistDetailPage, HeaderFromATopLevelRecord) {
    DetailEnv env;
    // The playlist's fields sit directly in the reply here. The item_count of 0 is overridden by
    // the five entries in items, and entries without a title must still be clickable.
    env.state.page.data1 =
        parseJson(R"({"title":"片","item_count":0,"user_name":"甲","like_count":4,"user_id":9,)"
                  R"("items":[{"id":1,"title":"a"},{"id":2},{"id":3},{"id":4},{"id":5}]})");
    // The pending change is added to the count from the reply, so 4 likes are shown as 6.
    env.state.page.playlistLikeDelta = 2;
    env.paint();
    EXPECT_TRUE(env.drew("5 部影片 · 创建者 甲"));
    EXPECT_TRUE(env.drew("暂无简介"));
    EXPECT_TRUE(env.drew("6"));
    EXPECT_EQ(env.regionWithId(r::kDeletePlaylist), nullptr) << "not the owner";
    const HitRegion* like = env.regionWithId(r::kLikePlaylist);
    ASSERT_NE(like, nullptr);
    EXPECT_EQ(like->action, act(ActionKind::LikePlaylist));
    EXPECT_FLOAT_EQ(like->rect.x + like->rect.width, 228 + 944 - 16) << "at the right edge";
    EXPECT_EQ(env.regionsOf(ActionKind::OpenVideo).size(), 5u);
}

TEST(PlaylistDetailPage, TheOwnerMayDelete) {
    DetailEnv env;
    // The other reply shape: the record is nested under playlist, with the videos beside it under
    // vods. Its user_id matches the session, which is what brings up the delete button.
    env.state.page.data1 =
        parseJson(R"({"playlist":{"title":"片","user_id":7,"description":"说明"},"vods":[]})");
    env.paint();
    ASSERT_NE(env.regionWithId(r::kDeletePlaylist), nullptr);
    EXPECT_EQ(env.regionWithId(r::kDeletePlaylist)->action, act(ActionKind::DeletePlaylist));
    EXPECT_TRUE(env.drew("片单里还没有影片"));
    EXPECT_TRUE(env.drew("说明"));

    // Only the session changes, so the button's disappearance shows that ownership is evaluated
    // again on each paint.
    env.state.auth = JsonValue();
    env.paint();
    EXPECT_EQ(env.regionWithId(r::kDeletePlaylist), nullptr) << "logged out";
}

TEST(PlaylistDetailPage, MissingLoadingAndNarrow) {
    DetailEnv env;
    env.state.page.pageLoading = true;
    env.paint();
    EXPECT_TRUE(env.drew("加载中…"));
    env.state.page.pageLoading = false;
    // A reply that has arrived but holds no record must read as a missing playlist, not as one
    // that is still loading.
    env.state.page.data1 = parseJson("[]");
    env.paint();
    EXPECT_TRUE(env.drew("片单不存在"));

    env.state.page.data1 = parseJson(R"({"title":"片","description":"长长长长"})");
    // At a width of 200 the title column would otherwise shrink below its minimum, so it is held
    // at 120.
    env.paint(200);
    EXPECT_FLOAT_EQ(env.canvas.findText("片")->rect.width, 120) << "the column keeps 120";
}

}  // namespace
}  // namespace qv::canvastest
