// The online report as the service receives it, through the real client.
#include <gtest/gtest.h>

#include <string>

#include "internal/device/device.h"
#include "native/core/engine.h"
#include "native/core/online_reporter.h"
#include "native/core/tests/account/world_client.h"
#include "tests/support/fake_world.h"
#include "tests/support/temp_store.h"

namespace qv::core {
namespace {

using testing::clientFor;
using testsupport::FakeWorld;
using testsupport::Json;
using testsupport::TempStore;

const char* const kDeviceId = "0123456789abcdef0123456789abcdef";

std::string wireBody(const std::string& event, int seconds) {
    Json j = Json::object();
    j["app_version"] = "1.0.6";
    j["device_id"] = kDeviceId;
    j["device_name"] = device::Name();
    j["duration"] = seconds;
    j["event"] = event;
    j["platform"] = "windows";
    return j.dump();
}

TEST(OnlineReport, SentSealedWithItsSixMembers) {
    struct Case {
        const char* name;
        Json switches;
        std::string event;
        int seconds;
        bool want;
    };
    const Case cases[] = {
        {"launch", Json::object(), "launch", 0, true},
        {"heartbeat", Json::object(), "heartbeat", 1800, true},
        {"refused by the service",
         {{"fixtures",
           {{{"path", "/app/v1/client/report"},
             {"envelope", {{"code", 400}, {"message", "未知的上报事件"}}}}}}},
         "heartbeat",
         5,
         false},
        {"service unreachable", {{"down", {0}}}, "heartbeat", 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld world;
        TempStore tmp;
        tmp.store->update([](config::State& s) { s.deviceId = kDeviceId; });
        auto client = clientFor(world, *tmp.store);
        world.switches(c.switches);
        world.clearStats();

        EXPECT_EQ(sendOnlineReport(*client, *tmp.store, c.event, c.seconds), c.want);
        if (c.switches.contains("down")) continue;
        auto log = world.log("/app/v1/client/report");
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(log[0]["sealed"].get<bool>());
        EXPECT_EQ(log[0]["method"], "POST");
        EXPECT_EQ(log[0]["plaintext"], wireBody(c.event, c.seconds));
    }
}

// The whole road: the reporter's first pass sends the launch through the
// client as soon as it is started.
TEST(OnlineReport, ReporterLaunchReachesTheService) {
    FakeWorld world;
    TempStore tmp;
    tmp.store->update([](config::State& s) { s.deviceId = kDeviceId; });
    auto client = clientFor(world, *tmp.store);
    OnlineReporter reporter;
    reporter.start([&](const std::string& event, int64_t seconds) {
        return sendOnlineReport(*client, *tmp.store, event, seconds);
    });
    reporter.waitIdle();
    const Json reports = world.state()["reports"];
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].dump(), wireBody("launch", 0));
    reporter.stop();
}

// The engine's report function follows the engine's current client.
TEST(OnlineReport, EngineReportUsesTheCurrentClient) {
    FakeWorld first, second;
    TempStore tmp;
    tmp.store->update([](config::State& s) { s.deviceId = kDeviceId; });
    Engine engine;
    engine.store = std::move(tmp.store);
    auto report = engineReport(engine);
    EXPECT_FALSE(report("launch", 0));  // no client yet

    engine.replaceClient(clientFor(first, *engine.store));
    EXPECT_TRUE(report("launch", 0));
    // The second client starts from its own world's entry, not the stored domain.
    engine.store->update([](config::State& s) { s.domain.clear(); });
    engine.replaceClient(clientFor(second, *engine.store));
    EXPECT_TRUE(report("heartbeat", 7));

    ASSERT_EQ(first.state()["reports"].size(), 1u);
    EXPECT_EQ(first.state()["reports"][0].dump(), wireBody("launch", 0));
    ASSERT_EQ(second.state()["reports"].size(), 1u);
    EXPECT_EQ(second.state()["reports"][0].dump(), wireBody("heartbeat", 7));
    tmp.store = std::move(engine.store);  // the folder outlives the store
}

}  // namespace
}  // namespace qv::core
