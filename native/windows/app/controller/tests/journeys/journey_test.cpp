// Pages as a user meets them: a page's load, its replies handed to the UI
// thread in either order, and a paint after each step of what is on screen
// and where the view stands. The paint is the main window's content area
// (944 x 684 at (228, 64)) at the route's stored offset, settled afterwards
// as the main window does.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/recording_canvas.h"
#include "native/windows/app/controller/controller.h"
#include "native/windows/app/controller/tests/support/controller_env.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/model/field_names.h"

namespace qv {
namespace {

using canvas::Action;
using canvas::ActionKind;
using canvas::HitRegion;
using canvas::Rect;
using controllertest::ControllerEnv;

struct JourneyEnv : ControllerEnv {
    canvas::RecordingCanvas canvas;
    std::vector<HitRegion> regions;  // of the last paint
    // The messages waiting for the UI thread, in queue order, each named by
    // the request whose reply it carries ("" for other work).
    std::deque<std::string> posted;

    // Every waiting worker, one at a time, naming what each one posts.
    void runWorkers() {
        while (platform.queuedTasks() > 0) {
            std::size_t requests = core.callsOf("qv_request").size();
            std::size_t before = platform.queuedPosts();
            platform.runTask(0);
            std::vector<shelltest::CoreCall> calls = core.callsOf("qv_request");
            std::string name;
            if (calls.size() > requests) name = calls.back().args[0] + " " + calls.back().args[1];
            for (std::size_t i = before; i < platform.queuedPosts(); ++i) posted.push_back(name);
        }
    }
    void runMessage(std::size_t index) {
        posted.erase(posted.begin() + static_cast<std::ptrdiff_t>(index));
        platform.runUiMessage(index);
        // Whatever the handler itself posted.
        while (posted.size() < platform.queuedPosts()) posted.push_back("");
        runWorkers();
    }
    // The UI thread handles the reply of that request ("GET /path").
    void deliver(const std::string& request) {
        runWorkers();
        auto it = std::find(posted.begin(), posted.end(), request);
        ASSERT_NE(it, posted.end()) << "no reply of " << request << " is waiting";
        runMessage(static_cast<std::size_t>(it - posted.begin()));
    }
    // Everything that is waiting, including what it starts.
    void deliverAll() {
        runWorkers();
        while (!posted.empty()) runMessage(0);
    }

    // A paint scrolled to the detail page's comment section.
    void paintComments() {
        paint();
        scrollTo(state.page.commentsTop);
        paint();
    }
    void paint() {
        canvas.ops.clear();
        canvas::PagePainter p(canvas, state);
        const std::string key = state.route.key();
        p.setContentArea(Rect{200, 56, 1000, 700}, static_cast<float>(state.scrollOffsets[key]));
        pages::paintPage(p);
        pages::settleScrollOffset(state, key, p.maxScroll());
        regions = p.regions;
    }
    bool shows(std::string_view text) const { return canvas.findText(text) != nullptr; }
    int32_t offset() { return state.scrollOffsets[state.route.key()]; }
    void scrollTo(int32_t y) { state.scrollOffsets[state.route.key()] = y; }
    // The texts drawn wholly inside r, in drawing order.
    std::vector<std::string> textsIn(const Rect& r) const {
        std::vector<std::string> out;
        for (const canvas::DrawOp* op : canvas.texts()) {
            const Rect& t = op->rect;
            if (t.x >= r.x && t.y >= r.y && t.x + t.width <= r.x + r.width &&
                t.y + t.height <= r.y + r.height) {
                out.push_back(op->text);
            }
        }
        return out;
    }
    // The count on the vote pill of that kind ("like", "dislike") of a comment.
    std::string pillCount(int32_t commentId, const std::string& kind) const {
        for (const HitRegion& r : regions) {
            if (r.action == Action(ActionKind::VoteComment, commentId, 0, kind)) {
                std::vector<std::string> texts = textsIn(r.rect);
                return texts.empty() ? std::string() : texts.back();
            }
        }
        return "(no pill)";
    }
};

// ---- reply bodies ----------------------------------------------------------------------

std::string historyRecords(int first, int count, int total) {
    std::string list;
    for (int i = first; i < first + count; ++i) {
        if (!list.empty()) list += ',';
        list += R"({"vod_id":)" + std::to_string(i) + R"(,"episode":2,"position":65,)" +
                R"("vod":{"vod_name":"记录)" + std::to_string(i) + R"("}})";
    }
    return R"({"records":[)" + list + R"(],"total":)" + std::to_string(total) + "}";
}

std::string comments(int first, int count, int total) {
    std::string list;
    for (int i = first; i < first + count; ++i) {
        if (!list.empty()) list += ',';
        list += R"({"comment_id":)" + std::to_string(i) + R"(,"author":"观众","content":"第)" +
                std::to_string(i) + R"(条评论","like_count":3,"dislike_count":1})";
    }
    return R"({"comments":[)" + list + R"(],"total":)" + std::to_string(total) + "}";
}

constexpr const char* kMovie = R"({"vod_info":{"id":5,"vod_name":"星河"}})";

// ---- the search page ---------------------------------------------------------------------

// The hot searches are the page's second slot: whichever way they come, only
// the results end the loading state, so a search never says it found nothing
// before it has heard back.
TEST(SearchJourney, ResultsAreAwaitedWhateverArrivesFirst) {
    const std::string results = "GET /search/%E6%98%9F%E6%B2%B3";
    struct Case {
        const char* name;
        bool hotFromCache;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"hot searches from the cache", true, {results}},
        {"hot searches first", false, {"GET /search-hot", results}},
        {"results first", false, {results, "GET /search-hot"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JourneyEnv env;
        env.replies["GET /search-hot"] = ControllerEnv::ok(R"([{"keyword":"热1"}])");
        env.replies[results] = ControllerEnv::ok(R"({"results":[{"id":11,"title":"星河号"}],)"
                                                 R"("total":1})");
        if (c.hotFromCache) env.state.cacheResponse("/search-hot", parseJson(R"(["热1"])"));
        env.act(ActionKind::Search, 0, 0, "星河");
        env.runWorkers();
        bool answered = false;
        for (const std::string& reply : c.order) {
            env.paint();
            EXPECT_EQ(env.shows("加载中…"), !answered) << "before " << reply;
            EXPECT_EQ(env.shows("星河号"), answered) << "before " << reply;
            EXPECT_FALSE(env.shows("没有找到「星河」相关影片")) << "before " << reply;
            env.deliver(reply);
            answered = answered || reply == results;
        }
        env.deliverAll();
        env.paint();
        EXPECT_TRUE(env.shows("星河号"));
        EXPECT_TRUE(env.shows("「星河」共 1 个结果"));
        EXPECT_FALSE(env.shows("加载中…"));
    }
}

TEST(SearchJourney, AnEmptyResultSaysSoOnceItArrives) {
    JourneyEnv env;
    env.replies["GET /search/zz"] = ControllerEnv::ok(R"({"results":[],"total":0})");
    env.act(ActionKind::Search, 0, 0, "zz");
    env.deliver("GET /search/zz");
    env.paint();
    EXPECT_TRUE(env.shows("没有找到「zz」相关影片"));
    EXPECT_FALSE(env.shows("加载中…"));
}

// ---- the home page ------------------------------------------------------------------------

// The recent-watch strip is the second slot: its reply, success or failure,
// leaves the page waiting for /home instead of showing an empty page or an
// error row.
TEST(HomeJourney, TheSecondSlotNeverEndsTheLoad) {
    struct Case {
        const char* name;
        std::string recent;
    };
    const Case cases[] = {
        {"recent records first",
         ControllerEnv::ok(R"([{"vod_id":9,"vod":{"vod_name":"接着看"}}])")},
        {"recent records failed first", ControllerEnv::fail(500, "服务繁忙")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JourneyEnv env;
        env.login();
        env.replies["GET /watch-time/recent"] = c.recent;
        env.replies["GET /home"] = ControllerEnv::ok(
            R"({"home_modules":[{"module_name":"热门","vods":[{"id":3,"title":"首页片"}]}]})");
        env.state.navigate(Route{PageKind::Channel, "movie", 0});
        env.deliverAll();
        env.act(ActionKind::NavItem, 0);
        env.deliver("GET /watch-time/recent");
        env.paint();
        EXPECT_TRUE(env.shows("加载中…"));
        EXPECT_FALSE(env.shows("服务繁忙")) << "no error row for the strip";
        EXPECT_FALSE(env.shows("重试"));
        env.deliver("GET /home");
        env.paint();
        EXPECT_TRUE(env.shows("热门")) << "the module's header";
        EXPECT_FALSE(env.shows("加载中…"));
    }
}

// ---- where the view stands -----------------------------------------------------------------

// The history page of 24 records, scrolled down to the fifth row; then one
// way of loading it again. Wherever the user was, the view stays there while
// the page waits, and the page comes back at that place.
TEST(ScrollJourney, ReloadsAndBackKeepTheUsersPlace) {
    struct Case {
        const char* name;
        void (*reload)(JourneyEnv&);
        bool dataStaysOnScreen;
    };
    const Case cases[] = {
        {"back from a title",
         [](JourneyEnv& env) {
             env.act(ActionKind::OpenVideo, 3);
             env.deliverAll();
             env.act(ActionKind::Back);
         },
         false},
        {"deleting a record",
         [](JourneyEnv& env) {
             env.act(ActionKind::DeleteHistory, 1, 2);
             env.deliver(R"(DELETE /watch-time)");
         },
         true},
        {"retry", [](JourneyEnv& env) { env.act(ActionKind::Retry); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JourneyEnv env;
        env.login();
        env.replies["GET /watch-time/history"] = ControllerEnv::ok(historyRecords(1, 24, 24));
        env.replies["DELETE /watch-time"] = ControllerEnv::ok("{}");
        env.replies["GET /movie/3"] = ControllerEnv::ok(kMovie);
        env.act(ActionKind::NavItem, 9);
        env.deliverAll();
        env.paint();
        env.scrollTo(500);
        env.paint();
        ASSERT_EQ(env.offset(), 500) << "the list is long enough";

        env.replies["GET /watch-time/history"] = ControllerEnv::ok(historyRecords(2, 23, 23));
        c.reload(env);
        env.runWorkers();
        ASSERT_EQ(env.state.route.page, PageKind::History);
        env.paint();
        EXPECT_EQ(env.offset(), 500) << "a paint while the page waits moves nothing";
        EXPECT_EQ(env.shows("记录1"), c.dataStaysOnScreen)
            << "a kept reload shows its data until the new data arrives";
        EXPECT_EQ(env.shows("加载中…"), !c.dataStaysOnScreen);

        env.deliver(R"(GET /watch-time/history)");
        env.paint();
        EXPECT_EQ(env.offset(), 500);
        EXPECT_TRUE(env.shows("记录24"));
        EXPECT_FALSE(env.shows("记录1"));
    }
}

TEST(ScrollJourney, APageThatCameBackShorterIsPulledBackOnceItIsThere) {
    JourneyEnv env;
    env.login();
    env.replies["GET /watch-time/history"] = ControllerEnv::ok(historyRecords(1, 24, 24));
    env.act(ActionKind::NavItem, 9);
    env.deliverAll();
    env.paint();
    env.scrollTo(700);
    env.paint();
    int32_t longest = env.offset();

    env.replies["GET /watch-time/history"] = ControllerEnv::ok(historyRecords(1, 2, 2));
    env.act(ActionKind::Retry);
    env.paint();
    EXPECT_EQ(env.offset(), longest);
    env.deliverAll();
    env.paint();
    EXPECT_EQ(env.offset(), 0) << "two records fit the view";
}

// The comment pager and a posted comment put the view on the comment section
// (its top 8 below the view's top) and keep it there while the new comment
// page loads.
TEST(ScrollJourney, CommentPagesLandOnTheComments) {
    struct Case {
        const char* name;
        void (*step)(JourneyEnv&);
        std::string reload;  // the comment request that follows
    };
    const Case cases[] = {
        {"next page", [](JourneyEnv& env) { env.act(ActionKind::Page, 1); },
         "GET /movie/5/comments"},
        {"a posted comment",
         [](JourneyEnv& env) {
             env.setField(fields::kComment, "好看");
             env.act(ActionKind::PostComment);
             env.deliver("POST /movie/5/comments");
         },
         "GET /movie/5/comments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JourneyEnv env;
        env.login();
        env.replies["GET /movie/5"] = ControllerEnv::ok(kMovie);
        env.replies["GET /movie/5/comments"] = ControllerEnv::ok(comments(1, 20, 45));
        env.replies["POST /movie/5/comments"] = ControllerEnv::ok("{}");
        env.act(ActionKind::OpenVideo, 5);
        env.deliverAll();
        env.paint();
        const int32_t top = env.state.page.commentsTop;
        ASSERT_GT(top, 0);

        env.replies["GET /movie/5/comments"] = ControllerEnv::ok(comments(21, 20, 45));
        c.step(env);
        env.runWorkers();
        env.paint();
        EXPECT_EQ(env.offset(), top) << "the section stays in view while its page loads";
        env.deliver(c.reload);
        env.paint();
        EXPECT_EQ(env.offset(), top);
        const canvas::DrawOp* title = env.canvas.findText("评论");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->rect.y, 64 + 8) << "the section's top at the top of the view";
        EXPECT_TRUE(env.shows("第21条评论"));
    }
}

// ---- history pages ---------------------------------------------------------------------------

TEST(HistoryJourney, DeletingTheLastRecordOfALaterPageShowsTheLastPage) {
    JourneyEnv env;
    env.login();
    env.replies["GET /watch-time/history"] = ControllerEnv::ok(historyRecords(1, 24, 25));
    env.act(ActionKind::NavItem, 9);
    env.deliverAll();
    env.replies["GET /watch-time/history"] = ControllerEnv::ok(historyRecords(25, 1, 25));
    env.act(ActionKind::Page, 1);
    env.deliverAll();
    env.paint();
    ASSERT_TRUE(env.shows("记录25"));
    ASSERT_TRUE(env.shows("2 / 2"));

    // Page 2 comes back empty: its only record is gone.
    env.replies["DELETE /watch-time"] = ControllerEnv::ok("{}");
    env.replies["GET /watch-time/history"] = ControllerEnv::ok(historyRecords(1, 0, 24));
    env.act(ActionKind::DeleteHistory, 25, 2);
    env.deliver("DELETE /watch-time");
    env.forget();
    env.replies["GET /watch-time/history"] = ControllerEnv::ok(historyRecords(1, 24, 24));
    env.deliverAll();
    EXPECT_EQ(env.sentLines(),
              std::vector<std::string>{R"(GET /watch-time/history ?{"page":"1","per_page":"24"})"})
        << "page 2 is past the last page: the last page is asked for instead";
    env.paint();
    EXPECT_FALSE(env.shows("还没有观看记录"));
    EXPECT_TRUE(env.shows("记录24"));
    EXPECT_EQ(env.state.page.pageNumber, 1);
}

TEST(HistoryJourney, AnEmptyFirstPageSaysSo) {
    JourneyEnv env;
    env.login();
    env.replies["GET /watch-time/history"] = ControllerEnv::ok(historyRecords(1, 0, 0));
    env.act(ActionKind::NavItem, 9);
    env.deliverAll();
    env.paint();
    EXPECT_TRUE(env.shows("还没有观看记录"));
    EXPECT_EQ(env.sentLines().size(), 1u) << "page 1 is asked for once";
}

// ---- comment votes -----------------------------------------------------------------------------

TEST(CommentVoteJourney, ADoubleClickVotesOnce) {
    JourneyEnv env;
    env.login();
    env.replies["GET /movie/5"] = ControllerEnv::ok(kMovie);
    env.replies["GET /movie/5/comments"] = ControllerEnv::ok(comments(7, 1, 1));
    env.replies["POST /comments/7/like"] = ControllerEnv::ok("{}");
    env.replies["DELETE /comments/7/like"] = ControllerEnv::ok("{}");
    env.act(ActionKind::OpenVideo, 5);
    env.deliverAll();
    env.forget();

    env.act(ActionKind::VoteComment, 7, 0, "like");
    env.act(ActionKind::VoteComment, 7, 0, "like");
    env.deliverAll();
    EXPECT_EQ(env.sentLines(), std::vector<std::string>{"POST /comments/7/like {}"});
    env.paintComments();
    EXPECT_EQ(env.pillCount(7, "like"), "4") << "3 likes and the user's";
    EXPECT_EQ(env.pillCount(7, "dislike"), "1");

    // Once the vote is in, a click takes it back.
    env.act(ActionKind::VoteComment, 7, 0, "like");
    env.deliverAll();
    EXPECT_EQ(env.sentLines().back(), "DELETE /comments/7/like");
    env.paintComments();
    EXPECT_EQ(env.pillCount(7, "like"), "3");
}

TEST(CommentVoteJourney, AFailedVoteLetsTheUserTryAgain) {
    JourneyEnv env;
    env.login();
    env.replies["GET /movie/5"] = ControllerEnv::ok(kMovie);
    env.replies["GET /movie/5/comments"] = ControllerEnv::ok(comments(7, 1, 1));
    env.replies["POST /comments/7/dislike"] = ControllerEnv::fail(500, "投票失败");
    env.act(ActionKind::OpenVideo, 5);
    env.deliverAll();
    env.forget();
    env.act(ActionKind::VoteComment, 7, 0, "dislike");
    env.deliverAll();
    EXPECT_EQ(env.state.toastText, "投票失败");
    env.act(ActionKind::VoteComment, 7, 0, "dislike");
    env.deliverAll();
    EXPECT_EQ(env.sentLines().size(), 2u);
}

}  // namespace
}  // namespace qv
