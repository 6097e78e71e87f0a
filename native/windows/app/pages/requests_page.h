// The movie requests page's pure parts: the facts line, the status texts and
// colours, the rank badge colour and whether a request is the user's own.
#pragma once

#include <cstdint>
#include <string>

#include "native/windows/app/canvas/toolkit/geometry.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/shell/base/json_value.h"

namespace qv {
class AppState;
}

namespace qv::regions {

// The movie requests page.
// clang-format off
#define QV_REQUESTS_PAGE_REGIONS(ID, RANGE) \
    ID(kNewRequest, 38500) \
    RANGE(kRequestStatusTabs, 38510, 5) /* 38510 all, then by status */ \
    ID(kMyRequests, 38520) \
    ID(kRequestsByVotes, 38521) \
    ID(kRequestsByTime, 38522) \
    RANGE(kRequestBoosts, 38600, 100) \
    RANGE(kRequestFilms, 38700, 100) \
    RANGE(kRequestEdits, 38800, 100) \
    RANGE(kRequestDeletes, 38900, 100)
// clang-format on
QV_REGION_IDS(QV_REQUESTS_PAGE_REGIONS, kRequestsPageRegions)

}  // namespace qv::regions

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
