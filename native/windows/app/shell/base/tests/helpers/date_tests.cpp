// Dates and times, read against a fixed clock in a fixed zone (UTC+8).
#include <gtest/gtest.h>

#include <string>

#include "native/windows/app/shell/base/text_helpers.h"

namespace qv {
namespace {

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

class FixedClock : public LocalClock {
  public:
    FixedClock(int64_t now, int offsetSeconds) : now_(now), offset_(offsetSeconds) {}
    int64_t nowUnix() const override { return now_; }
    bool toLocal(int64_t unixSeconds, std::tm& out) const override {
        if (failing) return false;
        const int64_t local = unixSeconds + offset_;
        int64_t days = local / 86400;
        int64_t secs = local % 86400;
        if (secs < 0) {
            secs += 86400;
            --days;
        }
        int64_t y = 0;
        int m = 0, d = 0;
        civilFromDays(days, y, m, d);
        out = std::tm{};
        out.tm_year = static_cast<int>(y - 1900);
        out.tm_mon = m - 1;
        out.tm_mday = d;
        out.tm_hour = static_cast<int>(secs / 3600);
        out.tm_min = static_cast<int>(secs % 3600 / 60);
        out.tm_sec = static_cast<int>(secs % 60);
        return true;
    }
    bool failing = false;

  private:
    int64_t now_;
    int offset_;
};

// 2024-05-01 12:00:00 at UTC+8 (04:00:00 UTC).
constexpr int64_t kNow = 1714536000;
const FixedClock kClock(kNow, 8 * 3600);

TEST(DateHelpers, FormatDate) {
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    };
    const Case cases[] = {
        {"seconds", "1714521600", "2024-05-01"},  // 2024-04-30 16:00 UTC
        {"same instant in milliseconds", "1714521600000", "2024-05-01"},
        {"just before local midnight", "1714492799", "2024-04-30"},
        {"surrounded by blanks", "  1714521600 ", "2024-05-01"},
        {"RFC 3339 text", "2024-05-01T08:00:00Z", "2024-05-01"},
        {"date and time", " 2024-05-01 23:59:59 ", "2024-05-01"},
        {"too short for a Unix time", "12345", "12345"},
        {"blanks", "   ", ""},
        {"empty", "", ""},
        {"ten bytes without a dash", "20240501xy", "20240501xy"},
        {"dash elsewhere", "01-05-2024", "01-05-2024"},
        {"digits beyond 64 bits", "99999999999999999999", "99999999999999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatDate(c.text, kClock), c.want);
    }
    FixedClock failing(kNow, 0);
    failing.failing = true;
    EXPECT_EQ(formatDate(" 1714521600 ", failing), "1714521600");
}

TEST(DateHelpers, FormatDateTime) {
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    };
    const Case cases[] = {
        {"T between date and time", "2024-05-01T08:09:10", "2024-05-01 08:09"},
        {"space between date and time", "2024-05-01 08:09:10.123+08:00", "2024-05-01 08:09"},
        {"exactly sixteen bytes", " 2024-05-01 08:09 ", "2024-05-01 08:09"},
        {"bare date", "2024-05-01", "2024-05-01"},
        {"Unix time", "1714521600", "2024-05-01"},
        {"fifteen bytes", "2024-05-01 08:0", "2024-05-01"},
        {"other text", "yesterday", "yesterday"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatDateTime(c.text, kClock), c.want);
    }
}

TEST(DateHelpers, IsFutureTime) {
    struct Case {
        const char* name;
        std::string text;
        bool want;
    };
    const Case cases[] = {
        {"tomorrow", "2024-05-02", true},
        {"yesterday", "2024-04-30", false},
        {"today at midnight", "2024-05-01", false},
        {"later today with a T", "2024-05-01T13:00:00", true},
        {"a second ago", "2024-05-01 11:59:59", false},
        {"a second ahead", "2024-05-01 12:00:01", true},
        {"now exactly", "2024-05-01 12:00:00", false},
        {"fraction and zone ignored", "2024-05-01T12:00:01.5+08:00", true},
        {"hours only", "2024-05-01 13", true},
        {"next year", "2025-01-01", true},
        {"milliseconds an hour ahead", std::to_string((kNow + 3600) * 1000), true},
        {"seconds an hour ago", std::to_string(kNow - 3600), false},
        {"short digits are an old Unix time", "12345", false},
        {"digits beyond 64 bits", "99999999999999999999", false},
        {"year and month only", "2024-05", false},
        {"letters", "abc", false},
        {"blanks", "  ", false},
        {"absurd year does not overflow", "999999999-01-01", true},
        {"year beyond 32 bits", "99999999999-01-01", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isFutureTime(c.text, kClock), c.want);
    }
}

// The machine's own clock: the year-month-day of tomorrow is in the future.
TEST(DateHelpers, SystemClockReadsTheRealDate) {
    const LocalClock& clock = systemLocalClock();
    std::tm t{};
    ASSERT_TRUE(clock.toLocal(clock.nowUnix() + 2 * 86400, t));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    EXPECT_TRUE(isFutureTime(buf));
    EXPECT_EQ(formatDate(std::to_string(clock.nowUnix() + 2 * 86400)), buf);
}

}  // namespace
}  // namespace qv
