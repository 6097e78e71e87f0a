#include "native/windows/app/player/player_objects.h"

#include <atomic>

namespace qv::player {

namespace {

std::atomic<PlayerObjects*> installed{nullptr};

PlayerObjects& defaultObjects() {
    // Never destroyed: mpv's reader thread may still report while the process exits.
    static PlayerObjects* objects = new PlayerObjects;
    return *objects;
}

}  // namespace

PlayerObjects& playerObjects() {
    PlayerObjects* o = installed.load(std::memory_order_acquire);
    return o ? *o : defaultObjects();
}

PlayerObjects* installObjects(PlayerObjects* objects) {
    return installed.exchange(objects, std::memory_order_acq_rel);
}

}  // namespace qv::player
