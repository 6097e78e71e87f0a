// The VIP centre's pure parts: the plan cards with their badges and
// subtitles, the column count of the plan grid and the order status text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/shell/model/vip_plans.h"

namespace qv::regions {

// The VIP centre.
// clang-format off
#define QV_VIP_PAGE_REGIONS(ID, RANGE) \
    ID(kVipRecharge, 9100) \
    RANGE(kVipPlans, 9200, 99)
// clang-format on
QV_REGION_IDS(QV_VIP_PAGE_REGIONS, kVipPageRegions)

}  // namespace qv::regions

namespace qv::pages {

struct PlanCard {
    VipPlan plan;
    std::string badge;     // the top-left corner
    std::string subtitle;  // under the price; may be empty
};

// One card per plan, in plan order (the card's number is the plan's).
std::vector<PlanCard> planCards(const JsonValue& groups);
// Columns of the plan grid for an inner width in pixels.
int32_t planColumns(float innerWidth, std::size_t plans, float scale);
// "已支付" for 1, "待支付" for 0, anything else as it is.
std::string orderStatusText(const JsonValue& status);

void paintVipPlanCard(canvas::PagePainter& p, const canvas::Rect& r, const PlanCard& card,
                      int32_t index);
void paintVipBenefits(canvas::PagePainter& p);

}  // namespace qv::pages
