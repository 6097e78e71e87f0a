// The settings, search-history, domain and diagnostics calls over one engine,
// all in one child process started on a fresh user folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "internal/device/device.h"
#include "native/core/qv_core.h"
#include "native/core/tests/state/child_process.h"
#include "native/core/tests/state/core_text.h"
#include "tests/support/state_texts.h"
#include "tests/support/test_env.h"

namespace qv::teststate {
namespace {

using testenv::readBytes;
using testsupport::kDefaultSettingsText;
namespace fs = std::filesystem;

// Checks how one engine saves, repairs, refuses and reports its state, comparing what the qv_
// calls return with the state file on disk. A single parent test starts the child, and all
// EngineScenario tests run there one after another. The engine and its file carry over between
// them, so a scenario has to set its own starting point or read it first. None of them may
// bootstrap, because EnvRecord expects categories to be null.
const char* const kBadSettings = R"({"ok":false,"message":"设置格式不对"})";
// The two answers differ in effect: after a refused format nothing has changed, while after a
// failed save the new values hold in memory.
const char* const kSaveFailed = R"({"ok":false,"message":"保存失败"})";

class EngineScenario : public ChildScenario {
  protected:
    void SetUp() override {
        ChildScenario::SetUp();
        // GTEST_SKIP returns only from the base SetUp, so without this check the engine would be
        // started in the parent process too.
        if (IsSkipped()) return;
        // Runs before every scenario, though the engine is made once, so a repeated qv_init must
        // also return an empty text.
        ASSERT_EQ(take(qv_init()), "");
        // The engine itself names the file, so the tests look at the one it really uses.
        statePath = testenv::pathOf(nlohmann::json::parse(take(qv_env()))["config_path"]);
    }
    // Reads the disk on every call, so a check made after a change sees what was saved by then.
    nlohmann::json stateFile() const { return nlohmann::json::parse(readBytes(statePath)); }
    nlohmann::json settings() const { return nlohmann::json::parse(take(qv_settings())); }
    nlohmann::json env() const { return nlohmann::json::parse(take(qv_env())); }
    std::string history() const { return take(qv_search_history()); }

    fs::path statePath;
};

TEST_F(EngineScenario, SavePartialSettingsStartsFromEmpty) {
    // Members missing from the input do not keep their earlier values. Flags become false and the
    // path empty, while opacity, font size, colour and speed come back as usable values such as
    // 80, 22 and 1. The whole text is compared, so the order of the members counts as well.
    const std::string want =
        R"({"player_backend":"mpv","mpv_path":"","mpv_extra_args":null,"hardware_decode":false,)"
        R"("default_quality":"1080","volume":50,"speed":1,"danmaku_enabled":false,)"
        R"("danmaku_opacity":80,"danmaku_font_size":22,"danmaku_color":"#FFFFFF",)"
        R"("auto_play_next":false,"resume_playback":false,"encryption":"on","entry_url":""})";
    EXPECT_EQ(take(qv_save_settings(R"({"volume":50})")), want);
    EXPECT_EQ(take(qv_settings()), want);
    auto file = stateFile()["settings"];
    EXPECT_EQ(file["volume"], 50);
    // A switch that was never given stays absent instead of becoming false. The table below shows
    // that an explicit false is kept, so the two remain distinct.
    EXPECT_FALSE(file.contains("auto_switch_cdn"));
    EXPECT_TRUE(file["mpv_extra_args"].is_null());
    EXPECT_EQ(take(qv_reset_settings()), kDefaultSettingsText);
}

TEST_F(EngineScenario, SaveSettingsTable) {
    struct Case {
        const char* name;
        const char* input;  // null: a null pointer
        const char* key;
        nlohmann::json want;
    };
    // A value of the right type but out of range is repaired, not refused: font size 13 becomes
    // 22, while 40 stays. The JSON text null is accepted and gives volume 80, whereas a null
    // pointer is refused in the next scenario.
    const Case cases[] = {
        {"encryption is always on", R"({"encryption":"off"})", "encryption", "on"},
        {"opacity 0 repaired", R"({"danmaku_opacity":0})", "danmaku_opacity", 80},
        {"font size 13 repaired", R"({"danmaku_font_size":13})", "danmaku_font_size", 22},
        {"font size 40 kept", R"({"danmaku_font_size":40})", "danmaku_font_size", 40},
        {"speed kept", R"({"speed":1.5})", "speed", 1.5},
        {"speed 0 repaired", R"({"speed":0})", "speed", 1},
        {"extra arguments", R"({"mpv_extra_args":["--fs","--mute"]})", "mpv_extra_args",
         nlohmann::json::array({"--fs", "--mute"})},
        {"auto switch off", R"({"auto_switch_cdn":false})", "auto_switch_cdn", false},
        {"null is an empty record", "null", "volume", 80},
        {"unknown members ignored", R"({"theme":"dark","volume":20})", "volume", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = nlohmann::json::parse(take(qv_save_settings(c.input)));
        // A successful save answers with the settings record itself; "ok" appears only in the
        // failure answers.
        EXPECT_FALSE(got.contains("ok")) << got;
        // JSON numbers compare by value, so an expected 1 matches whether speed is held as 1 or as
        // 1.0.
        EXPECT_EQ(got[c.key], c.want);
        EXPECT_EQ(settings(), got);
    }
}

TEST_F(EngineScenario, RefusedSettingsChangeNothing) {
    // Saves a known record first, so that there is a state which a refused call could damage.
    ASSERT_NE(take(qv_save_settings(R"({"volume":33})")), kBadSettings);
    const std::string before = take(qv_settings());
    // The raw bytes are compared later, so a rewrite that changes only the layout of the file
    // fails too.
    const std::string fileBefore = readBytes(statePath);
    struct Case {
        const char* name;
        const char* input;
    };
    // One member of the wrong type refuses the whole record. 50.5 is refused for volume although
    // it is a number, because volume takes whole numbers.
    const Case cases[] = {
        {"null pointer", nullptr},
        {"empty text", ""},
        {"not JSON", "{"},
        {"an array", "[]"},
        {"a number", "5"},
        {"volume as text", R"({"volume":"50"})"},
        {"volume with a fraction", R"({"volume":50.5})"},
        {"flag as text", R"({"hardware_decode":"true"})"},
        {"list of numbers", R"({"mpv_extra_args":[1]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(take(qv_save_settings(c.input)), kBadSettings);
        EXPECT_EQ(take(qv_settings()), before);
        EXPECT_EQ(readBytes(statePath), fileBefore);
    }
}

TEST_F(EngineScenario, FailedSaveIsReportedAndStandsInMemory) {
    const fs::path tmp = statePath.string() + ".tmp";
    // A directory under the temporary name stands in the way of the file that the save writes
    // there, so the save fails without any change of permissions.
    fs::create_directories(tmp);
    EXPECT_EQ(take(qv_save_settings(R"({"volume":34})")), kSaveFailed);
    EXPECT_EQ(settings()["volume"], 34);
    // The file still holds the earlier volume. This works as long as no other scenario saves 34.
    EXPECT_NE(stateFile()["settings"]["volume"], 34);
    qv_add_search_history("kept in memory");  // its failure is silent
    EXPECT_EQ(nlohmann::json::parse(history())[0], "kept in memory");
    // The obstacle has to go before the reset, which must be able to save again.
    fs::remove_all(tmp);
    EXPECT_EQ(take(qv_reset_settings()), kDefaultSettingsText);
    EXPECT_EQ(stateFile()["settings"]["volume"], 80);
}

TEST_F(EngineScenario, SearchHistory) {
    // Earlier scenarios may have left terms behind.
    qv_clear_search_history();
    EXPECT_EQ(history(), "[]");
    // A repeated term moves to the front instead of appearing twice: the list goes from a to b, a
    // and then to a, b.
    for (const char* t : {"a", "b", "a"}) qv_add_search_history(t);
    EXPECT_EQ(history(), R"(["a","b"])");

    qv_add_search_history("  三体  ");
    qv_add_search_history("\xE3\x80\x80流浪地球\t");  // ideographic space around it
    EXPECT_EQ(history(), R"(["流浪地球","三体","a","b"])");
    // Terms that are empty after trimming are dropped, so neither these nor the null pointer below
    // may change the list.
    for (const char* blank : {"", "   ", "\t\n", "\xE3\x80\x80"}) qv_add_search_history(blank);
    qv_add_search_history(nullptr);
    EXPECT_EQ(history(), R"(["流浪地球","三体","a","b"])");
    EXPECT_EQ(stateFile()["search_history"], nlohmann::json::parse(history()));

    for (int i = 0; i < 25; ++i) qv_add_search_history(("term" + std::to_string(i)).c_str());
    auto list = nlohmann::json::parse(history());
    // The list holds 20 terms with the newest first. Of the 25 added, term24 down to term5 remain;
    // term0 to term4 and the four older terms fall off the end.
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front(), "term24");
    EXPECT_EQ(list.back(), "term5");

    qv_clear_search_history();
    EXPECT_EQ(history(), "[]");
    // A cleared history is null in the file, although the call reports it as an empty list.
    EXPECT_TRUE(stateFile()["search_history"].is_null());
}

TEST_F(EngineScenario, ConcurrentChangesAllLandInOneFile) {
    qv_clear_search_history();
    std::vector<std::thread> threads;
    // 4 threads with 5 distinct terms each give 20, which is exactly the limit of the list: a lost
    // update shows as a smaller count, and none is trimmed away.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 5; ++i) {
                std::string term = std::to_string(t);
                term += '-';
                term += std::to_string(i);
                qv_add_search_history(term.c_str());
                // A save between the additions makes both kinds of change compete for the same
                // file. The text returned belongs to the caller and is released in each round.
                char* s = qv_save_settings(R"({"volume":60})");
                qv_free(s);
            }
        });
    }
    for (auto& th : threads) th.join();
    auto list = nlohmann::json::parse(history());
    EXPECT_EQ(list.size(), 20u);
    // Compares the order too. The order among the threads is open, but the file must match the
    // list in memory, so an older state must not be written last.
    EXPECT_EQ(stateFile()["search_history"], list);
    EXPECT_EQ(stateFile()["settings"]["volume"], 60);
}

TEST_F(EngineScenario, SetDomain) {
    struct Case {
        const char* name;
        const char* input;
        std::string want;  // the domain afterwards
    };
    // The rows run in order on one engine: the first two set a domain, and each later row expects
    // the second one to survive.
    const Case cases[] = {
        {"trailing slashes dropped", "https://api.example.com///", "https://api.example.com"},
        {"blanks trimmed", "  https://api2.example.com/ ", "https://api2.example.com"},
        {"only blanks: nothing", "   ", "https://api2.example.com"},
        {"null: nothing", nullptr, "https://api2.example.com"},
        {"other scheme refused", "ftp://files.example.com", "https://api2.example.com"},
        {"user information refused", "https://user:pw@evil.example", "https://api2.example.com"},
        {"query refused", "https://evil.example/?x=1", "https://api2.example.com"},
        {"fragment refused", "https://evil.example#f", "https://api2.example.com"},
        {"no host refused", "https://", "https://api2.example.com"},
        {"not an address", "evil.example", "https://api2.example.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qv_set_domain(c.input);
        // Checked in memory here and on disk below, so a refused address must not reach either of
        // them.
        EXPECT_EQ(env()["domain"], c.want);
        EXPECT_EQ(stateFile()["domain"], c.want);
    }
}

TEST_F(EngineScenario, EnvRecord) {
    const std::string text = take(qv_env());
    // ordered_json keeps the order of the text. The expected list is alphabetical, and plain json
    // would sort the keys itself and so hide a wrong order.
    auto j = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"app_version", "arch", "categories", "config_path",
                                              "dev", "device_id", "device_name", "domain",
                                              "encryption", "entry_url", "platform"}));
    EXPECT_EQ(j["app_version"], "1.0.6");
    EXPECT_EQ(j["arch"], "amd64");
    EXPECT_TRUE(j["categories"].is_null());
    EXPECT_EQ(testenv::pathOf(j["config_path"]), statePath);
    EXPECT_EQ(j["dev"], false);
    // The id reported must be the stored one, or the next start would present a different device.
    EXPECT_EQ(j["device_id"], stateFile()["device_id"]);
    EXPECT_EQ(j["device_name"], device::Name());
    // A boolean here, while the settings record gives the same state as the text "on".
    EXPECT_EQ(j["encryption"], true);
    EXPECT_EQ(j["entry_url"], QV_ENTRY_URL);
    EXPECT_EQ(j["platform"], "windows");
}

// ---- parent side ---------------------------------------------------------------

TEST(Settings, AllScenariosOnOneEngine) {
    // Must outlive the child, whose state file lies in this folder.
    testenv::TempHome home;
    // 0 also proves that at least one scenario ran, since a filter without a match gives -2.
    EXPECT_EQ(runChild("EngineScenario.*"), 0);
}

}  // namespace
}  // namespace qv::teststate
