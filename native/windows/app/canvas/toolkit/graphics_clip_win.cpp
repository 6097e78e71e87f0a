#include "native/windows/app/canvas/toolkit/graphics_clip_win.h"

namespace qv::canvas {

void GraphicsClip::clipTo(const Rect& r) {
    const std::optional<Rect>& world = canvas_.worldClip();
    saved_.emplace_back(g_.Save(), world);
    g_.SetClip(Gdiplus::RectF(r.x, r.y, r.width, r.height), Gdiplus::CombineModeIntersect);
    canvas_.setWorldClip(overlap(world.value_or(r), r));
}

void GraphicsClip::restore() {
    if (saved_.empty()) return;
    g_.Restore(saved_.back().first);
    canvas_.setWorldClip(saved_.back().second);
    saved_.pop_back();
}

}  // namespace qv::canvas
