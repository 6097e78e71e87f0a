/*
 * Reaches the player's shared objects through the installed set, so installing another swaps them
 * together.
 */
#include "native/windows/app/player/player_objects.h"

namespace qv::player {

PlayerObjects& playerObjects() { return InstalledSet<PlayerObjects>::current(); }

PlayerObjects* installObjects(PlayerObjects* objects) {
    return InstalledSet<PlayerObjects>::install(objects);
}

}  // namespace qv::player
