// The colour notations the service uses, as the player receives them.
#include "internal/danmaku/color.h"

#include <gtest/gtest.h>

namespace qv::danmaku {
namespace {

using apiclient::Json;

// Whatever the service sends, the result is a string. Values that fit no known notation pass
// through as text, so the later steps must cope with words and gradients too.
TEST(DanmakuColor, Normalises) {
    struct Case {
        const char* name;
        Json value;
        const char* want;
    };
    // Decimal values up to 16777215 become six hex digits: 123456 is 0x01e240. Channels are
    // clamped to 0..255 and halves go up, so 50% and an alpha of 0.5 both give 127.5, then 128,
    // 0x80. An alpha above 1 counts as a channel value, hence 2 gives 02. A well-formed rgb() with
    // a wrong count or a bad field turns white, while one that is unclosed, nested or inside a
    // longer word is left as it stands.
    const Case cases[] = {
        {"missing", Json(), "#ffffff"},
        {"blank", Json("  "), "#ffffff"},
        {"white as a number", Json(16777215), "#ffffff"},
        {"blue as a number", Json(255), "#0000ff"},
        {"red as a number", Json(16711680), "#ff0000"},
        {"decimal-looking text", Json("123456"), "#01e240"},
        {"decimal number", Json(123456), "#01e240"},
        {"zero", Json(0), "#000000"},
        {"above the colour range", Json(16777216), "16777216"},
        {"negative", Json(-1), "-1"},
        {"fraction", Json(12.5), "12.5"},
        {"0x prefix", Json("0x00ff00"), "#00ff00"},
        {"0X prefix keeps case", Json("0XFF8800"), "#FF8800"},
        {"bare hex keeps case", Json("FFAA00"), "#FFAA00"},
        {"trimmed", Json(" \t0x00FF00 "), "#00FF00"},
        {"hash form unchanged", Json("#FFFFFF"), "#FFFFFF"},
        {"three digits unchanged", Json("#fff"), "#fff"},
        {"colour word unchanged", Json("red"), "red"},
        {"0x dropped even when not hex", Json("0xGG0000"), "GG0000"},
        {"rgb clamped", Json("rgb(300,-5,10)"), "#ff000a"},
        {"rgb with two values", Json("rgb(1,2)"), "#ffffff"},
        {"rgb with five values", Json("rgb(1,2,3,4,5)"), "#ffffff"},
        {"rgb with a word", Json("rgb(1,2,x)"), "#ffffff"},
        {"rgba share alpha", Json("rgba(255,0,0,0.5)"), "#ff000080"},
        {"rgba percent alpha", Json("rgba(255,0,0,50%)"), "#ff000080"},
        {"rgba large alpha unchanged", Json("rgba(1,2,3,2)"), "#01020302"},
        {"percentages", Json("rgb(100%,50%,0%)"), "#ff8000"},
        {"halves round up", Json("rgb(0.5,1.5,2.5)"), "#010203"},
        {"blanks and slashes", Json("RGBA(0 0 255 / 0.5)"), "#0000ff80"},
        {"gradient keeps its structure",
         Json("linear-gradient(90deg, rgb(255,0,0), rgba(0, 0, 255, 1))"),
         "linear-gradient(90deg, #ff0000, #0000ffff)"},
        {"not at a word start", Json("xrgb(1,2,3)"), "xrgb(1,2,3)"},
        {"nested parentheses", Json("rgb((1,2,3))"), "rgb((1,2,3))"},
        {"unclosed", Json("rgb(1,2,3"), "rgb(1,2,3"},
        {"infinite field", Json("rgb(inf,0,0)"), "#ffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT lets the loop go on after a mismatch, so one run reports all failing notations,
        // each under its trace name.
        EXPECT_EQ(danmakuColor(c.value), c.want);
    }
}

}  // namespace
}  // namespace qv::danmaku
