// The subtitle script: a golden file for a small list, the lane rules, and
// the time, colour and escaping helpers.
#include "internal/danmaku/ass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace qv::danmaku {
namespace {

// The defaults give a white scrolling comment, so a case spells out only what it varies. Mode 0
// scrolls, 1 stands at the top and 2 at the bottom, as the expected tags below show.
Item item(std::string text, double time, int mode = 0, std::string color = "#ffffff") {
    return Item{std::move(text), time, mode, std::move(color)};
}

// Keeps the event lines in script order, so a test can count and index the placed comments without
// the header. A comment that was dropped shows up as a missing line.
std::vector<std::string> dialogues(const std::string& script) {
    std::vector<std::string> out;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
        // With position 0, rfind can match only at the start of the line, so comment text that
        // holds the same word does not count.
        if (line.rfind("Dialogue: ", 0) == 0) out.push_back(line);
    }
    return out;
}

// Compared byte for byte, so a changed default for size, resolution or opacity breaks the tests
// that use it. The leading 33 in the colours is the alpha for opacity 80: 255 * 0.2 = 51 = 0x33.
const char* const kHeader =
    "[Script Info]\n"
    "ScriptType: v4.00+\n"
    "PlayResX: 1920\n"
    "PlayResY: 1080\n"
    "WrapStyle: 2\n"
    "ScaledBorderAndShadow: yes\n"
    "\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: DM,sans-serif,44,&H33FFFFFF,&H33FFFFFF,&H33000000,&H33000000,0,0,0,0,100,100,0,0,1,"
    "1.5,0,7,0,0,0,1\n"
    "\n"
    "[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

TEST(DanmakuAss, GoldenScript) {
    // Deliberately out of time order and with one blank text, which must yield no line. Two
    // comments share 2.0 but sit at opposite edges; the two at 3.0 both scroll and so need
    // separate lanes.
    const std::vector<Item> items = {
        item("你好", 3.0, 0, "#ff0000"), item("a{b}\\c\nd", 1.0),        item("  ", 0.0),
        item("top", 2.0, 1, "f80"),      item("bottom", 2.0, 2, "#123"), item("later", 3.0, 0, ""),
    };
    // Width is taken from the source text, before escaping: the first line's eight characters at
    // about 24 units make 192, so its centre runs from 1920 + 96 = 2016 to -96. Scrolling lines
    // last 9 s on layer 0, fixed ones 4 s on layer 1. The literal is cut before `b` because a hex
    // escape would swallow that letter as another digit.
    const std::string want =
        std::string(kHeader) +
        "Dialogue: 0,0:00:01.00,0:00:10.00,DM,,0,0,0,,{\\an5\\move(2016,31,-96,31)}"
        "a\xEF\xBD\x9B"
        "b\xEF\xBD\x9D\\\\c d\n"
        "Dialogue: 1,0:00:02.00,0:00:06.00,DM,,0,0,0,,{\\an8\\pos(960,4)\\c&H0088FF&}top\n"
        "Dialogue: 1,0:00:02.00,0:00:06.00,DM,,0,0,0,,{\\an2\\pos(960,1021)\\c&H332211&}bottom\n"
        "Dialogue: 0,0:00:03.00,0:00:12.00,DM,,0,0,0,,{\\an5\\move(1964,31,-44,31)\\c&H0000FF&}"
        "你好\n"
        "Dialogue: 0,0:00:03.00,0:00:12.00,DM,,0,0,0,,{\\an5\\move(1980,86,-60,86)}later\n";
    EXPECT_EQ(BuildASS(items, DefaultOptions()), want);
}

TEST(DanmakuAss, EmptyListIsTheHeaderAlone) { EXPECT_EQ(BuildASS({}, DefaultOptions()), kHeader); }

TEST(DanmakuAss, Lanes) {
    // Each of these characters is as wide as the font size, 44, so cjk(40) measures 1760 units.
    auto cjk = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "字";
        return s;
    };
    // All copies start at the same second, so they compete for lanes and the order of the list
    // alone decides who comes first.
    auto times = [](int n, const std::string& text, int mode = 0) {
        std::vector<Item> v;
        for (int i = 0; i < n; ++i) v.push_back(item(text, 10, mode));
        return v;
    };
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::vector<std::string> wantPositions;  // the \move or \pos part of each line
    };
    // Lanes lie 55 units apart. A scrolling comment covers 1920 plus its own width in 9 s, so
    // longer ones move faster. At width 1760 it needs about 4.3 s to clear the right edge, too
    // long for a tenth to wait; `ab` needs about 0.2 s. In the catch-up case the 880-wide comment
    // starting at 0.5 would reach the left edge near 6.7 s, while the one ahead leaves at 9 s, so
    // it must take lane 1.
    const Case cases[] = {
        {"two at once take lanes 0 and 1",
         times(2, "ab"),
         {"\\move(1944,31,-24,31)", "\\move(1944,86,-24,86)"}},
        {"a tenth short one joins the lane that frees first",
         times(10, "ab"),
         {"\\move(1944,31,-24,31)", "\\move(1944,86,-24,86)", "\\move(1944,141,-24,141)",
          "\\move(1944,196,-24,196)", "\\move(1944,251,-24,251)", "\\move(1944,306,-24,306)",
          "\\move(1944,361,-24,361)", "\\move(1944,416,-24,416)", "\\move(1944,471,-24,471)",
          "\\move(1944,31,-24,31)"}},
        {"a tenth long one waiting over 1.5 s is dropped",
         times(10, cjk(40)),
         {"\\move(2800,31,-880,31)", "\\move(2800,86,-880,86)", "\\move(2800,141,-880,141)",
          "\\move(2800,196,-880,196)", "\\move(2800,251,-880,251)", "\\move(2800,306,-880,306)",
          "\\move(2800,361,-880,361)", "\\move(2800,416,-880,416)", "\\move(2800,471,-880,471)"}},
        {"a faster comment does not catch up with a slower one",
         {item(cjk(1), 0), item(cjk(20), 0.5)},
         {"\\move(1942,31,-22,31)", "\\move(2360,86,-440,86)"}},
        {"a slower comment may follow a faster one",
         {item(cjk(20), 0), item(cjk(1), 3.5)},
         {"\\move(2360,31,-440,31)", "\\move(1942,31,-22,31)"}},
        {"top lanes from the top, ten at once",
         times(10, "t", 1),
         {"\\pos(960,4)", "\\pos(960,59)", "\\pos(960,114)", "\\pos(960,169)", "\\pos(960,224)",
          "\\pos(960,279)", "\\pos(960,334)", "\\pos(960,389)", "\\pos(960,444)"}},
        {"bottom lanes from the bottom",
         times(3, "b", 2),
         {"\\pos(960,1021)", "\\pos(960,966)", "\\pos(960,911)"}},
        {"a fixed lane frees after 4 s",
         {item("t", 0, 1), item("t", 3.9, 1), item("t", 4, 1)},
         {"\\pos(960,4)", "\\pos(960,59)", "\\pos(960,4)"}},
        {"top and bottom lanes are separate",
         {item("t", 0, 1), item("b", 0, 2), item("s", 0, 0)},
         {"\\pos(960,4)", "\\pos(960,1021)", "\\move(1932,31,-12,31)"}},
        {"sorted by time, stable among equals",
         {item("c", 2, 1), item("a", 1, 1), item("b", 2, 2)},
         {"\\pos(960,4)", "\\pos(960,59)", "\\pos(960,1021)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = dialogues(BuildASS(c.items, DefaultOptions()));
        // Stops the test on a wrong count, since the loop below indexes both vectors with the same
        // counter.
        ASSERT_EQ(lines.size(), c.wantPositions.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i]);
            EXPECT_NE(lines[i].find(c.wantPositions[i]), std::string::npos);
        }
    }
}

// The Lanes table looks at positions only; this checks which text landed on which line. The brace
// in each pattern closes the override tags, so the letter after it is the start of the comment
// text. `c` stays ahead of `b` because equal times keep their input order.
TEST(DanmakuAss, SortsBeforePlacing) {
    std::vector<std::string> lines =
        dialogues(BuildASS({item("c", 2, 1), item("a", 1, 1), item("b", 2, 2)}, DefaultOptions()));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("}a"), std::string::npos);
    EXPECT_NE(lines[1].find("}c"), std::string::npos);
    EXPECT_NE(lines[2].find("}b"), std::string::npos);
}

TEST(DanmakuAss, OptionsAndTheirRepair) {
    struct Case {
        const char* name;
        LayoutOptions options;
        std::string wantInHeader;
        std::string wantInLine;
    };
    // Starts from fresh defaults on each call, so a case differs from them only in the fields its
    // lambda sets.
    auto with = [](auto change) {
        LayoutOptions o = DefaultOptions();
        change(o);
        return o;
    };
    // Alpha runs against opacity: 100 gives 00, 50 gives 127.5 rounded to 0x80, and 1 gives 252.45
    // rounded to 0xFC. An opacity outside the range goes back to 80 instead of being clamped to
    // the nearest end. The two resolutions are repaired as a pair, so a valid width is given up
    // along with a bad height.
    const Case cases[] = {
        {"opacity 80", DefaultOptions(), "&H33FFFFFF", ""},
        {"opacity 100 is opaque", with([](auto& o) { o.opacity = 100; }), "&H00FFFFFF", ""},
        {"opacity 50 rounds 127.4999", with([](auto& o) { o.opacity = 50; }), "&H80FFFFFF", ""},
        {"opacity 1", with([](auto& o) { o.opacity = 1; }), "&HFCFFFFFF", ""},
        {"opacity 0 repaired", with([](auto& o) { o.opacity = 0; }), "&H33FFFFFF", ""},
        {"opacity 150 repaired", with([](auto& o) { o.opacity = 150; }), "&H33FFFFFF", ""},
        {"font size", with([](auto& o) { o.fontSize = 20; }), "Style: DM,sans-serif,20,",
         "\\pos(960,4)"},
        {"font size 0 repaired", with([](auto& o) { o.fontSize = 0; }), "Style: DM,sans-serif,44,",
         ""},
        {"resolutions", with([](auto& o) { o.playResX = 1280, o.playResY = 720; }),
         "PlayResX: 1280\nPlayResY: 720\n", "\\pos(640,4)"},
        {"one resolution below 1 resets both",
         with([](auto& o) { o.playResX = 1280, o.playResY = 0; }),
         "PlayResX: 1920\nPlayResY: 1080\n", "\\pos(960,4)"},
        {"fixed duration", with([](auto& o) { o.fixedDuration = 2.5; }), "",
         "Dialogue: 1,0:00:01.00,0:00:03.50,"},
        {"durations that are not positive repaired", with([](auto& o) {
             // NaN compares false with everything, so a check written as `<= 0` would let it
             // through. The default of 4 s must come back, ending a comment from second 1 at 5.
             o.fixedDuration = std::numeric_limits<double>::quiet_NaN(), o.scrollDuration = -1;
         }),
         "", "Dialogue: 1,0:00:01.00,0:00:05.00,"},
        {"a huge resolution allocates nothing for it",
         with([](auto& o) { o.playResY = 4'123'168'604'160; }), "PlayResY: 4123168604160\n",
         "\\pos(960,4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = BuildASS({item("t", 1, 1)}, c.options);
        // An empty expectation is found at position 0 of any script, so a case that leaves one of
        // the two strings empty makes no demand there.
        EXPECT_NE(script.find(c.wantInHeader), std::string::npos);
        EXPECT_NE(script.find(c.wantInLine), std::string::npos);
    }
}

TEST(DanmakuAss, ScrollingAreaDecidesTheLaneCount) {
    struct Case {
        const char* name;
        double area;
        std::size_t wantLines;  // of 30 simultaneous short comments
    };
    // Half of 1080 is 540, which holds nine lanes of 55. An area of 1.5 must fall back to that
    // default; clamping it to 1 would give 19 lanes and put the tenth comment somewhere else. All
    // thirty survive because even the fourth in a lane waits only about 0.7 s, under the 1.5 s
    // limit.
    const Case cases[] = {
        {"half the height: 9 lanes, the rest wait", 0.5, 30},
        {"area above 1 repaired", 1.5, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutOptions o = DefaultOptions();
        o.area = c.area;
        std::vector<Item> items(30, item("ab", 10));
        std::vector<std::string> lines = dialogues(BuildASS(items, o));
        ASSERT_EQ(lines.size(), c.wantLines);
        // The tenth goes back to lane 0: nine lanes.
        EXPECT_NE(lines[9].find("\\move(1944,31,"), std::string::npos);
    }
}

TEST(DanmakuAss, OddTimesStayPrintable) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN must become 0 before the list is ordered, because a NaN in a comparison breaks the
    // strict weak ordering that standard sorts rely on.
    std::vector<std::string> lines = dialogues(
        BuildASS({item("n", nan, 1), item("m", -inf, 2), item("p", inf, 1)}, DefaultOptions()));
    ASSERT_EQ(lines.size(), 2u);  // the negative one finds no free lane
    EXPECT_EQ(lines[0], "Dialogue: 1,0:00:00.00,0:00:04.00,DM,,0,0,0,,{\\an8\\pos(960,4)}n");
    // Infinity is held at 10^12 seconds: 277777777 hours, 46 minutes and 40 seconds add up to
    // exactly that.
    EXPECT_EQ(lines[1].rfind("Dialogue: 1,277777777:46:40.00,", 0), 0u) << lines[1];
}

TEST(DanmakuAss, Time) {
    struct Case {
        double seconds;
        const char* want;
    };
    // Hours are not padded and negative times become zero. Seconds are rounded after the minutes
    // are split off, so 59.996 prints as 60.00 with no carry. 600.125 is exact in binary and its
    // tie goes to the even digit, .12, while 0.005 is stored slightly above the half and goes up
    // to .01.
    const Case cases[] = {
        {0, "0:00:00.00"},          {-3, "0:00:00.00"},      {1.5, "0:00:01.50"},
        {3725.456, "1:02:05.46"},   {59.996, "0:00:60.00"},  {59.994, "0:00:59.99"},
        {36000, "10:00:00.00"},     {600.125, "0:10:00.12"}, {0.005, "0:00:00.01"},
        {359999.99, "99:59:59.99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(assTime(c.seconds), c.want);
    }
}

TEST(DanmakuAss, Escape) {
    struct Case {
        const char* text;
        const char* want;
    };
    // Braces open and close override tags in a script, so they become the full-width forms U+FF5B
    // and U+FF5D, and a backslash is doubled so that `\N` stays text. A carriage return vanishes
    // and a newline turns into one space, also at the end of the text.
    const Case cases[] = {
        {"plain", "plain"},
        {"a{b}\\c",
         "a\xEF\xBD\x9B"
         "b\xEF\xBD\x9D\\\\c"},
        {"{\\c&H0000FF&}red", "\xEF\xBD\x9B\\\\c&H0000FF&\xEF\xBD\x9Dred"},
        {"line\r\nbreak\n", "line break "},
        {"\\N", "\\\\N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escapeASS(c.text), c.want);
    }
}

TEST(DanmakuAss, Colour) {
    struct Case {
        const char* color;
        const char* want;
    };
    // The script wants blue, green, red, so #FF8800 becomes 0088FF. White yields no tag because
    // the style is white already, and so does anything unreadable. `#-12345` has six characters
    // after the hash, but a sign is not a hex digit. 4294967296 is 2^32, which would wrap to 0 and
    // paint the text black if it were cut to 32 bits.
    const Case cases[] = {
        {"#FF8800", "\\c&H0088FF&"},
        {"ff8800", "\\c&H0088FF&"},
        {"#f80", "\\c&H0088FF&"},
        {"#123", "\\c&H332211&"},
        {"# 123 ", "\\c&H332211&"},
        {"#ffffff", ""},
        {"FFF", ""},
        {"16777215", ""},
        {"16711680", "\\c&H0000FF&"},
        {"0", "\\c&H000000&"},
        {"#ff000080", ""},
        {"red", ""},
        {"", ""},
        {"#", ""},
        {"0xff00", ""},
        {"#-12345", ""},
        {"linear-gradient(#fff,#000)", ""},
        {"4294967296", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        EXPECT_EQ(assColor(c.color), c.want);
    }
}

}  // namespace
}  // namespace qv::danmaku
