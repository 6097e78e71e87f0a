// The list reply read into items, and the danmaku settings.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "internal/codec/text.h"
#include "native/windows/app/danmaku/danmaku_list.h"
#include "native/windows/app/danmaku/danmaku_recording.h"
#include "native/windows/app/danmaku/danmaku_renderer.h"
#include "native/windows/app/danmaku/tests/support/danmaku_test_items.h"

namespace qv::dm {
namespace {

// Each row puts one time value into a one-item reply. Whatever is no number (plain text, null,
// true, an array) reads as 0 and the comment stays, while a negative or non-finite time drops it.
// So 1e999 without quotes is kept at 0, but "inf" in quotes parses to infinity and is dropped.
TEST(DanmakuListTest, TimeAsNumberOrNumericText) {
    struct Case {
        const char* name;
        const char* time;  // the JSON of the member, or null for none
        // False when the whole item must be dropped; want is then not looked at.
        bool kept;
        double want;
    };
    const Case cases[] = {
        {"number", "12.5", true, 12.5},
        {"numeric text", "\"12.5\"", true, 12.5},
        {"text that is no number", "\"soon\"", true, 0},
        {"missing", nullptr, true, 0},
        {"null", "null", true, 0},
        {"true", "true", true, 0},
        {"array", "[3]", true, 0},
        {"zero", "0", true, 0},
        {"negative", "-1", false, 0},
        {"negative text", "\"-0.5\"", false, 0},
        {"NaN as text", "\"nan\"", false, 0},
        {"infinity as text", "\"inf\"", false, 0},
        {"beyond double reads as null", "1e999", true, 0},
        {"huge but finite", "1e300", true, 1e300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reply = R"({"items":[{"text":"x")";
        // The JSON is spliced in raw, so rows that mean text carry their own quotes, and a null
        // pointer leaves the member out altogether.
        if (c.time != nullptr) reply += std::string(R"(,"time":)") + c.time;
        reply += "}]}";
        std::vector<DanmakuItem> items = danmakuItemsFrom(reply);
        // An assertion rather than an expectation, because items[0] is read next and must exist.
        ASSERT_EQ(items.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(items[0].time, c.want);
        }
    }
}

// One reply mixes every form a member may take. The bare 7 is listed last but sorts to the front
// at time 0, so items[k] below is the element with time k.
TEST(DanmakuListTest, MembersByTheirRules) {
    const std::vector<DanmakuItem> items = danmakuItemsFrom(
        R"js({"error":"ignored","items":[
            {"time":1,"mode":1,"text":"前方高能","color":"#FF0000"},
            {"time":2,"mode":"2","text":"","color":""},
            {"time":3,"mode":2.9,"text":42,"color":16711680},
            {"time":4,"text":"a\ud83d\ude00b","color":"linear-gradient(90deg, #f00, #00f)"},
            {"time":5,"mode":null},
            7
        ]})js");
    // Nothing is dropped here: an element with wrong or missing members still counts as a comment.
    ASSERT_EQ(items.size(), 6u);
    // An element that is no object reads as an empty comment at 0 s.
    EXPECT_EQ(items[0].time, 0);
    EXPECT_TRUE(items[0].text.empty());
    EXPECT_EQ(items[1].mode, 1);
    EXPECT_EQ(items[1].text, u"前方高能");
    EXPECT_EQ(items[1].color, "#FF0000");
    // Mode is read from numeric text as well as from a number.
    EXPECT_EQ(items[2].mode, 2);
    EXPECT_EQ(items[2].text, u"");
    EXPECT_EQ(items[2].color, "");
    // A fractional mode is cut, not rounded: 2.9 gives 2.
    EXPECT_EQ(items[3].mode, 2);
    EXPECT_EQ(items[3].text, u"42");
    // A numeric colour becomes its decimal digits as text, not a hex colour.
    EXPECT_EQ(items[3].color, "16711680");
    EXPECT_EQ(items[4].text, u"a\U0001F600b");
    EXPECT_EQ(items[4].color, "linear-gradient(90deg, #f00, #00f)");
    EXPECT_EQ(items[5].mode, 0);
    EXPECT_EQ(items[5].text, u"");
}

// A list is found only as an array named "items" inside a top-level object. A bare array, another
// member name, an object under "items" and broken JSON all give an empty result instead of an
// error.
TEST(DanmakuListTest, RepliesWithoutAList) {
    for (const char* reply :
         {"", "null", "{", "not json", R"({"items":{"time":1}})",
          R"({"error":"unreachable","items":[]})", R"([{"time":1}])", R"({"data":[{"time":1}]})"}) {
        EXPECT_TRUE(danmakuItemsFrom(std::string(reply)).empty()) << reply;
    }
}

// The three comments at 3 s are written as "3", 3 and 3.0 and must stay b, c, d, so the sort has
// to be stable. "x" is no number, reads as 0 and comes first.
TEST(DanmakuListTest, SortedByTimeTiesInReplyOrder) {
    const std::vector<DanmakuItem> items = danmakuItemsFrom(
        R"({"items":[{"time":9,"text":"e"},{"time":"3","text":"b"},{"time":1,"text":"a"},
                     {"time":3,"text":"c"},{"time":"x","text":"first"},{"time":3.0,"text":"d"}]})");
    EXPECT_EQ(test::texts(items), (std::vector<std::string>{"first", "a", "b", "c", "d", "e"}));
}

// A sequence cut short by the end of the text, such as E5 BC, gives one U+FFFD. Bytes that can
// form no valid sequence give one each: two for C0 AF, three for an encoded surrogate, four for F4
// 90 80 80.
TEST(DanmakuListTest, TextFromBrokenUtf8NeverHoldsALoneSurrogate) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string want;
    };
    const Case cases[] = {
        {"ASCII", "ok", u"ok"},
        {"CJK", "弹幕", u"弹幕"},
        {"astral", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"stray continuation", "a\x80z", u"a\uFFFDz"},
        {"cut sequence", "a\xE5\xBC", u"a\uFFFD"},
        {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codec::utf8ToUtf16(c.utf8), c.want);
    }
    // The JSON reader keeps a lone \u escape as an encoded surrogate.
    const std::vector<DanmakuItem> items =
        danmakuItemsFrom(R"({"items":[{"time":1,"text":"x\ud800y"}]})");
    ASSERT_EQ(items.size(), 1u);
    for (char16_t c : items[0].text) EXPECT_FALSE(c >= 0xD800 && c <= 0xDFFF);
}

// What a hostile service can send, end to end: 500,000 comments (some 12 MB)
// in reverse order, a megabyte of text, broken UTF-8, a lone surrogate,
// controls, NaN and negative times, colours that are none, a gradient of
// 1,000 stops. Each is kept in order or dropped by the rules, and what is
// drawn stays within the caps.
TEST(DanmakuListTest, HostileReplyEndToEnd) {
    const int n = 500000;
    std::string reply = R"({"items":[)";
    reply.reserve(static_cast<size_t>(n) * 26 + (3u << 20));
    // Counts down from 499,999 to 0, so the times run backwards from 4999.99 to 0.00 and the
    // reader has to sort them.
    for (int i = n; i-- > 0;) {
        reply += R"({"time":)";
        reply += std::to_string(i / 100);
        // The hundredths need their leading zero: 7 must become 0.07, not 0.7.
        reply += i % 100 < 10 ? ".0" : ".";
        reply += std::to_string(i % 100);
        reply += R"(,"text":"c"},)";
    }
    std::string gradient = "linear-gradient(to right";
    for (int i = 0; i < 1000; ++i) gradient += ", #00ff00";
    gradient += ")";
    // None of these three times is a finite number from 0 up, so no "bad" may reach the schedule.
    reply +=
        R"({"time":"NaN","text":"bad"},{"time":-3,"text":"bad"},{"time":"-inf","text":"bad"},)";
    reply += R"({"time":100.1,"text":")" + std::string(1 << 20, 'w') + R"("},)";
    // An ordinary literal, because a raw one would keep \xFF as four characters instead of one
    // byte.
    reply += "{\"time\":100.2,\"text\":\"\xFF\xFE broken \xC3\"},";
    reply += R"({"time":100.3,"text":"lone \ud83d"},)";
    // The raw literal leaves the escapes for the JSON reader to decode into real control
    // characters.
    reply += R"({"time":100.4,"text":"a\u0001b\tc\nd\u2028e","color":"#GGGGGG"},)";
    reply += R"({"time":100.45,"text":"rainbow","color":")" + gradient + R"("}]})";

    DanmakuRecording log;  // outlives the schedule, whose renderer reports to it
    RecordingDanmakuFactory factory(log);
    DanmakuSchedule s;
    s.generation = 1;
    // The 500,000 short comments span 5,000 whole seconds and leave one "c" for each. With the
    // five odd comments that are kept, the schedule holds 5,005.
    ASSERT_TRUE(installDanmakuList(s, 1, 1, danmakuItemsFrom(reply)));
    // One "c" per distinct hundredth; repeats of one second collapse to one.
    EXPECT_EQ(s.items.size(), static_cast<size_t>(n / 100) + 5);
    EXPECT_TRUE(test::scheduleInvariantsHold(s.items));
    for (const DanmakuItem& i : s.items) ASSERT_NE(test::utf8(i.text), "bad");

    DanmakuFrameInput in;
    in.enabled = in.mpvActive = in.windowShown = true;
    in.playGeneration = 1;
    in.width = 1280;
    in.height = 720;
    // The five odd comments are due from 100.1 to 100.45, so the first frame already has them all
    // behind it. Media and wall time advance together, which keeps the clock free of drift.
    for (double t = 100.5; t < 104; t += 0.1) {
        in.timePos = in.now = t;
        ASSERT_EQ(renderDanmakuFrame(s, in, factory), DanmakuFrameResult::Shown);
        ASSERT_LE(log.layer.size(), 48u);
    }
    // Keyed by drawn text, a later sprite replacing an earlier one. The pointers lead into
    // log.made, so no frame may run while they are in use.
    std::map<std::string, const RecordedSprite*> drawn;
    for (const RecordedSprite& sp : log.made) {
        EXPECT_LE(sp.width, 16384);
        EXPECT_LE(sp.height, 16384);
        EXPECT_LE(sp.text.size(), 100u);
        EXPECT_LE(sp.stops.size(), 16u);
        for (char16_t c : sp.text) EXPECT_GE(c, 32);
        // Cutting the text at 100 units must not leave the first half of a surrogate pair at its
        // end.
        EXPECT_FALSE(!sp.text.empty() && sp.text.back() >= 0xD800 && sp.text.back() <= 0xDBFF);
        drawn[test::utf8(sp.text)] = &sp;
    }
    // The lone escape reaches the text as an encoded surrogate: one U+FFFD per byte.
    for (const char* text : {"c", "lone \\u65533\\u65533\\u65533", "a b c d e", "rainbow",
                             "\\u65533\\u65533 broken \\u65533"}) {
        // test::utf8 spells U+FFFD as a backslash, a u and the decimal code 65533, hence the
        // doubled backslashes.
        EXPECT_EQ(drawn.count(text), 1u) << text;
    }
    EXPECT_EQ(drawn.count(std::string(100, 'w')), 1u);
    ASSERT_EQ(drawn.count("rainbow"), 1u);
    EXPECT_EQ(drawn["rainbow"]->stops.size(), 16u);
    EXPECT_TRUE(drawn["rainbow"]->gradient);
    // The control character, tab, newline and line separator have each become one space.
    ASSERT_EQ(drawn.count("a b c d e"), 1u);
    // "#GGGGGG" is no colour, so the text is drawn in opaque white.
    EXPECT_EQ(drawn["a b c d e"]->stops[0].colour, 0xFFFFFFFFu);
}

// Missing and null members take the defaults, while the font size is held to 14 to 40. A font size
// that is no number ends at the lower limit 14, not at the default 22.
TEST(DanmakuSettingsTest, ClampsAndDefaults) {
    struct Case {
        const char* name;
        const char* settings;
        bool enabled;
        const char* color;
        int32_t fontSize;
        int32_t opacity;
    };
    const Case cases[] = {
        {"nothing stored", "{}", true, "#FFFFFF", 22, 80},
        {"not an object", "[1,2]", true, "#FFFFFF", 22, 80},
        {"all stored",
         R"({"danmaku_enabled":false,"danmaku_color":"#FF0000","danmaku_font_size":30,"danmaku_opacity":55})",
         false, "#FF0000", 30, 55},
        {"nulls", R"({"danmaku_enabled":null,"danmaku_font_size":null,"danmaku_opacity":null})",
         true, "#FFFFFF", 22, 80},
        {"font too small", R"({"danmaku_font_size":8})", true, "#FFFFFF", 14, 80},
        {"font too large", R"({"danmaku_font_size":99})", true, "#FFFFFF", 40, 80},
        {"font as text", R"({"danmaku_font_size":"26"})", true, "#FFFFFF", 26, 80},
        {"font not a number", R"({"danmaku_font_size":"big"})", true, "#FFFFFF", 14, 80},
        {"empty colour", R"({"danmaku_color":""})", true, "#FFFFFF", 22, 80},
        {"gradient colour", R"js({"danmaku_color":"linear-gradient(to right, #f00, #00f)"})js",
         true, "linear-gradient(to right, #f00, #00f)", 22, 80},
        {"enabled as text", R"({"danmaku_enabled":"false"})", false, "#FFFFFF", 22, 80},
        {"enabled as one", R"({"danmaku_enabled":1})", true, "#FFFFFF", 22, 80},
        {"opacity beyond the range", R"({"danmaku_opacity":250})", true, "#FFFFFF", 22, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonValue settings = parseJson(c.settings);
        const DanmakuSettings got = danmakuSettingsFrom(settings);
        EXPECT_EQ(got.enabled, c.enabled);
        EXPECT_EQ(got.colorSpec, c.color);
        EXPECT_EQ(got.fontSize, c.fontSize);
        // Opacity has its own reader and comes back unclamped, 250 included. The limit is applied
        // when the renderer turns it into a fraction.
        EXPECT_EQ(danmakuOpacityFrom(settings), c.opacity);
    }
}

}  // namespace
}  // namespace qv::dm
