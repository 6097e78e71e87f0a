#include "native/windows/app/canvas/toolkit/hit_regions.h"

#include <algorithm>
#include <cmath>

namespace qv::canvas {

int32_t hitTest(const std::vector<HitRegion>& regions, int32_t x, int32_t y) {
    return topmostRegion(
        regions, static_cast<float>(x), static_cast<float>(y),
        [](const HitRegion& r, float px, float py) { return r.rect.contains(px, py); });
}

PixelRect hoverRepaintRect(const Rect& r) {
    return PixelRect{static_cast<int32_t>(std::floor(r.x)) - 1,
                     static_cast<int32_t>(std::floor(r.y)) - 1,
                     static_cast<int32_t>(std::ceil(r.x + r.width)) + 1,
                     static_cast<int32_t>(std::ceil(r.y + r.height)) + 1};
}

std::vector<PixelRect> hoverRepaints(const std::vector<HitRegion>& regions, int32_t index,
                                     int32_t x, int32_t y) {
    std::vector<PixelRect> out;
    if (index < 0 || index >= static_cast<int32_t>(regions.size())) return out;
    auto add = [&out](const HitRegion& r) {
        if (r.hoverArea.width > 0 && r.hoverArea.height > 0) {
            out.push_back(hoverRepaintRect(r.hoverArea));
        } else if (r.action.kind != ActionKind::None && r.action.kind != ActionKind::CancelDialog) {
            out.push_back(hoverRepaintRect(r.rect));
        }
    };
    const HitRegion& hovered = regions[static_cast<std::size_t>(index)];
    add(hovered);
    for (const HitRegion& r : regions) {
        if (&r != &hovered && r.rect.contains(static_cast<float>(x), static_cast<float>(y))) {
            add(r);
        }
    }
    return out;
}

}  // namespace qv::canvas
