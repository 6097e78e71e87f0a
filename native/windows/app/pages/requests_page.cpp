// The movie requests page (placeholder until the real painter).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/page_loads.h"
#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

void paintRequestsPage(PagePainter& p) {
    std::size_t first = p.regions.size();
    p.drawPageTitle("求片", "");
    p.clipRegionsToView(first);
}

// ---- the page's load ----------------------------------------------------------------

namespace {

// No generation test: the minimum survives page loads.
void onRequestConfigLoaded(AppState* state, const ApiResponse& r) {
    if (!r.succeeded()) return;
    int32_t minimum = 0;
    for (const char* key : {"min_coin_cost", "min_coin", "cost"}) {
        const JsonValue& v = r.data.member(key);
        if (v.isNull() || (v.isString() && v.asString().empty())) continue;
        minimum = v.asInt();
        break;
    }
    state->minRequestCoins = minimum;
}

}  // namespace

void loadRequests(AppState& s) {
    AppState* state = &s;
    int32_t g = s.page.pageGeneration;
    ApiParams params{{"page", std::to_string(s.page.pageNumber)},
                     {"per_page", "18"},
                     {"order_by", s.page.orderBy},
                     {"order", "desc"}};
    if (s.page.statusFilter >= 0) params["status"] = std::to_string(s.page.statusFilter);
    apiRequest("GET", s.page.mineOnly ? "/requests/my" : "/requests", params, {},
               [state, g](ApiResponse r) { onListLoaded(state, g, r); });
    apiRequest("GET", "/requests/config", {}, {},
               [state](ApiResponse r) { onRequestConfigLoaded(state, r); });
}

}  // namespace qv::pages
