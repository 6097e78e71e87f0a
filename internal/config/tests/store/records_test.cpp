// The records' JSON: compact texts in field order, the strict settings
// reader, the repairs and the login time's text.
#include <gtest/gtest.h>

#include "internal/config/login_time.h"
#include "internal/config/store.h"
#include "tests/support/state_texts.h"

namespace qv::config {
namespace {

// Compares whole texts, so a changed member order, an added member or a different number form
// fails here as well as a changed default.
TEST(Records, DefaultTexts) {
    EXPECT_EQ(settingsJson(defaultSettings()), testsupport::kDefaultSettingsText);
    EXPECT_EQ(authJson(Auth{}), testsupport::kLoggedOutText);
}

TEST(Records, UnsetAutoSwitchIsLeftOut) {
    Settings s = defaultSettings();
    // defaultSettings sets this flag to true, so it has to be cleared to reach the unset case.
    s.autoSwitchCdn.reset();
    EXPECT_EQ(settingsJson(s).find("auto_switch_cdn"), std::string::npos);
}

TEST(Records, InvalidUtf8IsReplacedNotFatal) {
    Auth a;
    // The byte 0xFF never occurs in valid UTF-8. The expected bytes EF BF BD are U+FFFD, the
    // replacement character, and the letters before it must survive.
    a.nickname = "bad\xff";
    EXPECT_NE(authJson(a).find("\"nickname\":\"bad\xEF\xBF\xBD\""), std::string::npos);
}

// Checks only whether a text is usable, not the values read. Null members pass because the reader
// treats them as missing; 50.5 fails because an integer member takes no fraction, and 1 fails for
// a flag because numbers are not converted to booleans.
TEST(Records, ParseSettingsTable) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"object", R"({"volume":50})", true},
        {"null reads as an empty object", "null", true},
        {"empty object", "{}", true},
        {"null members", R"({"volume":null,"mpv_extra_args":null,"auto_switch_cdn":null})", true},
        {"not JSON", "{", false},
        {"empty text", "", false},
        {"array", "[]", false},
        {"number", "5", false},
        {"text", R"("x")", false},
        {"volume as text", R"({"volume":"50"})", false},
        {"volume with a fraction", R"({"volume":50.5})", false},
        {"speed as text", R"({"speed":"1"})", false},
        {"flag as number", R"({"hardware_decode":1})", false},
        {"list of numbers", R"({"mpv_extra_args":[1]})", false},
        {"list as text", R"({"mpv_extra_args":"--fs"})", false},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message; EXPECT lets the remaining rows run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseSettings(c.text).has_value(), c.ok);
    }
}

// Shows that parseSettings does no repair: members absent from the text come out as "", 0 or false
// instead of the defaults, and auto_switch_cdn is missing altogether. Whole and fractional numbers
// are both covered, by 50 and 1.5.
TEST(Records, ParseSettingsStartsFromEmpty) {
    auto s = parseSettings(R"({"volume":50,"speed":1.5,"mpv_extra_args":["--fs"]})");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(settingsJson(*s),
              R"({"player_backend":"","mpv_path":"","mpv_extra_args":["--fs"],)"
              R"("hardware_decode":false,"default_quality":"","volume":50,"speed":1.5,)"
              R"("danmaku_enabled":false,"danmaku_opacity":0,"danmaku_font_size":0,)"
              R"("danmaku_color":"","auto_play_next":false,"resume_playback":false,)"
              R"("encryption":"","entry_url":""})");
}

// Each row spoils some fields of the default settings, runs mergeDefaults and checks the outcome,
// so a field the row does not touch starts out valid.
TEST(Records, MergeDefaultsTable) {
    struct Case {
        const char* name;
        std::function<void(Settings&)> set;
        std::function<void(const Settings&)> want;
    };
    const Case cases[] = {
        {"empty texts",
         [](Settings& s) {
             s.playerBackend = s.defaultQuality = s.danmakuColor = s.encryption = "";
         },
         [](const Settings& s) {
             EXPECT_EQ(s.playerBackend, "mpv");
             EXPECT_EQ(s.defaultQuality, "1080");
             EXPECT_EQ(s.danmakuColor, "#FFFFFF");
             EXPECT_EQ(s.encryption, "on");
         }},
        {"below the ranges",
         [](Settings& s) {
             s.volume = 0;
             s.speed = 0;
             s.danmakuOpacity = 0;
             // One below the smallest font size kept, 14; the other numbers here are replaced
             // because they are under 1 or not above 0.
             s.danmakuFontSize = 13;
         },
         [](const Settings& s) {
             EXPECT_EQ(s.volume, 80);
             EXPECT_EQ(s.speed, 1);
             EXPECT_EQ(s.danmakuOpacity, 80);
             EXPECT_EQ(s.danmakuFontSize, 22);
         }},
        {"above the ranges",
         [](Settings& s) {
             // Each value is one past its upper limit. Speed has no row here because mergeDefaults
             // sets no upper limit for it.
             s.volume = 101;
             s.danmakuOpacity = 101;
             s.danmakuFontSize = 41;
         },
         [](const Settings& s) {
             EXPECT_EQ(s.volume, 80);
             EXPECT_EQ(s.danmakuOpacity, 80);
             EXPECT_EQ(s.danmakuFontSize, 22);
         }},
        {"edges kept",
         [](Settings& s) {
             // The limits themselves are kept: 100 for volume, 1 for opacity and 40 for font size.
             // Speed needs only to be above 0, so 0.25 stays.
             s.volume = 100;
             s.speed = 0.25;
             s.danmakuOpacity = 1;
             s.danmakuFontSize = 40;
         },
         [](const Settings& s) {
             EXPECT_EQ(s.volume, 100);
             EXPECT_EQ(s.speed, 0.25);
             EXPECT_EQ(s.danmakuOpacity, 1);
             EXPECT_EQ(s.danmakuFontSize, 40);
         }},
        {"no repair for the rest",
         [](Settings& s) {
             // False is a choice a user can make, so it is not taken for a missing value. An unset
             // autoSwitchCdn also stays unset, and "off" stays because only an empty encryption
             // text is replaced.
             s.hardwareDecode = false;
             s.autoSwitchCdn.reset();
             s.encryption = "off";
             s.mpvPath = "";
         },
         [](const Settings& s) {
             EXPECT_FALSE(s.hardwareDecode);
             EXPECT_FALSE(s.autoSwitchCdn.has_value());
             EXPECT_EQ(s.encryption, "off");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = defaultSettings();
        c.set(s);
        c.want(mergeDefaults(s));
    }
}

TEST(LoginTime, FormatTable) {
    struct Case {
        const char* name;
        std::optional<int64_t> nanos;
        int offset;
        const char* want;
    };
    // The cast comes before the multiplication so that it is done in 64 bits.
    const int64_t t = int64_t(1766317403) * 1000000000;  // 2025-12-21T11:43:23Z
    // The offset moves only the displayed clock, not the instant: 11:43:23 less 12:30 is 23:13:23
    // on the day before. In the row before 1970 the sum is -500000000, half a second before the
    // epoch, so the text must round down to 23:59:59 and show .5, not a negative fraction.
    const Case cases[] = {
        {"zero time", std::nullopt, 0, "0001-01-01T00:00:00Z"},
        {"UTC whole second", t, 0, "2025-12-21T11:43:23Z"},
        {"trailing zeros dropped", t + 120000000, 0, "2025-12-21T11:43:23.12Z"},
        {"nine digits", t + 123456789, 0, "2025-12-21T11:43:23.123456789Z"},
        {"one nanosecond", t + 1, 0, "2025-12-21T11:43:23.000000001Z"},
        {"east of UTC", t, 8 * 3600, "2025-12-21T19:43:23+08:00"},
        {"west of UTC across midnight", t, -(12 * 3600 + 30 * 60), "2025-12-20T23:13:23-12:30"},
        {"before 1970", -int64_t(1000000000) + 500000000, 0, "1969-12-31T23:59:59.5Z"},
        {"leap day", int64_t(951782400) * 1000000000, 0, "2000-02-29T00:00:00Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatLoginTime(c.nanos, c.offset), c.want);
        std::optional<int64_t> n;
        // No row expects -1, so a parse that forgets to set the offset is caught. Each text is
        // read back to prove that formatting and parsing are inverse, down to the nanosecond and
        // the zone.
        int off = -1;
        ASSERT_TRUE(parseLoginTime(c.want, n, off));
        EXPECT_EQ(n, c.nanos);
        EXPECT_EQ(off, c.offset);
    }
}

TEST(LoginTime, ParseTable) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
    };
    // The first two rows are unusual but valid: more than nine fraction digits are accepted, and
    // the zero time may be given in another zone. The others each break one rule of the form or
    // the calendar, such as a day that February lacks or text after the zone.
    const Case cases[] = {
        {"zero time in another zone", "0001-01-01T08:00:00+08:00", true},
        {"more than nine digits", "2025-12-21T11:43:23.1234567891Z", true},
        {"no zone", "2025-12-21T11:43:23", false},
        {"space instead of T", "2025-12-21 11:43:23Z", false},
        {"service date form", "2025-12-21 11:43:23", false},
        {"month 13", "2025-13-01T00:00:00Z", false},
        {"February 30", "2025-02-30T00:00:00Z", false},
        {"hour 24", "2025-12-21T24:00:00Z", false},
        {"empty fraction", "2025-12-21T11:43:23.Z", false},
        {"offset without colon", "2025-12-21T11:43:23+0800", false},
        {"trailing text", "2025-12-21T11:43:23Zx", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<int64_t> n;
        int off = 0;
        EXPECT_EQ(parseLoginTime(c.text, n, off), c.ok);
    }
    // Both outputs start with values that must be replaced. 08:00 at +08:00 is midnight UTC, hence
    // the zero time: the time must become unset and the offset 0, not the 28800 seconds written in
    // the text.
    std::optional<int64_t> n = 5;
    int off = 1;
    ASSERT_TRUE(parseLoginTime("0001-01-01T08:00:00+08:00", n, off));
    EXPECT_FALSE(n.has_value());
    EXPECT_EQ(off, 0);
}

}  // namespace
}  // namespace qv::config
