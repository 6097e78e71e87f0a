// The lenient reader: what each text reads as, shown through the compact writer.
#include <gtest/gtest.h>

#include <string>

#include "native/windows/app/shell/base/json_value.h"

namespace qv {
namespace {

std::string reread(std::string_view text) { return parseJson(text).toJson(); }

struct Case {
    const char* name;
    std::string text;
    std::string want;  // compact text of the value read
};

void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reread(c.text), c.want);
    }
}

TEST(JsonReader, LenientShapes) {
    runCases({
        {"empty text", "", "null"},
        {"white space only", " \t\r\n\v\f", "null"},
        {"incomplete literal", "nul", "null"},
        {"byte-order mark before an object", "\xEF\xBB\xBF{}", "{}"},
        {"byte-order mark alone", "\xEF\xBB\xBF", "null"},
        {"trailing text ignored", "42  and more", "42"},
        {"literals", "[true,false,null]", "[true,false,null]"},
        {"duplicate key keeps the later", R"({"a":1,"a":2})", R"({"a":2})"},
        {"missing colon and comma", R"({"a" 1 "b":2})", R"({"a":1,"b":2})"},
        {"letter instead of a comma ends the object", R"({"a":1 x "b":2})", R"({"a":1})"},
        {"array missing its bracket", "[1,2", "[1,2]"},
        {"object with a comma before the brace", R"({"a":1,})", R"({"a":1})"},
        {"two commas in an array", "[1,,2]", "[1,null,2]"},
        {"comma before the bracket", "[1,]", "[1,null]"},
        {"array missing a comma", "[1 2]", "[1,2]"},
        {"object missing its brace", R"({"a":[1)", R"({"a":[1]})"},
        {"key without value at the end", R"({"a":)", R"({"a":null})"},
        {"non-ASCII white space is not white space", "\xC2\xA0 1", "null"},
        {"nested trailing comma hands the brace on", R"([{"a":1,}])", R"([{"a":1}])"},
    });
}

// Bytes that begin no value inside an array must not be read again and again.
TEST(JsonReader, ArraysEndAtBytesThatBeginNoValue) {
    runCases({
        {"letter", "[x]", "[]"},
        {"closing brace", "[}", "[]"},
        {"colon", "[1,:2]", "[1]"},
        {"incomplete literal", "[tru]", "[]"},
        {"letter after an element", "[1 x 2]", "[1]"},
        {"inside an object", R"({"a":[1,}],"b":2})", R"({"a":[1]})"},
        {"lone point is a value", "[.]", "[null]"},
    });
}

TEST(JsonReader, Numbers) {
    runCases({
        {"integer", "42", "42"},
        {"negative", "-17", "-17"},
        {"plus sign", "+5", "5"},
        {"out of range", "1e400", "null"},
        {"underflow", "1e-400", "null"},
        {"lone minus", "-", "null"},
        {"lone point", ".", "null"},
        {"lone e", "e", "null"},
        {"dangling exponent", "1.5e", "1.5"},
        {"two points", "1.2.3", "1.2"},
        {"two signs", "--5", "null"},
        {"sign after a digit starts a new value", "[1-2]", "[1,-2]"},
        {"exponent sign", "2.5E+3", "2500"},
        {"leading point", ".5", "0.5"},
        {"negative zero", "-0", "0"},
        {"smallest subnormal", "5e-324", "5e-324"},
    });
}

TEST(JsonReader, StringEscapes) {
    struct StringCase {
        const char* name;
        std::string text;
        std::string want;  // bytes of the string read
    };
    const StringCase cases[] = {
        {"two-byte code point", R"("\u00e9")", "\xC3\xA9"},
        {"upper-case hex", R"("\u00E9")", "\xC3\xA9"},
        {"three-byte code point", R"("\u4e2d")", "\xE4\xB8\xAD"},
        {"surrogate pair", R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {"lone high surrogate", R"("\ud83d")", "\xED\xA0\xBD"},
        {"lone high surrogate then text", R"("\ud83dabcdef")",
         "\xED\xA0\xBD"
         "abcdef"},
        {"high surrogate, second escape dropped", R"("\ud83d\u0041x")", "\xED\xA0\xBDx"},
        {"lone low surrogate", R"("\ude00")", "\xED\xB8\x80"},
        {"non-hex digit counts as 0", R"("\u00G1")", "\x01"},
        {"escape cut by the end", "\"\\u4", "\x04"},
        {"short escapes", R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {"quote, backslash, slash", R"("\"\\\/")", "\"\\/"},
        {"unknown escape reads as the letter", R"("\q")", "q"},
        {"backslash as last byte", "\"ab\\", "ab"},
        {"unterminated string", "\"abc", "abc"},
        {"control bytes kept", "\"a\x01\tb\"", "a\x01\tb"},
        {"invalid UTF-8 kept unchanged", "\"\xFF\xFE\xC3\"", "\xFF\xFE\xC3"},
        {"escaped NUL", R"("a\u0000b")", std::string("a\0b", 3)},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.name);
        JsonValue v = parseJson(c.text);
        ASSERT_TRUE(v.isString());
        EXPECT_EQ(v.asString(), c.want);
    }
}

TEST(JsonReader, NestingDeeperThanTheLimitReadsAsNull) {
    struct DepthCase {
        const char* name;
        std::string text;
        bool null;
    };
    auto arrays = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
    std::string objects;
    for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
    const DepthCase cases[] = {
        {"at the limit", arrays(kMaxJsonDepth), false},
        {"one past the limit", arrays(kMaxJsonDepth + 1), true},
        {"array bomb", std::string(200000, '['), true},
        {"object bomb", objects, true},
        {"deep member after a shallow one", "{\"a\":1,\"b\":" + arrays(600) + "}", true},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseJson(c.text).isNull(), c.null);
    }
    // The deepest element at the limit is really there.
    JsonValue v = parseJson(arrays(kMaxJsonDepth));
    for (int i = 0; i < kMaxJsonDepth - 1; ++i) v = v.at(0);
    EXPECT_TRUE(v.isArray());
    EXPECT_TRUE(v.asArray().empty());
}

TEST(JsonReader, IntegersBeyondDoublePrecisionSurvive) {
    runCases({
        {"2^53 + 1", "9007199254740993", "9007199254740993"},
        {"id in an object", R"({"id":1234567890123456789})", R"({"id":1234567890123456789})"},
        {"largest 64-bit", "9223372036854775807", "9223372036854775807"},
        {"smallest 64-bit", "-9223372036854775808", "-9223372036854775808"},
        {"beyond 64 bits stays a double", "12345678901234567890", "1.2345678901234567e+19"},
        {"digits then a dangling exponent", "9007199254740993e", "9007199254740993"},
        {"exponent form is a double", "1e15", "1e+15"},
    });
    EXPECT_EQ(parseJson("9007199254740993").asInt64(), 9007199254740993LL);
    EXPECT_EQ(parseJson("9007199254740993").asString(), "9007199254740993");
}

TEST(JsonReader, CursorStopsAfterOneValue) {
    JsonCursor c;
    c.text = R"( "key" : 1)";
    EXPECT_EQ(parseJsonString(c), "");  // not on a quote: nothing read, nothing moved
    EXPECT_EQ(c.pos, 0u);
    JsonValue v = parseJsonValue(c);
    EXPECT_EQ(v.asString(), "key");
    EXPECT_EQ(c.pos, 6u);
}

}  // namespace
}  // namespace qv
