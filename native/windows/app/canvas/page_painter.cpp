// The painter's set-up, coordinates and region recording.
#include "native/windows/app/canvas/page_painter.h"

#include <algorithm>
#include <cmath>

namespace qv::canvas {

PagePainter::PagePainter(PageCanvas& c, AppState& a) : canvas(&c), app(&a) {
    scale = a.scale > 0 ? a.scale : 1.0f;
}

void PagePainter::setContentArea(const Rect& area, float scrollOffset) {
    originX = area.x + dip(28);
    originY = area.y + dip(8);
    viewWidth = std::max(10.0f, area.width - dip(56));
    width = viewWidth;
    viewHeight = std::max(10.0f, area.height - dip(16));
    scroll = scrollOffset;
    cursorY = dip(12);
}

int32_t PagePainter::maxScroll() const {
    float m = contentHeight() - viewHeight;
    return m > 0 ? static_cast<int32_t>(m) : 0;
}

void PagePainter::addRegion(const Rect& r, Action action, int32_t id) {
    if (r.width < 1 || r.height < 1) return;
    // A rect that only touches the visible band is kept.
    if (originY > r.y + r.height || r.y > originY + viewHeight) return;
    regions.push_back(HitRegion{r, std::move(action), id});
}

void PagePainter::appendRegion(const Rect& r, Action action, int32_t id) {
    regions.push_back(HitRegion{r, std::move(action), id});
}

void PagePainter::clipRegionsToView(std::size_t first) {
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

void finishPaint(PagePainter& painter) {
    hitRegions() = std::move(painter.regions);
    painter.regions.clear();
    painter.app->hoverIndex = hitTest(painter.app->mouseX, painter.app->mouseY);
}

}  // namespace qv::canvas
