// qv_bootstrap and qv_request through the exported interface, on an engine
// whose state.json names a domain of the fake service (the built-in entry is
// never needed: the stored domain answers). One engine per process, so this
// program holds one test.
#include <gtest/gtest.h>

#include "native/core/qv_core.h"
#include "tests/support/fake_world.h"
#include "tests/support/test_env.h"

namespace qv::core::testing {
namespace {

using testsupport::FakeWorld;
using testsupport::Json;

std::string take(char* p) {
    std::string s = p ? p : "";
    qv_free(p);
    return s;
}

TEST(ServiceExports, BootstrapAndSealedRequest) {
    EXPECT_EQ(take(qv_request("GET", "home", "", "")), R"({"ok":false,"message":"序列化失败"})")
        << "before qv_init";

    FakeWorld world;
    ASSERT_FALSE(world.domains.empty());
    testenv::TempHome home;
    testenv::writeBytes(home.statePath(), Json{{"domain", world.domains[0]}}.dump());
    char* err = qv_init();
    ASSERT_EQ(err, nullptr) << err;

    Json result = Json::parse(take(qv_bootstrap()));
    EXPECT_FALSE(result.contains("error")) << result.dump();
    EXPECT_EQ(result["domain"], world.domains[0]);
    EXPECT_EQ(result["version"]["version"], "1.0.6");
    EXPECT_TRUE(result["config"]["categories"].is_array());

    Json env = Json::parse(
        take(qv_request("get", "users/check-username", R"({"username":"nobodyhere"})", nullptr)));
    EXPECT_EQ(env["code"], 200) << env.dump();
    EXPECT_EQ(env["data"]["username"], "nobodyhere");
    EXPECT_EQ(env["http_status"], 200);

    // A good bootstrap starts the online reporter, whose first report is the
    // launch; it arrives from the reporter's first pass, so wait for it.
    ASSERT_TRUE(world.waitFor("/app/v1/client/report")) << world.stats()["log"].dump(1);
    auto reports = world.log("/app/v1/client/report");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].value("plaintext", "").find("\"event\":\"launch\""), std::string::npos);

    // The program's timer ticks the reporter every 500 ms: before its 300 s
    // are up a tick sends nothing.
    for (int i = 0; i < 4; ++i) qv_online_tick();
    EXPECT_EQ(world.log("/app/v1/client/report").size(), 1u);

    // The program stops the reporter at the end of the session and again on
    // its way out: the second call is a no-op by design, and so is a tick.
    qv_online_active(1);
    qv_online_stop();
    const size_t afterFirst = world.log("/app/v1/client/report").size();
    qv_online_active(1);
    qv_online_stop();
    qv_online_tick();
    qv_online_active(0);
    EXPECT_EQ(world.log("/app/v1/client/report").size(), afterFirst);

    // Null arguments read as empty texts; an empty method is refused.
    Json root = Json::parse(take(qv_request(nullptr, nullptr, nullptr, nullptr)));
    EXPECT_EQ(root["code"], 0) << root.dump();
    EXPECT_EQ(root["message"], "请求方法无效");
}

}  // namespace
}  // namespace qv::core::testing
