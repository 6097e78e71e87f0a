// The purchasable VIP plans of the "/user-groups" reply. The VIP centre's
// plan cards and the purchase action number them by the same rule: duration
// by duration (month, quarter, half year, year, forever), group by group in
// list order within one duration, counting only the pairs priced above 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "native/windows/app/shell/base/json_value.h"

namespace qv {

struct PlanDuration {
    const char* key;  // "month", "quarter", "halfyear", "year", "forever"
    const char* name;
    const char* priceKey;
    const char* priceKeyAlt;
    int32_t months;  // 0 for forever
};

inline constexpr std::array<PlanDuration, 5> kPlanDurations{{
    {"month", "月付", "priceMonth", "price_month", 1},
    {"quarter", "季付", "priceQuarter", "price_quarter", 3},
    {"halfyear", "半年付", "priceHalfYear", "price_half_year", 6},
    {"year", "年付", "priceYear", "price_year", 12},
    {"forever", "永久", "priceForever", "price_forever", 0},
}};

// One (group, duration) pair with a price.
struct VipPlan {
    int32_t groupId = 0;
    int32_t groupPosition = 0;  // the group's place in the list, priced or not
    std::string groupName;      // "会员" when the group has none
    const PlanDuration* duration = nullptr;
    double price = 0;

    // "groupName · durationName".
    std::string name() const;
    // {"groupId", "groupName", "duration", "durationName", "name", "price"}.
    JsonValue toJson() const;
};

// The price of a group for a duration: the first of the duration's two keys
// that is present, not null and not empty text, read as a number (a
// non-numeric text reads 0 and hides the other key); 0 when neither is.
double vipPlanPrice(const JsonValue& group, const PlanDuration& duration);

// Every plan of the group list (JsonValue::items of the reply), in plan order.
std::vector<VipPlan> vipPlans(const JsonValue& groups);

// The plan of that number as VipPlan::toJson gives it; null when there is
// no such plan.
JsonValue vipPlanAt(const JsonValue& groups, int32_t index);

}  // namespace qv
