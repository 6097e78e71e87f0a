// The movie requests page's pure parts: the facts line, the status texts and
// colours, the rank badge colour and whether a request is the user's own.
#pragma once

#include <cstdint>
#include <string>

#include "native/windows/app/canvas/toolkit/geometry.h"
#include "native/windows/app/shell/base/json_value.h"

namespace qv {
class AppState;
}

namespace qv::pages {

// Year, region, director, actors, user, date and coins, the present ones
// joined by three spaces.
std::string requestFacts(const JsonValue& request);
// The tag text: "status_text", else the name of the status.
std::string requestStatusText(const JsonValue& request);
canvas::Color requestStatusColor(int32_t status);
// Gold, silver and bronze for the first three by drumsticks, else grey.
canvas::Color requestRankColor(int32_t rank, bool byVotes);
bool ownRequest(const AppState& state, const JsonValue& request);

}  // namespace qv::pages
