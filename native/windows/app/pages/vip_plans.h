// The purchasable VIP plans of the "/user-groups" reply, numbered the way the
// VIP centre's plan cards number them: duration by duration (month, quarter,
// half year, year, forever), group by group within one duration, counting
// only the pairs with a price above 0.
#pragma once

#include <cstdint>

#include "native/windows/app/shell/base/json_value.h"

namespace qv {

// {"groupId", "groupName", "duration", "durationName", "name", "price"} of
// plan index, or null when there is no such plan.
JsonValue vipPlanAt(const JsonValue& groups, int32_t index);

}  // namespace qv
