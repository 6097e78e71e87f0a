// The account page's pure parts: the VIP expiry as the page reads it, and the
// texts of the statistics, the activity rows and the strip.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/base/text_helpers.h"

namespace qv::regions {

// The account page.
// clang-format off
#define QV_ACCOUNT_PAGE_REGIONS(ID, RANGE) \
    ID(kAccountRecharge, 9000) \
    ID(kAccountVipCard, 9001) \
    RANGE(kAccountStats, 9010, 10) \
    RANGE(kAccountStripArrows, 9020, 3) \
    RANGE(kAccountStrip, 9030, 20) \
    RANGE(kAccountQuickActions, 9050, 20) \
    RANGE(kAccountActivities, 9070, 20)
// clang-format on
QV_REGION_IDS(QV_ACCOUNT_PAGE_REGIONS, kAccountPageRegions)

}  // namespace qv::regions

namespace qv::pages {

// Seconds since 1970 (UTC) of an expiry text: decimal seconds (milliseconds
// above 10^12), or year-month-day [hours:minutes:seconds] with an optional
// "T", read as local time unless a "Z" or a "+hh:mm"/"-hh:mm" zone follows.
// None for an empty or unreadable text or a year before 1970.
std::optional<int64_t> parseVipExpiry(std::string_view text, const LocalClock& clock);

struct VipStatus {
    bool active = false;
    std::string date;  // the local expiry date, empty without an expiry
    int64_t daysLeft = 0;
};
// From the expiry text; without one, active follows the login's VIP flag.
VipStatus vipStatus(std::string_view expiry, bool isVip, const LocalClock& clock);

// "watch_hours", or from "watch_seconds" when the hours read exactly 0.
std::string watchTimeText(const JsonValue& stats);
// The line and the time line of one recent-activity entry.
std::string activityLine(const JsonValue& entry);
std::string activityTime(const JsonValue& entry, const LocalClock& clock);

}  // namespace qv::pages
