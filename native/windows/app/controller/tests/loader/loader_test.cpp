// Which requests each page kind sends, what the response cache answers, and
// what a page load keeps of the previous page state.
#include <gtest/gtest.h>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/controller/tests/support/controller_env.h"

namespace qv {
namespace {

using controllertest::ControllerEnv;
using Lines = std::vector<std::string>;

// Returns what has been sent since the last env.forget(), not just by this load, so a test that
// loads twice in one env has to call forget() in between.
Lines loadAndSettle(ControllerEnv& env, const Route& route) {
    // The route is set directly instead of through navigate(), which leaves loadPage() as the only
    // step that can cause requests.
    env.state.route = route;
    env.state.loadPage();
    env.settle();
    return env.sentLines();
}

// Vectors are compared whole, so a missing, extra or reordered request fails the case. A GET's
// query is written after " ?", while a POST's JSON body follows the path directly, as in the
// batch-progress line.
TEST(PageLoader, TheRequestsOfEveryPageKind) {
    struct Case {
        const char* name;
        Route route;
        bool loggedIn;
        Lines want;
    };
    // Paged requests start at page 1 or offset 0, depending on the endpoint. A channel name
    // without a page of its own falls back to /home, and a search text is percent-encoded into the
    // path, so "a b" becomes a%20b. Being logged in only adds lines after the public ones on the
    // home and detail pages.
    const Case cases[] = {
        {"home, logged out", {PageKind::Home, "", 0}, false, {"GET /home"}},
        {"home, logged in",
         {PageKind::Home, "", 0},
         true,
         {"GET /home", R"(GET /watch-time/recent ?{"limit":"12"})"}},
        {"channel movie", {PageKind::Channel, "movie", 0}, false, {"GET /movie-page"}},
        {"channel tv", {PageKind::Channel, "tv", 0}, false, {"GET /tv-page"}},
        {"channel anime", {PageKind::Channel, "anime", 0}, false, {"GET /anime-page"}},
        {"channel variety", {PageKind::Channel, "variety", 0}, false, {"GET /variety-page"}},
        {"channel unknown", {PageKind::Channel, "news", 0}, false, {"GET /home"}},
        {"filter with category",
         {PageKind::Filter, "2", 0},
         false,
         {R"(GET /filter ?{"classify":"2","limit":"24","offset":"0"})", "GET /filter/options"}},
        {"search without query", {PageKind::Search, "", 0}, false, {"GET /search-hot"}},
        {"search",
         {PageKind::Search, "a b", 0},
         false,
         {"GET /search-hot", R"(GET /search/a%20b ?{"limit":"20","offset":"0"})"}},
        {"detail, logged out",
         {PageKind::Detail, "", 5},
         false,
         {"GET /movie/5", R"(GET /movie/5/comments ?{"page":"1","pagesize":"20"})"}},
        {"detail, logged in",
         {PageKind::Detail, "", 5},
         true,
         {"GET /movie/5", R"(GET /movie/5/comments ?{"page":"1","pagesize":"20"})",
          "GET /favorites/check/5", R"(GET /votes/check ?{"target_id":"5","target_type":"vod"})",
          "GET /ratings/vod/5/my-rating", R"(POST /watch-time/batch-progress {"vod_ids":[5]})"}},
        {"playlists",
         {PageKind::Playlists, "", 0},
         false,
         {R"(GET /playlists ?{"page":"1","per_page":"24"})"}},
        {"playlist detail",
         {PageKind::PlaylistDetail, "", 8},
         false,
         {R"(GET /playlists/8/detail ?{"page":"1","per_page":"100"})", "GET /playlists/8"}},
        {"movie requests",
         {PageKind::Requests, "", 0},
         false,
         {R"(GET /requests ?{"order":"desc","order_by":"create_time","page":"1","per_page":"18"})",
          "GET /requests/config"}},
        {"rich list", {PageKind::RichList, "", 0}, false, {"GET /richlist"}},
        {"history",
         {PageKind::History, "", 0},
         true,
         {R"(GET /watch-time/history ?{"page":"1","per_page":"24"})"}},
        {"favourites",
         {PageKind::Favorites, "", 0},
         true,
         {R"(GET /favorites ?{"page":"1","per_page":"24"})"}},
        {"account",
         {PageKind::Account, "", 0},
         true,
         {"GET /users/me/profile-stats", R"(GET /users/me/recent-activities ?{"limit":"10"})",
          R"(GET /watch-time/recent ?{"limit":"12"})"}},
        {"vip centre",
         {PageKind::Vip, "", 0},
         true,
         {"GET /user-groups", R"(GET /orders/my ?{"page":"1","per_page":"10"})"}},
        {"recharge", {PageKind::Recharge, "", 0}, true, {"GET /site/info"}},
        {"settings", {PageKind::Settings, "", 0}, false, {}},
        {"about", {PageKind::About, "", 0}, false, {"GET /about"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new env per case starts with an empty response cache; a shared one could answer /home
        // or /watch-time/recent for a later case and hide its request.
        ControllerEnv env;
        if (c.loggedIn) env.login();
        EXPECT_EQ(loadAndSettle(env, c.route), c.want);
    }
}

// Covers work that pages hand to the core outside of HTTP requests. The order counts here too: a
// search reads the stored history before it adds its own query, and an empty query is read for but
// not added.
TEST(PageLoader, CoreCallsOfThePages) {
    struct Case {
        const char* name;
        Route route;
        std::vector<std::string> calls;  // core functions other than qv_request
    };
    const Case cases[] = {
        {"search records the query",
         {PageKind::Search, "猫", 0},
         {"qv_search_history", "qv_add_search_history"}},
        {"search without query records nothing", {PageKind::Search, "", 0}, {"qv_search_history"}},
        {"settings read the diagnostics", {PageKind::Settings, "", 0}, {"qv_env"}},
        {"account refreshes the profile", {PageKind::Account, "", 0}, {"qv_refresh_profile"}},
        {"vip refreshes the profile", {PageKind::Vip, "", 0}, {"qv_refresh_profile"}},
        {"recharge refreshes the profile", {PageKind::Recharge, "", 0}, {"qv_refresh_profile"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerEnv env;
        env.login();
        loadAndSettle(env, c.route);
        std::vector<std::string> calls;
        // qv_request is filtered out because the request lines have their own test; what remains
        // keeps its call order.
        for (const auto& call : env.core.calls()) {
            if (call.function != "qv_request") calls.push_back(call.function);
        }
        EXPECT_EQ(calls, c.calls);
    }
}

// Nothing is settled here, so the flag is read as loadPage() leaves it, before a reply can be
// handled. A search without a query still asks for /search-hot, but that reply is not what the
// page waits for.
TEST(PageLoader, LoadingEndsAtOnceWhereNoMainReplyIsAwaited) {
    for (PageKind page : {PageKind::Settings, PageKind::Search}) {
        ControllerEnv env;
        env.state.route = Route{page, "", 0};
        env.state.loadPage();
        EXPECT_FALSE(env.state.page.pageLoading);
    }
    ControllerEnv env;
    env.state.route = Route{PageKind::Home, "", 0};
    env.state.loadPage();
    EXPECT_TRUE(env.state.page.pageLoading);
}

TEST(PageLoader, AFreshCopyInTheCacheAnswersWithoutARequest) {
    ControllerEnv env;
    env.replies["GET /home"] = ControllerEnv::ok(R"({"banners":[1]})");
    loadAndSettle(env, Route{});
    env.forget();
    // One second short of the 300 s limit. The cached body must already be in data1 when
    // loadPage() returns, which is why it is checked before settle().
    env.platform.advance(299'000);
    env.state.loadPage();
    EXPECT_FALSE(env.state.page.pageLoading);
    EXPECT_EQ(env.state.page.data1.toJson(), R"({"banners":[1]})");
    env.settle();
    EXPECT_TRUE(env.sent().empty());

    // The limit itself counts as too old. This also shows that answering from the cache at 299 s
    // did not renew the copy's age, or it would be only 1 s old now.
    env.platform.advance(1'000);  // 300 s old: asked again
    env.state.loadPage();
    env.settle();
    EXPECT_EQ(env.sentLines(), (Lines{"GET /home"}));
}

// Both loads happen at the same clock time, so age plays no part. After the switch from user 7 to
// user 8, /home is still answered by the shared copy and only the recent records are asked for
// again.
TEST(PageLoader, PerUserRepliesAreNotSharedBetweenUsers) {
    ControllerEnv env;
    env.replies["GET /watch-time/recent"] = ControllerEnv::ok("[1]");
    env.replies["GET /home"] = ControllerEnv::ok("{}");
    env.login(7);
    loadAndSettle(env, Route{});
    env.forget();
    env.login(8);
    EXPECT_EQ(loadAndSettle(env, Route{}), (Lines{R"(GET /watch-time/recent ?{"limit":"12"})"}));
}

// Two age limits are at work: up to the first the copy is used alone, between the two it is shown
// while a new one is fetched, and past the second it is not shown at all. The cases sit inside
// each range, not on its edges.
TEST(PageLoader, FilterOptionsComeFromTheCacheByTheirAge) {
    struct Case {
        const char* name;
        uint64_t ageMs;
        bool shown, requested;
    };
    const Case cases[] = {
        {"1000 s", 1'000'000, true, false},
        {"5000 s", 5'000'000, true, true},
        {"30000 s", 30'000'000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerEnv env;
        // The cache takes its time in seconds while the platform clock counts milliseconds, hence
        // the division.
        env.state.responseCache.store("/filter/options", parseJson(R"({"areas":["大陆"]})"),
                                      static_cast<double>(env.platform.tickMs()) / 1000.0);
        env.platform.advance(c.ageMs);
        env.state.route = Route{PageKind::Filter, "", 0};
        env.state.loadPage();
        // Checked before the workers run, so data3 can only have come from the cache.
        EXPECT_EQ(env.state.page.data3.isNull(), !c.shown);
        env.platform.runTasks();
        bool asked = false;
        // The page also sends /filter, so the options request is looked for by path instead of
        // comparing the whole list.
        for (const auto& s : env.sent()) asked = asked || s.path == "/filter/options";
        EXPECT_EQ(asked, c.requested);
    }
}

TEST(PageLoader, AKeptReloadKeepsThePlaceAndAFreshLoadStartsOver) {
    ControllerEnv env;
    env.state.route = Route{PageKind::Filter, "1", 0};
    env.state.loadPage();
    env.settle();
    UiState& p = env.state.page;
    // Clamped to 1 by the reload, which gives offset (1 - 1) * 24 = 0 in the request below.
    p.pageNumber = 0;  // never sent below 1
    // Three kinds of filter: one that differs from the route's "1", one left empty, which must
    // stay out of the query, and one the route knows nothing about.
    p.filters = {{"classify", "3"}, {"areas", ""}, {"years", "2020"}};
    p.expandedRows = {"areas"};
    p.detailLine = 2;
    p.isFavorite = true;
    p.draftDanmakuOpacity = 40;
    p.rechargeAmount = 30;
    p.payMethod = "";
    p.orderId = "o1";
    env.forget();
    // Keeps page number, filters, opened rows and detail line, but isFavorite starts over as in
    // any other load.
    controller::reloadKeepingState(env.state);
    env.settle();
    EXPECT_EQ(env.state.page.pageNumber, 1);
    EXPECT_EQ(env.state.page.filters["classify"], "3") << "the user's choice, not the route's";
    EXPECT_EQ(env.state.page.expandedRows, (std::set<std::string>{"areas"}));
    EXPECT_EQ(env.state.page.detailLine, 2);
    EXPECT_FALSE(env.state.page.isFavorite);
    EXPECT_EQ(env.sentLines().at(0),
              R"(GET /filter ?{"classify":"3","limit":"24","offset":"0","years":"2020"})");

    // A plain load of the same route: the filters shrink to the route's own classify, so the
    // chosen "3" and the year are gone, and page 3 becomes 1. The settings draft and the payment
    // fields are carried over, with an empty payMethod replaced by a default.
    env.state.page.pageNumber = 3;
    env.state.loadPage();
    EXPECT_EQ(env.state.page.pageNumber, 1);
    EXPECT_EQ(env.state.page.filters, (std::map<std::string, std::string>{{"classify", "1"}}));
    EXPECT_TRUE(env.state.page.expandedRows.empty());
    EXPECT_EQ(env.state.page.draftDanmakuOpacity, 40) << "the draft survives other pages";
    EXPECT_EQ(env.state.page.rechargeAmount, 30);
    EXPECT_EQ(env.state.page.payMethod, "alipay");
    EXPECT_EQ(env.state.page.orderId, "o1");
}

// The exception to the draft surviving a load: on this route loadPage() itself overwrites both
// draft fields from the stored settings, 25 becoming 60 and true becoming false, without waiting
// for a reply.
TEST(PageLoader, TheSettingsPageDropsAnUnsavedDraft) {
    ControllerEnv env;
    env.state.settings = parseJson(R"({"danmaku_opacity":60,"hardware_decode":false})");
    env.state.page.draftDanmakuOpacity = 25;
    env.state.page.draftHardwareDecode = true;
    env.state.route = Route{PageKind::Settings, "", 0};
    env.state.loadPage();
    EXPECT_EQ(env.state.page.draftDanmakuOpacity, 60);
    EXPECT_FALSE(env.state.page.draftHardwareDecode);
}

// Loading the same route twice must still raise the number, so the key alone cannot tell two loads
// apart. Only growth is required, not a step of one.
TEST(PageLoader, EveryLoadIsANewGeneration) {
    ControllerEnv env;
    env.state.loadPage();
    int32_t first = env.state.page.pageGeneration;
    env.state.loadPage();
    EXPECT_GT(env.state.page.pageGeneration, first);
    EXPECT_EQ(env.state.page.pageKey, "0::0");
}

}  // namespace
}  // namespace qv
