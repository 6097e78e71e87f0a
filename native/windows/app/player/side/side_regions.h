// The side panel's region groups. A region's id is group * 10000 + index;
// the three window buttons share their groups with the overlay's copy.
#pragma once

#include <cstdint>

#include "native/windows/app/player/player_state.h"

namespace qv::player {

enum class SideGroup : int32_t {
    None = 0,  // no region
    Minimize = 24,
    Maximize = 25,
    Close = 26,
    Title = 27,
    IntroLink = 28,
    Action = 29,   // index: SideAction
    Line = 30,     // index: line
    Range = 31,    // index: episode range
    Episode = 32,  // index: episode
    BackToEpisodes = 33,
    AutoPlay = 34,
    NodeSwitch = 35,
    CloseWindow = 36,
    LoadMore = 37,
    DialogBody = 38,  // the dim layer and the dialog: absorbs clicks
    Star = 39,        // index 1..10
    DialogCancel = 40,
    SubmitRating = 41,
    DeleteRating = 42,
    AddToPlaylist = 43,  // index: playlist row
    CreatePlaylist = 44,
};

// The four buttons of the action row, left to right.
enum class SideAction : int32_t { AddToPlaylist = 0, Download = 1, Rate = 2, Favorite = 3 };

constexpr int32_t sideRegionId(SideGroup group, int32_t index = 0) {
    return static_cast<int32_t>(group) * 10000 + index;
}

// The group of a region; null and numbers outside the side panel's read as None.
SideGroup sideGroupOf(const OverlayHitRegion* region);
SideGroup sideGroupOf(int32_t group);

}  // namespace qv::player
