// The composition danmaku layer: a DirectComposition desktop device on a
// Direct3D 11 device (hardware or WARP) through Direct2D, a topmost target
// on the player window, a root visual clipped to the video with an effect
// group for the opacity, one surface per comment drawn once with Direct2D,
// and offset animations for the scrolling ones.
#pragma once

#ifdef _WIN32

#include <d3dcommon.h>
#include <windows.h>

#include <memory>

#include "native/windows/app/danmaku/danmaku_backend.h"

namespace qv::player {

// Null when any step fails (DirectComposition missing included); the
// Direct3D, DXGI and Direct2D objects of the attempt are released either way.
std::unique_ptr<dm::DanmakuBackend> makeCompositionBackend(HWND playerWindow,
                                                           D3D_DRIVER_TYPE driver);

}  // namespace qv::player

#endif  // _WIN32
