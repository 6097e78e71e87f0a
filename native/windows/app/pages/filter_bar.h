// The filter bar of the filter page: its options as the service lists them
// and the layout of its rows (paintFilterBar itself is declared with the
// other shared blocks in blocks.h).
#pragma once

#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/geometry.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/shell/base/json_value.h"

namespace qv::regions {

// Chips and fold switches in drawing order.
// clang-format off
#define QV_FILTER_BAR_REGIONS(ID, RANGE) \
    RANGE(kFilterBar, 7000, 1000)
// clang-format on
QV_REGION_IDS(QV_FILTER_BAR_REGIONS, kFilterBarRegions)

}  // namespace qv::regions

namespace qv::pages {

struct FilterOption {
    std::string label;  // shown on the chip
    std::string value;  // sent to the service; "" for "全部"
    canvas::Rect rect;  // window pixels, filled in by the layout
};

// The options of one array member of the "/filter/options" reply: label from
// "name", "label" or "title", value from "id" or "value" (the label when
// neither is there); elements without a label are skipped.
std::vector<FilterOption> parseFilterOptions(const JsonValue& options, const char* member);

}  // namespace qv::pages
