// The engine against the loopback fake service. When a settings save rebuilds
// the API client: a stored encryption other than "on" rebuilds it once, a
// changed entry address (blanks aside) again, any other save keeps it. A
// rebuilt client has no configuration yet, which qv_env shows as "categories"
// null until the next bootstrap. And two threads' calls stay apart.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "native/core/qv_core.h"
#include "native/core/tests/state/child_process.h"
#include "native/core/tests/state/core_text.h"
#include "tests/support/fake_world.h"
#include "tests/support/test_env.h"

namespace qv::teststate {
namespace {

using testsupport::FakeWorld;

// The scenarios drive the engine through its qv_ calls inside a child process, and the plain tests
// at the end are their parents. A parent makes a world, writes a state file that names the world's
// domain into a temporary home and then starts the child, so the file has to be complete before
// runChild. The scenarios share bootstrap(), and the rebuild scenario reads the presence of
// categories as the sign of a client that still has its configuration.
bool hasCategories() { return !nlohmann::json::parse(take(qv_env()))["categories"].is_null(); }

// An error is recorded but does not end the scenario, so a caller that depends on the
// configuration asserts hasCategories() afterwards.
void bootstrap() {
    auto r = nlohmann::json::parse(take(qv_bootstrap()));
    EXPECT_FALSE(r.contains("error")) << r;
}

using RebuildScenario = ChildScenario;

TEST_F(RebuildScenario, OnlyWhenEncryptionWasOffOrTheEntryChanged) {
    ASSERT_EQ(take(qv_init()), "");
    EXPECT_FALSE(hasCategories());
    bootstrap();
    ASSERT_TRUE(hasCategories());

    struct Step {
        const char* name;
        const char* settings;
        bool rebuilds;
    };
    // The order matters, as each step starts from what the one before it saved. The first save
    // stores "on", so the second finds nothing to change; clearing the entry counts as a change
    // because the step before left an address stored.
    const Step steps[] = {
        {"stored encryption off", R"({"volume":40})", true},
        {"encryption now on, same entry", R"({"volume":41})", false},
        {"the text's encryption does not count", R"({"volume":42,"encryption":"off"})", false},
        {"entry changed", R"({"entry_url":"https://entry.example.com"})", true},
        {"same entry with blanks", R"({"entry_url":"  https://entry.example.com\t"})", false},
        {"entry cleared", R"({})", true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // A step that rebuilt the client left it without a configuration, and the next step could
        // not detect a rebuild from there. This works even after the entry has changed, since the
        // stored domain still belongs to the world.
        if (!hasCategories()) bootstrap();
        ASSERT_TRUE(hasCategories());
        auto saved = nlohmann::json::parse(take(qv_save_settings(s.settings)));
        EXPECT_EQ(saved["encryption"], "on");
        EXPECT_EQ(hasCategories(), !s.rebuilds);
    }
    EXPECT_EQ(nlohmann::json::parse(take(qv_env()))["domain"], testenv::getEnv("QV_TEST_DOMAIN"))
        << "a rebuilt client starts from the stored domain";
}

using RequestScenario = ChildScenario;

TEST_F(RequestScenario, TwoThreadsGetCompleteIndependentResults) {
    ASSERT_EQ(take(qv_init()), "");
    bootstrap();
    auto data = [](const char* path) {
        auto r = nlohmann::json::parse(take(qv_request("GET", path, "{}", "")), nullptr, false);
        EXPECT_EQ(r.value("code", 0), 200) << path << " " << r;
        return r.is_object() ? r["data"] : nlohmann::json();
    };
    const nlohmann::json movie = data("/home");
    const nlohmann::json hot = data("/search-hot");
    ASSERT_FALSE(movie.is_null());
    ASSERT_FALSE(hot.is_null());
    // If the two answers were equal, results swapped between the threads would go unnoticed.
    ASSERT_NE(movie, hot);

    // Sized in advance, and each thread writes only to its own vector, so no lock is needed; they
    // are read after both joins.
    std::vector<nlohmann::json> gotMovie(5), gotHot(5);
    std::thread a([&] {
        for (auto& g : gotMovie) g = data("/home");
    });
    std::thread b([&] {
        for (auto& g : gotHot) g = data("/search-hot");
    });
    a.join();
    b.join();
    for (const auto& g : gotMovie) EXPECT_EQ(g, movie);
    for (const auto& g : gotHot) EXPECT_EQ(g, hot);
}

using FirstRunScenario = ChildScenario;

// What a first run's worker does right after qv_init returns.
TEST_F(FirstRunScenario, BootstrapAtOnce) {
    ASSERT_EQ(take(qv_init()), "");
    bootstrap();
}

// The settings are spliced in as raw JSON, so they must be a complete object. The home lives until
// the child has ended.
void startOn(const FakeWorld& world, const std::string& settings, const std::string& filter) {
    testenv::TempHome home;
    testenv::writeBytes(home.statePath(), R"({"device_id":"00112233445566778899aabbccddeeff",
      "domain":")" + world.domains[0] + R"(","settings":)" +
                                              settings + "}");
    testenv::setEnv("QV_TEST_DOMAIN", world.domains[0]);
    EXPECT_EQ(runChild(filter), 0);
    // Blanked again so that a later child does not see the domain of a world that is gone.
    testenv::setEnv("QV_TEST_DOMAIN", "");
}

TEST(Service, ConcurrentRequests) {
    FakeWorld world;
    ASSERT_EQ(world.error, "");
    ASSERT_FALSE(world.domains.empty());
    startOn(world, "{}", "RequestScenario.*");
}

TEST(Service, AFirstRunsFirstRequestsCarryTheStoredDeviceId) {
    FakeWorld world;
    ASSERT_EQ(world.error, "");
    ASSERT_FALSE(world.domains.empty());
    testenv::TempHome home;
    // There is no device_id in this file, so the engine has to make one during the run.
    testenv::writeBytes(home.statePath(), R"({"domain":")" + world.domains[0] + R"("})");
    ASSERT_EQ(runChild("FirstRunScenario.*"), 0);
    const std::string id =
        nlohmann::json::parse(testenv::readBytes(home.statePath())).value("device_id", "");
    ASSERT_EQ(id.size(), 32u) << "the first run's id is stored";
    const auto log = world.stats()["log"];
    // The loop below would pass on an empty log without checking anything.
    ASSERT_FALSE(log.empty());
    for (const auto& entry : log) {
        EXPECT_EQ(entry["headers"].value("X-Device-Id", "<none>"), id) << entry["path"];
    }
}

TEST(Service, ClientRebuild) {
    FakeWorld world;
    ASSERT_EQ(world.error, "");
    ASSERT_FALSE(world.domains.empty());
    // Starts with encryption off, which the first step of the scenario relies on for its rebuild.
    startOn(world, R"({"encryption":"off"})", "RebuildScenario.*");
}

}  // namespace
}  // namespace qv::teststate
