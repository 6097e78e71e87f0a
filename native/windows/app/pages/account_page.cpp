// The account page (placeholder until the real painter).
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

void paintAccountPage(PagePainter& p) { p.drawPageTitle("个人中心", ""); }

// ---- the page's load ----------------------------------------------------------------

void loadAccount(AppState& s) {
    s.reloadProfile({});
    fetchForPage(s, "/users/me/profile-stats", {}, 1, 180);
    fetchForPage(s, "/users/me/recent-activities", {{"limit", "10"}}, 2, 180);
    fetchForPage(s, "/watch-time/recent", {{"limit", "12"}}, 3, 120);
}

}  // namespace qv::pages
