/*
 * Converts text between UTF-8 and UTF-16 and answers small questions about blanks, letter case and
 * digits, without locale or shared state. decodeUtf8 is the one place that judges whether a
 * sequence is well formed; utf8ToUtf16 and trimUnicodeSpace both walk their input with it but step
 * differently over bad bytes. appendUtf8 is its counterpart and does the writing for utf16ToUtf8,
 * which replaces lone surrogates before calling it. The trim functions return views into the
 * caller's text, so that text must outlive the result.
 */
#include "internal/codec/text.h"

#include <charconv>

namespace qv::codec {

// ---- UTF-8 ------------------------------------------------------------------

Utf8Char decodeUtf8(std::string_view s, std::size_t i) {
    // Read without a bounds check, so callers must keep i below s.size(). The cast matters where
    // char is signed: bytes from 80 up would turn negative and pass no range test.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1, true};
    std::size_t need;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0 and C1 are left out because they could only encode values below 80, which have a one-byte
    // form.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return {0xFFFD, 1, false};
    }
    std::size_t j = i + 1;
    // Only the second byte has a narrowed range; later ones accept 80 to BF. This rejects overlong
    // forms, surrogates and values beyond the limit before the whole sequence has been read.
    for (std::size_t k = 0; k < need; ++k, ++j) {
        const unsigned char min = k == 0 ? lo : 0x80;
        const unsigned char max = k == 0 ? hi : 0xBF;
        const auto b = j < s.size() ? static_cast<unsigned char>(s[j]) : 0;
        // The failing byte is not counted, so it gets its own turn as a possible start. At least
        // the lead byte is counted, so a loop stepping by length always advances.
        if (j >= s.size() || b < min || b > max) return {0xFFFD, j - i, false};
        // Six bits are added per byte: E4 B8 AD goes from 4 to 138 to 4E2D, in hexadecimal.
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, j - i, true};
}

void appendUtf8(std::string& out, char32_t cp) {
    // Must come first, as the last branch has room for 21 bits and would otherwise write a
    // sequence decodeUtf8 refuses.
    if (cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// ---- UTF-16 -------------------------------------------------------------------

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    // Enough for the whole result: no sequence yields more units than it has bytes, a four-byte
    // one giving two.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {  // most text: no decoding
            out.push_back(static_cast<char16_t>(b));
            ++i;
            continue;
        }
        const Utf8Char c = decodeUtf8(s, i);
        i += c.length;
        if (c.value >= 0x10000) {
            // The 20 bits left after subtracting 10000 are split in halves: 1F600 leaves F600,
            // giving D83D and DE00.
            const char32_t v = c.value - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c.value));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t u = s[i];
        // The next unit is taken only when it completes a pair; otherwise it stays for the
        // following round and may start a pair itself.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size()) {
            const char32_t v = s[i + 1];
            if (v >= 0xDC00 && v <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                ++i;
                continue;
            }
        }
        // Surrogates that reach this point are unpaired. Without the replacement appendUtf8 would
        // write them as they are, which is not valid UTF-8.
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        appendUtf8(out, u);
    }
    return out;
}

// ---- blanks -------------------------------------------------------------------

bool isSpaceByte(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trimSpaceBytes(std::string_view s) {
    while (!s.empty() && isSpaceByte(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && isSpaceByte(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool isUnicodeSeparator(char32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isUnicodeSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x85 || isUnicodeSeparator(c);
}

std::string_view trimUnicodeSpace(std::string_view s) {
    // Decoded forward once: a valid sequence is always found at its own start.
    std::size_t begin = s.size(), end = 0;
    for (std::size_t i = 0; i < s.size();) {
        const Utf8Char c = decodeUtf8(s, i);
        // Steps one byte when invalid, so bytes of a broken sequence are judged singly and kept.
        const std::size_t step = c.valid ? c.length : 1;
        if (!c.valid || !isUnicodeSpace(c.value)) {
            // begin equal to s.size() means nothing has been kept yet. end moves past each
            // non-blank, so inner blanks stay and trailing ones drop off.
            if (begin == s.size()) begin = i;
            end = i + step;
        }
        i += step;
    }
    if (begin == s.size()) return s.substr(s.size());
    return s.substr(begin, end - begin);
}

// ---- case and numbers ---------------------------------------------------------

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Also keeps b[i] in bounds in the loop below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decimal(int64_t v) {
    // The longest result, the smallest int64_t, takes 20 characters, so to_chars cannot run out of
    // room. It writes no terminator; r.ptr marks the end.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace qv::codec
