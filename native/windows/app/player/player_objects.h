// The player's process-wide objects in one set (see
// shell/base/base_objects.h): the player's state, the properties mpv last
// reported, the mpv seam, the danmaku devices, and the Windows program's mpv
// instance. The spinner's and the overlay's images and the edits' font are
// graphics objects of the base set.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "native/windows/app/player/player_state.h"
#include "native/windows/app/shell/model/model_objects.h"

namespace qv::dm {
class DanmakuDeviceFactory;  // danmaku/danmaku_backend.h
}  // namespace qv::dm

namespace qv::player {

class MpvBackend;
class PlayerWindowOps;
class MpvInstance;  // mpv_instance_win.h

struct PlayerObjects {
    PlayerState state;
    MpvProperties properties;           // written by mpv's reader thread
    MpvBackend* mpvBackend = nullptr;   // installed seam; null: none
    PlayerWindowOps* window = nullptr;  // installed seam; null: no window
    // Makes the danmaku renderer's devices; null: the layer stays hidden.
    dm::DanmakuDeviceFactory* danmakuDevices = nullptr;
    // Told after every danmaku renderer step (the smoke build traces it).
    std::function<void()> danmakuStepObserver;
    // The core's user agent, asked once per set.
    std::optional<std::string> userAgent;
    // Windows tree, made on first use. The instance ends mpv and joins its
    // thread when its set ends.
    std::shared_ptr<MpvInstance> programMpv;
};

// The installed set; a default one until a set is installed.
PlayerObjects& playerObjects();
// Makes objects the installed set (null: the default); returns the one replaced.
PlayerObjects* installObjects(PlayerObjects* objects);

// Fresh base, toolkit, model and player objects for the scope's lifetime.
struct FreshPlayer {
    FreshModel below;
    FreshSet<PlayerObjects> player;
};

}  // namespace qv::player
