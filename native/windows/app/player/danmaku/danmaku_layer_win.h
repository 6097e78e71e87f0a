// The layered-window danmaku layer, for when no composition device can be
// made: each comment drawn once into its own premultiplied image
// (DirectWrite's coverage, painted by danmaku_layer.h), the frame composed
// into a 32-bit bitmap and handed to a layered, click-through window of its
// own class over the video, just below the overlay. While a comment moves a
// timer at the display's rate composes again; while nothing moves no timer
// runs.
#pragma once

#ifdef _WIN32

#include <dwrite.h>
#include <windows.h>

#include <functional>
#include <memory>

#include "native/windows/app/danmaku/danmaku_backend.h"

namespace qv::player {

inline constexpr wchar_t kDanmakuLayerClass[] = L"QuorvexDmLayer";

LRESULT CALLBACK danmakuLayerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The wall clock the layer moves its comments by, in seconds.
using LayerClock = std::function<double()>;
// The performance counter.
double layerClockNow();

// Null when its window or DirectWrite's drawing cannot be made. The window
// is owned by playerWindow and lives as long as the backend.
std::unique_ptr<dm::DanmakuBackend> makeLayeredBackend(HWND playerWindow, IDWriteFactory* factory,
                                                       LayerClock clock = layerClockNow);

// The layer's window, when one exists, back over the video's top-left and
// below the overlay (the player window moved, or popups were raised).
void glueDanmakuLayer();

}  // namespace qv::player

#endif  // _WIN32
