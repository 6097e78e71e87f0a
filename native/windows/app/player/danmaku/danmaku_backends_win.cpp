/*
 * Chooses and makes the layer that danmaku comments are drawn on, together with its text measurer.
 * Creation tries the permitted layers in order of preference and records which one succeeded. One
 * program-wide factory is shared by the installer, which hands its address to the player, and by
 * the query for the last layer made.
 */
#include "native/windows/app/player/danmaku/danmaku_backends_win.h"

#include <windows.h>

#include <utility>

#include "native/windows/app/player/danmaku/danmaku_composition_win.h"
#include "native/windows/app/player/danmaku/danmaku_layer_win.h"
#include "native/windows/app/player/danmaku/danmaku_play.h"
#include "native/windows/app/player/danmaku/danmaku_text_win.h"
#include "native/windows/app/player/player_state.h"

namespace qv::player {

bool WindowsDanmakuDevices::create(dm::DanmakuDevices& out) {
    // Reset first, so a failed attempt reports None and not the layer of an earlier one.
    made_ = DanmakuLayerKind::None;
    HWND player = static_cast<HWND>(playerState().playerWindow);
    if (player == nullptr) return false;
    std::unique_ptr<DirectWriteMeasurer> text = DirectWriteMeasurer::create();
    if (!text) return false;
    if (layers_.composition) {
        for (D3D_DRIVER_TYPE driver : {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP}) {
            if (std::unique_ptr<dm::DanmakuBackend> b = makeCompositionBackend(player, driver)) {
                // out is written only once a layer exists; a failed create leaves it untouched.
                out.backend = std::move(b);
                out.text = std::move(text);
                made_ = DanmakuLayerKind::Composition;
                return true;
            }
        }
    }
    if (layers_.layeredWindow) {
        if (std::unique_ptr<dm::DanmakuBackend> b =
                makeLayeredBackend(player, text->factory(), clock_)) {
            out.backend = std::move(b);
            out.text = std::move(text);
            made_ = DanmakuLayerKind::LayeredWindow;
            return true;
        }
    }
    return false;
}

namespace {

WindowsDanmakuDevices& programDevices() {
    // Static because the player is given its address. A second install assigns into the same
    // object, so that address stays valid and the recorded kind returns to None.
    static WindowsDanmakuDevices devices;
    return devices;
}

}  // namespace

void installDanmakuDevices(DanmakuLayers layers) {
    programDevices() = WindowsDanmakuDevices(layers);
    setDanmakuDevices(&programDevices());
}

DanmakuLayerKind danmakuLayerMade() { return programDevices().made(); }

}  // namespace qv::player
