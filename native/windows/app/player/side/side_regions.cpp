/*
 * Maps a region's stored group number to a SideGroup; a null region and numbers outside 24
 * (Minimize) to 44 (CreatePlaylist) give None.
 */
#include "native/windows/app/player/side/side_regions.h"

namespace qv::player {

SideGroup sideGroupOf(int32_t group) {
    if (group < static_cast<int32_t>(SideGroup::Minimize) ||
        group > static_cast<int32_t>(SideGroup::CreatePlaylist)) {
        return SideGroup::None;
    }
    return static_cast<SideGroup>(group);
}

SideGroup sideGroupOf(const OverlayHitRegion* region) {
    return region == nullptr ? SideGroup::None : sideGroupOf(region->group);
}

}  // namespace qv::player
