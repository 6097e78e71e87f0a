// Routes, history and the login gate: which page the user ends up on.
#include <gtest/gtest.h>

#include <string>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/tests/fakes/app_state_env.h"

namespace qv {
namespace {

using shelltest::AppStateEnv;

Route detail(int32_t id) { return {PageKind::Detail, "", id}; }

struct ReadyEnv : AppStateEnv {
    ReadyEnv() {
        setNavigator(&controller::controllerNavigator());
        state.ready = true;
        state.connecting = false;
    }
};

TEST(RouteKey, PageParamAndExtraInDecimal) {
    struct Case {
        Route route;
        const char* key;
    };
    const Case cases[] = {
        {{PageKind::Home, "", 0}, "0::0"},
        {{PageKind::Detail, "", 123}, "4::123"},
        {{PageKind::Channel, "movie", 0}, "1:movie:0"},
        {{PageKind::Search, "你好", 0}, "3:你好:0"},
        {{PageKind::Detail, "", -5}, "4::-5"},
        {{PageKind::About, "a:b", 7}, "15:a:b:7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.route.key(), c.key);
    }
}

TEST(Navigate, ANewRouteRecordsHistoryResetsItsScrollClosesMenusAndLoads) {
    ReadyEnv env;
    AppState& s = env.state;
    s.scrollOffsets["4::9"] = 300;
    s.forwardStack.push_back(detail(1));
    s.userMenuOpen = true;
    s.suggestionsOpen = true;
    s.modal = ModalKind::NewPlaylist;

    s.navigate(detail(9));
    EXPECT_EQ(s.route, detail(9));
    ASSERT_EQ(s.backStack.size(), 1u);
    EXPECT_EQ(s.backStack.back().key(), "0::0");
    EXPECT_TRUE(s.forwardStack.empty());
    EXPECT_EQ(s.scrollOffsets["4::9"], 0);
    EXPECT_FALSE(s.userMenuOpen);
    EXPECT_FALSE(s.suggestionsOpen);
    EXPECT_EQ(s.modal, ModalKind::None);
    EXPECT_EQ(env.state.lastPageGeneration, 1);
    EXPECT_GE(env.repaints(), 1);
}

TEST(Navigate, TheCurrentRouteAgainChangesNothingAndSendsNothing) {
    ReadyEnv env;
    env.state.navigate(detail(9));
    env.state.scrollOffsets["4::9"] = 120;
    int repaints = env.repaints();
    env.state.navigate(detail(9));
    EXPECT_EQ(env.state.backStack.size(), 1u);
    EXPECT_EQ(env.state.scrollOffsets["4::9"], 120);
    EXPECT_EQ(env.state.lastPageGeneration, 1);
    EXPECT_EQ(env.repaints(), repaints);
}

TEST(Navigate, TheBackStackKeepsTheFiftyNewestRoutes) {
    ReadyEnv env;
    for (int i = 1; i <= 51; ++i) env.state.navigate(detail(i));
    ASSERT_EQ(env.state.backStack.size(), 50u);
    EXPECT_EQ(env.state.backStack.front(), detail(1)) << "home, the oldest, was dropped";
    EXPECT_EQ(env.state.backStack.back(), detail(50));
    EXPECT_TRUE(env.state.forwardStack.empty());
}

TEST(Navigate, BeforeTheFirstBootstrapThereIsNoHistory) {
    AppStateEnv env;  // not ready
    setNavigator(&controller::controllerNavigator());
    env.state.navigate(detail(1));
    env.state.navigate(detail(1));
    env.state.navigate(detail(2));
    EXPECT_EQ(env.state.route, detail(2));
    EXPECT_TRUE(env.state.backStack.empty());
    EXPECT_EQ(env.state.lastPageGeneration, 3) << "no same-route shortcut either";
}

TEST(Navigate, OnlyTheUpdateDialogSurvivesANavigation) {
    struct Case {
        ModalKind before;
        ModalKind after;
    };
    const Case cases[] = {{ModalKind::Update, ModalKind::Update},
                          {ModalKind::Login, ModalKind::None},
                          {ModalKind::Confirm, ModalKind::None}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.before));
        ReadyEnv env;
        env.state.modal = c.before;
        env.state.navigate(detail(3));
        EXPECT_EQ(env.state.modal, c.after);
    }
}

TEST(Navigate, LoginOnlyPagesOpenTheLoginDialogInsteadWithoutALogin) {
    for (PageKind page : {PageKind::History, PageKind::Favorites, PageKind::Account, PageKind::Vip,
                          PageKind::Recharge}) {
        SCOPED_TRACE(static_cast<int>(page));
        ReadyEnv env;
        env.state.navigate({page, "", 0});
        EXPECT_EQ(env.state.route.key(), "0::0");
        EXPECT_EQ(env.state.modal, ModalKind::Login);
        EXPECT_EQ(env.state.modal, ModalKind::Login);
        EXPECT_EQ(env.state.lastPageGeneration, 0);
        EXPECT_TRUE(env.state.backStack.empty());

        env.login();
        env.state.navigate({page, "", 0});
        EXPECT_EQ(env.state.route.page, page);
        EXPECT_EQ(env.state.lastPageGeneration, 1);
    }
    ReadyEnv env;
    env.state.navigate({PageKind::Playlists, "", 0});
    EXPECT_EQ(env.state.route.page, PageKind::Playlists) << "browsing pages need no login";
}

TEST(History, BackThenForwardReturnsWithTheScrollPositionKept) {
    ReadyEnv env;
    AppState& s = env.state;
    s.navigate(detail(1));
    s.scrollOffsets["4::1"] = 480;
    s.navigate(detail(2));

    s.goBack();
    EXPECT_EQ(s.route, detail(1));
    EXPECT_EQ(s.scrollOffsets["4::1"], 480) << "the page comes back where the user left it";
    EXPECT_EQ(s.forwardStack.back(), detail(2));

    s.goForward();
    EXPECT_EQ(s.route, detail(2));
    EXPECT_TRUE(s.forwardStack.empty());
    EXPECT_EQ(s.backStack.back(), detail(1));
    EXPECT_EQ(env.state.lastPageGeneration, 4);

    s.goBack();
    s.navigate(detail(3));
    EXPECT_TRUE(s.forwardStack.empty()) << "a new step forgets the way forward";
}

TEST(History, BackLeavesDialogsAndTheLoginGateAlone) {
    ReadyEnv env;
    env.login();
    env.state.navigate({PageKind::Favorites, "", 0});
    env.state.navigate(detail(1));
    env.state.auth = JsonValue();  // logged out meanwhile
    // (A dialog that acts on the page it was opened on, such as a
    // confirmation, is closed by the load of another page.)
    env.state.modal = ModalKind::ChangePassword;
    env.state.goBack();
    EXPECT_EQ(env.state.route.page, PageKind::Favorites) << "its reply will ask for the login";
    EXPECT_EQ(env.state.modal, ModalKind::ChangePassword);
}

TEST(History, RestoreRouteReplacesThePageWithoutAHistoryStep) {
    ReadyEnv env;
    env.login();
    env.state.navigate({PageKind::Account, "", 0});
    env.state.scrollOffsets["0::0"] = 90;
    env.state.modal = ModalKind::EditProfile;
    env.state.restoreRoute({});
    EXPECT_EQ(env.state.route.key(), "0::0");
    EXPECT_EQ(env.state.scrollOffsets["0::0"], 90) << "the page comes back where it was left";
    EXPECT_EQ(env.state.backStack.size(), 1u);
    EXPECT_EQ(env.state.modal, ModalKind::EditProfile);
    EXPECT_EQ(env.state.lastPageGeneration, 2);
}

TEST(History, NavigatingToARouteTakenFromTheBackStackIsSafe) {
    ReadyEnv env;
    env.state.navigate({PageKind::Search, "first", 0});
    for (int i = 1; i <= 50; ++i) env.state.navigate(detail(i));
    ASSERT_EQ(env.state.backStack.size(), 50u);
    // The full stack drops its oldest entry while the route is being read.
    env.state.navigate(env.state.backStack.front());
    EXPECT_EQ(env.state.route.key(), "3:first:0");
}

}  // namespace
}  // namespace qv
