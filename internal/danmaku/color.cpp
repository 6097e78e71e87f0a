/*
 * Turns one JSON colour value into the text the player gets. danmakuColor reads the value as text
 * and tries a decimal number first, then six hexadecimal digits, then rgb()/rgba() calls; a text
 * that fits none of these comes back trimmed. The order decides ambiguous input: "123456" is read
 * as decimal and gives "#01e240". replaceRgbCalls finds the calls inside a longer text and hands
 * the inside of each to rgbToHex.
 */
#include "internal/danmaku/color.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "internal/codec/text.h"
#include "internal/danmaku/text.h"

namespace qv::danmaku {
namespace {

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isWordChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

using codec::lowerAscii;

// A decimal integer with an optional sign.
std::optional<int64_t> decimalInteger(std::string_view s) {
    // std::from_chars takes a leading minus but no plus, so one plus is removed by hand.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty() || s[0] == '+') return std::nullopt;
    int64_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up, so "12px" is no number, and neither is a value too large for
    // int64_t.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// A finite decimal number with an optional sign.
std::optional<double> finiteNumber(std::string_view s) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty() || s[0] == '+') return std::nullopt;
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads "inf" and "nan"; these must not reach the clamping and rounding in
    // rgbToHex.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

void appendHexByte(std::string& out, long v) {
    static const char kDigits[] = "0123456789abcdef";
    out.push_back(kDigits[(v >> 4) & 15]);
    out.push_back(kDigits[v & 15]);
}

// One rgb()/rgba() call: the text between its parentheses.
std::string rgbToHex(std::string_view inner) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // Runs one step past the end so that the last field is closed too. Runs of separators make no
    // empty fields: "1, 2, 3" gives three.
    for (std::size_t i = 0; i <= inner.size(); ++i) {
        if (i == inner.size() || inner[i] == ' ' || inner[i] == '\t' || inner[i] == ',' ||
            inner[i] == '/') {
            if (i > start) fields.push_back(inner.substr(start, i - start));
            start = i + 1;
        }
    }
    // White replaces just this call, so the rest of a gradient text survives.
    if (fields.size() != 3 && fields.size() != 4) return "#ffffff";
    std::string out = "#";
    for (std::size_t k = 0; k < fields.size(); ++k) {
        std::string_view f = fields[k];
        bool percent = !f.empty() && f.back() == '%';
        if (percent) f.remove_suffix(1);
        auto v = finiteNumber(f);
        if (!v) return "#ffffff";
        double x = *v;
        if (percent) {
            // 50% becomes 127.5, which lround turns into 128, so "255, 50%, 0" gives "#ff8000".
            x = x * 255 / 100;
        } else if (k == 3 && x <= 1) {
            x *= 255;  // alpha as a share
        }
        // Keeps the value within one byte, since appendHexByte masks higher bits away: 300 becomes
        // ff, not 2c.
        x = std::clamp(x, 0.0, 255.0);
        appendHexByte(out, std::lround(x));
    }
    return out;
}

// Replaces every rgb(...) or rgba(...) (any case, at a word start, no nested
// parentheses) by its hexadecimal form.
std::string replaceRgbCalls(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        bool atWord = i == 0 || !isWordChar(s[i - 1]);
        // The length test also makes s[i + 3] readable, which the lines below rely on.
        if (atWord && i + 3 < s.size() && lowerAscii(s[i]) == 'r' && lowerAscii(s[i + 1]) == 'g' &&
            lowerAscii(s[i + 2]) == 'b') {
            std::size_t open = i + 3;
            if (lowerAscii(s[open]) == 'a' && open + 1 < s.size() && s[open + 1] == '(') ++open;
            if (s[open] == '(') {
                // Meeting "(" before ")" means a nested call; the text is then copied unchanged.
                std::size_t close = s.find_first_of("()", open + 1);
                if (close != std::string_view::npos && s[close] == ')') {
                    out += rgbToHex(s.substr(open + 1, close - open - 1));
                    i = close + 1;
                    continue;
                }
            }
        }
        out.push_back(s[i]);
        ++i;
    }
    return out;
}

}  // namespace

std::string danmakuColor(const apiclient::Json& value) {
    std::string text = apiclient::anyString(value);
    std::string_view s = trimSpace(text);
    if (s.empty()) return "#ffffff";
    // Numbers outside 24 bits fall through to the later notations; 16711680 gives "#ff0000".
    if (auto n = decimalInteger(s); n && *n >= 0 && *n <= 0xFFFFFF) {
        std::string out = "#";
        appendHexByte(out, (*n >> 16) & 255);
        appendHexByte(out, (*n >> 8) & 255);
        appendHexByte(out, *n & 255);
        return out;
    }
    if (s.size() == 8 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    if (s.size() == 6 && std::all_of(s.begin(), s.end(), isHex)) {
        std::string out = "#";
        out.append(s);
        return out;
    }
    if (s.find('(') == std::string_view::npos) return std::string(s);
    return replaceRgbCalls(s);
}

}  // namespace qv::danmaku
