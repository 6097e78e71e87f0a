// qv_init and the calls around it, each start in a child process of its own:
// the calls that work before it, a failed and a later good start, the first
// run's file, broken files, a clear-text token and a Chinese user folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "native/core/qv_core.h"
#include "native/core/tests/state/child_process.h"
#include "native/core/tests/state/core_text.h"
#include "tests/support/state_texts.h"
#include "tests/support/test_env.h"

namespace qv::teststate {
namespace {

using testenv::readBytes;
using testenv::TempHome;
using testenv::utf8Of;
using testenv::writeBytes;
using testsupport::kDefaultSettingsText;
using testsupport::kLoggedOutText;
namespace fs = std::filesystem;

const char* const kGeneric = R"({"ok":false,"message":"序列化失败"})";
// The first run's file, with the device id it was given replaced by X.
const std::string kFirstRunFile = testsupport::defaultStateFile("X");

// The file with its 32-digit device id cut out; the id goes to id.
std::string withoutDeviceId(const std::string& file, std::string& id) {
    static const std::regex re("\"device_id\": \"([0-9a-f]{32})\"");
    std::smatch m;
    if (!std::regex_search(file, m, re)) return file;
    id = m[1];
    return m.prefix().str() + "\"device_id\": \"X\"" + m.suffix().str();
}

// ---- scenarios (child side) --------------------------------------------------

using StartScenario = ChildScenario;

TEST_F(StartScenario, BeforeInitThenFirstStart) {
    qv_free(nullptr);
    qv_online_active(1);
    qv_online_active(0);
    qv_online_tick();
    qv_online_stop();
    EXPECT_EQ(take(qv_user_agent()), "Lumavo PC App/1.0.6 (windows; amd64)");
    EXPECT_EQ(qv_auth_field_error("username", "abcd", ""), nullptr);
    EXPECT_NE(take(qv_auth_field_error("username", "a", "")), "");
    EXPECT_EQ(take(qv_update_status()), "null");
    EXPECT_NE(take(qv_cdn_reason("connection reset", nullptr)), "");

    auto beforeEngine = [] {
        EXPECT_EQ(take(qv_auth()), kGeneric);
        EXPECT_EQ(take(qv_settings()), kGeneric);
        EXPECT_EQ(take(qv_save_settings("{}")), kGeneric);
        EXPECT_EQ(take(qv_reset_settings()), kGeneric);
        EXPECT_EQ(take(qv_env()), kGeneric);
        EXPECT_EQ(take(qv_search_history()), kGeneric);
        qv_set_domain("https://api.example.com");
        qv_add_search_history("x");
        qv_clear_search_history();
    };
    beforeEngine();

    // APPDATA is empty: the start fails and leaves no engine behind.
    EXPECT_EQ(take(qv_init()), "%AppData% is not defined");
    beforeEngine();
    qv_online_stop();

    testenv::setEnv("APPDATA", testenv::getEnv("QV_TEST_APPDATA"));
    EXPECT_EQ(qv_init(), nullptr);
    EXPECT_EQ(qv_init(), nullptr) << "a second start changes nothing";
    EXPECT_EQ(take(qv_settings()), kDefaultSettingsText);
    EXPECT_EQ(take(qv_auth()), kLoggedOutText);
    EXPECT_EQ(take(qv_search_history()), "[]");
    qv_online_tick();  // no bootstrap yet: nothing to tick
    qv_online_active(1);
    qv_online_stop();
}

TEST_F(StartScenario, InitOnly) {
    ASSERT_EQ(take(qv_init()), "");
    EXPECT_EQ(take(qv_settings()), kDefaultSettingsText);
    EXPECT_EQ(take(qv_auth()), kLoggedOutText);
    auto env = nlohmann::json::parse(take(qv_env()));
    EXPECT_EQ(env["config_path"], testenv::getEnv("QV_TEST_STATE_PATH"));
}

TEST_F(StartScenario, ClearTextTokenThenSave) {
    ASSERT_EQ(take(qv_init()), "");
    auto auth = nlohmann::json::parse(take(qv_auth()));
    EXPECT_EQ(auth["token"], "clear-token-7");
    EXPECT_EQ(auth["user_id"], 7);
    EXPECT_EQ(auth["login_at"], "2026-12-21T11:43:23.5+08:00");
    EXPECT_NE(take(qv_save_settings("{}")).find("\"volume\":80"), std::string::npos);
}

TEST_F(StartScenario, TokenReadBack) {
    ASSERT_EQ(take(qv_init()), "");
    auto auth = nlohmann::json::parse(take(qv_auth()));
    EXPECT_EQ(auth["token"], "clear-token-7");
}

// ---- parent side ---------------------------------------------------------------

TEST(Start, FirstRunWritesTheDefaultFile) {
    TempHome home("深 层/AppData/Roaming");
    testenv::setEnv("QV_TEST_APPDATA", utf8Of(home.appData()));
    testenv::setEnv("APPDATA", "");
    ASSERT_EQ(runChild("StartScenario.BeforeInitThenFirstStart"), 0);
    testenv::setEnv("QV_TEST_APPDATA", "");

    ASSERT_TRUE(fs::exists(home.statePath()));
    std::string id;
    EXPECT_EQ(withoutDeviceId(readBytes(home.statePath()), id), kFirstRunFile);
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id[12], '4');
    EXPECT_FALSE(fs::exists(home.statePath().string() + ".tmp"));
}

TEST(Start, ChineseUserFolder) {
    TempHome home("Users/张伟/AppData/Roaming");
    testenv::setEnv("QV_TEST_STATE_PATH", utf8Of(home.statePath()));
    ASSERT_EQ(runChild("StartScenario.InitOnly"), 0);
    testenv::setEnv("QV_TEST_STATE_PATH", "");
    ASSERT_TRUE(fs::exists(home.statePath()));
    std::string id;
    EXPECT_EQ(withoutDeviceId(readBytes(home.statePath()), id), kFirstRunFile);
}

TEST(Start, BrokenFiles) {
    struct Case {
        const char* name;
        std::string file;
        bool keepsId;
    };
    const Case cases[] = {
        {"volume as text, no usable id", R"({"device_id":"abc","settings":{"volume":"80"},
          "auth":{"token":"t","user_id":5,"username":"u"}})",
         false},
        {"not JSON", "{\"domain\": \"https://api.exa", false},
        {"volume as text, id readable", R"({"device_id":"00112233445566778899aabbccddeeff",
          "settings":{"volume":"80"},"auth":{"token":"t","user_id":5,"username":"u"}})",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        writeBytes(home.statePath(), c.file);
        testenv::setEnv("QV_TEST_STATE_PATH", utf8Of(home.statePath()));
        ASSERT_EQ(runChild("StartScenario.InitOnly"), 0);
        const std::string copy = home.statePath().string() + ".broken";
        EXPECT_EQ(readBytes(copy), c.file);
        if (c.keepsId) {
            EXPECT_EQ(readBytes(home.statePath()),
                      testsupport::defaultStateFile("00112233445566778899aabbccddeeff"))
                << "a fresh file that keeps the readable device id";
        } else {
            std::string id;
            EXPECT_EQ(withoutDeviceId(readBytes(home.statePath()), id), kFirstRunFile)
                << "a fresh file: new id, defaults, no login";
            EXPECT_EQ(id.size(), 32u);
        }
        // The next start finds the fresh file: no second copy, no change.
        const std::string fresh = readBytes(home.statePath());
        fs::remove(copy);
        ASSERT_EQ(runChild("StartScenario.InitOnly"), 0);
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_EQ(readBytes(home.statePath()), fresh);
    }
    testenv::setEnv("QV_TEST_STATE_PATH", "");
}

TEST(Start, ClearTextTokenIsReadAndSavedProtected) {
    TempHome home;
    writeBytes(home.statePath(), R"({"device_id":"00112233445566778899aabbccddeeff",
      "auth":{"token":"clear-token-7","user_id":7,"login_at":"2026-12-21T11:43:23.500+08:00"}})");
    ASSERT_EQ(runChild("StartScenario.ClearTextTokenThenSave"), 0);
    const std::string file = readBytes(home.statePath());
    EXPECT_EQ(file.find("clear-token-7"), std::string::npos) << file;
    auto j = nlohmann::json::parse(file);
    EXPECT_NE(j["auth"]["token"], "");
    EXPECT_EQ(j["auth"]["login_at"], "2026-12-21T11:43:23.5+08:00");
    ASSERT_EQ(runChild("StartScenario.TokenReadBack"), 0);
}

}  // namespace
}  // namespace qv::teststate
