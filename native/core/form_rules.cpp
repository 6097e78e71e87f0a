// Form field rules: code points as the rules count them, the Unicode classes
// they need, the three pattern matchers and the per-field checks.
#include "native/core/form_rules.h"

#include <cstdint>
#include <vector>

#include "internal/codec/text.h"

namespace qv::core {
namespace {

struct Decoded {
    char32_t cp;
    std::size_t width;
};

// One code point at the start of s (s not empty); every bad byte stands on
// its own as U+FFFD, as the rules count them.
Decoded decodeOne(std::string_view s) {
    const codec::Utf8Char c = codec::decodeUtf8(s, 0);
    return c.valid ? Decoded{c.value, c.length} : Decoded{0xFFFD, 1};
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

using codec::isUnicodeSeparator;

// RE2's \s: ASCII only, and without the vertical tab.
bool isRe2Space(char32_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

// [^\s\p{Z}@]
bool isEmailChar(char32_t c) { return c != U'@' && !isRe2Space(c) && !isUnicodeSeparator(c); }

bool isAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool isAsciiAlnum(char32_t c) {
    return isAsciiDigit(c) || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

}  // namespace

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
