// The request layer against a scripted core: what reaches qv_request, what
// the callbacks hear, and which replies a page keeps.
#include "native/windows/app/shell/model/request_layer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/tests/fakes/app_state_env.h"

namespace qv {
namespace {

using shelltest::AppStateEnv;
using shelltest::CoreCall;

TEST(RequestBody, OnlyMethodsThatCarryABodyGetOne) {
    struct Case {
        const char* method;
        const char* body;
        const char* sent;
    };
    const Case cases[] = {{"GET", R"({"a":1})", ""},
                          {"DELETE", R"({"a":1})", ""},
                          {"POST", "", "{}"},
                          {"PUT", R"({"a":1})", R"({"a":1})"},
                          {"get", R"({"a":1})", R"({"a":1})"},
                          {"get", "", "{}"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.body);
        EXPECT_EQ(requestBodyFor(c.method, c.body), c.sent);
    }
}

TEST(RequestQuery, ParametersTravelAsAnObjectOfStrings) {
    struct Case {
        const char* name;
        ApiParams params;
        const char* json;
    };
    const Case cases[] = {
        {"empty values left out", {{"a", ""}, {"b", "1"}}, R"({"b":"1"})"},
        {"key order, numbers as strings",
         {{"page", "1"}, {"limit", "12"}},
         R"({"limit":"12","page":"1"})"},
        {"no entries", {}, ""},
        {"only empty values", {{"a", ""}}, ""},
        {"escaped", {{"q", "a\"b\\"}}, R"({"q":"a\"b\\"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildJsonBody(c.params), c.json);
    }
}

TEST(ApiResponseParse, EnvelopeFieldsAndTheDefaultMessage) {
    struct Case {
        const char* name;
        const char* envelope;
        int32_t code;
        int32_t httpStatus;
        const char* message;
        const char* errorType;
        bool succeeded;
    };
    const Case cases[] = {
        {"success", R"({"code":200,"http_status":200,"message":"","data":{"x":1}})", 200, 200, "",
         "", true},
        {"created", R"({"code":201,"message":"ok"})", 201, 0, "ok", "", true},
        {"failure without message", R"({"code":500,"http_status":500})", 500, 500, "请求失败", "",
         false},
        {"service message kept", R"({"code":403,"message":"无权限"})", 403, 0, "无权限", "", false},
        {"network failure",
         R"({"code":0,"message":"网络连接失败","error":{"type":"network_error","detail":"x"}})", 0,
         0, "网络连接失败", "network_error", false},
        {"expired login", R"({"code":401,"http_status":401,"error":{"type":"auth_required"}})", 401,
         401, "请求失败", "auth_required", false},
        {"not JSON", "<html>", 0, 0, "请求失败", "", false},
        {"nothing", "", 0, 0, "请求失败", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApiResponse r = parseApiResponse(c.envelope);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.httpStatus, c.httpStatus);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.errorType, c.errorType);
        EXPECT_EQ(r.succeeded(), c.succeeded);
    }
    ApiResponse ok = parseApiResponse(R"({"code":200,"data":{"x":1}})");
    EXPECT_EQ(ok.data.member("x").asInt(), 1);
    EXPECT_EQ(ok.root.member("code").asInt(), 200);
    EXPECT_TRUE(parseApiResponse("<html>").root.isNull());
}

TEST(TakeCoreString, CopiesAndReleasesEachTextExactlyOnce) {
    AppStateEnv env;
    env.core.replies["qv_auth"] = R"({"token":"t"})";
    EXPECT_EQ(takeCoreString(env.core.qv_auth()), R"({"token":"t"})");
    EXPECT_EQ(takeCoreString(nullptr), "");
    EXPECT_EQ(env.core.outstanding(), 0u);
    EXPECT_EQ(env.core.badFrees(), 0);
}

TEST(ApiRequest, TheWorkerCallsTheCoreAndTheCallbackRunsOnTheUiQueue) {
    AppStateEnv env;
    env.core.replies["qv_request"] = R"({"code":200,"data":{"list":[1,2]}})";
    std::vector<ApiResponse> heard;
    apiRequest("POST", "/favorites", {{"vod_id", "42"}, {"empty", ""}}, "",
               [&heard](ApiResponse r) { heard.push_back(std::move(r)); });
    EXPECT_TRUE(env.core.calls().empty()) << "the UI thread does not wait for the core";

    env.platform.runTasks();
    auto calls = env.core.callsOf("qv_request");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args,
              (std::vector<std::string>{"POST", "/favorites", R"({"vod_id":"42"})", "{}"}));
    EXPECT_TRUE(heard.empty()) << "the reply waits for the UI thread";

    env.platform.runUiQueue();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].succeeded());
    EXPECT_EQ(heard[0].data.member("list").asArray().size(), 2u);
    EXPECT_EQ(env.repaints(), 1);
    EXPECT_EQ(env.core.outstanding(), 0u);
}

TEST(ApiRequest, WithoutACallbackItIsFireAndForget) {
    AppStateEnv env;
    env.core.replies["qv_request"] = R"({"code":200})";
    apiRequest("DELETE", "/watch-time", {}, R"({"ignored":1})", nullptr);
    env.settle();
    auto calls = env.core.callsOf("qv_request");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"DELETE", "/watch-time", "", ""}));
}

TEST(ApiRequest, ANullReplyFromTheCoreIsAFailedResponse) {
    AppStateEnv env;  // qv_request answers null
    std::optional<ApiResponse> heard;
    apiRequest("GET", "/home", {}, "", [&heard](ApiResponse r) { heard = std::move(r); });
    env.settle();
    ASSERT_TRUE(heard);
    EXPECT_FALSE(heard->succeeded());
    EXPECT_EQ(heard->message, "请求失败");
}

TEST(ApiRequest, NoWorkerStillAnswersTheCallbackWithAFailure) {
    AppStateEnv env;
    env.platform.refuseThreads = true;
    std::optional<ApiResponse> heard;
    apiRequest("GET", "/home", {}, "", [&heard](ApiResponse r) { heard = std::move(r); });
    EXPECT_FALSE(heard) << "not from inside apiRequest";
    env.platform.runUiQueue();
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->code, 0);
    EXPECT_EQ(heard->message, "请求失败");
    EXPECT_TRUE(env.core.calls().empty());
}

TEST(ApiRequest, RepliesAfterTheWindowIsGoneAreDropped) {
    AppStateEnv env;
    env.core.replies["qv_request"] = R"({"code":200})";
    int heard = 0;
    apiRequest("GET", "/home", {}, "", [&heard](ApiResponse) { ++heard; });
    uiAlive() = false;
    env.settle();
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(env.core.outstanding(), 0u);
}

// A page whose replies are routed by path through the scripted core.
struct PageEnv : AppStateEnv {
    std::map<std::string, std::string> envelopes;

    PageEnv() {
        state.ready = true;
        state.page.pageGeneration = 1;
        state.page.pageLoading = true;
        core.script = [this](const CoreCall& call) -> std::optional<std::string> {
            if (call.function != "qv_request") return std::nullopt;
            auto it = envelopes.find(call.args[1]);
            if (it == envelopes.end()) return std::nullopt;
            return it->second;
        };
    }
    int requestsTo(const std::string& path) {
        int n = 0;
        for (const CoreCall& c : core.callsOf("qv_request")) n += c.args[1] == path;
        return n;
    }
    void fetch(const std::string& path, const ApiParams& params, int slot, double maxAge,
               ReplyScope scope = ReplyScope::Shared) {
        fetchCached(&state, state.page.pageGeneration, path, params, slot, maxAge, scope);
    }
};

TEST(PageGenerations, AReplyForAPageTheUserHasLeftChangesNothingButStillRepaints) {
    PageEnv env;
    env.envelopes["/home"] = R"({"code":200,"data":{"page":"home"}})";
    env.envelopes["/movie-page"] = R"({"code":200,"data":{"page":"movie"}})";
    env.fetch("/home", {}, 1, 300);
    // The user moves on before the first reply: a new load, a new generation.
    env.state.page = UiState{};
    env.state.page.pageGeneration = 2;
    env.state.page.pageLoading = true;
    env.fetch("/movie-page", {}, 1, 300);

    // Second request's worker finishes first; both replies are handled.
    env.platform.runTask(1);
    env.platform.runTask(0);
    EXPECT_EQ(env.platform.runUiQueue(), 2u);

    EXPECT_EQ(env.state.page.data1.member("page").asString(), "movie");
    EXPECT_FALSE(env.state.page.pageLoading);
    EXPECT_FALSE(env.state.responseCache.contains("/home")) << "a stale reply is not cached";
    EXPECT_TRUE(env.state.responseCache.contains("/movie-page"));
    EXPECT_GE(env.repaints(), 2);
}

TEST(PageCache, AFreshEntryAnswersAtOnceAndAnOldOneIsFetchedAgain) {
    PageEnv env;
    env.envelopes["/home"] = R"({"code":200,"data":{"v":1}})";
    env.platform.setNow(1'000'000);
    env.fetch("/home", {}, 1, 300);
    env.settle();
    ASSERT_EQ(env.requestsTo("/home"), 1);

    struct Case {
        const char* name;
        uint64_t ageMs;
        bool refetched;
    };
    const Case cases[] = {{"just stored", 0, false},
                          {"a moment before the maximum age", 299'999, false},
                          {"exactly the maximum age", 300'000, true},
                          {"older", 900'000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.state.page = UiState{};
        env.state.page.pageGeneration = 7;
        env.state.page.pageLoading = true;
        env.state.page.pageError = "旧的错误";
        env.platform.setNow(1'000'000 + c.ageMs);
        int before = env.requestsTo("/home");
        env.envelopes["/home"] = R"({"code":200,"data":{"v":2}})";

        env.fetch("/home", {}, 1, 300);
        if (!c.refetched) {
            EXPECT_EQ(env.platform.queuedTasks(), 0u) << "no thread, no request";
            EXPECT_EQ(env.state.page.data1.member("v").asInt(), 1);
            EXPECT_FALSE(env.state.page.pageLoading);
            EXPECT_EQ(env.state.page.pageError, "");
            continue;
        }
        EXPECT_TRUE(env.state.page.data1.isNull()) << "the page waits for the new reply";
        EXPECT_EQ(env.state.responseCache.find("/home")->data.member("v").asInt(), 1)
            << "the old entry stays until the reply overwrites it";
        env.settle();
        EXPECT_EQ(env.requestsTo("/home"), before + 1);
        EXPECT_EQ(env.state.page.data1.member("v").asInt(), 2);
        EXPECT_EQ(env.state.responseCache.find("/home")->storedAt,
                  static_cast<double>(1'000'000 + c.ageMs) / 1000.0);
        // Later cases measure their age from the first store again.
        env.state.responseCache.store("/home", parseJson(R"({"v":1})"), 1000.0);
    }
}

TEST(PageCache, AFreshEntryForAPageTheUserHasLeftChangesNothing) {
    PageEnv env;
    env.state.responseCache.store("/home", parseJson(R"({"v":1})"), 5000.0);
    env.platform.setNow(5'000'000);
    fetchCached(&env.state, 99, "/home", {}, 1, 300, ReplyScope::Shared);
    EXPECT_TRUE(env.state.page.data1.isNull());
    EXPECT_TRUE(env.state.page.pageLoading);
    EXPECT_EQ(env.repaints(), 0);
    EXPECT_EQ(env.platform.queuedTasks(), 0u);
}

TEST(PageCache, PerUserRepliesAreKeptApartByTheFullUserId) {
    PageEnv env;
    env.envelopes["/watch-time/recent"] = R"({"code":200,"data":{"who":"first"}})";
    env.envelopes["/home"] = R"({"code":200,"data":{"shared":true}})";
    env.login("4294967297");
    env.fetch("/watch-time/recent", {{"limit", "12"}}, 2, 120, ReplyScope::PerUser);
    env.fetch("/home", {}, 1, 300);
    env.settle();
    EXPECT_TRUE(env.state.responseCache.contains("/watch-time/recent?limit=12#4294967297"));
    EXPECT_TRUE(env.state.responseCache.contains("/home"));

    // Another user whose id shares the low 32 bits.
    env.login("1");
    env.state.page = UiState{};
    env.state.page.pageGeneration = 2;
    env.envelopes["/watch-time/recent"] = R"({"code":200,"data":{"who":"second"}})";
    env.fetch("/watch-time/recent", {{"limit", "12"}}, 2, 120, ReplyScope::PerUser);
    env.fetch("/home", {}, 1, 300);
    EXPECT_EQ(env.state.page.data1.member("shared").asBool(), true) << "home is shared";
    env.settle();
    EXPECT_EQ(env.state.page.data2.member("who").asString(), "second");
    EXPECT_EQ(env.requestsTo("/watch-time/recent"), 2);
    EXPECT_EQ(env.requestsTo("/home"), 1);

    // The fetch says whose reply it is, whatever page asks.
    env.state.route = {PageKind::Account, "", 0};
    env.envelopes["/users/me/profile-stats"] = R"({"code":200,"data":{}})";
    env.fetch("/users/me/profile-stats", {}, 1, 180, ReplyScope::PerUser);
    env.settle();
    EXPECT_TRUE(env.state.responseCache.contains("/users/me/profile-stats#1"));
    env.envelopes["/about"] = R"({"code":200,"data":{}})";
    env.fetch("/about", {}, 1, 180, ReplyScope::Shared);
    env.settle();
    EXPECT_TRUE(env.state.responseCache.contains("/about"));
}

TEST(PagePath, FailuresExpiredLoginsAndPagesThatKeepTheirData) {
    struct Case {
        const char* name;
        const char* envelope;
        bool pageHasData;
        bool loginOpened;
        const char* pageError;
    };
    const Case cases[] = {
        {"401 code", R"({"code":401,"message":"未登录"})", false, true, "未登录"},
        {"401 only as the HTTP status", R"({"code":0,"http_status":401})", false, true, "请求失败"},
        {"auth_required only as the error type", R"({"code":403,"error":{"type":"auth_required"}})",
         false, true, "请求失败"},
        {"500 without message", R"({"code":500})", false, false, "请求失败"},
        {"failure over data from the cache", R"({"code":502,"message":"网关错误"})", true, false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageEnv env;
        env.login();
        env.state.profile = parseJson(R"({"nickname":"n"})");
        env.core.replies["qv_auth"] = R"({"token":""})";
        env.envelopes["/favorites"] = c.envelope;
        if (c.pageHasData) env.state.page.data1 = parseJson(R"({"kept":1})");
        env.fetch("/favorites", {}, 1, 0);
        env.settle();

        EXPECT_FALSE(env.state.page.pageLoading);
        EXPECT_EQ(env.state.page.pageError, c.pageError);
        EXPECT_EQ(env.state.modal, c.loginOpened ? ModalKind::Login : ModalKind::None);
        if (c.loginOpened) {
            EXPECT_FALSE(env.state.isLoggedIn()) << "the login is reloaded from the core";
            EXPECT_TRUE(env.state.profile.isNull());
            EXPECT_EQ(env.state.modal, ModalKind::Login);
            EXPECT_EQ(env.state.toastText, "请先登录");
            EXPECT_EQ(env.state.toastKind, ToastKind::Error);
        } else {
            EXPECT_TRUE(env.state.isLoggedIn());
            EXPECT_TRUE(env.state.toastText.empty());
        }
        EXPECT_FALSE(env.state.responseCache.contains("/favorites")) << "failures are not cached";
        EXPECT_EQ(env.core.outstanding(), 0u);
    }
}

// Only the first slot is the page's main data: a reply of another slot,
// fresh from the cache, stored or failed, leaves the page loading and without
// an error text; an expired login still asks for the login.
TEST(PagePath, OnlyTheMainSlotEndsTheLoad) {
    struct Case {
        const char* name;
        int slot;
        const char* envelope;  // null: a fresh cache entry answers
        bool loading;
        const char* pageError;
        bool loginOpened;
    };
    const Case cases[] = {
        {"main slot from the cache", 1, nullptr, false, "", false},
        {"second slot from the cache", 2, nullptr, true, "", false},
        {"third slot stored", 3, R"({"code":200,"data":[1]})", true, "", false},
        {"second slot failed", 2, R"({"code":500,"message":"忙"})", true, "", false},
        {"second slot, expired login", 2, R"({"code":401})", true, "", true},
        {"main slot failed", 1, R"({"code":500,"message":"忙"})", false, "忙", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageEnv env;
        env.login();
        env.core.replies["qv_auth"] = R"({"token":""})";
        if (c.envelope) {
            env.envelopes["/part"] = c.envelope;
        } else {
            env.state.cacheResponse("/part", parseJson("[1]"));
        }
        env.fetch("/part", {}, c.slot, 60);
        env.settle();
        EXPECT_EQ(env.state.page.pageLoading, c.loading);
        EXPECT_EQ(env.state.page.pageError, c.pageError);
        EXPECT_EQ(env.state.modal, c.loginOpened ? ModalKind::Login : ModalKind::None);
    }
}

TEST(PagePath, AStaleFailureChangesNothingAndDoesNotRepaint) {
    PageEnv env;
    handlePageResponse(env.state, 5, parseApiResponse(R"({"code":401})"));
    EXPECT_TRUE(env.state.page.pageLoading);
    EXPECT_EQ(env.state.page.pageError, "");
    EXPECT_EQ(env.state.modal, ModalKind::None);
    EXPECT_EQ(env.repaints(), 0);
}

}  // namespace
}  // namespace qv
