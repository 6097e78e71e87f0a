// RFC 3339 times of the stored login.
#include "internal/config/login_time.h"

#include <limits>

namespace qv::config {

namespace {

constexpr int64_t kNanos = 1000000000;
constexpr int64_t kZeroTimeUnix = -62135596800;  // 0001-01-01T00:00:00Z

// Rounds towards minus infinity where C++ division rounds towards zero: -1 by 1000000000 gives -1,
// not 0. Times before 1970 rely on this for a remainder that is not negative.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end.
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, and 719468 moves day 0 from 0000-03-01 to
    // 1970-01-01.
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil. For z = 0: era 4, doe 135080, yoe 369, doy 306 and mp 10, which
// gives day 1, month 1 and, with the January correction, year 369 + 1600 + 1 = 1970.
void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table directly.
int daysInMonth(int64_t y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Pads with zeros on the left, so 7 in width 2 gives "07"; of a longer number only the low digits
// are kept.
void appendDigits(std::string& out, int64_t v, int width) {
    std::string s(static_cast<size_t>(width), '0');
    for (int i = width - 1; i >= 0 && v > 0; --i, v /= 10)
        s[static_cast<size_t>(i)] = char('0' + v % 10);
    out += s;
}

// Reads exactly n digits at text[pos].
bool digits(std::string_view text, size_t pos, size_t n, int64_t& out) {
    // Checks the bounds itself, so callers may pass a position near or past the end. On failure
    // out may hold a partial number.
    if (pos + n > text.size()) return false;
    out = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::string formatLoginTime(const std::optional<int64_t>& unixNanos, int offsetSeconds) {
    if (!unixNanos) return "0001-01-01T00:00:00Z";
    // Flooring keeps the fraction at zero or above: -1 nanosecond becomes second -1 and fraction
    // 999999999, printed as 23:59:59.999999999 on 1969-12-31 in UTC.
    const int64_t secs = floorDiv(*unixNanos, kNanos);
    const int64_t frac = *unixNanos - secs * kNanos;
    // The date and clock are those of the local zone, so the shift comes before the split into
    // days; it can move the date.
    const int64_t local = secs + offsetSeconds;
    int64_t y;
    int m, d;
    civilFromDays(floorDiv(local, 86400), y, m, d);
    const int64_t tod = local - floorDiv(local, 86400) * 86400;

    std::string out;
    appendDigits(out, y, 4);
    out += '-';
    appendDigits(out, m, 2);
    out += '-';
    appendDigits(out, d, 2);
    out += 'T';
    appendDigits(out, tod / 3600, 2);
    out += ':';
    appendDigits(out, tod / 60 % 60, 2);
    out += ':';
    appendDigits(out, tod % 60, 2);
    if (frac != 0) {
        std::string f;
        // Padded to nine digits before trimming, so 500000000 prints as ".5" and 5 as
        // ".000000005". The fraction is not zero, so the trimming stops at a digit.
        appendDigits(f, frac, 9);
        while (f.back() == '0') f.pop_back();
        out += '.';
        out += f;
    }
    if (offsetSeconds == 0) {
        out += 'Z';
    } else {
        // The sign is written separately, so hours and minutes come from the absolute value: 19800
        // gives "+05:30".
        int off = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
        out += offsetSeconds < 0 ? '-' : '+';
        appendDigits(out, off / 3600, 2);
        out += ':';
        appendDigits(out, off / 60 % 60, 2);
    }
    return out;
}

bool parseLoginTime(std::string_view t, std::optional<int64_t>& unixNanos, int& offsetSeconds) {
    int64_t y, mo, d, h, mi, s;
    // The minimum of 20 characters covers the 19 of date and time plus one more, which makes the
    // fixed indexes here and t[pos] below valid.
    if (!digits(t, 0, 4, y) || t.size() < 20 || t[4] != '-' || !digits(t, 5, 2, mo) ||
        t[7] != '-' || !digits(t, 8, 2, d) || t[10] != 'T' || !digits(t, 11, 2, h) ||
        t[13] != ':' || !digits(t, 14, 2, mi) || t[16] != ':' || !digits(t, 17, 2, s)) {
        return false;
    }
    // The month is tested before daysInMonth uses it. A leap second, written as 60, is refused.
    if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, int(mo)) || h > 23 || mi > 59 || s > 59) {
        return false;
    }
    size_t pos = 19;
    int64_t frac = 0;
    if (t[pos] == '.') {
        ++pos;
        size_t start = pos;
        int64_t scale = kNanos;
        while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
            // Digits after the ninth are accepted but dropped, since scale has reached 1. For
            // ".25" the loop adds 200000000 and then 50000000.
            if (scale > 1) {
                scale /= 10;
                frac += (t[pos] - '0') * scale;
            }
            ++pos;
        }
        if (pos == start) return false;
    }
    int offset = 0;
    if (pos < t.size() && t[pos] == 'Z') {
        ++pos;
    } else if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) {
        int64_t oh, om;
        if (!digits(t, pos + 1, 2, oh) || pos + 3 >= t.size() || t[pos + 3] != ':' ||
            !digits(t, pos + 4, 2, om) || oh > 23 || om > 59) {
            return false;
        }
        // Seconds east of UTC: "-08:00" gives -28800.
        offset = int(oh * 3600 + om * 60) * (t[pos] == '-' ? -1 : 1);
        pos += 6;
    } else {
        return false;
    }
    if (pos != t.size()) return false;

    // The offset is subtracted to get back to UTC: 08:00:00+08:00 is midnight UTC.
    const int64_t secs = daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s - offset;
    // The outputs are first written here, so a refused text leaves them alone. Both are cleared
    // before the two early returns, which accept the text but give no time.
    offsetSeconds = 0;
    unixNanos.reset();
    if (secs == kZeroTimeUnix && frac == 0) return true;
    // One second below the limit, so that adding the fraction cannot overflow: times beyond
    // 9223372035 seconds either side of 1970 parse as having no value.
    constexpr int64_t maxSecs = std::numeric_limits<int64_t>::max() / kNanos - 1;
    if (secs > maxSecs || secs < -maxSecs) return true;
    unixNanos = secs * kNanos + frac;
    offsetSeconds = offset;
    return true;
}

}  // namespace qv::config
