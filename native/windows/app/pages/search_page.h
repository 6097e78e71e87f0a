// The search page's chip flow: a list of chips laid out left to right in
// wrapped lines (the search history and the hot searches).
#pragma once

#include <string>
#include <vector>

#include "native/windows/app/canvas/framework/page_painter.h"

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
