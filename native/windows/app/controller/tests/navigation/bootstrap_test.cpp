// The start-up bootstrap and the manual update check, with a scripted core.
#include "native/windows/app/controller/bootstrap.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/tests/fakes/app_state_env.h"

namespace qv {
namespace {

using shelltest::AppStateEnv;

struct BootstrapEnv : AppStateEnv {
    BootstrapEnv() {
        setNavigator(&controller::controllerNavigator());
        core.replies["qv_env"] = R"({"app_version":"1.0.6"})";
        core.replies["qv_auth"] = R"({"token":"tok","user_id":9})";
    }
    void answer(const std::string& bootstrap) { core.replies["qv_bootstrap"] = bootstrap; }
};

TEST(Bootstrap, OnlyARealBootstrapResultWithoutErrorMakesTheProgramReady) {
    struct Case {
        const char* name;
        const char* reply;
        bool ready;
        const char* error;
    };
    const Case cases[] = {
        {"result", R"({"config":{},"version":null,"domain":"https://api","auth":{}})", true, ""},
        {"entry address failed", R"({"config":{},"version":null,"error":"入口获取配置失败: x"})",
         false, "入口获取配置失败: x"},
        {"the core's generic refusal", R"({"ok":false,"message":"序列化失败"})", false,
         "序列化失败"},
        {"refusal without message", R"({"ok":false})", false, kBootstrapUnreadable},
        {"no text", "", false, kBootstrapUnreadable},
        {"not JSON", "oops", false, kBootstrapUnreadable},
        {"not an object", "[1]", false, kBootstrapUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootstrapEnv env;
        env.answer(c.reply);
        env.state.startBootstrap(false);
        EXPECT_TRUE(env.state.connecting);
        env.settle();

        EXPECT_FALSE(env.state.connecting);
        EXPECT_FALSE(env.state.bootstrapRunning);
        EXPECT_EQ(env.state.ready, c.ready);
        EXPECT_EQ(env.state.bootstrapError, c.error);
        EXPECT_EQ(env.state.lastPageGeneration, c.ready ? 1 : 0);
        EXPECT_EQ(static_cast<int>(env.core.callsOf("qv_refresh_profile").size()), c.ready ? 1 : 0)
            << "logged in: profile refreshed";
        EXPECT_EQ(env.state.env.member("app_version").asString(), "1.0.6");
        EXPECT_EQ(env.state.auth.member("token").asString(), "tok");
        EXPECT_EQ(env.core.outstanding(), 0u);
    }
}

TEST(Bootstrap, ItsRequestsWaitForTheFirstFrameWhileTheConnectingScreenShows) {
    BootstrapEnv env;
    env.platform.realThreads = true;
    env.answer(R"({"config":{},"version":null})");
    holdUntilFirstFrame();
    env.state.startBootstrap(false);
    EXPECT_EQ(env.platform.threadsStarted(), 1) << "the worker starts before the first frame";
    // Until the worker waits (or, did it not, has posted its reply).
    while (waitingForFirstFrame() == 0 && env.platform.queuedPosts() == 0) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(env.core.callsOf("qv_bootstrap").empty());
    EXPECT_TRUE(env.state.connecting);

    releaseFirstFrameHold();
    while (env.platform.queuedPosts() == 0) std::this_thread::yield();
    // The page load and the profile refresh that follow run by hand.
    env.platform.realThreads = false;
    env.settle();
    EXPECT_EQ(env.core.callsOf("qv_bootstrap").size(), 1u);
    EXPECT_FALSE(env.state.connecting);
    EXPECT_TRUE(env.state.ready);
}

TEST(Bootstrap, RetryShowsConnectingAgainAndASecondStartWhileRunningDoesNothing) {
    BootstrapEnv env;
    env.answer(R"({"error":"网络不可达"})");
    env.state.startBootstrap(false);
    env.state.startBootstrap(false);
    env.state.startBootstrap(true);
    EXPECT_EQ(env.platform.threadsStarted(), 1);
    env.settle();
    EXPECT_EQ(env.state.bootstrapError, "网络不可达");

    env.answer(R"({"config":{}})");
    env.state.startBootstrap(false);
    EXPECT_TRUE(env.state.connecting);
    EXPECT_EQ(env.state.bootstrapError, "");
    env.settle();
    EXPECT_TRUE(env.state.ready);
}

TEST(Bootstrap, NoWorkerEndsAsAFailedAttemptThatCanBeRetried) {
    BootstrapEnv env;
    env.platform.refuseThreads = true;
    env.state.startBootstrap(false);
    EXPECT_FALSE(env.state.bootstrapRunning);
    EXPECT_FALSE(env.state.connecting);
    EXPECT_FALSE(env.state.ready);
    EXPECT_FALSE(env.state.bootstrapError.empty());
}

TEST(Bootstrap, VersionNotice) {
    struct Case {
        const char* name;
        bool manual;
        ModalKind openBefore;
        const char* version;  // the result's "version" member
        ModalKind openAfter;
        const char* toast;
        int pageLoads;
    };
    const Case cases[] = {
        {"forced and newer opens over any dialog", false, ModalKind::Login,
         R"({"version":"1.1.0","must":1})", ModalKind::Update, "", 0},
        {"optional and newer opens when nothing is open", false, ModalKind::None,
         R"({"version":"1.1.0"})", ModalKind::Update, "", 1},
        {"optional and newer waits behind another dialog", true, ModalKind::Login,
         R"({"version":"1.1.0"})", ModalKind::Login, "", 0},
        {"current closes the dialog, manual says so", true, ModalKind::Update,
         R"({"version":"1.0.6"})", ModalKind::None, "已是最新版本", 0},
        {"forced but not newer is current", false, ModalKind::None,
         R"({"version":"1.0.6","must":1})", ModalKind::None, "", 1},
        {"manual check without a record", true, ModalKind::None, "null", ModalKind::None,
         "检查更新失败，请稍后重试", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootstrapEnv env;
        env.answer(std::string(R"({"config":{},"version":)") + c.version + "}");
        env.state.modal = c.openBefore;
        if (c.manual) {
            env.state.ready = true;
            env.state.connecting = false;
        }
        env.state.startBootstrap(c.manual);
        env.settle();
        EXPECT_EQ(env.state.modal, c.openAfter);
        EXPECT_EQ(env.state.toastText, c.toast);
        EXPECT_EQ(env.state.lastPageGeneration, c.pageLoads);
    }
}

TEST(Bootstrap, AManualCheckTouchesOnlyTheVersionAndTheNotice) {
    BootstrapEnv env;
    env.state.ready = true;
    env.state.connecting = false;
    env.state.auth = parseJson(R"({"token":"mine"})");
    env.answer(R"({"error":"网络不可达","version":{"version":"1.0.6"}})");
    env.state.startBootstrap(true);
    env.settle();
    EXPECT_TRUE(env.state.ready);
    EXPECT_EQ(env.state.bootstrapError, "");
    EXPECT_EQ(env.state.auth.member("token").asString(), "mine");
    EXPECT_EQ(env.state.update.member("version").asString(), "1.0.6");
}

}  // namespace
}  // namespace qv
