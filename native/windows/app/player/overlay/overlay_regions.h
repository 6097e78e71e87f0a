// The overlay's region groups and the lookup of the region under a point.
// A region's id is group * 10000 + index; 0 is the bare video.
#pragma once

#include <cstdint>
#include <vector>

#include "native/windows/app/player/player_state.h"

namespace qv::player {

enum class OverlayGroup : int32_t {
    Video = 0,  // no region: the open video
    BottomBand = 1,
    Progress = 2,
    Previous = 3,
    PlayPause = 4,
    Next = 5,
    Mute = 6,
    Volume = 7,
    DanmakuStyle = 8,
    DanmakuInput = 9,
    DanmakuSend = 10,
    DanmakuToggle = 11,
    Speed = 12,
    Quality = 13,
    Episodes = 14,
    Fullscreen = 15,
    SideHandle = 16,
    PopupPanel = 17,
    PopupRow = 18,
    FontChip = 19,
    ColorSwatch = 20,
    VipBackdrop = 21,
    VipLater = 22,
    VipAction = 23,
    Minimize = 24,
    Maximize = 25,
    Close = 26,
};

constexpr int32_t regionId(OverlayGroup group, int32_t index = 0) {
    return static_cast<int32_t>(group) * 10000 + index;
}

// The topmost region under (x, y) (the last one painted), or null.
const OverlayHitRegion* findHitRegion(const std::vector<OverlayHitRegion>& regions, float x,
                                      float y);

// The group of a region; a group number outside the overlay's reads as the video.
OverlayGroup groupOf(const OverlayHitRegion* region);

}  // namespace qv::player
