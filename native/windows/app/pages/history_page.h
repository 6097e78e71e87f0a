// The watch history's region ids (history_page.cpp).
#pragma once

#include "native/windows/app/canvas/toolkit/region_ids.h"

namespace qv::regions {

// A card and its delete button per record.
// clang-format off
#define QV_HISTORY_PAGE_REGIONS(ID, RANGE) \
    RANGE(kHistoryCards, 4100, 100) \
    RANGE(kHistoryDelete, 4200, 100)
// clang-format on
QV_REGION_IDS(QV_HISTORY_PAGE_REGIONS, kHistoryPageRegions)

}  // namespace qv::regions
