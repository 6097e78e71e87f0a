// A playlist's titles (placeholder until the real painter).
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

void paintPlaylistDetailPage(PagePainter& p) { p.drawPageTitle("片单详情", ""); }

// ---- the page's load ----------------------------------------------------------------

namespace {

void onPlaylistInfoLoaded(AppState* state, int32_t generation, const ApiResponse& r) {
    AppState& s = *state;
    if (generation != s.page.pageGeneration) return;
    if (!r.succeeded()) return handlePageResponse(s, generation, r);
    s.page.data1 = r.data;
    s.page.pageLoading = false;
    s.repaint();
}

void onPlaylistDetailLoaded(AppState* state, int32_t generation, const ApiResponse& r) {
    AppState& s = *state;
    if (generation != s.page.pageGeneration) return;
    if (r.succeeded()) {
        s.page.data1 = r.data;
        s.page.pageLoading = false;
        s.repaint();
        return;
    }
    // The detail list failed: the playlist's own record is shown instead.
    apiRequest(
        "GET", "/playlists/" + std::to_string(s.route.extra), {}, {},
        [state, generation](ApiResponse reply) { onPlaylistInfoLoaded(state, generation, reply); });
}

}  // namespace

void loadPlaylistDetail(AppState& s) {
    AppState* state = &s;
    int32_t g = s.page.pageGeneration;
    apiRequest("GET", "/playlists/" + std::to_string(s.route.extra) + "/detail",
               {{"page", "1"}, {"per_page", "100"}}, {},
               [state, g](ApiResponse r) { onPlaylistDetailLoaded(state, g, r); });
}

}  // namespace qv::pages
