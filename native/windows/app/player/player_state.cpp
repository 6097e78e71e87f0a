/*
 * Clears the values observed from mpv and hands out the player's shared records, looked up in the
 * installed set at each call.
 */
#include "native/windows/app/player/player_state.h"

#include "native/windows/app/player/player_objects.h"

namespace qv::player {

void MpvProperties::reset() {
    timePos.store(0);
    duration.store(0);
    cacheTime.store(0);
    cacheSpeed.store(0);
    paused.store(false);
    pausedForCache.store(false);
    seeking.store(false);
    reportsWaiting.store(0);
}

MpvProperties& mpvProperties() { return playerObjects().properties; }

PlayerState& playerState() { return playerObjects().state; }

}  // namespace qv::player
