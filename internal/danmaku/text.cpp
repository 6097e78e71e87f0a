/*
 * Prepares JSON text from outside for a strict parser and checks its form without building a
 * document. Text should go through repairJsonText first and isJson second, since the check rejects
 * the broken UTF-8 and lone surrogate escapes that the repair replaces. The repair walks bytes
 * through codePointAt, which turns the codec's verdict into U+FFFD of length 1. Nothing here keeps
 * state between calls, and the trimmed views point into the caller's text.
 */
#include "internal/danmaku/text.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "internal/codec/text.h"

namespace qv::danmaku {
namespace {

constexpr int kMaxDepth = 10000;

using codec::hexDigitValue;

// The value of the four hexadecimal digits at s[i], or -1.
int hex4(std::string_view s, std::size_t i) {
    if (i + 4 > s.size()) return -1;
    int v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        int d = hexDigitValue(s[i + k]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// Counts nesting only; any syntax error ends the parse.
struct DepthCheck : nlohmann::json::json_sax_t {
    // Open objects and arrays together; a start callback that returns false stops the parse.
    int depth = 0;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return ++depth <= kMaxDepth; }
    bool key(string_t&) override { return true; }
    bool end_object() override {
        --depth;
        return true;
    }
    bool start_array(std::size_t) override { return ++depth <= kMaxDepth; }
    bool end_array() override {
        --depth;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }
};

}  // namespace

CodePoint codePointAt(std::string_view s, std::size_t i) {
    const codec::Utf8Char c = codec::decodeUtf8(s, i);
    return c.valid ? CodePoint{c.value, c.length} : CodePoint{0xFFFD, 1};
}

std::string_view trimSpace(std::string_view s) { return codec::trimUnicodeSpace(s); }

bool isBlank(std::string_view s) { return trimSpace(s).empty(); }

std::string repairJsonText(std::string_view s) {
    // Valid text, the usual case, is copied once; a repair copies up to the
    // fault, writes the replacement and goes on.
    std::string out;
    bool repaired = false;
    std::size_t copied = 0;
    // Keeps one rule: out holds the repaired form of everything before copied. Faults must
    // therefore be reported from left to right.
    auto replace = [&](std::size_t at, std::size_t length, std::string_view with) {
        if (!repaired) out.reserve(s.size() + 16);
        repaired = true;
        out.append(s, copied, at - copied);
        out += with;
        copied = at + length;
    };
    bool inString = false;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            CodePoint cp = codePointAt(s, i);
            // A valid character from 0x80 up takes at least two bytes, so length 1 here means a
            // broken byte.
            if (cp.length == 1) replace(i, 1, "\xEF\xBF\xBD");
            i += cp.length;
            continue;
        }
        if (c == '"') inString = !inString;
        if (c != '\\' || !inString) {
            ++i;
            continue;
        }
        // An escape: surrogate halves must come as a pair.
        int v = (i + 1 < s.size() && s[i + 1] == 'u') ? hex4(s, i + 2) : -1;
        if (v >= 0xD800 && v <= 0xDBFF) {
            int low =
                (i + 7 < s.size() && s[i + 6] == '\\' && s[i + 7] == 'u') ? hex4(s, i + 8) : -1;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 12;
            } else {
                replace(i, 6, "\\ufffd");
                // Just the lone half is passed, so an escape after it is examined on its own.
                i += 6;
            }
        } else if (v >= 0xDC00 && v <= 0xDFFF) {
            replace(i, 6, "\\ufffd");
            i += 6;
        } else {
            i += v >= 0 ? 6 : 2;
        }
    }
    if (!repaired) return std::string(s);
    if (copied < s.size()) out.append(s, copied, std::string::npos);
    return out;
}

bool isJson(std::string_view text) {
    DepthCheck check;
    return nlohmann::json::sax_parse(text, &check);
}

}  // namespace qv::danmaku
