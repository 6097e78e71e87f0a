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

int32_t sliderValueAt(const Rect& slider, float inset, float x) {
    float span = slider.width - 2 * inset;
    float t = span > 0 ? (x - slider.x - inset) / span : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return 20 + 5 * static_cast<int32_t>(std::lround(16.0f * t));
}

}  // namespace qv::canvas
