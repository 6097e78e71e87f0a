// The danmaku renderer's devices on Windows: the composition layer first
// (hardware Direct3D, then WARP), the layered-window layer when no
// composition device can be made, DirectWrite text for both. Installed as
// the player's device factory at start-up.
#pragma once

#ifdef _WIN32

#include <utility>

#include "native/windows/app/danmaku/danmaku_backend.h"
#include "native/windows/app/player/danmaku/danmaku_layer_win.h"

namespace qv::player {

// Which layers may be made (tests and the smoke build take one away).
struct DanmakuLayers {
    bool composition = true;
    bool layeredWindow = true;
};

enum class DanmakuLayerKind { None, Composition, LayeredWindow };

class WindowsDanmakuDevices final : public dm::DanmakuDeviceFactory {
  public:
    // clock: what the layered-window layer moves its comments by.
    explicit WindowsDanmakuDevices(DanmakuLayers layers = {}, LayerClock clock = layerClockNow)
        : layers_(layers), clock_(std::move(clock)) {}
    bool create(dm::DanmakuDevices& out) override;
    // What the last create made.
    DanmakuLayerKind made() const { return made_; }

  private:
    DanmakuLayers layers_;
    LayerClock clock_;
    DanmakuLayerKind made_ = DanmakuLayerKind::None;
};

// The program's factory, installed with setDanmakuDevices.
void installDanmakuDevices(DanmakuLayers layers = {});
// What the installed factory made last (None before the first layer).
DanmakuLayerKind danmakuLayerMade();

}  // namespace qv::player

#endif  // _WIN32
