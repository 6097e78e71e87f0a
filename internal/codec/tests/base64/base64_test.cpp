// Base64 both ways: the RFC 4648 table, round trips of any bytes, and the
// strict decoder's refusals.
#include "internal/codec/base64.h"

#include <gtest/gtest.h>

namespace qv::codec {
namespace {

// RFC 4648 section 10, both ways.
TEST(Base64, Rfc4648Table) {
    // Each row is checked in both directions, so the plain lengths 0 to 6 cover two, one and no
    // padding symbols.
    struct Case {
        const char* plain;
        const char* text;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(base64Encode(c.plain), c.text);
        EXPECT_EQ(base64Decode(c.text), std::optional<std::string>(c.plain));
    }
    // The explicit length keeps the leading NUL, which would otherwise end the string at once. The
    // first three bytes split into the six-bit values 0, 15, 47 and 63, giving "APv/". The last
    // two leave 16 bits, which fill three symbols and need one pad.
    const std::string all("\x00\xfb\xff\x3e\x3f", 5);
    EXPECT_EQ(base64Encode(all), "APv/Pj8=");
    EXPECT_EQ(base64Decode("APv/Pj8="), std::optional<std::string>(all));
}

TEST(Base64, RoundTrip) {
    for (std::string s : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                          std::string("foob"), std::string("\x00\xff\x10", 3)}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(base64Decode(base64Encode(s)), s);
    }
}

TEST(Base64, StrictDecodeRefuses) {
    // Rows either break the quartet and padding layout, use a foreign symbol, or set unused bits.
    // In "Zh==" the h is 33, binary 100001, and its low four bits belong to no byte; the canonical
    // symbol is g, 32.
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"missing padding", "Zg"},
        {"short padding", "Zg="},
        {"not a whole quartet", "Zm9"},
        {"padding in the middle", "Zg==Zm9v"},
        {"padding in the middle, after two symbols", "Zm==Zm9v"},
        {"padding first", "=Zm9"},
        {"too much padding", "Z==="},
        {"padding only", "===="},
        {"line break", "Zm9v\nYmFy"},
        {"blank", "Zm9v YmFy"},
        {"not in the alphabet", "Zm9v!mFy"},
        {"url-safe alphabet", "Zm9-"},
        {"non-zero unused bits, one pad", "Zm9="},
        {"non-zero unused bits, two pads", "Zh=="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base64Decode(c.text), std::nullopt);
    }
    // The length is given because a plain C string would end at the NUL and test only the
    // three-symbol text "Zm9".
    EXPECT_EQ(base64Decode(std::string_view("Zm9\0", 4)), std::nullopt) << "NUL byte";
}

}  // namespace
}  // namespace qv::codec
