// The main window's stand-in click handler: what a click on the sidebar, the
// history buttons and the header does to the application state.
#include "native/windows/app/controller/actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/tests/fakes/app_state_env.h"
#include "native/windows/app/shell/program/program_objects.h"

namespace qv {
namespace {

using canvas::Action;
using canvas::ActionKind;
using shelltest::AppStateEnv;

struct ActionEnv : shelltest::AppStateEnvWith<FreshProgram> {
    std::vector<std::string> traced;
    ActionEnv() {
        state.ready = true;
        state.connecting = false;
        setActionTrace([this](const Action& a) { traced.push_back(describeAction(a)); });
    }
    void click(const Action& a) { handleActionOn(state, a); }
};

TEST(StandInActions, SidebarEntriesNavigateWithHistory) {
    struct Case {
        const char* name;
        int32_t entry;
        const char* wantKey;
    };
    const Case cases[] = {
        {"films", 1, "1:movie:0"}, {"variety", 4, "1:variety:0"}, {"filter", 5, "2::0"},
        {"playlists", 6, "5::0"},  {"settings", 13, "14::0"},     {"beyond the list", 14, "0::0"},
        {"negative", -1, "0::0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionEnv env;
        env.state.route = Route{PageKind::Search, "x", 0};
        env.click(Action(ActionKind::NavItem, c.entry));
        EXPECT_EQ(env.state.route.key(), c.wantKey);
        ASSERT_EQ(env.state.backStack.size(), 1u);
        EXPECT_EQ(env.state.backStack.back().key(), "3:x:0");
        EXPECT_EQ(env.state.lastPageGeneration, 1);
        EXPECT_EQ(lastHandledAction(), Action(ActionKind::NavItem, c.entry));
    }
}

TEST(StandInActions, BackAndForwardOnlyWithHistory) {
    ActionEnv env;
    env.click(Action(ActionKind::Back));
    env.click(Action(ActionKind::Forward));
    EXPECT_EQ(env.state.route.key(), "0::0");
    EXPECT_EQ(env.state.lastPageGeneration, 0) << "empty stacks do nothing";

    env.click(Action(ActionKind::NavItem, 2));
    env.click(Action(ActionKind::Back));
    EXPECT_EQ(env.state.route.key(), "0::0");
    env.click(Action(ActionKind::Forward));
    EXPECT_EQ(env.state.route.key(), "1:tv:0");
}

TEST(StandInActions, RetryBootstrapsUntilReadyThenReloadsThePage) {
    ActionEnv env;
    env.state.ready = false;
    env.state.bootstrapError = "入口获取配置失败";
    env.click(Action(ActionKind::Retry));
    EXPECT_TRUE(env.state.connecting);
    EXPECT_TRUE(env.state.bootstrapError.empty());
    EXPECT_TRUE(env.state.bootstrapRunning);
    EXPECT_EQ(env.state.lastPageGeneration, 0);

    ActionEnv ready;
    ready.click(Action(ActionKind::Retry));
    EXPECT_FALSE(ready.state.bootstrapRunning);
    EXPECT_EQ(ready.state.lastPageGeneration, 1);
}

TEST(StandInActions, UserMenuOpensAndAnyClickOutsideClosesIt) {
    ActionEnv env;
    env.click(Action(ActionKind::ToggleUserMenu));
    EXPECT_TRUE(env.state.userMenuOpen);
    env.click(Action(ActionKind::CloseDialog));
    EXPECT_FALSE(env.state.userMenuOpen);
    env.click(Action(ActionKind::ShowLogin));
    EXPECT_EQ(env.state.modal, ModalKind::Login);
}

TEST(StandInActions, AnUpdateInTheWayDropsTheClickButItIsStillSeen) {
    ActionEnv env;
    env.state.updateInstalling = true;
    env.click(Action(ActionKind::NavItem, 1));
    EXPECT_EQ(env.state.route.key(), "0::0");

    ActionEnv forced;
    forced.state.env = parseJson(R"({"app_version":"1.0.0"})");
    forced.state.update = parseJson(R"({"version":"2.0.0","must":1})");
    ASSERT_TRUE(forced.state.updateRequired());
    forced.click(Action(ActionKind::NavItem, 1));
    EXPECT_EQ(forced.state.route.key(), "0::0");
    EXPECT_EQ(forced.traced, (std::vector<std::string>{"kind=1 arg1=1 arg2=0 text= text2="}));
}

TEST(StandInActions, TheTraceNamesEveryActionWithItsTexts) {
    ActionEnv env;
    env.click(Action(ActionKind::Filter, 0, 0, "areas", "大陆"));
    env.click(Action(ActionKind::Page, -1, 0));
    EXPECT_EQ(env.traced, (std::vector<std::string>{"kind=14 arg1=0 arg2=0 text=areas text2=大陆",
                                                    "kind=13 arg1=-1 arg2=0 text= text2="}));
}

}  // namespace
}  // namespace qv
