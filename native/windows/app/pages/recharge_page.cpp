// The recharge page (placeholder until the real painter).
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

void paintRechargePage(PagePainter& p) {
    RechargeChoices choices = p.app->rechargeAmounts();
    int32_t shortfall = choices.amounts.empty() ? 0 : choices.shortfall;
    std::size_t first = p.regions.size();
    p.drawPageTitle("充值", shortfall > 0 ? "还差 " + std::to_string(shortfall) : "");
    p.clipRegionsToView(first);
}

// ---- the page's load ----------------------------------------------------------------

void loadRecharge(AppState& s) {
    s.reloadProfile({});
    fetchForPage(s, "/site/info", {}, 1, 1800);
}

}  // namespace qv::pages
