#include "native/windows/app/shell/base/money.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <string_view>

namespace qv {

namespace {

// Saturation at 2^62 cents, so the difference of any two amounts still fits.
constexpr int64_t kMaxCents = int64_t{1} << 62;
constexpr double kMaxUnits = static_cast<double>(kMaxCents) / 100;

}  // namespace

int64_t centsOf(double units) {
    if (std::isnan(units)) return 0;
    if (units >= kMaxUnits) return kMaxCents;
    if (units <= -kMaxUnits) return -kMaxCents;
    // Well below half a cent: the decimal text would only be a long run of zeros.
    if (std::fabs(units) < 0.001) return 0;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, units, std::chars_format::fixed);
    if (r.ec != std::errc()) return 0;
    std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    int64_t cents = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] != '.'; ++i) cents = cents * 10 + (text[i] - '0');
    int fraction = 0;  // digits of the fraction taken so far
    for (++i; i < text.size() && fraction < 3; ++i, ++fraction) {
        int digit = text[i] - '0';
        if (fraction < 2) {
            cents = cents * 10 + digit;
        } else if (digit >= 5) {
            ++cents;
        }
    }
    for (; fraction < 2; ++fraction) cents *= 10;
    return negative ? -cents : cents;
}

std::string formatCents(int64_t cents) {
    bool negative = cents < 0;
    // Magnitude as unsigned, so the most negative value has one too.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
    std::string out = negative ? "-" : "";
    out += std::to_string(magnitude / 100);
    out += '.';
    out += static_cast<char>('0' + magnitude % 100 / 10);
    out += static_cast<char>('0' + magnitude % 10);
    return out;
}

int64_t wholeUnitsUp(int64_t cents) {
    if (cents <= 0) return 0;
    return cents / 100 + (cents % 100 != 0 ? 1 : 0);
}

}  // namespace qv
