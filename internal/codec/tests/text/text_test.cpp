// The shared text helpers: UTF-8 decoding and encoding, UTF-16, the
// meanings of blank, ASCII lower case and decimals.
#include "internal/codec/text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace qv::codec {
namespace {

TEST(DecodeUtf8, ValidAndIllFormedSequences) {
    // The expected length matters as much as the value: callers step by it, so a wrong length on a
    // bad sequence would swallow or repeat the bytes after it.
    struct Case {
        const char* name;
        std::string text;
        char32_t value;
        std::size_t length;
        bool valid;
    };
    // Bad rows report the bytes accepted before the failure. E0 80 fails on its second byte, so
    // the length is 1, while E4 B8 followed by "A" accepts two bytes and leaves the "A" for the
    // next call. Literals are split before a letter such as A because a hex escape would otherwise
    // absorb it as another digit.
    const Case cases[] = {
        {"ASCII", "A", U'A', 1, true},
        {"two bytes", "\xC3\xA9", 0xE9, 2, true},
        {"three bytes", "\xE4\xB8\xAD", 0x4E2D, 3, true},
        {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4, true},
        {"highest", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
        {"lone continuation", "\x80", 0xFFFD, 1, false},
        {"overlong two bytes", "\xC0\x80", 0xFFFD, 1, false},
        {"overlong three bytes", "\xE0\x80\x80", 0xFFFD, 1, false},
        {"surrogate", "\xED\xA0\x80", 0xFFFD, 1, false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0xFFFD, 1, false},
        {"cut after two of three", "\xE4\xB8", 0xFFFD, 2, false},
        {"broken by ASCII",
         "\xE4\xB8"
         "A",
         0xFFFD, 2, false},
        {"cut after one of four", "\xF0\x9F", 0xFFFD, 2, false},
        {"not a lead byte", "\xFF", 0xFFFD, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utf8Char got = decodeUtf8(c.text, 0);
        EXPECT_EQ(got.value, c.value);
        EXPECT_EQ(got.length, c.length);
        EXPECT_EQ(got.valid, c.valid);
    }
    // Starts at a non-zero index, so the decoder has to read relative to i and not from the front
    // of the view.
    EXPECT_EQ(decodeUtf8("x\xE4\xB8\xAD", 1).value, char32_t(0x4E2D));
}

TEST(AppendUtf8, EncodesCodePoints) {
    struct Case {
        const char* name;
        char32_t cp;
        std::string want;
    };
    // Contains the first value past the Unicode limit, 0x110000, which comes out as the three
    // bytes of U+FFFD. The surrogate row fixes the opposite rule: it is encoded as it stands, not
    // replaced.
    const Case cases[] = {
        {"ASCII", U'A', "A"},
        {"two bytes", 0xE9, "\xC3\xA9"},
        {"three bytes", 0x4E2D, "\xE4\xB8\xAD"},
        {"four bytes", 0x1F600, "\xF0\x9F\x98\x80"},
        {"lone surrogate in the three-byte form", 0xD83D, "\xED\xA0\xBD"},
        {"above U+10FFFF", 0x110000, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        appendUtf8(out, c.cp);
        EXPECT_EQ(out, c.want);
    }
}

// Widens the code units to plain numbers, so they compare with the expected lists and a failure
// prints numeric values.
std::vector<unsigned> units(const std::u16string& w) { return {w.begin(), w.end()}; }

TEST(Utf16, FromUtf8) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<unsigned> want;
    };
    // The number of U+FFFD units follows the maximal subparts. F0 9F 98 is one cut sequence and
    // gives one unit; C0 80 gives two, since C0 can start nothing and 80 then stands alone; ED A0
    // BD gives three, because A0 is outside the range allowed after ED. The NUL row needs an
    // explicit length to keep what follows the NUL.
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
        EXPECT_EQ(units(utf8ToUtf16(c.text)), c.want);
    }
}

TEST(Utf16, ToUtf8) {
    struct Case {
        const char* name;
        // Held as separate units so that unpaired surrogates can be written down directly.
        std::vector<char16_t> units;
        std::string want;
    };
    // A high surrogate followed by an ordinary unit must not consume it: D83D and "a" give U+FFFD
    // and then the "a".
    const Case cases[] = {
        {"empty", {}, ""},
        {"ASCII", {u'a'}, "a"},
        {"BMP", {0x4E2D, 0x6587}, "中文"},
        {"surrogate pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"lone high surrogate",
         {0xD83D, u'a'},
         "\xEF\xBF\xBD"
         "a"},
        {"lone high surrogate at the end", {0xD83D}, "\xEF\xBF\xBD"},
        {"lone low surrogate", {0xDE00}, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf16ToUtf8(std::u16string(c.units.begin(), c.units.end())), c.want);
    }
    // The trip through UTF-16 is lossless here because the text is valid UTF-8; ill-formed bytes
    // would come back as U+FFFD.
    const std::string mixed = "Quorvex 中文 \xF0\x9F\x98\x80 é";
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(mixed)), mixed);
}

TEST(Blanks, EachMeaning) {
    for (unsigned char c : std::string(" \t\n\v\f\r")) EXPECT_TRUE(isSpaceByte(c)) << int(c);
    // 85 and A0 are blanks as code points but not as bytes, since in UTF-8 they occur as
    // continuation bytes. Trimming them bytewise could cut a character in two.
    for (unsigned char c : std::string("a\x00\x1c\x85\xA0", 5))
        EXPECT_FALSE(isSpaceByte(c)) << int(c);
    EXPECT_EQ(trimSpaceBytes(" \t\v\fa b\r\n"), "a b");
    EXPECT_EQ(trimSpaceBytes("\xC2\xA0x"), "\xC2\xA0x") << "bytes only";

    // Takes a sample from each term of the separator test, with both ends of the range 2000 to
    // 200A.
    for (char32_t c :
         {0x20, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
        EXPECT_TRUE(isUnicodeSeparator(c)) << std::hex << uint32_t(c);
        EXPECT_TRUE(isUnicodeSpace(c)) << std::hex << uint32_t(c);
    }
    // Control characters are where the two meanings part: white space, yet not separators.
    for (char32_t c : {0x09, 0x0D, 0x85}) {
        EXPECT_FALSE(isUnicodeSeparator(c)) << std::hex << uint32_t(c);
        EXPECT_TRUE(isUnicodeSpace(c)) << std::hex << uint32_t(c);
    }
    // U+200B lies just past the end of the 2000 to 200A range, so it catches a bound that is one
    // too wide.
    for (char32_t c : {0x200B, 0xFEFF, 0x1C, 0x41})
        EXPECT_FALSE(isUnicodeSpace(c)) << std::hex << uint32_t(c);
}

TEST(Blanks, TrimUnicodeSpace) {
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    };
    // E3 80 80 is U+3000. With its last byte missing it is no longer a blank and must survive the
    // trim, as must the lone FF; in the FF row the valid space behind it still goes.
    const Case cases[] = {
        {"ASCII", "  ab  ", "ab"},
        {"ideographic space",
         "\xE3\x80\x80"
         "ab\xE3\x80\x80",
         "ab"},
        {"next line and no-break space",
         "\xC2\x85\xC2\xA0"
         "a b\xC2\xA0",
         "a b"},
        {"only blanks", " \xE3\x80\x80 ", ""},
        {"a bad byte is not space", "\xFF ", "\xFF"},
        {"a cut space is not space", " a\xE3\x80", "a\xE3\x80"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(trimUnicodeSpace(c.text)), c.want);
    }
}

TEST(CaseAndNumbers, LowerAndDecimal) {
    // C3 89 is a capital letter outside ASCII; its bytes must pass through unchanged.
    EXPECT_EQ(lowerAscii("HTTPS://Ab-Z09\xC3\x89"), "https://ab-z09\xC3\x89");
    EXPECT_EQ(lowerAscii('Q'), 'q');
    EXPECT_TRUE(equalsIgnoringAsciiCase("QuorvexNative.EXE", "quorvexnative.exe"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("a", "ab"));
    EXPECT_EQ(hexDigitValue('0'), 0);
    EXPECT_EQ(hexDigitValue('9'), 9);
    EXPECT_EQ(hexDigitValue('a'), 10);
    EXPECT_EQ(hexDigitValue('F'), 15);
    // The characters just after "f" and just before "0" check the edges of the digit ranges.
    EXPECT_EQ(hexDigitValue('g'), -1);
    EXPECT_EQ(hexDigitValue('/'), -1);
    EXPECT_EQ(decimal(0), "0");
    EXPECT_EQ(decimal(-42), "-42");
    // The smallest value has no positive counterpart in int64_t, so a conversion that negated
    // first would overflow here.
    EXPECT_EQ(decimal(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(decimal(std::numeric_limits<int64_t>::max()), "9223372036854775807");
}

}  // namespace
}  // namespace qv::codec
