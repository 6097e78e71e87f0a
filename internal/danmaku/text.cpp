#include "internal/danmaku/text.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace qv::danmaku {
namespace {

constexpr int kMaxDepth = 10000;

bool isSpace(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of the four hexadecimal digits at s[i], or -1.
int hex4(std::string_view s, std::size_t i) {
    if (i + 4 > s.size()) return -1;
    int v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        int d = hexDigit(s[i + k]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// Counts nesting only; any syntax error ends the parse.
struct DepthCheck : nlohmann::json::json_sax_t {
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
    constexpr CodePoint kBad{0xFFFD, 1};
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    unsigned char c = b(0);
    if (c < 0x80) return {c, 1};
    std::size_t n;
    char32_t v;
    char32_t min;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, v = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, v = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, v = c & 0x07, min = 0x10000;
    } else {
        return kBad;
    }
    if (i + n > s.size()) return kBad;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return kBad;
        v = (v << 6) | (b(k) & 0x3F);
    }
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return kBad;
    return {v, n};
}

std::string_view trimSpace(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size()) {
        CodePoint cp = codePointAt(s, start);
        if (!isSpace(cp.value)) break;
        start += cp.length;
    }
    std::size_t end = start;
    for (std::size_t i = start; i < s.size();) {
        CodePoint cp = codePointAt(s, i);
        i += cp.length;
        if (!isSpace(cp.value)) end = i;
    }
    return s.substr(start, end - start);
}

bool isBlank(std::string_view s) { return trimSpace(s).empty(); }

std::string repairJsonText(std::string_view s) {
    // Valid text, the usual case, is copied once; a repair copies up to the
    // fault, writes the replacement and goes on.
    std::string out;
    bool repaired = false;
    std::size_t copied = 0;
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
