/*
 * Finds the region painted last under a point and reads its group; a null result from the lookup
 * passes straight into groupOf as the bare video.
 */
#include "native/windows/app/player/overlay/overlay_regions.h"

#include "native/windows/app/canvas/toolkit/hit_regions.h"

namespace qv::player {

const OverlayHitRegion* findHitRegion(const std::vector<OverlayHitRegion>& regions, float x,
                                      float y) {
    int32_t i = canvas::topmostRegion(
        regions, x, y,
        [](const OverlayHitRegion& r, float px, float py) { return r.contains(px, py); });
    // Points into the caller's vector, so clearing or growing that vector ends its life.
    return i < 0 ? nullptr : &regions[static_cast<size_t>(i)];
}

OverlayGroup groupOf(const OverlayHitRegion* region) {
    if (region == nullptr || region->group < 0 ||
        region->group > static_cast<int32_t>(OverlayGroup::Close)) {
        return OverlayGroup::Video;
    }
    return static_cast<OverlayGroup>(region->group);
}

}  // namespace qv::player
