// The compact writer: member order, number forms and string escapes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "native/windows/app/shell/base/json_value.h"

namespace qv {
namespace {

TEST(JsonWriter, MembersInByteOrderOfTheirKeys) {
    JsonValue obj = makeJsonObject();
    for (const char* key : {"b", "a", "B", "ab", "", "\xC3\xA9", "z"}) {
        setJsonMember(obj, key, makeJsonNumber(1));
    }
    // Upper case before lower case, a prefix before its extensions, bytes from
    // 0x80 after ASCII.
    EXPECT_EQ(obj.toJson(), R"({"":1,"B":1,"a":1,"ab":1,"b":1,"z":1,")"
                            "\xC3\xA9"
                            R"(":1})");
}

TEST(JsonWriter, NumberForms) {
    struct Case {
        const char* name;
        double number;
        const char* want;
    };
    const Case cases[] = {
        {"integral double", 123.0, "123"},
        {"negative zero", -0.0, "0"},
        {"largest integer form", 999999999999999.0, "999999999999999"},
        {"1e15 leaves the integer form", 1e15, "1e+15"},
        {"negative integral", -42.0, "-42"},
        {"one half", 2.5, "2.5"},
        // Shortest text that reads back as the same double: a value written
        // back (a setting, a price) keeps every digit it had.
        {"seven digits", 0.1234567, "0.1234567"},
        {"more than six digits", 1.234567, "1.234567"},
        {"large non-integral", 123456.78, "123456.78"},
        {"price", 19.99, "19.99"},
        {"sum with its binary tail", 0.1 + 0.2, "0.30000000000000004"},
        {"small", 1e-7, "1e-07"},
        {"large", 1e20, "1e+20"},
        {"not finite", std::numeric_limits<double>::infinity(), "null"},
        {"not a number", std::nan(""), "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(makeJsonNumber(c.number).toJson(), c.want);
    }
}

TEST(JsonWriter, NumbersSurviveAReadAndAWrite) {
    for (const char* text : {"0.1", "19.99", "0.29", "1.005", "123456.78", "1.2345678901234567",
                             "5e-324", "1.7976931348623157e+308", "9007199254740993",
                             "-9223372036854775808", "1234567890123456789"}) {
        SCOPED_TRACE(text);
        std::string written = parseJson(text).toJson();
        EXPECT_EQ(parseJson(written).toJson(), written);
        if (std::string_view(text).find_first_of(".e") == std::string_view::npos) {
            EXPECT_EQ(written, text);  // integers digit for digit
        } else {
            EXPECT_EQ(parseJson(written).asNumber(), parseJson(text).asNumber());
        }
    }
    EXPECT_EQ(makeJsonInteger(1152921504606846977LL).toJson(), "1152921504606846977");
}

TEST(JsonWriter, StringEscapes) {
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    };
    const Case cases[] = {
        {"control byte", "\x01", R"("\u0001")"},
        {"backspace and form feed", "\b\f", R"("\u0008\u000c")"},
        {"tab, line feed, carriage return", "\t\n\r", R"("\t\n\r")"},
        {"quote and backslash", "\"\\", R"("\"\\")"},
        {"slash unchanged", "a/b", R"("a/b")"},
        {"Chinese unchanged", "中文", "\"中文\""},
        {"DEL unchanged", "\x7F", "\"\x7F\""},
        {"NUL", std::string("\0", 1), R"("\u0000")"},
        {"invalid UTF-8 written as it is", "\xFF\xC3", "\"\xFF\xC3\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(makeJsonString(c.text).toJson(), c.want);
        std::string out;
        writeJsonString(out, c.text);
        EXPECT_EQ(out, c.want);
    }
}

TEST(JsonWriter, CompactWithoutWhiteSpace) {
    JsonValue v = parseJson(" { \"list\" : [ 1 , true , null , \"x\" , { } , [ ] ] } ");
    EXPECT_EQ(v.toJson(), R"({"list":[1,true,null,"x",{},[]]})");
    std::string out = "prefix:";
    writeJson(out, v.member("list").at(1));
    EXPECT_EQ(out, "prefix:true");
}

}  // namespace
}  // namespace qv
