// The search page's chip flow: a list of chips laid out left to right in
// wrapped lines (the search history and the hot searches).
#pragma once

#include <string>
#include <vector>

#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"

namespace qv::regions {

// The history and hot chips: each flow from the first id.
// clang-format off
#define QV_SEARCH_PAGE_REGIONS(ID, RANGE) \
    RANGE(kSearchChips, 4000, 100)
// clang-format on
QV_REGION_IDS(QV_SEARCH_PAGE_REGIONS, kSearchPageRegions)

}  // namespace qv::regions

namespace qv::pages {

struct ChipItem {
    canvas::Action action;  // run when the chip is clicked
    bool selected = false;
    std::string label;
};

// Chips from content x 0 at content y `top`, 8 apart, a new line 36 lower
// when one would end beyond the width; region ids from the first search chip
// id on every call. Returns the bottom of the last line, `top` for no chips.
float paintChipFlow(canvas::PagePainter& p, float top, const std::vector<ChipItem>& chips);

}  // namespace qv::pages
