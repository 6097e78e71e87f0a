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

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "internal/winutil/handles.h"
#include "native/windows/app/danmaku/danmaku_backend.h"
#include "native/windows/app/player/danmaku/danmaku_layer.h"

namespace qv::player {

inline constexpr wchar_t kDanmakuLayerClass[] = L"QuorvexDmLayer";

// The layer's window (layered, click-through, never activated, owned by the
// player window), the frame its comments are composed in, and the 32-bit
// top-down bitmap the window is handed the changed part of the frame in.
class DanmakuLayerWindow {
  public:
    // Null when the window or its bitmap cannot be made.
    static std::unique_ptr<DanmakuLayerWindow> create(HWND owner);
    HWND handle() const { return window_.get(); }
    bool resize(int32_t width, int32_t height);
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // Composes scene (of the frame's size) at wall into the frame and hands
    // what changed to the window at `at` (screen pixels) with constant alpha;
    // the box that changed into *changed when asked.
    bool present(DanmakuLayerScene& scene, double wall, int alpha, POINT at,
                 PixelBox* changed = nullptr);
    // Hands box of the frame over as it stands: copied into the bitmap and
    // given to the window, nothing composed.
    bool handOver(const PixelBox& box, int alpha, POINT at);

  private:
    explicit DanmakuLayerWindow(HWND window) : window_(window) {}
    // Reverse order on the way out: deselected, deleted, the DC, the window.
    winutil::OwnedWindow window_;
    winutil::MemoryDc dc_;
    winutil::GdiObject<HBITMAP> dib_;
    std::optional<winutil::SelectGuard> selection_;
    uint32_t* bits_ = nullptr;
    // Composed in plain memory: the system may watch a bitmap's pages, which
    // makes scattered writes to it slow.
    std::vector<uint32_t> frame_;
    int32_t width_ = 0, height_ = 0;
};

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
