// Loading and saving state.json: folder, starting state, strict reading,
// repairs, the file's exact form and the atomic replacement.
#include "internal/config/store.h"

#include <gtest/gtest.h>

#include "tests/support/state_texts.h"
#include "tests/support/test_env.h"

namespace qv::config {
namespace {

using testenv::readBytes;
using testenv::TempHome;
using testenv::utf8Of;
using testenv::writeBytes;
namespace fs = std::filesystem;

// Bytes expected on disk for default settings with this one device id. Tests that compare against
// it must set the same id through update(), or the comparison fails on that member alone.
const std::string kDefaultFile = testsupport::defaultStateFile("0123456789abcdef0123456789abcdef");

// Each test gets a new fixture and so a fresh TempHome; no state file carries over from one test
// to the next, only between the load() calls inside a test.
class StoreTest : public ::testing::Test {
  protected:
    // Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed load
    // therefore still returns null here, and a test that wants to stop cleanly has to assert on
    // the result before it dereferences it.
    std::unique_ptr<Store> load() {
        std::string err;
        auto s = Store::load(err);
        EXPECT_EQ(err, "");
        EXPECT_NE(s, nullptr);
        return s;
    }
    // Puts raw text on disk without going through Store, so a test can present forms the program
    // itself would not write.
    void writeState(const std::string& text) { writeBytes(home.statePath(), text); }
    std::string stateFile() const { return readBytes(home.statePath()); }

    TempHome home;
};

// Loading with no state file is a normal start, not an error: the folder appears at once, while
// state.json appears only with the first update().
TEST_F(StoreTest, NoFileGivesDefaultsAndCreatesTheFolder) {
    auto s = load();
    EXPECT_TRUE(fs::is_directory(home.stateDir()));
    EXPECT_FALSE(fs::exists(home.statePath()));
    EXPECT_EQ(s->path(), utf8Of(home.statePath()));
    State st = s->snapshot();
    EXPECT_EQ(st.deviceId, "");
    EXPECT_EQ(settingsJson(st.settings), settingsJson(defaultSettings()));
    // The setting is optional, and its default is an explicit true. That differs from a file which
    // lacks the member, where it loads as unset (see LoadTable).
    EXPECT_EQ(st.settings.autoSwitchCdn, std::optional<bool>(true));
    EXPECT_FALSE(st.searchHistory.has_value());
}

// A single changed member makes update() write the whole state, defaults included, so this pins
// member order, indentation and line ends together.
TEST_F(StoreTest, FileFormIsExact) {
    auto s = load();
    ASSERT_EQ(s->update([](State& st) { st.deviceId = "0123456789abcdef0123456789abcdef"; }), "");
    EXPECT_EQ(stateFile(), kDefaultFile);
}

// The token is left empty on purpose: a non-empty one is stored in protected form and would not
// come back as the same bytes. The other values exercise non-ASCII names, escaped quotes and
// backslashes, a bare "<", an empty list entry, and a login time whose fraction and offset must
// survive as written.
TEST_F(StoreTest, FullStateRoundTripsByteForByte) {
    const std::string text = R"({
  "device_id": "fedcba9876543210fedcba9876543210",
  "domain": "https://api.example.com",
  "danmaku_get": "https://dm.example.com/get",
  "danmaku_add": "https://dm.example.com/add",
  "encryption_detected": true,
  "auth": {
    "token": "",
    "user_id": 9007199254740993,
    "username": "小明",
    "nickname": "Ming \"M\" <3",
    "avatar": "https://img.example.com/a.png",
    "is_vip": true,
    "vip_expire_time": "2027-01-01 00:00:00",
    "login_at": "2026-12-21T11:43:23.12+08:00"
  },
  "settings": {
    "player_backend": "mpv",
    "mpv_path": "C:\\Program Files\\mpv\\mpv.exe",
    "mpv_extra_args": [
      "--no-border",
      ""
    ],
    "hardware_decode": false,
    "default_quality": "720",
    "volume": 55,
    "speed": 1.25,
    "danmaku_enabled": false,
    "danmaku_opacity": 40,
    "danmaku_font_size": 30,
    "danmaku_color": "#FF0000",
    "auto_play_next": false,
    "resume_playback": false,
    "auto_switch_cdn": false,
    "encryption": "on",
    "entry_url": "https://entry.example.com"
  },
  "search_history": [
    "三体",
    "abc"
  ]
})";
    writeState(text);
    auto s = load();
    // 9007199254740993 is 2^53 + 1, which a double can't hold; reading the id through one would
    // give 9007199254740992.
    EXPECT_EQ(s->auth().userId, 9007199254740993);
    // An update that changes nothing still saves, so the comparison below covers what the writer
    // makes of the loaded state.
    ASSERT_EQ(s->update([](State&) {}), "");
    EXPECT_EQ(stateFile(), text);
}

// Two outcomes are told apart: a value of the right type but out of range is replaced on its own,
// while a value of the wrong type costs the whole file.
TEST_F(StoreTest, LoadTable) {
    struct Case {
        const char* name;
        std::string file;
        // True when the file must be rejected as a whole. The loop then expects defaults and a
        // copy, and leaves check null because it is not called.
        bool discarded;
        std::function<void(const State&)> check;
    };
    // A bare member without braces, so a case can add further members after it or cut the object
    // short.
    const std::string id = R"("device_id": "00112233445566778899aabbccddeeff")";
    // Integers are judged by form first, then by range. 5000000000 doesn't fit 32 bits but is
    // still an integer, so volume falls back to 80; 80.5 and "80" are type errors. For the user
    // id, 1e3 is refused although it equals 1000, and 18446744073709551615 lies above the signed
    // 64-bit maximum of 9223372036854775807.
    const Case cases[] = {
        {"out-of-range values are repaired",
         "{" + id + R"(, "settings": {"volume": 0, "danmaku_font_size": 41, "speed": -1,
           "danmaku_opacity": 101}})",
         false,
         [](const State& st) {
             // Out-of-range values go back to the default, not to the nearest edge: an opacity of
             // 101 becomes 80, not 100, and a volume of 0 becomes 80, not 1.
             EXPECT_EQ(st.settings.volume, 80);
             EXPECT_EQ(st.settings.danmakuFontSize, 22);
             EXPECT_EQ(st.settings.speed, 1);
             EXPECT_EQ(st.settings.danmakuOpacity, 80);
         }},
        {"missing members read as empty, not as defaults",
         "{" + id + R"(, "settings": {"volume": 50}})", false,
         [](const State& st) {
             // A missing boolean reads as false, which is a legal value, so no repair step can
             // notice it. Missing strings read as empty, which is not legal for the three below,
             // and those do get a replacement.
             EXPECT_FALSE(st.settings.hardwareDecode);
             EXPECT_FALSE(st.settings.danmakuEnabled);
             EXPECT_FALSE(st.settings.autoSwitchCdn.has_value());
             EXPECT_EQ(st.settings.volume, 50);
             EXPECT_EQ(st.settings.playerBackend, "mpv");
             EXPECT_EQ(st.settings.defaultQuality, "1080");
             EXPECT_EQ(st.settings.encryption, "on");
         }},
        {"range edges are kept",
         "{" + id +
             R"(, "settings": {"volume": 1, "danmaku_font_size": 14, "danmaku_opacity": 100}})",
         false,
         [](const State& st) {
             // 1 and 14 are the lowest accepted values and 100 the highest; a range check written
             // with a strict comparison would wrongly reset them.
             EXPECT_EQ(st.settings.volume, 1);
             EXPECT_EQ(st.settings.danmakuFontSize, 14);
             EXPECT_EQ(st.settings.danmakuOpacity, 100);
         }},
        {"nulls the program writes read as unset",
         "{" + id + R"(, "search_history": null, "settings": {"mpv_extra_args": null,
           "auto_switch_cdn": null, "volume": null}, "auth": {"login_at": null}})",
         false,
         [](const State& st) {
             // Null leaves the optional members unset, whereas a null volume ends up at its
             // default because volume has no unset state.
             EXPECT_FALSE(st.searchHistory.has_value());
             EXPECT_FALSE(st.settings.mpvExtraArgs.has_value());
             EXPECT_FALSE(st.settings.autoSwitchCdn.has_value());
             EXPECT_EQ(st.settings.volume, 80);
         }},
        {"unknown members are ignored",
         "{" + id + R"(, "future": {"x": [1, 2]}, "settings": {"theme": 3}})", false,
         [](const State& st) { EXPECT_EQ(st.deviceId, "00112233445566778899aabbccddeeff"); }},
        {"whole-number speed and an empty list", "{" + id + R"(, "settings": {"speed": 2,
           "mpv_extra_args": []}, "search_history": []})",
         false,
         [](const State& st) {
             // Speed accepts a JSON integer although it is held as a fraction. An empty list stays
             // present but empty, which must not collapse into the unset state that null gives.
             EXPECT_EQ(st.settings.speed, 2.0);
             ASSERT_TRUE(st.settings.mpvExtraArgs.has_value());
             EXPECT_TRUE(st.settings.mpvExtraArgs->empty());
             ASSERT_TRUE(st.searchHistory.has_value());
         }},
        {"a huge volume is an integer out of range",
         "{" + id + R"(, "settings": {"volume": 5000000000}})", false,
         [](const State& st) { EXPECT_EQ(st.settings.volume, 80); }},
        {"volume as text", "{" + id + R"(, "settings": {"volume": "80"}})", true, nullptr},
        {"volume with a fraction", "{" + id + R"(, "settings": {"volume": 80.5}})", true, nullptr},
        {"user id in exponent form", "{" + id + R"(, "auth": {"user_id": 1e3}})", true, nullptr},
        {"user id beyond 64 bits", "{" + id + R"(, "auth": {"user_id": 18446744073709551615}})",
         true, nullptr},
        {"unreadable login time", "{" + id + R"(, "auth": {"login_at": "yesterday"}})", true,
         nullptr},
        {"auth is not an object", "{" + id + R"(, "auth": "x"})", true, nullptr},
        {"a list with a number", "{" + id + R"(, "search_history": ["a", 1]})", true, nullptr},
        {"boolean as number", "{" + id + R"(, "encryption_detected": 1})", true, nullptr},
        {"not an object", "[1, 2, 3]", true, nullptr},
        {"not JSON", "{" + id + ",", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeState(c.file);
        // All cases share one home, so a copy left by an earlier case would satisfy or spoil the
        // checks below. Removing a file that isn't there is no error.
        fs::remove(home.statePath().string() + ".broken");
        auto s = load();
        // load() only records a failure and goes on; this stops the test before the null pointer
        // is used.
        ASSERT_NE(s, nullptr);
        State st = s->snapshot();
        if (c.discarded) {
            // One bad member anywhere discards settings and login alike, so both are checked
            // whichever of them the case damaged.
            EXPECT_EQ(settingsJson(st.settings), settingsJson(defaultSettings()));
            EXPECT_EQ(st.auth.userId, 0);
            EXPECT_TRUE(fs::exists(home.statePath().string() + ".broken"));
        } else {
            // Repairing a value does not count as breaking the file, so no copy may appear.
            EXPECT_FALSE(fs::exists(home.statePath().string() + ".broken"));
            c.check(st);
        }
    }
}

// The device id is rescued on its own, even from text that no longer parses: "cut short" ends
// inside the domain string and still yields its id. Only 32 hex digits are accepted, so "0011" and
// the id starting with "zz" both give an empty one.
TEST_F(StoreTest, BrokenFileKeepsDeviceIdAndACopy) {
    struct Case {
        const char* name;
        std::string file;
        std::string wantId;
    };
    const Case cases[] = {
        {"wrong type elsewhere",
         R"({"device_id": "00112233445566778899aabbccddeeff", "settings": {"volume": "80"}})",
         "00112233445566778899aabbccddeeff"},
        {"cut short",
         "{\n  \"device_id\": \"00112233445566778899aabbccddeeff\",\n  \"domain\": \"https://a",
         "00112233445566778899aabbccddeeff"},
        {"id of the wrong length", R"({"device_id": "0011", "settings": {"volume": "80"}})", ""},
        {"id that is not hex",
         R"({"device_id": "zz112233445566778899aabbccddeeff", "settings": {"volume": "80"}})", ""},
        {"no id", R"({"settings": {"volume": "80"}})", ""},
        {"garbage", "\x01\x02 not json", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeState(c.file);
        auto s = load();
        EXPECT_EQ(s->snapshot().deviceId, c.wantId);
        // The copy is not removed between cases, so each round also shows that new broken text
        // replaces the previous copy.
        EXPECT_EQ(readBytes(home.statePath().string() + ".broken"), c.file);
        EXPECT_EQ(stateFile(), c.file) << "the broken file is not touched until the next save";
    }
}

// A broken file that stays (its replacement could not be written) is copied
// once, not again at every load.
TEST_F(StoreTest, BrokenFileIsCopiedOncePerFile) {
    // Valid JSON whose device_id has the wrong type, so the file is rejected and there is no id to
    // rescue.
    const std::string broken = R"({"device_id": 5})";
    const fs::path copy = home.statePath().string() + ".broken";
    writeState(broken);
    ASSERT_NE(load(), nullptr);
    ASSERT_EQ(readBytes(copy), broken);
    const auto now = fs::file_time_type::clock::now();
    // Backdating the copy makes a rewrite visible: writing it again would set the time to about
    // now. The gap between 48 and 24 hours keeps coarse file clocks from mattering.
    fs::last_write_time(copy, now - std::chrono::hours(48));
    ASSERT_NE(load(), nullptr);
    EXPECT_LT(fs::last_write_time(copy), now - std::chrono::hours(24))
        << "the same broken text is not copied again";

    // Same length as the first text and one digit different, so comparing sizes would not be
    // enough to notice the new file.
    const std::string other = R"({"device_id": 6})";
    writeState(other);
    auto s = load();
    ASSERT_NE(s, nullptr);
    // The load succeeds either way; this flag is how a caller learns that the file was discarded.
    EXPECT_TRUE(s->brokenFile());
    EXPECT_EQ(readBytes(copy), other) << "another broken file replaces the copy";
}

TEST_F(StoreTest, SearchHistoryAndClearedHistoryInTheFile) {
    auto s = load();
    // The repeated "a" moves to the front instead of being listed twice, giving a, b with the
    // newest first.
    for (const char* t : {"a", "b", "a"}) {
        ASSERT_EQ(s->update([t](State& st) { addSearchHistory(st, t); }), "");
    }
    EXPECT_EQ(s->snapshot().searchHistory, (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(stateFile().find("\"search_history\": [\n    \"a\",\n    \"b\"\n  ]"),
              std::string::npos);

    // Clearing writes null rather than an empty list, since an empty list would load back as
    // present and the cleared state would not survive a restart.
    ASSERT_EQ(s->update(clearSearchHistory), "");
    EXPECT_NE(stateFile().find("\"search_history\": null"), std::string::npos);
    auto again = load();
    EXPECT_FALSE(again->snapshot().searchHistory.has_value()) << "a cleared history loads back";
}

TEST_F(StoreTest, SearchHistoryKeepsTheLatestTwenty) {
    // Works on a bare State, as the list rules don't depend on a store or a file.
    State st;
    for (int i = 0; i < 25; ++i) {
        std::string term = "t";
        term += std::to_string(i);
        addSearchHistory(st, term);
    }
    ASSERT_TRUE(st.searchHistory.has_value());
    ASSERT_EQ(st.searchHistory->size(), 20u);
    // Terms t0 to t24 go in, newest first; a limit of 20 drops t0 to t4 and leaves t5 at the back.
    EXPECT_EQ(st.searchHistory->front(), "t24");
    EXPECT_EQ(st.searchHistory->back(), "t5");
    // A term already in the list is moved, not added, so the size stays at 20 and t24 slips to
    // second place.
    addSearchHistory(st, "t10");
    EXPECT_EQ(st.searchHistory->size(), 20u);
    EXPECT_EQ((*st.searchHistory)[0], "t10");
    EXPECT_EQ((*st.searchHistory)[1], "t24");
    // Differs from t24 only in case and so counts as a new term. It pushes t10 to index 1 and t24
    // to index 2.
    addSearchHistory(st, "T24");
    EXPECT_EQ((*st.searchHistory)[0], "T24") << "case matters";
    EXPECT_EQ((*st.searchHistory)[2], "t24");
}

TEST_F(StoreTest, AdoptConfigTrimsSlashesAndKeepsStoredOnEmpty) {
    State st;
    st.domain = "https://old.example";
    st.danmakuGet = "https://dm-old.example";
    // An empty argument means "nothing new", so the stored danmakuGet survives while the other two
    // are replaced without their trailing slashes.
    adoptConfig(st, "https://new.example///", "", "https://dm.example/add/");
    EXPECT_EQ(st.domain, "https://new.example");
    EXPECT_EQ(st.danmakuGet, "https://dm-old.example");
    EXPECT_EQ(st.danmakuAdd, "https://dm.example/add");
    // "/" becomes empty once trimmed. The emptiness test has to come after the trimming, or this
    // would wipe the stored domain.
    adoptConfig(st, "/", "", "");
    EXPECT_EQ(st.domain, "https://new.example");
}

TEST_F(StoreTest, StaleTempFileIsOverwritten) {
    auto s = load();
    const fs::path tmp = home.statePath().string() + ".tmp";
    // Far longer than the real state, so a writer that failed to truncate the leftover would leave
    // a tail of x in the result.
    writeBytes(tmp, std::string(100000, 'x'));
    ASSERT_EQ(s->update([](State& st) { st.deviceId = "0123456789abcdef0123456789abcdef"; }), "");
    EXPECT_EQ(stateFile(), kDefaultFile);
    // A successful save leaves no temporary file behind.
    EXPECT_FALSE(fs::exists(tmp));
}

TEST_F(StoreTest, FailedWriteLeavesTheOldFileAndKeepsTheChange) {
    auto s = load();
    ASSERT_EQ(s->update([](State& st) { st.deviceId = "0123456789abcdef0123456789abcdef"; }), "");
    // A folder sitting at the temporary path makes opening it for writing fail on every platform,
    // without touching state.json.
    fs::create_directories(home.statePath().string() + ".tmp");
    std::string err = s->update([](State& st) { setDomain(st, "https://x.example"); });
    EXPECT_NE(err, "");
    EXPECT_NE(err.find("state.json.tmp"), std::string::npos) << err;
    EXPECT_EQ(stateFile(), kDefaultFile);
    // A failed save returns the error but does not roll back: memory is now ahead of the file, and
    // the old file stays whole.
    EXPECT_EQ(s->snapshot().domain, "https://x.example");
}

TEST_F(StoreTest, UnreadableFileFailsTheLoad) {
    // A folder in place of state.json exists but can't be read as a file. Unlike an absent or a
    // broken file, this must fail the load instead of starting from defaults, and the message has
    // to name the path.
    fs::create_directories(home.statePath());
    std::string err;
    EXPECT_EQ(Store::load(err), nullptr);
    EXPECT_NE(err.find(utf8Of(home.statePath())), std::string::npos) << err;
}

TEST(StoreDir, AppDataMissingOrUnusable) {
    TempHome home;
    // An empty variable is treated like a missing one, with the same message.
    testenv::setEnv("APPDATA", "");
    std::string err;
    EXPECT_EQ(Store::load(err), nullptr);
    EXPECT_EQ(err, "%AppData% is not defined");

    writeBytes(home.root() / "file", "x");
    // The parent is a regular file, so no folder can be created below it.
    testenv::setEnv("APPDATA", utf8Of(home.root() / "file" / "sub"));
    // Cleared so the check below can't be met by the message of the first failure.
    err.clear();
    EXPECT_EQ(Store::load(err), nullptr);
    // rfind with position 0 is a prefix test; the rest of the message is left open.
    EXPECT_EQ(err.rfind("mkdir ", 0), 0u) << err;
}

// The user folder has characters outside ASCII, so a path converted through a narrow code page
// would end up in the wrong place or fail.
TEST(StoreDir, ChineseUserFolder) {
    TempHome home("Users/张伟/AppData/Roaming");
    std::string err;
    auto s = Store::load(err);
    ASSERT_NE(s, nullptr) << err;
    EXPECT_EQ(s->path(), utf8Of(home.statePath()));
    ASSERT_EQ(s->update([](State& st) { addSearchHistory(st, "流浪地球"); }), "");
    ASSERT_TRUE(fs::exists(home.statePath()));
    EXPECT_NE(readBytes(home.statePath()).find("\"流浪地球\""), std::string::npos);
    auto again = Store::load(err);
    ASSERT_NE(again, nullptr) << err;
    EXPECT_EQ(again->snapshot().searchHistory, (std::vector<std::string>{"流浪地球"}));
}

}  // namespace
}  // namespace qv::config
