// Trimming, first non-blank and the UTF-8 / UTF-16 conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/shell/base/text_helpers.h"

namespace qv {
namespace {

TEST(TextHelpers, TrimCopy) {
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"blanks only", " \t\n\v\f\r", ""},
        {"all six blanks around", " \t\n\v\f\rabc \r\n", "abc"},
        {"inner blanks kept", "  a b  ", "a b"},
        {"no-break space is not white space", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
        {"multi-byte character at the edge", " 中 ", "中"},
        {"NUL is not white space", std::string("\0a", 2), std::string("\0a", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trimCopy(c.text), c.want);
    }
}

TEST(TextHelpers, FirstNonBlank) {
    EXPECT_EQ(firstNonBlank({"", "   ", " a"}), " a");  // returned with its blank
    EXPECT_EQ(firstNonBlank({"x", "y"}), "x");
    EXPECT_EQ(firstNonBlank({"", "\t"}), "");
    EXPECT_EQ(firstNonBlank({}), "");
}

std::vector<unsigned> units(const std::wstring& w) { return {w.begin(), w.end()}; }

TEST(TextHelpers, Utf8ToWide) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<unsigned> want;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"ASCII", "ab", {'a', 'b'}},
        {"two-byte", "\xC3\xA9", {0xE9}},
        {"three-byte", "中", {0x4E2D}},
        {"four-byte becomes a pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"invalid byte",
         "a\xFF"
         "b",
         {'a', 0xFFFD, 'b'}},
        {"lone continuation byte", "\x80", {0xFFFD}},
        {"truncated three-byte at the end", "\xE4\xB8", {0xFFFD}},
        {"truncated four-byte before ASCII",
         "\xF0\x9F\x98"
         "a",
         {0xFFFD, 'a'}},
        {"overlong form", "\xC0\x80", {0xFFFD, 0xFFFD}},
        {"encoded surrogate", "\xED\xA0\xBD", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"highest code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"embedded NUL", std::string("a\0b", 3), {'a', 0, 'b'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(units(utf8ToWide(c.text)), c.want);
        EXPECT_EQ(units(utf8ToWide(c.text.data(), c.text.size())), c.want);
    }
    EXPECT_TRUE(utf8ToWide(nullptr, 0).empty());
}

TEST(TextHelpers, WideToUtf8) {
    struct Case {
        const char* name;
        std::vector<wchar_t> units;
        std::string want;
    };
    const Case cases[] = {
        {"empty", {}, ""},
        {"ASCII", {L'a'}, "a"},
        {"BMP", {0x4E2D, 0x6587}, "中文"},
        {"surrogate pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"lone high surrogate",
         {0xD83D, L'a'},
         "\xEF\xBF\xBD"
         "a"},
        {"lone high surrogate at the end", {0xD83D}, "\xEF\xBF\xBD"},
        {"lone low surrogate", {0xDE00}, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wideToUtf8(std::wstring(c.units.begin(), c.units.end())), c.want);
    }
    const std::string mixed = "Quorvex 中文 \xF0\x9F\x98\x80 é";
    EXPECT_EQ(wideToUtf8(utf8ToWide(mixed)), mixed);
}

}  // namespace
}  // namespace qv
