// How the loader's replies land in the page state, and that a reply of a
// page the user has left changes nothing.
#include <gtest/gtest.h>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/controller/tests/support/controller_env.h"

namespace qv {
namespace {

using controllertest::ControllerEnv;
using Lines = std::vector<std::string>;

const Route kDetail{PageKind::Detail, "", 5};

void load(ControllerEnv& env, const Route& route) {
    env.state.route = route;
    env.state.loadPage();
}

// The detail page of a logged-in user with one request's reply given.
UiState detailWith(const std::string& request, const std::string& data) {
    ControllerEnv env;
    env.login();
    env.replies[request] = ControllerEnv::ok(data);
    load(env, kDetail);
    env.settle();
    return env.state.page;
}

TEST(PageReplies, TheVoteCheck) {
    struct Case {
        const char* data;
        const char* want;
    };
    const Case cases[] = {
        {R"({"vote_type":"like"})", "like"},
        {R"({"vote_type":1})", "like"},
        {R"({"vote_type":-1})", "dislike"},
        {R"({"vote_type":"2"})", "dislike"},
        {R"({"vote_type":0})", ""},
        {R"({"type":"dislike"})", "dislike"},
        {R"({"vote_type":"","type":"like"})", "like"},
        {"{}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(detailWith("GET /votes/check", c.data).myVote, c.want);
    }
}

TEST(PageReplies, TheOwnRatingIsRoundedHalfAwayFromZero) {
    struct Case {
        const char* data;
        int32_t want;
    };
    const Case cases[] = {
        {R"({"rating":4.5})", 5},
        {R"({"score":"3"})", 3},
        {R"({"rating":2.4})", 2},
        {"{}", 0},
        {R"({"rating":1e300})", 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(detailWith("GET /ratings/vod/5/my-rating", c.data).myRating, c.want);
    }
}

TEST(PageReplies, TheFavouriteCheck) {
    struct Case {
        const char* data;
        bool want;
    };
    const Case cases[] = {
        {"true", true},
        {R"({"is_favorite":true})", true},
        {R"({"favorited":1})", true},
        {R"({"exists":false})", false},
        {"false", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(detailWith("GET /favorites/check/5", c.data).isFavorite, c.want);
    }
}

TEST(PageReplies, TheResumeEpisodeIsTheLatestWatchedWithAPosition) {
    struct Case {
        const char* name;
        const char* data;
        int32_t want;
    };
    const Case cases[] = {
        {"equal times: the higher episode",
         R"({"5":{"2":{"position":120,"update_time":"2024-01-01 10:00:00"},)"
         R"("10":{"position":30,"update_time":"2024-01-01 10:00:00"}}})",
         10},
        {"latest wins",
         R"({"5":{"2":{"position":120,"update_time":"2024-03-01 10:00:00"},)"
         R"("3":{"position":30,"update_time":"2024-01-01 10:00:00"}}})",
         2},
        {"latest at position 0",
         R"({"5":{"2":{"position":120,"update_time":"2024-01-01 10:00:00"},)"
         R"("3":{"position":0,"update_time":"2024-05-01 10:00:00"}}})",
         0},
        {"another title", R"({"6":{"2":{"position":120,"update_time":"x"}}})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detailWith("POST /watch-time/batch-progress", c.data).resumeEpisode, c.want);
    }
}

TEST(PageReplies, TheTitleReplySyncsThePlayedLineAndReportsOneHit) {
    for (bool samePlaying : {true, false}) {
        SCOPED_TRACE(samePlaying);
        ControllerEnv env;
        env.replies["GET /movie/5"] = ControllerEnv::ok(R"({"vod_info":{"vod_id":5}})");
        env.state.playbackOpen = true;
        env.state.playingVodId = samePlaying ? 5 : 6;
        env.state.lineIndex = 2;
        load(env, kDetail);
        env.settle();
        EXPECT_EQ(env.state.page.detailLine, samePlaying ? 2 : 0);
        EXPECT_FALSE(env.state.page.pageLoading);
        EXPECT_EQ(env.state.page.data1.member("vod_info").member("vod_id").asInt(), 5);
        int hits = 0;
        for (const auto& line : env.sentLines()) hits += line == "POST /vods/5/hits {}";
        EXPECT_EQ(hits, 1);
    }
    ControllerEnv failed;
    load(failed, kDetail);
    failed.settle();
    for (const auto& s : failed.sent()) EXPECT_NE(s.path, "/vods/5/hits");
    EXPECT_EQ(failed.state.page.pageError, "没有这个接口");
}

TEST(PageReplies, ListsStoreTheirTotal) {
    ControllerEnv env;
    env.login();
    env.replies["GET /favorites"] = ControllerEnv::ok(R"({"list":[{"id":1}],"total":31})");
    load(env, Route{PageKind::Favorites, "", 0});
    env.settle();
    EXPECT_EQ(env.state.page.pageTotal, 31);
    EXPECT_EQ(env.state.page.data1.items().size(), 1u);
    EXPECT_FALSE(env.state.page.pageLoading);
}

TEST(PageReplies, APlaylistWhoseDetailFailsIsShownFromItsRecord) {
    ControllerEnv env;
    env.replies["GET /playlists/8"] = ControllerEnv::ok(R"({"id":8,"title":"片单"})");
    load(env, Route{PageKind::PlaylistDetail, "", 8});
    env.platform.runTasks();
    env.platform.runUiQueue();
    EXPECT_TRUE(env.state.page.pageLoading) << "the fallback is still out";
    env.settle();
    EXPECT_FALSE(env.state.page.pageLoading);
    EXPECT_EQ(env.state.page.pageError, "");
    EXPECT_EQ(env.state.page.data1.member("title").asString(), "片单");
}

TEST(PageReplies, TheRequestMinimumTakesTheFirstUsableKey) {
    struct Case {
        const char* data;
        int32_t want;
    };
    const Case cases[] = {
        {R"({"min_coin_cost":"","min_coin":5})", 5},
        {R"({"min_coin_cost":3,"min_coin":5})", 3},
        {R"({"cost":"7"})", 7},
        {"{}", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        ControllerEnv env;
        env.state.minRequestCoins = 99;
        env.replies["GET /requests/config"] = ControllerEnv::ok(c.data);
        load(env, Route{PageKind::Requests, "", 0});
        env.settle();
        EXPECT_EQ(env.state.minRequestCoins, c.want);
    }
}

TEST(PageReplies, FilterOptionsEmptyOrFailedLeaveAnEmptyObjectOrTheCachedOnes) {
    ControllerEnv env;
    env.replies["GET /filter/options"] = ControllerEnv::ok("{}");
    load(env, Route{PageKind::Filter, "", 0});
    env.settle();
    EXPECT_EQ(env.state.page.data3.toJson(), "{}");
    EXPECT_FALSE(env.state.responseCache.contains("/filter/options"));

    env.replies["GET /filter/options"] = ControllerEnv::ok(R"({"areas":["大陆"]})");
    load(env, Route{PageKind::Filter, "", 0});
    env.settle();
    EXPECT_TRUE(env.state.responseCache.contains("/filter/options"));

    // Half an hour later the options are shown and asked again; a failure keeps them.
    env.platform.advance(2'000'000);
    env.replies["GET /filter/options"] = ControllerEnv::fail(500, "x");
    load(env, Route{PageKind::Filter, "", 0});
    env.settle();
    EXPECT_EQ(env.state.page.data3.toJson(), R"({"areas":["大陆"]})");
}

TEST(PageReplies, AnExpiredLoginOpensTheLoginDialog) {
    ControllerEnv env;
    env.login();
    env.core.replies["qv_auth"] = R"({"token":""})";
    env.replies["GET /favorites"] = ControllerEnv::fail(401, "未登录");
    load(env, Route{PageKind::Favorites, "", 0});
    env.settle();
    EXPECT_EQ(env.state.modal, ModalKind::Login);
    EXPECT_EQ(env.state.toastText, "请先登录");
    EXPECT_FALSE(env.state.isLoggedIn());
    EXPECT_EQ(env.state.page.pageError, "未登录");
}

TEST(PageReplies, RepliesOfAPageTheUserLeftChangeNothing) {
    ControllerEnv env;
    env.login();
    env.replies["GET /movie/5"] = ControllerEnv::ok(R"({"vod_info":{}})");
    env.replies["GET /favorites/check/5"] = ControllerEnv::ok("true");
    env.replies["GET /votes/check"] = ControllerEnv::ok(R"({"vote_type":"like"})");
    env.replies["GET /ratings/vod/5/my-rating"] = ControllerEnv::ok(R"({"rating":8})");
    env.replies["GET /requests/config"] = ControllerEnv::ok(R"({"min_coin":4})");
    env.replies["GET /movie/5/comments"] = ControllerEnv::ok(R"({"list":[],"total":3})");
    load(env, kDetail);
    env.platform.runTasks();  // every request sent, every reply posted
    // The user moves on before the replies are handled.
    env.state.page.pageGeneration += 1000;
    env.state.page.commentsLoading = true;
    env.settle();
    EXPECT_TRUE(env.state.page.data1.isNull());
    EXPECT_FALSE(env.state.page.isFavorite);
    EXPECT_EQ(env.state.page.myVote, "");
    EXPECT_EQ(env.state.page.myRating, 0);
    EXPECT_TRUE(env.state.page.commentsLoading);
    for (const auto& s : env.sent()) EXPECT_NE(s.path, "/vods/5/hits");

    // The two results that apply wherever the user is.
    env.core.replies["qv_search_history"] = R"(["甲","","乙"])";
    load(env, Route{PageKind::Requests, "", 0});
    load(env, Route{PageKind::Search, "", 0});
    env.platform.runTasks();
    env.state.page.pageGeneration += 1000;
    env.settle();
    EXPECT_EQ(env.state.minRequestCoins, 4);
    EXPECT_EQ(env.state.searchHistory, (std::vector<std::string>{"甲", "乙"}));
}

TEST(PageReplies, TheCommentsReplyEndsLoadingAndFollowsAShrunkList) {
    struct Case {
        const char* name;
        int32_t page;
        const char* data;
        int32_t wantPage;
        int32_t wantTotal;
        size_t requests;
    };
    const Case cases[] = {
        {"41 comments for page 4", 4, R"({"list":[],"total":41})", 3, 41, 2},
        {"none for page 1", 1, R"({"list":[],"total":0})", 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerEnv env;
        env.replies["GET /movie/5/comments"] = ControllerEnv::ok(c.data);
        env.state.route = kDetail;
        env.state.page.pageNumber = c.page;
        controller::reloadKeepingState(env.state);
        env.settle();
        EXPECT_FALSE(env.state.page.commentsLoading);
        EXPECT_EQ(env.state.page.pageNumber, c.wantPage);
        EXPECT_EQ(env.state.page.pageTotal, c.wantTotal);
        size_t comments = 0;
        for (const auto& s : env.sent()) comments += s.path == "/movie/5/comments";
        EXPECT_EQ(comments, c.requests);
    }
}

}  // namespace
}  // namespace qv
