#include "native/windows/app/canvas/hit_regions.h"

#include <algorithm>
#include <cmath>

#include "native/windows/app/canvas/framework_hooks.h"
#include "native/windows/app/shell/app_state.h"
#include "native/windows/app/shell/workers.h"

namespace qv::canvas {

std::vector<HitRegion>& hitRegions() {
    static std::vector<HitRegion>* regions = new std::vector<HitRegion>();
    return *regions;
}

int32_t hitTest(const std::vector<HitRegion>& regions, int32_t x, int32_t y) {
    for (size_t i = regions.size(); i-- > 0;) {
        if (regions[i].rect.contains(static_cast<float>(x), static_cast<float>(y))) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t hitTest(int32_t x, int32_t y) { return hitTest(hitRegions(), x, y); }

PixelRect hoverRepaintRect(const Rect& r) {
    return PixelRect{static_cast<int32_t>(std::floor(r.x)) - 1,
                     static_cast<int32_t>(std::floor(r.y)) - 1,
                     static_cast<int32_t>(std::ceil(r.x + r.width)) + 1,
                     static_cast<int32_t>(std::ceil(r.y + r.height)) + 1};
}

void updateHover(WindowHandle mainWindow, AppState& state, int32_t x, int32_t y) {
    state.mouseX = x;
    state.mouseY = y;
    int32_t i = hitTest(x, y);
    if (i == state.hoverIndex) return;
    int32_t old = state.hoverIndex;
    state.hoverIndex = i;
    if (state.modal == ModalKind::None) {
        invalidateWindow(mainWindow);
        return;
    }
    // Under a dialog only the two buttons change; the backdrop covers the
    // whole window and repainting it would flicker the form.
    const auto& regions = hitRegions();
    for (int32_t index : {old, i}) {
        if (index < 0 || index >= static_cast<int32_t>(regions.size())) continue;
        const HitRegion& r = regions[static_cast<size_t>(index)];
        if (r.action.kind == ActionKind::None || r.action.kind == ActionKind::CancelDialog)
            continue;
        invalidateRect(mainWindow, hoverRepaintRect(r.rect));
    }
}

int32_t sliderValueAt(const Rect& slider, float inset, float x) {
    float span = slider.width - 2 * inset;
    float t = span > 0 ? (x - slider.x - inset) / span : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return 20 + 5 * static_cast<int32_t>(std::lround(16.0f * t));
}

}  // namespace qv::canvas
