// The player's process-wide objects in one set (see
// shell/base/base_objects.h): the player's state, the properties mpv last
// reported, the mpv seam, and the Windows program's mpv instance and the
// spinner's and overlay's images.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "native/windows/app/player/player_state.h"
#include "native/windows/app/shell/model/model_objects.h"

namespace qv::canvas {
class DibSurface;  // dib_surface_win.h
}  // namespace qv::canvas

namespace qv::dm {
class DanmakuDeviceFactory;  // danmaku/danmaku_backend.h
}  // namespace qv::dm

namespace qv::player {

class MpvBackend;
class PlayerWindowOps;
class MpvInstance;      // mpv_instance_win.h
class EditControlFont;  // danmaku/danmaku_input_win.cpp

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
    std::shared_ptr<canvas::DibSurface> spinner, overlay;
    // The player windows' edit font at the player's DPI.
    std::shared_ptr<EditControlFont> editFont;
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
