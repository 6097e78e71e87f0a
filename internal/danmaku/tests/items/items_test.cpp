// Reading the service's comment lists into the list JSON the player gets.
#include "internal/danmaku/items.h"

#include <gtest/gtest.h>

#include <string>

#include "internal/danmaku/text.h"

namespace qv::danmaku {
namespace {

// What qv_danmaku_list hands on for a reply body.
std::string listOf(std::string_view reply) {
    // Repair has to come before parsing: one broken byte or lone surrogate would otherwise make
    // the whole reply invalid and lose the complete list.
    return itemsJson(parseDanmakuItems(repairJsonText(reply)));
}

// Builds arrays inside arrays, `depth` levels deep: nested(2) is `[[]]`. Used to probe the
// parser's nesting limit from both sides.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(DanmakuItems, ReadsTheReplyShapes) {
    // `want` is compared as an exact string, which also pins the compact form, the alphabetical
    // member order and the number format: 3.0 comes out as 3.
    struct Case {
        const char* name;
        std::string reply;
        std::string want;
    };
    // Faults weigh differently. A null entry or one without text is skipped, but an entry of
    // another type, or a number too large for a double, empties the list. Member names ignore case
    // and the last one wins, so `Text` overrides an earlier `text`. Unreadable or infinite times
    // become 0, and a mode beyond int is held at 2147483647, since converting such a double
    // directly is undefined. The two deep cases both end empty, the shallower because its entry is
    // an array; JsonValidity marks the limit itself.
    const Case cases[] = {
        {"empty data", R"({"data": []})", R"({"items":[]})"},
        {"no data", R"({"code": 0})", R"({"items":[]})"},
        {"data null", R"({"code":0,"data":null})", R"({"items":[]})"},
        {"wrapped", R"({"code":0,"data":[{"text":"hi","time":1.5,"mode":1,"color":"#FFFFFF"}]})",
         R"({"items":[{"color":"#FFFFFF","mode":1,"text":"hi","time":1.5}]})"},
        {"bare array", R"([{"text":"a","time":2}])",
         R"({"items":[{"color":"#ffffff","mode":0,"text":"a","time":2}]})"},
        {"member names in any case", R"({"Data":[{"TEXT":"x","Time":2,"MODE":2,"Color":"#123"}]})",
         R"({"items":[{"color":"#123","mode":2,"text":"x","time":2}]})"},
        {"the last of duplicate names wins", R"([{"text":"a","Text":"b","MODE":1,"mode":2}])",
         R"({"items":[{"color":"#ffffff","mode":2,"text":"b","time":0}]})"},
        {"the last data member wins", R"({"data":[{"text":"a"}],"DATA":[{"text":"b"}]})",
         R"({"items":[{"color":"#ffffff","mode":0,"text":"b","time":0}]})"},
        {"a later null data empties the list", R"({"data":[{"text":"a"}],"data":null})",
         R"({"items":[]})"},
        {"other members are not read", R"({"list":[{"text":"no"}],"data":[{"text":"yes"}]})",
         R"({"items":[{"color":"#ffffff","mode":0,"text":"yes","time":0}]})"},
        {"blank text falls back to content", R"([{"text":"  ","content":"c"}])",
         R"({"items":[{"color":"#ffffff","mode":0,"text":"c","time":0}]})"},
        {"entries without text are skipped", R"([{"text":"","content":" "},null,{"text":"k"}])",
         R"({"items":[{"color":"#ffffff","mode":0,"text":"k","time":0}]})"},
        {"text trimmed of Unicode spaces", "[{\"text\":\"\\u3000 hi\\u00a0\\n\"}]",
         R"({"items":[{"color":"#ffffff","mode":0,"text":"hi","time":0}]})"},
        {"numbers and flags as text", R"([{"text":12},{"text":1.5},{"text":true}])",
         R"({"items":[{"color":"#ffffff","mode":0,"text":"12","time":0},)"
         R"({"color":"#ffffff","mode":0,"text":"1.5","time":0},)"
         R"({"color":"#ffffff","mode":0,"text":"true","time":0}]})"},
        {"an object as text is its JSON", R"([{"text":{"b":1}}])",
         R"({"items":[{"color":"#ffffff","mode":0,"text":"{\"b\":1}","time":0}]})"},
        {"mode as text", R"([{"text":"a","mode":"2"}])",
         R"({"items":[{"color":"#ffffff","mode":2,"text":"a","time":0}]})"},
        {"type without mode", R"([{"text":"a","type":2}])",
         R"({"items":[{"color":"#ffffff","mode":2,"text":"a","time":0}]})"},
        {"null mode uses type", R"([{"text":"a","mode":null,"type":1}])",
         R"({"items":[{"color":"#ffffff","mode":1,"text":"a","time":0}]})"},
        {"mode truncated toward zero", R"([{"text":"a","mode":1.9},{"text":"b","mode":-1.9}])",
         R"({"items":[{"color":"#ffffff","mode":1,"text":"a","time":0},)"
         R"({"color":"#ffffff","mode":-1,"text":"b","time":0}]})"},
        {"huge mode held at the integer range", R"([{"text":"a","mode":1e300}])",
         R"({"items":[{"color":"#ffffff","mode":2147483647,"text":"a","time":0}]})"},
        {"times as numbers and texts",
         R"([{"text":"a","time":"12.5"},{"text":"b","time":"abc"},{"text":"c","time":" 3 "},)"
         R"({"text":"d","time":true},{"text":"e","time":"inf"},{"text":"f","time":1e-7},)"
         R"({"text":"g","time":3.0},{"text":"h","time":"+7"}])",
         R"({"items":[{"color":"#ffffff","mode":0,"text":"a","time":12.5},)"
         R"({"color":"#ffffff","mode":0,"text":"b","time":0},)"
         R"({"color":"#ffffff","mode":0,"text":"c","time":3},)"
         R"({"color":"#ffffff","mode":0,"text":"d","time":1},)"
         R"({"color":"#ffffff","mode":0,"text":"e","time":0},)"
         R"({"color":"#ffffff","mode":0,"text":"f","time":1e-7},)"
         R"({"color":"#ffffff","mode":0,"text":"g","time":3},)"
         R"({"color":"#ffffff","mode":0,"text":"h","time":7}]})"},
        {"reply order kept, no sorting", R"([{"text":"a","time":5},{"text":"b","time":1}])",
         R"({"items":[{"color":"#ffffff","mode":0,"text":"a","time":5},)"
         R"({"color":"#ffffff","mode":0,"text":"b","time":1}]})"},
        {"colours normalised", R"([{"text":"a","color":16711680}])",
         R"({"items":[{"color":"#ff0000","mode":0,"text":"a","time":0}]})"},
        {"invalid UTF-8 becomes U+FFFD", "[{\"text\":\"a\xE4\xB8\"}]",
         "{\"items\":[{\"color\":\"#ffffff\",\"mode\":0,\"text\":\"a\xEF\xBF\xBD\xEF\xBF\xBD\","
         "\"time\":0}]}"},
        {"a lone surrogate escape becomes U+FFFD",
         R"([{"text":"a\ud800b"},{"text":"\ud83d\ude00"}])",
         "{\"items\":[{\"color\":\"#ffffff\",\"mode\":0,\"text\":\"a\xEF\xBF\xBD"
         "b\",\"time\":0},"
         "{\"color\":\"#ffffff\",\"mode\":0,\"text\":\"\xF0\x9F\x98\x80\",\"time\":0}]}"},
        {"quotes and controls escaped", R"([{"text":"say \"hi\"\t\\"}])",
         R"({"items":[{"color":"#ffffff","mode":0,"text":"say \"hi\"\t\\","time":0}]})"},
        {"data that is not an array", R"({"data":{"text":"a"}})", R"({"items":[]})"},
        {"an entry that is not an object", R"({"data":[{"text":"a"},5]})", R"({"items":[]})"},
        {"a number a double cannot hold", R"([{"text":"a","time":1e400}])", R"({"items":[]})"},
        {"an unread member may hold anything",
         R"([{"text":"a","x":{"mode":[1]},"y":[[{"text":"z"}]]}])",
         R"({"items":[{"color":"#ffffff","mode":0,"text":"a","time":0}]})"},
        {"not JSON", "<html>oops</html>", R"({"items":[]})"},
        {"a scalar", "42", R"({"items":[]})"},
        {"trailing garbage", R"([{"text":"a"}] x)", R"({"items":[]})"},
        {"deep but allowed", "[" + nested(9998) + "]", R"({"items":[]})"},
        {"too deep", "[" + nested(10000) + "]", R"({"items":[]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the complete path from raw reply to player JSON, so a mismatch may come from the
        // repair, the parsing or the writing.
        EXPECT_EQ(listOf(c.reply), c.want);
    }
}

// Unlike listOf, where bad input and an empty list look the same, isJson tells them apart. That
// makes this the place where the exact limits are pinned.
TEST(DanmakuItems, JsonValidity) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    // The limit is inclusive: 10000 levels pass and 10001 fail. Blanks around a value are fine,
    // but a second value after it is not. The last two texts go through repairJsonText first,
    // which must leave behind something the strict check accepts.
    const Case cases[] = {
        {"object", R"({"a":[1,2]})", true},
        {"blanks around", " \n[1] \t", true},
        {"empty", "", false},
        {"html", "<html></html>", false},
        {"cut short", R"({"data":[{"text":"a"})", false},
        {"two values", "{} {}", false},
        {"nesting at the limit", nested(10000), true},
        {"nesting over the limit", nested(10001), false},
        {"invalid UTF-8 once repaired", repairJsonText("[\"\xFF\"]"), true},
        {"lone surrogate once repaired", repairJsonText(R"(["\udc00"])"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isJson(c.text), c.valid);
    }
}

// Repair may touch only what is broken. Valid escapes must stay escapes and not be decoded, so the
// output has to equal the input byte for byte.
TEST(DanmakuItems, RepairKeepsValidTextAsIs) {
    const std::string text =
        "{\"a\":\"\\u00e9\\ud83d\\ude00 \xE4\xBD\xA0\",\"b\\\"\":\"\\\\ud800\"}";
    EXPECT_EQ(repairJsonText(text), text);
}

}  // namespace
}  // namespace qv::danmaku
