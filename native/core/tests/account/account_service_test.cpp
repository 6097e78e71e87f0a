// Login, registration, logout and profile refresh against the fake service:
// the exact reply texts the GUI gets, the state the store keeps (in memory and
// in state.json) and what reached the service.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "internal/config/store.h"
#include "internal/device/device.h"
#include "native/core/account.h"
#include "native/core/tests/account/world_client.h"
#include "tests/support/fake_world.h"
#include "tests/support/state_texts.h"
#include "tests/support/temp_store.h"

namespace qv::core {
namespace {

using testing::clientFor;
using testsupport::FakeWorld;
using testsupport::Json;
using testsupport::TempStore;

const std::string kEmptyAuth = testsupport::kLoggedOutText;

std::string failure(int code, const std::string& message) {
    return R"({"ok":false,"code":)" + std::to_string(code) + R"(,"message":")" + message +
           R"(","auth":)" + kEmptyAuth + "}";
}

const std::string kTesterLogin =
    R"({"ok":true,"code":200,"message":"登录成功","auth":{"token":"<token>","user_id":1001,)"
    R"("username":"tester","nickname":"测试用户","avatar":"","is_vip":false,)"
    R"("vip_expire_time":"","login_at":"<time>"}})";

// The reply with the token and login time, which differ per run, replaced by
// "<token>" and "<time>" once checked to be there.
std::string masked(const std::string& reply) {
    Json j = Json::parse(reply, nullptr, false);
    if (j.is_discarded() || !j.contains("auth")) return reply;
    Json& a = j["auth"];
    if (a.value("token", "") != "") a["token"] = "<token>";
    const std::string at = a.value("login_at", "");
    if (at.size() > 20 && at != "0001-01-01T00:00:00Z" && at[10] == 'T') a["login_at"] = "<time>";
    return j.dump();
}

class Account : public ::testing::Test {
  protected:
    void SetUp() override { client = clientFor(world, *tmp.store); }
    config::Store& store() { return *tmp.store; }

    FakeWorld world;
    TempStore tmp;
    std::shared_ptr<apiclient::Client> client;
};

TEST_F(Account, LoginRepliesAndWhatTheStoreKeeps) {
    struct Case {
        const char* name;
        Json switches;  // set before the login
        std::string identifier, password;
        std::string want;  // masked reply
        std::string wantUsername;
    };
    const Case cases[] = {
        {"good login, trimmed name", Json::object(), "  tester \xE3\x80\x80", "secret123",
         kTesterLogin, "tester"},
        {"login by e-mail", Json::object(), "tester@example.com", "secret123", kTesterLogin,
         "tester"},
        {"wrong password", Json::object(), "tester", "secret12", failure(400, "用户名或密码错误"),
         ""},
        {"refusal with a blank message gives the fallback",
         {{"fixtures",
           {{{"path", "/app/v1/users/login"}, {"envelope", {{"code", 403}, {"message", " "}}}}}}},
         "tester",
         "secret123",
         failure(403, "登录失败"),
         ""},
        {"code 200 without a token",
         {{"fixtures", {{{"path", "/app/v1/users/login"}, {"data", {{"user_id", 1001}}}}}}},
         "tester",
         "secret123",
         failure(200, "登录响应缺少 token"),
         ""},
        {"unreadable data",
         {{"fixtures",
           {{{"path", "/app/v1/users/login"},
             {"data", {{"token", "qv-test-token-1001"}, {"user_id", "1001"}}}}}}},
         "tester",
         "secret123",
         failure(200, "登录响应缺少 token"),
         ""},
        {"no username in the reply: the identifier as typed, when the profile is not had",
         {{"fixtures",
           {{{"path", "/app/v1/users/login"},
             {"data", {{"token", "qv-test-token-1001"}, {"user_id", 1001}}}},
            {{"path", "/app/v1/users/me"}, {"status", 500}, {"envelope", {{"code", 500}}}}}}},
         " Tester ",
         "secret123",
         R"({"ok":true,"code":200,"message":"ok","auth":{"token":"<token>","user_id":1001,)"
         R"("username":" Tester ","nickname":"","avatar":"","is_vip":false,)"
         R"("vip_expire_time":"","login_at":"<time>"}})",
         " Tester "},
        {"the profile refresh right after the login says 401",
         {{"fixtures",
           {{{"path", "/app/v1/users/me"},
             {"status", 401},
             {"envelope", {{"code", 401}, {"message", "x"}}}}}}},
         "tester",
         "secret123",
         failure(401, "登录已过期，请重新登录"),
         ""},
        {"service unreachable",
         {{"down", {0}}},
         "tester",
         "secret123",
         failure(0, "服务器拒绝连接"),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.switches({{"fixtures", nullptr}, {"down", nullptr}});
        store().update([](config::State& s) { config::clearAuth(s); });
        world.switches(c.switches);

        const std::string reply = login(store(), *client, c.identifier, c.password, true);
        EXPECT_EQ(masked(reply), c.want) << reply;
        EXPECT_EQ(store().auth().username, c.wantUsername);
        if (c.wantUsername.empty()) {
            EXPECT_EQ(store().token(), "");
        } else {
            // What the GUI was given is what the core holds.
            EXPECT_EQ(Json::parse(reply)["auth"]["token"], store().token());
        }
    }
}

TEST_F(Account, LoginSendsTheTrimmedNameAndTheUntouchedPassword) {
    login(store(), *client, " tester\t", " secret123 ", true);
    auto log = world.log("/app/v1/users/login");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0]["sealed"].get<bool>());
    EXPECT_EQ(log[0]["plaintext"], R"({"username":"tester","password":" secret123 "})");
}

TEST_F(Account, RememberedLoginIsWrittenProtectedSessionLoginIsNot) {
    const std::string remembered = login(store(), *client, "tester", "secret123", true);
    ASSERT_TRUE(Json::parse(remembered)["ok"].get<bool>()) << remembered;
    const std::string token = store().token();
    Json file = tmp.file();
    EXPECT_EQ(file["auth"]["username"], "tester");
    EXPECT_NE(file["auth"]["token"], "");
    EXPECT_NE(file["auth"]["token"], token);

    const std::string session = login(store(), *client, "vipuser", "secret123", false);
    ASSERT_TRUE(Json::parse(session)["ok"].get<bool>()) << session;
    EXPECT_EQ(store().auth().username, "vipuser");
    EXPECT_TRUE(store().auth().sessionOnly);
    file = tmp.file();
    EXPECT_EQ(file["auth"].dump(), kEmptyAuth);
}

// A login the store could not write is refused, and the core does not go on
// holding it: the login before it stays, in memory and in the file, also
// after a later change is written.
TEST_F(Account, LoginThatCannotBeSavedIsNotKept) {
    ASSERT_TRUE(
        Json::parse(login(store(), *client, "tester", "secret123", true))["ok"].get<bool>());
    const std::string before = store().token();

    // The temporary file of the atomic write cannot be created.
    std::filesystem::create_directory(tmp.path + ".tmp");
    const std::string reply = login(store(), *client, "vipuser", "secret123", true);
    EXPECT_EQ(reply, failure(200, "保存登录态失败"));
    EXPECT_EQ(store().auth().username, "tester");
    EXPECT_EQ(store().token(), before);

    std::filesystem::remove(tmp.path + ".tmp");
    ASSERT_EQ(store().update([](config::State& s) { config::addSearchHistory(s, "x"); }), "");
    EXPECT_EQ(tmp.file()["auth"]["username"], "tester");
}

TEST_F(Account, RegisterRepliesAndBody) {
    struct Case {
        const char* name;
        std::string username, email, password, code;
        std::string want;
    };
    const Case cases[] = {
        {"new account", " newuser1 ", " new1@example.com ", " pass word ", " 123456 ",
         R"({"ok":true,"code":200,"message":"注册成功","auth":{"token":"<token>","user_id":2001,)"
         R"("username":"newuser1","nickname":"newuser1","avatar":"","is_vip":false,)"
         R"("vip_expire_time":"","login_at":"<time>"}})"},
        {"wrong code", "newuser2", "new2@example.com", "password", "654321",
         failure(400, "验证码错误或已过期")},
        {"name taken", "tester", "other@example.com", "password", "123456",
         failure(409, "用户名已被占用")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.clearStats();
        const std::string reply =
            registerAccount(store(), *client, c.username, c.email, c.password, c.code);
        EXPECT_EQ(masked(reply), c.want) << reply;
    }
    // Registration is always remembered.
    EXPECT_EQ(tmp.file()["auth"]["username"], "newuser1");

    world.clearStats();
    registerAccount(store(), *client, " abcd1 ", " a@b.cd ", " pw ", " 123456 ");
    auto log = world.log("/app/v1/users/register");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["plaintext"],
              R"({"username":"abcd1","email":"a@b.cd","password":" pw ","code":"123456",)"
              R"("register_source":"windows"})");
}

TEST_F(Account, RefreshProfile) {
    // No login: no request at all.
    EXPECT_EQ(refreshProfile(store(), *client), R"({"auth":)" + kEmptyAuth + R"(,"profile":null})");
    EXPECT_EQ(world.count("GET /app/v1/users/me"), 0);

    ASSERT_TRUE(
        Json::parse(login(store(), *client, "vipuser", "secret123", false))["ok"].get<bool>());
    const std::string reply = refreshProfile(store(), *client);
    EXPECT_EQ(
        masked(reply),
        R"({"auth":{"token":"<token>","user_id":1002,"username":"vipuser",)"
        R"("nickname":"会员用户","avatar":"","is_vip":true,)"
        R"("vip_expire_time":"2099-12-31 23:59:59","login_at":"<time>"},)"
        R"("profile":{"id":1002,"username":"vipuser","email":"vip@example.com",)"
        R"("nickname":"会员用户","avatar":"","qq":"","vip_expire_time":"2099-12-31 23:59:59",)"
        R"("balance":300.0,"coin":999,"group_name":"VIP会员",)"
        R"("register_time":"2023-08-01 20:00:00","is_vip":true}})");

    // A failed refresh leaves the login as it was.
    const Json held = Json::parse(reply)["auth"];
    world.switches({{"reply", {{"status", 500}, {"path", "/app/v1/users/me"}, {"times", 1}}}});
    EXPECT_EQ(refreshProfile(store(), *client),
              R"({"auth":)" + held.dump() + R"(,"profile":null})");
    EXPECT_EQ(store().auth().username, "vipuser");

    // The service no longer knows the token: the login has expired.
    world.switches({{"fixtures",
                     {{{"path", "/app/v1/users/me"},
                       {"status", 401},
                       {"envelope", {{"code", 401}, {"message", "x"}}}}}}});
    EXPECT_EQ(refreshProfile(store(), *client),
              R"({"auth":)" + kEmptyAuth + R"(,"expired":true,"profile":null})");
    EXPECT_EQ(store().token(), "");
}

TEST_F(Account, Logout) {
    EXPECT_EQ(logout(store(), *client), R"({"ok":true})");
    EXPECT_EQ(world.count("POST /app/v1/users/logout"), 0);

    ASSERT_TRUE(
        Json::parse(login(store(), *client, "tester", "secret123", true))["ok"].get<bool>());
    const std::string token = store().token();
    EXPECT_EQ(logout(store(), *client), R"({"ok":true})");
    auto log = world.log("/app/v1/users/logout");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["plaintext"], "{}");
    EXPECT_EQ(log[0]["headers"]["Authorization"], "Bearer " + token);
    EXPECT_EQ(store().token(), "");
    EXPECT_EQ(tmp.file()["auth"].dump(), kEmptyAuth);

    // The service failing to answer does not keep anybody logged in.
    ASSERT_TRUE(
        Json::parse(login(store(), *client, "tester", "secret123", true))["ok"].get<bool>());
    world.switches({{"down", {0}}});
    EXPECT_EQ(logout(store(), *client), R"({"ok":true})");
    EXPECT_EQ(store().token(), "");
}

// Login and registration change something at the service: once the request
// may have reached it, it is not sent again, so a lost reply cannot log in
// twice or register an account that the second try then finds taken.
TEST(AccountResend, NotResentOnceTheServiceMayHaveActed) {
    struct Case {
        const char* name;
        Json switches;
        bool registration;
        std::string route;
        int wantSent;
        std::string want;  // masked reply; "" for a failure in the transport's own words
    };
    const Case cases[] = {
        {"login reply later than the time-out",
         {{"delay", {{"ms", 3000}, {"path", "/app/v1/users/login"}, {"times", 1}}}},
         false,
         "POST /app/v1/users/login",
         1,
         failure(0, "网络超时，请检查网络")},
        {"registration reply later than the time-out",
         {{"delay", {{"ms", 3000}, {"path", "/app/v1/users/register"}, {"times", 1}}}},
         true,
         "POST /app/v1/users/register",
         1,
         failure(0, "网络超时，请检查网络")},
        {"connection closed after the login arrived",
         {{"drop", {{"mode", "close"}, {"path", "/app/v1/users/login"}, {"times", 1}}}},
         false,
         "POST /app/v1/users/login",
         1,
         ""},
        {"a 503 reply means not acted on: sent again",
         {{"reply", {{"status", 503}, {"path", "/app/v1/users/login"}, {"times", 1}}}},
         false,
         "POST /app/v1/users/login",
         2,
         kTesterLogin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld world;
        TempStore tmp;
        apiclient::TransportOptions opts;
        opts.connectTimeout = std::chrono::milliseconds(1000);
        opts.totalTimeout = std::chrono::milliseconds(1000);
        opts.userAgent = device::userAgent();
        auto client = clientFor(world, *tmp.store,
                                apiclient::makeSystemTransport(opts, apiclient::systemClock()));
        world.switches(c.switches);
        const std::string reply =
            c.registration ? registerAccount(*tmp.store, *client, "fresh01", "fresh01@example.com",
                                             "secret123", "123456")
                           : login(*tmp.store, *client, "tester", "secret123", true);
        if (c.want.empty()) {
            const Json j = Json::parse(reply);
            EXPECT_EQ(j["ok"], false) << reply;
            EXPECT_EQ(j["code"], 0) << reply;
            EXPECT_EQ(j["auth"].dump(), kEmptyAuth) << reply;
        } else {
            EXPECT_EQ(masked(reply), c.want) << reply;
        }
        EXPECT_EQ(world.count(c.route), c.wantSent);
    }
}

}  // namespace
}  // namespace qv::core
