// The rich list page's pure parts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "native/windows/app/shell/base/json_value.h"

namespace qv::pages {

// A coin balance with a comma every three digits; negative shows as 0.
std::string formatCoins(int64_t coins);
// "rank", or the position in the list + 1 when that is below 1.
int32_t richRank(const JsonValue& user, std::size_t position);
// Positions in the list of the podium's users, left to right: 2nd, 1st, 3rd
// (or 2nd, 1st; or the only one).
std::vector<std::size_t> podiumOrder(std::size_t users);

}  // namespace qv::pages
