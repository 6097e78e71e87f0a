// The painter's set-up, coordinates and region recording.
#include "native/windows/app/canvas/toolkit/painter.h"

#include <algorithm>
#include <cmath>

namespace qv::canvas {

Painter::Painter(PageCanvas& c, float s) : canvas(&c), scale(s > 0 ? s : 1.0f) {}

void Painter::setContentArea(const Rect& area, float scrollOffset) {
    originX = area.x + dip(28);
    originY = area.y + dip(8);
    viewWidth = std::max(10.0f, area.width - dip(56));
    width = viewWidth;
    viewHeight = std::max(10.0f, area.height - dip(16));
    scroll = scrollOffset;
    cursorY = dip(12);
}

int32_t Painter::maxScroll() const {
    float m = contentHeight() - viewHeight;
    return m > 0 ? static_cast<int32_t>(m) : 0;
}

void Painter::addRegion(const Rect& r, Action action, int32_t id) {
    if (r.width < 1 || r.height < 1) return;
    // A rect that only touches the visible band is kept.
    if (originY > r.y + r.height || r.y > originY + viewHeight) return;
    regions.push_back(HitRegion{r, std::move(action), id});
}

void Painter::addHoverBand(const Rect& r, int32_t id) {
    std::size_t before = regions.size();
    addRegion(r, Action(), id);
    if (regions.size() > before) regions.back().hoverArea = r;
}

void Painter::appendRegion(const Rect& r, Action action, int32_t id) {
    regions.push_back(HitRegion{r, std::move(action), id});
}

void Painter::clipRegionsToView(std::size_t first) {
    Rect clip = canvas->clipBounds();
    float clipBottom = clip.y + clip.height;
    for (std::size_t i = first; i < regions.size(); ++i) {
        Rect& r = regions[i].rect;
        float top = std::max(r.y, clip.y);
        float height = std::max(0.0f, std::min(clipBottom, r.y + r.height) - top);
        r.y = top;
        r.height = height;
    }
}

}  // namespace qv::canvas
