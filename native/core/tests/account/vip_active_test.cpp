// Which VIP expiry texts of the service count as an active membership.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "native/core/account.h"

namespace qv::core {
namespace {

TEST(VipActive, ExpiryForms) {
    // 2026-12-21T03:00:00Z. Local date-times are decided far from it, so the
    // machine's zone does not matter.
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1797822000));
    struct Case {
        const char* name;
        std::string text;
        bool want;
    };
    const Case cases[] = {
        {"RFC 3339 in the future", "2027-01-01T00:00:00Z", true},
        {"RFC 3339 in the past", "2026-12-21T02:59:59Z", false},
        {"RFC 3339 with an offset, one second ahead", "2026-12-21T11:00:01+08:00", true},
        {"RFC 3339 with an offset, the same instant", "2026-12-21T11:00:00+08:00", false},
        {"RFC 3339 with a fraction", "2026-12-21T03:00:00.5Z", true},
        {"RFC 3339 with blanks around", "  2030-05-05T05:05:05-03:30\n", true},
        {"RFC 3339 without a zone is the local form only with a blank", "2099-01-01T00:00:00",
         false},
        {"local date and time in the future", "2099-12-31 23:59:59", true},
        {"local date and time in the past", "2000-01-01 00:00:00", false},
        {"local date and time before 1970", "1960-01-01 00:00:00", false},
        {"local form with one-digit fields", "2099-1-5 03:04:05", false},
        {"local form with a day out of range", "2099-02-30 00:00:00", false},
        {"Unix seconds in the future", "1900000000", true},
        {"Unix seconds in the past", "1700000000", false},
        {"Unix seconds, the same second", "1797822000", false},
        {"zero", "0", false},
        {"negative", "-5", false},
        {"too large for 64 bits", "99999999999999999999", false},
        {"a word", "forever", false},
        {"empty", "", false},
        {"blanks", " \t", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vipActive(c.text, now), c.want);
    }
}

}  // namespace
}  // namespace qv::core
