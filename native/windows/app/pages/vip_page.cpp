// The VIP centre (placeholder until the real painter).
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

void paintVipPage(PagePainter& p) { p.drawPageTitle("会员中心", ""); }

// ---- the page's load ----------------------------------------------------------------

void loadVip(AppState& s) {
    s.reloadProfile({});
    fetchForPage(s, "/user-groups", {}, 1, 1800);
    fetchForPage(s, "/orders/my", {{"page", "1"}, {"per_page", "10"}}, 2, 120);
}

}  // namespace qv::pages
