// Text, number and date helpers.
//
//   1. Trimming
//   2. Local clock
//   3. Dates and times
//   4. Durations, counts, money
//   5. HTML to text
//   6. Gradient stops
#include "native/windows/app/shell/base/text_helpers.h"

#include "native/windows/app/shell/base/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include "internal/codec/text.h"

namespace qv {

namespace {

bool isBlank(unsigned char c) noexcept { return codec::isSpaceByte(c); }

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view s) noexcept {
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

std::string_view trimView(std::string_view s) noexcept { return codec::trimSpaceBytes(s); }

}  // namespace

// ---------------------------------------------------------------------------
// 1. Trimming

std::string trimCopy(std::string_view text) { return std::string(trimView(text)); }

std::string firstNonBlank(std::initializer_list<std::string_view> texts) {
    for (std::string_view t : texts) {
        if (!trimView(t).empty()) return std::string(t);
    }
    return {};
}

// ---------------------------------------------------------------------------
// 2. Local clock

namespace {

class SystemLocalClock final : public LocalClock {
  public:
    int64_t nowUnix() const override { return static_cast<int64_t>(std::time(nullptr)); }

    bool toLocal(int64_t unixSeconds, std::tm& out) const override {
        if (unixSeconds < static_cast<int64_t>(std::numeric_limits<std::time_t>::min()) ||
            unixSeconds > static_cast<int64_t>(std::numeric_limits<std::time_t>::max())) {
            return false;
        }
        auto t = static_cast<std::time_t>(unixSeconds);
#ifdef _WIN32
        return localtime_s(&out, &t) == 0;
#else
        return localtime_r(&t, &out) != nullptr;
#endif
    }
};

}  // namespace

const LocalClock& systemLocalClock() {
    static const SystemLocalClock clock;
    return clock;
}

// ---------------------------------------------------------------------------
// 3. Dates and times

namespace {

// An all-digit text as a Unix time in seconds (milliseconds above 10^12).
// False when the digits do not fit 64 bits.
bool readUnixTime(std::string_view digits, int64_t& seconds) noexcept {
    int64_t v = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return false;
    if (v > 1000000000000LL) v /= 1000;
    seconds = v;
    return true;
}

// year * 10^10 + month * 10^8 + day * 10^6 + hour * 10^4 + minute * 100 + second,
// saturated instead of overflowing for absurd fields.
int64_t packTime(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                 int64_t second) noexcept {
    const int64_t parts[] = {year, month, day, hour, minute, second};
    const int64_t scales[] = {10000000000LL, 100000000LL, 1000000LL, 10000LL, 100LL, 1LL};
    int64_t sum = 0;
    for (int i = 0; i < 6; ++i) {
        int64_t term = 0;
        if (__builtin_mul_overflow(parts[i], scales[i], &term) ||
            __builtin_add_overflow(sum, term, &sum)) {
            bool negative = (parts[i] < 0) != (scales[i] < 0);
            return negative ? std::numeric_limits<int64_t>::min()
                            : std::numeric_limits<int64_t>::max();
        }
    }
    return sum;
}

int64_t packTm(const std::tm& t) noexcept {
    return packTime(t.tm_year + 1900LL, t.tm_mon + 1LL, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

// A decimal integer the way "%d" reads one: white space, a sign, digits.
bool readField(std::string_view s, size_t& i, int64_t& out) noexcept {
    size_t j = i;
    while (j < s.size() && isBlank(static_cast<unsigned char>(s[j]))) ++j;
    bool negative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) negative = s[j++] == '-';
    size_t start = j;
    int32_t v = 0;
    auto r = std::from_chars(s.data() + start, s.data() + s.size(), v);
    if (r.ec != std::errc() || s[start] == '-') return false;
    out = negative ? -static_cast<int64_t>(v) : v;
    i = static_cast<size_t>(r.ptr - s.data());
    return true;
}

bool expect(std::string_view s, size_t& i, char c) noexcept {
    if (i < s.size() && s[i] == c) {
        ++i;
        return true;
    }
    return false;
}

}  // namespace

std::string formatDate(std::string_view text, const LocalClock& clock) {
    std::string_view t = trimView(text);
    if (t.empty()) return {};
    if (t.size() >= 10 && allDigits(t)) {
        int64_t seconds = 0;
        std::tm local{};
        if (!readUnixTime(t, seconds) || !clock.toLocal(seconds, local)) return std::string(t);
        char buf[48];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday);
        return buf;
    }
    if (t.size() >= 10 && t[4] == '-') return std::string(t.substr(0, 10));
    return std::string(t);
}

std::string formatDateTime(std::string_view text, const LocalClock& clock) {
    std::string_view t = trimView(text);
    if (t.size() > 15 && t[4] == '-') {
        std::string out(t.substr(0, 16));
        if (out[10] == 'T') out[10] = ' ';
        return out;
    }
    return formatDate(t, clock);
}

bool isFutureTime(std::string_view text, const LocalClock& clock) {
    std::string_view t = trimView(text);
    if (t.empty()) return false;
    std::tm nowTm{};
    if (!clock.toLocal(clock.nowUnix(), nowTm)) return false;
    const int64_t now = packTm(nowTm);

    if (allDigits(t)) {
        int64_t seconds = 0;
        std::tm local{};
        if (!readUnixTime(t, seconds) || !clock.toLocal(seconds, local)) return false;
        return now < packTm(local);
    }

    int64_t f[6] = {0, 0, 0, 0, 0, 0};
    size_t i = 0;
    int read = 0;
    if (readField(t, i, f[0])) {
        read = 1;
        if (expect(t, i, '-') && readField(t, i, f[1])) {
            read = 2;
            if (expect(t, i, '-') && readField(t, i, f[2])) read = 3;
        }
    }
    if (read < 3) return false;
    if (i < t.size() && (t[i] == ' ' || t[i] == 'T')) {
        ++i;
        if (readField(t, i, f[3]) && expect(t, i, ':') && readField(t, i, f[4]) &&
            expect(t, i, ':')) {
            readField(t, i, f[5]);
        }
    }
    return now < packTime(f[0], f[1], f[2], f[3], f[4], f[5]);
}

// ---------------------------------------------------------------------------
// 4. Durations, counts, money

std::string formatDuration(double seconds) {
    if (!std::isfinite(seconds) || !(seconds > 0)) return "00:00";
    // Durations past 2^31 s are not real; they stop at the largest 32-bit value.
    int32_t s = seconds >= 2147483647.0 ? std::numeric_limits<int32_t>::max()
                                        : static_cast<int32_t>(seconds);
    char buf[32];
    if (s >= 3600) {
        std::snprintf(buf, sizeof buf, "%d:%02d:%02d", s / 3600, (s % 3600) / 60, s % 60);
    } else {
        std::snprintf(buf, sizeof buf, "%02d:%02d", (s % 3600) / 60, s % 60);
    }
    return buf;
}

namespace {

// "%.1f", with the same rounding everywhere (the exact binary value, ties to even).
std::string fixed1(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string formatCount(int32_t count) {
    if (count > 99999999) return fixed1(count / 1e8) + "亿";
    if (count > 9999) return fixed1(count / 1e4) + "万";
    return std::to_string(count);
}

std::string formatMoney(double amount) {
    // From 2^53 on a double has no fraction: the digits need no cents.
    if (std::isfinite(amount) && std::fabs(amount) < 9e15) return formatCents(centsOf(amount));
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, amount, std::chars_format::fixed);
    std::string text(buf, static_cast<size_t>(r.ptr - buf));
    return std::isfinite(amount) ? text + ".00" : text;
}

// ---------------------------------------------------------------------------
// 5. HTML to text

namespace {

char lowerAscii(char c) noexcept { return codec::lowerAscii(c); }

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    std::string out;
    size_t i = 0;
    for (;;) {
        size_t at = s.find(from, i);
        if (at == std::string::npos) break;
        out.append(s, i, at - i);
        out.append(to);
        i = at + from.size();
    }
    if (i == 0) return;
    out.append(s, i, std::string::npos);
    s = std::move(out);
}

}  // namespace

std::string htmlToText(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    bool inTag = false;
    const size_t n = html.size();
    for (size_t i = 0; i < n; ++i) {
        char c = html[i];
        if (c == '<') {
            if (n - i >= 4) {
                char a = lowerAscii(html[i + 1]);
                char b = lowerAscii(html[i + 2]);
                if ((a == 'b' && b == 'r') || (a == '/' && b == 'p')) out.push_back('\n');
            }
            inTag = true;
        } else if (c == '>') {
            inTag = false;
        } else if (!inTag) {
            out.push_back(c);
        }
    }
    replaceAll(out, "&nbsp;", " ");
    replaceAll(out, "&amp;", "&");
    replaceAll(out, "&lt;", "<");
    replaceAll(out, "&gt;", ">");
    return trimCopy(out);
}

// ---------------------------------------------------------------------------
// 6. Gradient stops

namespace {

bool isHex(char c) noexcept {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The position written right after a colour: a decimal number (white space
// before it allowed) directly followed by "%"; -1 when there is none.
float readPosition(std::string_view s, size_t at) noexcept {
    size_t i = at;
    while (i < s.size() && isBlank(static_cast<unsigned char>(s[i]))) ++i;
    if (i < s.size() && s[i] == '+') ++i;
    if (i >= s.size() || s[i] == '+') return -1;
    float v = 0;
    auto r = std::from_chars(s.data() + i, s.data() + s.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr == s.data() + s.size() || *r.ptr != '%' || !std::isfinite(v)) {
        return -1;
    }
    return std::clamp(v / 100.0f, 0.0f, 1.0f);
}

}  // namespace

std::vector<GradientStop> parseGradient(std::string_view text) {
    std::vector<GradientStop> stops;
    if (text.empty()) return {GradientStop{0xFFFFFFFF, 0}};
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        if (stops.size() > 15) break;
        if (text[i] != '#') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < n && isHex(text[j])) ++j;
        std::string_view run = text.substr(i + 1, j - i - 1);
        std::string hex;
        if (run.size() == 3 || run.size() == 4) {
            for (char c : run) hex.append(2, c);
        } else if (run.size() == 6 || run.size() == 8) {
            hex.assign(run);
        }
        if (hex.size() == 6) hex += "ff";
        if (hex.size() == 8) {
            uint32_t colour = 0;
            std::from_chars(hex.data(), hex.data() + hex.size(), colour, 16);
            stops.push_back(GradientStop{colour, readPosition(text, j)});
        }
        i = j + 1;  // the byte right after the run is skipped, whatever it is
    }
    if (stops.empty() && n <= 8 && allDigits(text)) {
        uint32_t rgb = 0;
        std::from_chars(text.data(), text.data() + n, rgb);
        if (rgb < 0x1000000) stops.push_back(GradientStop{rgb * 256 + 255, 0});
    }
    if (stops.empty()) stops.push_back(GradientStop{0xFFFFFFFF, 0});

    if (stops.front().position < 0) stops.front().position = 0;
    if (stops.back().position < 0) stops.back().position = 1;
    size_t c = 0;
    for (size_t k = 1; k < stops.size(); ++k) {
        if (stops[k].position < 0) continue;
        if (stops[k].position < stops[c].position) stops[k].position = stops[c].position;
        const float from = stops[c].position;
        const float span = stops[k].position - from;
        for (size_t m = c + 1; m < k; ++m) {
            stops[m].position = from + span * static_cast<float>(m - c) / static_cast<float>(k - c);
        }
        c = k;
    }
    return stops;
}

std::string initialOf(std::string_view name) {
    if (name.empty()) return "U";
    auto lead = static_cast<unsigned char>(name[0]);
    if (lead < 0x80) {
        char c = static_cast<char>(lead);
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return std::string(1, c);
    }
    std::size_t length = 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
    }
    return std::string(name.substr(0, std::min(length, name.size())));
}

}  // namespace qv
