// Hit regions: clickable rectangles recorded while painting, each with the
// Action a click on it runs. Clicks and hover between two paints are
// resolved against the list of the last paint.
#pragma once

#include <cstdint>
#include <vector>

#include "native/windows/app/canvas/toolkit/action.h"
#include "native/windows/app/canvas/toolkit/geometry.h"

namespace qv::canvas {

struct HitRegion {
    Rect rect;  // window pixels
    Action action;
    int32_t id = 0;  // names the region for its painter (region_ids.h); nothing dispatches on it
    // What a hover change on the region repaints when that is more than its
    // rect: a look that follows the pointer over a whole band (a carousel's
    // arrows) is repainted with all of it. Empty for most regions.
    Rect hoverArea{};
};

// Index of the topmost region that contains the point, -1 when none does:
// regions are kept in paint order, so the last match lies on top. Every
// region list of the program (pages, player windows) is resolved here.
template <typename Region, typename Contains>
int32_t topmostRegion(const std::vector<Region>& regions, float x, float y, Contains contains) {
    for (size_t i = regions.size(); i-- > 0;) {
        if (contains(regions[i], x, y)) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t hitTest(const std::vector<HitRegion>& regions, int32_t x, int32_t y);

// A rectangle in whole pixels, right and bottom outside.
struct PixelRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PixelRect&) const = default;
};
// The rectangle a hover change repaints for a region: floor/ceil outwards,
// then one more pixel on every side.
PixelRect hoverRepaintRect(const Rect& r);

// What the pointer entering or leaving regions[index] at (x, y) repaints:
// the region and every region under the point (a look may follow the
// pointer over those), each as hoverRepaintRect of its hover area, or of its
// rect when it has none. Regions of kind None without a hover area (a
// dialog's box) and a dialog's backdrop (CancelDialog, the whole window)
// repaint nothing: repainting them would flicker the form. No index (-1):
// nothing.
std::vector<PixelRect> hoverRepaints(const std::vector<HitRegion>& regions, int32_t index,
                                     int32_t x, int32_t y);

}  // namespace qv::canvas
