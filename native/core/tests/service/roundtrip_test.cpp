// The engine's client against the fake service through the real transport:
// bootstrap, sealed calls, session renewal, domain rotation and an ended
// login, as the service and state.json see them.
#include <gtest/gtest.h>

#include "native/core/client_factory.h"
#include "native/core/exports_service.h"
#include "tests/support/fake_world.h"
#include "tests/support/temp_store.h"

namespace qv::core::testing {
namespace {

using testsupport::FakeWorld;
using testsupport::Json;

// Each test starts a fake world, points a client at its entry address, makes its calls and then
// compares up to three views: the returned envelope, the request log the world keeps, and the
// stored state. start() has to come first, because login() and makeClient() use the store and
// world it sets. A login is stored before the bootstrap. Faults are switched on after the
// bootstrap, so that the client already has a working configuration when they strike; the one
// exception is the test in which the entry itself is down.
class ServiceTest : public ::testing::Test {
  protected:
    // Can be called again within one test. The options arrive by value, so setting the window here
    // does not touch the caller's object, and it overrides a window the caller gave.
    void start(Json worldOptions = Json::object()) {
        worldOptions["exchange_window"] = 300;
        world = std::make_unique<FakeWorld>(worldOptions);
        tmp.reopen();
        // Taken again after every reopen, because the pointer only borrows from tmp and could
        // otherwise still name the store of an earlier start().
        store = tmp.store.get();
    }
    // The engine's client, with this world's entry in place of the built-in one.
    std::shared_ptr<apiclient::Client> makeClient() {
        apiclient::Options o = clientOptions(*store);
        o.entryUrl = world->entry;
        return apiclient::Client::New(std::move(o));
    }
    // Writes the login straight into the store, so no sign-in call shows up in the world's log.
    // The token and id given here are the ones the request headers are later compared with.
    void login(const std::string& token, int64_t userId) {
        store->update([&](config::State& s) {
            config::Auth a;
            a.token = token;
            a.userId = userId;
            a.username = "tester";
            config::setAuth(s, a);
        });
    }
    // Fetches fresh statistics on each call, so it sees requests made just before. The path is a
    // plain key, slashes included, not a JSON pointer; a path that was never requested gives null.
    Json lastLogOf(const std::string& path) {
        Json stats = world->stats();
        return stats["last"].value(path, Json());
    }

    // Declared before world and therefore destroyed after it. The clients are locals of the tests
    // and are gone before either.
    testsupport::TempStore tmp;
    std::unique_ptr<FakeWorld> world;
    // Not owned, and null until start() has run.
    config::Store* store = nullptr;
};

TEST_F(ServiceTest, BootstrapOnAFirstRunAdoptsTheEntrysDomain) {
    start();
    auto client = makeClient();
    Json result = Json::parse(bootstrap(*client, *store));
    // The keys are compared as a sequence, so the order in which bootstrap writes them counts.
    // Sorted keys would read auth, config, domain, version and fail.
    std::vector<std::string> keys;
    for (auto it = result.begin(); it != result.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"config", "version", "domain", "auth"}));
    EXPECT_EQ(result["domain"], world->domains[0]);
    EXPECT_EQ(result["config"]["domain"], world->domains[0]);
    EXPECT_EQ(result["version"]["version"], "1.0.6");
    // Without a login the auth record is still there, with an empty token.
    EXPECT_EQ(result["auth"]["token"], "");

    // The adopted domain must also reach the disk, since the next run starts from the file.
    Json file = tmp.file();
    EXPECT_EQ(file["domain"], world->domains[0]);
    EXPECT_EQ(file["danmaku_get"], world->danmakuGet);
    Json stats = world->stats();
    // The entry's configuration, then the version and configuration of the
    // domain it names.
    std::vector<std::string> trail;
    // Server and path are joined so that a right path sent to the wrong server fails too.
    for (const auto& l : stats["log"]) {
        trail.push_back(l["server"].get<std::string>() + " " + l["path"].get<std::string>());
    }
    // The whole log is compared, so an extra, repeated or reordered request fails as well.
    EXPECT_EQ(trail, (std::vector<std::string>{"entry /app/v1/config", "domain /app/v1/version",
                                               "domain /app/v1/config"}));
}

TEST_F(ServiceTest, BootstrapWithTheEntryDownReportsIt) {
    start(Json{{"down", {"entry"}}});
    auto client = makeClient();
    Json result = Json::parse(bootstrap(*client, *store));
    EXPECT_TRUE(result["version"].is_null());
    // rfind from position 0 returns 0 only when the text begins with the prefix. What follows the
    // prefix is not checked.
    EXPECT_EQ(result["error"].get<std::string>().rfind("入口获取配置失败: ", 0), 0u)
        << result.dump();
    // With no domain to adopt, the result names the entry address itself.
    EXPECT_EQ(result["domain"], world->entry);
}

TEST_F(ServiceTest, SealedRequestRoundTrip) {
    start();
    login("qv-test-token-1001", 1001);
    auto client = makeClient();
    bootstrap(*client, *store);
    // The method is in lower case and the path has no leading slash; the log below shows GET and
    // /app/v1/users/me, so the client normalises both.
    Json env = Json::parse(client->request("get", "users/me", "", ""));
    EXPECT_EQ(env["code"], 200) << env.dump();
    EXPECT_EQ(env["http_status"], 200);
    EXPECT_EQ(env["data"]["username"], "tester");

    Json log = lastLogOf("/app/v1/users/me");
    // A sealed call travels as POST whatever its method is. The real method goes in X-Qv-Method,
    // and the service reports it as "method".
    EXPECT_EQ(log["wire_method"], "POST");
    EXPECT_EQ(log["method"], "GET");
    EXPECT_EQ(log["sealed"], true);
    // An empty query and an empty body are still sealed, as an empty JSON object.
    EXPECT_EQ(log["plaintext"], "{}");
    const Json& h = log["headers"];
    EXPECT_EQ(h.value("X-Qv-Method", ""), "GET");
    EXPECT_EQ(h.value("Authorization", ""), "Bearer qv-test-token-1001");
    EXPECT_EQ(h.value("X-User-Id", ""), "1001");
    EXPECT_EQ(h.value("X-Platform", ""), "windows");
    EXPECT_EQ(h.value("X-App-Version", ""), "1.0.6");
    EXPECT_EQ(h.value("X-Device-Id", "<none>"), store->snapshot().deviceId);
    EXPECT_EQ(h.value("Content-Type", ""), "application/octet-stream");

    // A query and a body that travel sealed.
    Json posted = Json::parse(
        client->request("POST", "/movie/101/comments", "", R"({"content":"好看","rating":5})"));
    // Integer division accepts the whole 2xx range: 201 / 100 is 2, while 404 / 100 is 4.
    EXPECT_EQ(posted["code"].get<int>() / 100, 2) << posted.dump();
    EXPECT_EQ(lastLogOf("/app/v1/movie/101/comments")["plaintext"],
              R"({"content":"好看","rating":5})");
    Json listed = Json::parse(client->request("GET", "movie/101/comments", R"({"page":2})", ""));
    EXPECT_EQ(listed["code"], 200) << listed.dump();
    // This GET has replaced the POST as the last entry for the path. The number 2 arrives as the
    // text "2", because query values are sent as strings.
    EXPECT_EQ(lastLogOf("/app/v1/movie/101/comments")["plaintext"], R"({"page":"2"})");
}

TEST_F(ServiceTest, ForgottenSessionIsRenewedOnce) {
    start();
    auto client = makeClient();
    bootstrap(*client, *store);
    EXPECT_EQ(Json::parse(client->request("GET", "home", "", ""))["code"], 200);
    // The first call has already opened a session, so the client goes on using one that the
    // service no longer knows.
    world->switches(Json{{"forget_sessions", true}});
    EXPECT_EQ(Json::parse(client->request("GET", "home", "", ""))["code"], 200);
    Json stats = world->stats();
    // One exchange for the first session and one for its renewal. A third would mean that the
    // client renewed more than once.
    EXPECT_EQ(stats["exchanges"], 2);
    std::vector<int> homeStatuses;
    for (const auto& l : stats["log"]) {
        if (l["path"] == "/app/v1/home") homeStatuses.push_back(l["status"]);
    }
    EXPECT_EQ(homeStatuses, (std::vector<int>{200, 403, 200}));  // rejected once, sent again
}

TEST_F(ServiceTest, UnreachableDomainRotatesToTheOneTheEntryNames) {
    start(Json{{"domains", 2}});
    auto client = makeClient();
    bootstrap(*client, *store);
    // The rotation below proves something only if the client starts on the first domain, so the
    // test stops here otherwise.
    ASSERT_EQ(client->domain(), world->domains[0]);
    // Domain 0 stops answering and the entry now names domain 1, so asking the entry again is what
    // leads the client to a working address.
    world->switches(Json{{"down", {0}}, {"config_domain", 1}});
    Json env = Json::parse(client->request("GET", "home", "", ""));
    EXPECT_EQ(env["code"], 200) << env.dump();
    EXPECT_EQ(client->domain(), world->domains[1]);
    // The new domain is saved as well, not just used by this client.
    EXPECT_EQ(tmp.file()["domain"], world->domains[1]);
}

TEST_F(ServiceTest, RedirectIsHandedBackNotFollowed) {
    start();
    auto client = makeClient();
    bootstrap(*client, *store);
    // The location is a live address of the same world, so a followed redirect would bring an
    // answer from there and the message would not report HTTP 301.
    world->switches(Json{
        {"redirect", {{"status", 301}, {"location", world->entry}, {"path", "/app/v1/home"}}}});
    Json env = Json::parse(client->request("GET", "home", "", ""));
    EXPECT_EQ(env["code"], 0);
    EXPECT_EQ(env["message"].get<std::string>().rfind("服务端返回非 JSON（HTTP 301）: ", 0), 0u)
        << env.dump();
    // Non-JSON counts as an unreachable domain: one recovery, one more series.
    Json stats = world->stats();
    // One request in the first series and one after the recovery. The count also shows that the
    // recovery is not repeated when the second answer is no better.
    EXPECT_EQ(stats["by_route"]["GET /app/v1/home"], 2);
}

TEST_F(ServiceTest, ExpiredLoginIsEndedWhenTheCallCarriedIt) {
    start();
    login("qv-test-token-1001", 1001);
    auto client = makeClient();
    bootstrap(*client, *store);
    // "times" limits the forced 401 to a single answer on this one path.
    world->switches(Json{{"reply",
                          {{"status", 401},
                           {"error_type", "auth_required"},
                           {"path", "/app/v1/users/me"},
                           {"times", 1}}}});
    Json env = Json::parse(client->request("GET", "users/me", "", ""));
    EXPECT_EQ(env["http_status"], 401) << env.dump();
    // The login is dropped in memory and, on the next line, in the file; if it stayed in the file,
    // the next start would bring the ended login back.
    EXPECT_EQ(store->auth().token, "");
    EXPECT_EQ(tmp.file()["auth"]["token"], "");
}

// A call that changes something is sent once unless the service cannot have
// seen it: the transports must tell a refused connection from a lost reply,
// and must not re-send on their own (libcurl does so by default when a reused
// connection dies before the reply).
TEST_F(ServiceTest, ChangingCallsAreNotSentTwice) {
    const std::string path = "/app/v1/movie/101/comments";
    const std::string body = R"({"content":"好看","rating":5})";
    struct Case {
        const char* name;
        Json faults;
    } cases[] = {
        {"connection cut before the reply",
         Json{{"drop", {{"mode", "reset"}, {"path", path}, {"method", "POST"}}}}},
        {"bad gateway", Json{{"reply", {{"status", 502}, {"path", path}, {"method", "POST"}}}}},
    };
    // Every case calls start() again, so its request counts begin at zero and no fault is left
    // over from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        login("qv-test-token-1001", 1001);
        auto client = makeClient();
        bootstrap(*client, *store);
        world->switches(c.faults);
        Json env = Json::parse(client->request("POST", "/movie/101/comments", "", body));
        EXPECT_EQ(env["code"], 0) << env.dump();
        // Both faults end the same way for the caller, although the 502 did bring a reply: in
        // either case the service may already have acted on the call.
        EXPECT_EQ(env["error"]["type"], "network_error");
        Json stats = world->stats();
        // The default of 0 makes a request that never arrived show up as 0 against 1. A re-send
        // would give 2.
        EXPECT_EQ(stats["by_route"].value("POST " + path, 0), 1) << stats["log"].dump(1);
    }
}

TEST_F(ServiceTest, ChangingCallMovesOnWhenTheDomainRefusesConnections) {
    start(Json{{"domains", 2}});
    login("qv-test-token-1001", 1001);
    auto client = makeClient();
    bootstrap(*client, *store);
    // A refused connection means that nothing was delivered, so here even a changing call may go
    // to another domain.
    world->switches(Json{{"down", {0}}, {"config_domain", 1}});
    Json env = Json::parse(
        client->request("POST", "/movie/101/comments", "", R"({"content":"好看","rating":5})"));
    EXPECT_EQ(env["code"].get<int>() / 100, 2) << env.dump();
    int posted = 0;
    Json stats = world->stats();
    for (const auto& l : stats["log"]) {
        if (l["path"] == "/app/v1/movie/101/comments") {
            ++posted;
            // Domain 0 must not have logged the comment at all; together with the count below,
            // this shows one delivery, to domain 1.
            EXPECT_EQ(l["domain"], 1);
        }
    }
    EXPECT_EQ(posted, 1);
}

}  // namespace
}  // namespace qv::core::testing
