// Form field rules: a strict UTF-8 decoder, the Unicode classes the rules
// need, the three pattern matchers and the per-field checks.
#include "native/core/form_rules.h"

#include <cstdint>
#include <vector>

namespace qv::core {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
    char32_t cp;
    std::size_t width;
};

// Decodes one code point at the start of s (s not empty). Overlong forms,
// surrogates, values above U+10FFFF and cut sequences give U+FFFD of width 1,
// so every bad byte stands on its own.
Decoded decodeOne(std::string_view s) {
    const auto b0 = static_cast<uint8_t>(s[0]);
    if (b0 < 0x80) return {b0, 1};
    std::size_t n;
    char32_t cp;
    uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return {kReplacement, 1};
    }
    if (s.size() < n) return {kReplacement, 1};
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<uint8_t>(s[i]);
        const uint8_t min = i == 1 ? lo : 0x80;
        const uint8_t max = i == 1 ? hi : 0xBF;
        if (b < min || b > max) return {kReplacement, 1};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, n};
}

std::vector<char32_t> decodeAll(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    while (!s.empty()) {
        const Decoded d = decodeOne(s);
        out.push_back(d.cp);
        s.remove_prefix(d.width);
    }
    return out;
}

// General category Z: Zs, Zl and Zp.
bool isSeparator(char32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Unicode White_Space: the separators plus the ASCII controls tab to carriage
// return and U+0085.
bool isUnicodeSpace(char32_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x85 || isSeparator(c); }

// RE2's \s: ASCII only, and without the vertical tab.
bool isRe2Space(char32_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

// [^\s\p{Z}@]
bool isEmailChar(char32_t c) { return c != U'@' && !isRe2Space(c) && !isSeparator(c); }

bool isAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool isAsciiAlnum(char32_t c) {
    return isAsciiDigit(c) || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

}  // namespace

std::string_view trimUnicodeSpace(std::string_view value) {
    // Decode forward once: a valid sequence is always found at its own start,
    // so this trims exactly what a backward scan would.
    std::size_t begin = 0, end = 0, pos = 0;
    bool seenNonSpace = false;
    std::string_view rest = value;
    while (!rest.empty()) {
        const Decoded d = decodeOne(rest);
        if (!isUnicodeSpace(d.cp)) {
            if (!seenNonSpace) begin = pos;
            seenNonSpace = true;
            end = pos + d.width;
        }
        pos += d.width;
        rest.remove_prefix(d.width);
    }
    if (!seenNonSpace) return value.substr(value.size());
    return value.substr(begin, end - begin);
}

std::size_t codePointCount(std::string_view value) {
    std::size_t n = 0;
    while (!value.empty()) {
        value.remove_prefix(decodeOne(value).width);
        ++n;
    }
    return n;
}

bool matchesUsernamePattern(std::string_view value) {
    const std::vector<char32_t> cps = decodeAll(value);
    if (cps.size() < 4 || cps.size() > 30) return false;
    for (char32_t c : cps) {
        if (!isAsciiAlnum(c)) return false;
    }
    return true;
}

bool matchesCodePattern(std::string_view value) {
    const std::vector<char32_t> cps = decodeAll(value);
    if (cps.size() != 6) return false;
    for (char32_t c : cps) {
        if (!isAsciiDigit(c)) return false;
    }
    return true;
}

bool matchesEmailPattern(std::string_view value) {
    const std::vector<char32_t> cps = decodeAll(value);
    // Local part: everything before the one "@"; none of the class may hold "@",
    // so a second "@" or a blank anywhere fails.
    std::size_t at = cps.size();
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] == U'@') {
            if (at != cps.size()) return false;
            at = i;
        } else if (!isEmailChar(cps[i])) {
            return false;
        }
    }
    if (at == cps.size() || at == 0) return false;
    // Domain part: X+ "." X+ where X also admits ".", so it suffices that some
    // dot has at least one character on either side.
    const std::size_t first = at + 1, last = cps.size();
    for (std::size_t i = first + 1; i + 1 < last; ++i) {
        if (cps[i] == U'.') return true;
    }
    return false;
}

std::string authFieldError(std::string_view field, std::string_view value, std::string_view other) {
    const std::string_view trimmed = trimUnicodeSpace(value);
    if (field == "code") {
        return matchesCodePattern(trimmed) ? "" : "请输入 6 位数字验证码";
    }
    if (field == "email") {
        return matchesEmailPattern(trimmed) ? "" : "请输入正确的邮箱地址";
    }
    if (field == "confirm") {
        if (value.empty()) return "请再次输入密码";
        return value == other ? "" : "两次输入的密码不一致";
    }
    if (field == "password") {
        return value.empty() ? "请输入密码" : "";
    }
    if (field == "username") {
        return matchesUsernamePattern(trimmed) ? "" : "用户名须为 4\u201330 位英文字母或数字";
    }
    if (field == "identifier") {
        return trimmed.empty() ? "请输入用户名或邮箱" : "";
    }
    if (field == "new_password") {
        if (trimmed.empty() || codePointCount(value) < 6) return "密码至少 6 个字符，不能全为空格";
        return "";
    }
    return "无效的表单字段";
}

}  // namespace qv::core
