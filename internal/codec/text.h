// The text helpers every layer shares, one of each: the UTF-8 decoder and
// encoder, the UTF-8/UTF-16 converter, the meanings of "blank", ASCII lower
// case, hexadecimal and decimal digits.
// Portable; the core and the GUI both link it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::codec {

// ---- UTF-8 ------------------------------------------------------------------

struct Utf8Char {
    char32_t value;      // U+FFFD when not valid
    std::size_t length;  // bytes taken; at least 1
    bool valid;
};

// The character that starts at s[i] (i < s.size()). Overlong forms,
// surrogates, values above U+10FFFF and cut sequences are not valid: they
// give U+FFFD and the length of their maximal subpart, so a reader that
// replaces each bad sequence once steps by length; a reader that replaces
// each bad byte on its own steps by 1 when !valid.
Utf8Char decodeUtf8(std::string_view s, std::size_t i);

// Appends cp as UTF-8. A surrogate is written in the three-byte form as it
// is (the GUI's JSON reader keeps a lone \u escape so); a caller that needs
// valid text replaces surrogates first. A value above U+10FFFF gives U+FFFD.
void appendUtf8(std::string& out, char32_t cp);

// ---- UTF-16 -------------------------------------------------------------------

// The UTF-16 form of s. Each ill-formed sequence (a maximal subpart, as
// decodeUtf8 reads it) becomes one U+FFFD, so every byte is accounted for.
std::u16string utf8ToUtf16(std::string_view s);
// The way back; a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view s);

// ---- blanks -------------------------------------------------------------------

// The six white-space bytes: space, tab, line feed, vertical tab, form feed,
// carriage return.
bool isSpaceByte(unsigned char c);
std::string_view trimSpaceBytes(std::string_view s);

// Unicode separators, general category Z (Zs, Zl, Zp).
bool isUnicodeSeparator(char32_t c);
// Unicode White_Space: the six white-space bytes, U+0085 and the separators.
bool isUnicodeSpace(char32_t c);
// Trims Unicode white space; bytes that are not valid UTF-8 are not space.
std::string_view trimUnicodeSpace(std::string_view s);

// ---- case and numbers ---------------------------------------------------------

char lowerAscii(char c);
std::string lowerAscii(std::string_view s);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The value of a hexadecimal digit (either case), or -1.
int hexDigitValue(char c);

// The decimal digits of v, with "-" when negative; the same on every C runtime.
std::string decimal(int64_t v);

}  // namespace qv::codec
