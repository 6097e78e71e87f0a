// Sections: sprite | backend | window procedure and glue | the window and its bitmap
#include "native/windows/app/player/danmaku/danmaku_layer_win.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "internal/winutil/handles.h"
#include "native/windows/app/player/danmaku/danmaku_layer.h"
#include "native/windows/app/player/danmaku/danmaku_text_win.h"
#include "native/windows/app/player/player_objects.h"

namespace qv::player {

namespace {

// Shows the danmaku scene in a mouse-transparent layered popup owned by the player window. Backend
// calls edit sprites and the scene; pixels reach the screen only on a commit or a timer tick,
// which share one path: compose at a single clock reading, hand the changed part to the window,
// then run or stop the timer. The window's user data points at the backend so that WM_TIMER can
// find it. setClip must succeed before sprites can be shown, because it makes the bitmap. Sprites
// refer to the backend's scene and must be destroyed before the backend.
HWND hwnd(WindowHandle w) { return static_cast<HWND>(w); }

constexpr UINT_PTR kMoveTimer = 1;

// ---- sprite ----------------------------------------------------------------------------

class LayeredSprite final : public dm::DanmakuVisual {
  public:
    explicit LayeredSprite(DanmakuLayerScene& scene) : scene_(scene) {}
    // The scene keeps a bare pointer to the sprite, which the next composition would read after it
    // was freed.
    ~LayeredSprite() override { scene_.remove(&sprite); }
    LayerSprite sprite;

  private:
    DanmakuLayerScene& scene_;
};

// The cast is unchecked: v must come from this backend's makeSprite.
LayerSprite& spriteOf(dm::DanmakuVisual& v) { return static_cast<LayeredSprite&>(v).sprite; }

// The display's refresh period in milliseconds (60 Hz when it says none).
UINT displayPeriodMs() {
    int rate = 0;
    if (HDC screen = GetDC(nullptr)) {
        rate = GetDeviceCaps(screen, VREFRESH);
        ReleaseDC(nullptr, screen);
    }
    // Windows reports 0 or 1 for the hardware's default rate, which is no usable number.
    if (rate <= 1) rate = 60;
    // Whole milliseconds kept from 10 to 33: 60 Hz gives 16, 144 Hz gives 6 and is raised to 10,
    // 24 Hz gives 41 and is lowered to 33.
    return static_cast<UINT>(std::clamp(1000 / rate, 10, 33));
}

// ---- backend ---------------------------------------------------------------------------

class LayeredBackend final : public dm::DanmakuBackend {
  public:
    LayeredBackend(std::unique_ptr<DanmakuLayerWindow> window, IDWriteFactory* factory,
                   LayerClock clock)
        : window_(std::move(window)),
          text_(factory),
          clock_(std::move(clock)),
          periodMs_(displayPeriodMs()) {
        // Stored as exactly the type the window procedure casts back to.
        SetWindowLongPtrW(window_->handle(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        playerState().danmakuLayer = window_->handle();
    }
    ~LayeredBackend() override {
        // No tick may reach a backend on its way out.
        SetWindowLongPtrW(window_->handle(), GWLP_USERDATA, 0);
        KillTimer(window_->handle(), kMoveTimer);
        PlayerState& ps = playerState();
        // Cleared only while it still names this window, so a layer registered later keeps its
        // entry.
        if (ps.danmakuLayer == window_->handle()) ps.danmakuLayer = nullptr;
    }
    LayeredBackend(const LayeredBackend&) = delete;
    LayeredBackend& operator=(const LayeredBackend&) = delete;

    bool setClip(int32_t width, int32_t height) override {
        // Scene and window change size together, since the window refuses to present a scene of
        // another size. A width or height of 0 makes this return false.
        scene_.resize(width, height);
        return window_->resize(width, height);
    }
    bool setOpacity(float opacity) override {
        const int alpha = static_cast<int>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255));
        if (alpha != alpha_) {
            alpha_ = alpha;
            // Opacity is applied when a frame is handed over, and an unchanged frame is not handed
            // over. Marking all of it changed makes the new value show at the next commit.
            scene_.invalidate();
        }
        return true;
    }
    std::unique_ptr<dm::DanmakuVisual> makeSprite(const dm::DanmakuLook& look, float y) override {
        // Text is drawn only from a DirectWrite layout; a null or different one yields no sprite.
        const auto* layout = dynamic_cast<const DirectWriteLayout*>(look.layout);
        if (layout == nullptr) return nullptr;
        CoverageMask coverage;
        if (!text_.draw(*layout, look.width, look.height, look.origin, coverage)) return nullptr;
        // The sprite knows the scene but is not in it until addSprite raises it.
        auto v = std::make_unique<LayeredSprite>(scene_);
        v->sprite.image = paintDanmakuLook(coverage, look);
        v->sprite.y = y;
        return v;
    }
    bool setScale(dm::DanmakuVisual& v, float scale) override {
        LayerSprite& s = spriteOf(v);
        if (scale < 1) {
            // Made from the full image each time, so repeated scaling does not add blur.
            s.scaled = scaleLayerImage(s.image, scale);
        } else {
            s.scaled.reset();
        }
        return true;
    }
    bool setOffsetX(dm::DanmakuVisual& v, float x) override {
        LayerSprite& s = spriteOf(v);
        s.x = x;
        // xAt prefers a motion over x, so the new offset would have no effect while one was set.
        s.motion.reset();
        return true;
    }
    bool animateOffsetX(dm::DanmakuVisual& v, const dm::DanmakuMotion& m) override {
        // From now on this layer's own clock, as a composition animation
        // starts when it is committed.
        spriteOf(v).motion = LayerMotion{m.startX, m.slope, m.seconds, m.endX, clock_()};
        return true;
    }
    bool addSprite(dm::DanmakuVisual& v) override {
        scene_.raise(&spriteOf(v));
        return true;
    }
    void removeSprite(dm::DanmakuVisual& v) override { scene_.remove(&spriteOf(v)); }
    void removeAll() override { scene_.clear(); }
    bool commit() override {
        // A frame the timer could not show switches the layer off here.
        if (failed_) return false;
        return present();
    }

    // Timer: the moving comments one step on.
    void tick() {
        // A tick has no caller to report to, so the failure is kept for the next commit and the
        // timer stops instead of failing again at each period.
        if (!present()) {
            failed_ = true;
            runTimer(false);
        }
    }

  private:
    bool present() {
        HWND w = window_->handle();
        // With nothing to show the window is hidden, not composed, and the timer has no work.
        if (scene_.empty()) {
            runTimer(false);
            if (IsWindowVisible(w)) ShowWindow(w, SW_HIDE);
            // Shown again from an empty frame.
            scene_.invalidate();
            return true;
        }
        // One reading serves both the composition and the moving test. When the test says no
        // sprite moves, the frame just shown already had each of them at its end position, so the
        // timer can stop.
        const double now = clock_();
        const PixelBox& video = playerState().videoRectScreen;
        if (!window_->present(scene_, now, alpha_, POINT{video.left, video.top})) return false;
        // Hidden by the frame before, or with the player's popups.
        if (!IsWindowVisible(w)) {
            // Shown without activation, so the keyboard focus stays where it is. This must come
            // before the glue call, which does nothing for a hidden window.
            ShowWindow(w, SW_SHOWNOACTIVATE);
            glueDanmakuLayer();
        }
        runTimer(scene_.moving(now));
        return true;
    }
    void runTimer(bool on) {
        // Called for every frame: setting a running timer again would restart its period.
        if (on == timer_) return;
        timer_ = on;
        if (on) {
            SetTimer(window_->handle(), kMoveTimer, periodMs_, nullptr);
        } else {
            KillTimer(window_->handle(), kMoveTimer);
        }
    }

    std::unique_ptr<DanmakuLayerWindow> window_;
    CoverageRasterizer text_;
    DanmakuLayerScene scene_;
    LayerClock clock_;
    UINT periodMs_;
    int alpha_ = 255;
    bool timer_ = false;
    bool failed_ = false;
};

}  // namespace

// ---- window procedure and glue ------------------------------------------------------------

double layerClockNow() {
    // The counter has no fixed origin, so only differences between two readings mean something.
    LARGE_INTEGER frequency{}, count{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LRESULT CALLBACK danmakuLayerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCHITTEST:
            // Passes the mouse on to the windows of the same thread that lie beneath.
            return HTTRANSPARENT;
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_TIMER:
            if (wParam == kMoveTimer) {
                // A timer message already queued can arrive after the backend has cleared the
                // pointer; it is then dropped.
                if (auto* b = reinterpret_cast<LayeredBackend*>(
                        GetWindowLongPtrW(window, GWLP_USERDATA))) {
                    b->tick();
                }
            }
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

void glueDanmakuLayer() {
    const PlayerState& ps = playerState();
    HWND layer = hwnd(ps.danmakuLayer);
    if (layer == nullptr || !IsWindowVisible(layer)) return;
    HWND overlay = hwnd(ps.overlayWindow);
    // Inserting after the overlay puts the layer directly below it, so the overlay's controls stay
    // on top. The size is left alone because the layered update sets it.
    SetWindowPos(layer, overlay != nullptr ? overlay : HWND_TOP, ps.videoRectScreen.left,
                 ps.videoRectScreen.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---- the window and its bitmap ---------------------------------------------------------------

std::unique_ptr<DanmakuLayerWindow> DanmakuLayerWindow::create(HWND owner) {
    if (owner == nullptr) return nullptr;
    // An owned popup stays above its owner. It starts hidden at 1 x 1; its real size and position
    // come with the first frame handed over. The window class must be registered before this call.
    HWND window = CreateWindowExW(
        WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kDanmakuLayerClass,
        L"", WS_POPUP, 0, 0, 1, 1, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return nullptr;
    auto out = std::unique_ptr<DanmakuLayerWindow>(new DanmakuLayerWindow(window));
    out->dc_.reset(CreateCompatibleDC(nullptr));
    if (!out->dc_) return nullptr;
    return out;
}

bool DanmakuLayerWindow::resize(int32_t width, int32_t height) {
    // The same size keeps the bitmap and its pixels.
    if (bits_ != nullptr && width == width_ && height == height_) return true;
    // The bitmap leaves the device context first, as GDI does not delete one that is still
    // selected.
    selection_.reset();
    dib_.reset();
    bits_ = nullptr;
    width_ = height_ = 0;
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run top down, the order of the composed frame, so both
    // buffers share the same offsets.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    dib_.reset(CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib_ || bits == nullptr) {
        dib_.reset();
        return false;
    }
    selection_.emplace(dc_.get(), dib_.get());
    bits_ = static_cast<uint32_t*>(bits);
    // Starts clear, matching the full redraw that the scene's own resize asks for.
    frame_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    width_ = width;
    height_ = height;
    return true;
}

bool DanmakuLayerWindow::present(DanmakuLayerScene& scene, double wall, int alpha, POINT at,
                                 PixelBox* changed) {
    // The size check also keeps compose from writing beyond frame_.
    if (bits_ == nullptr || scene.width() != width_ || scene.height() != height_) return false;
    const PixelBox box = scene.compose(wall, frame_.data());
    if (changed != nullptr) *changed = box;
    // Nothing changed counts as success and skips the system call; alpha and position therefore
    // travel only with changed pixels.
    if (box.right <= box.left || box.bottom <= box.top) return true;
    return handOver(box, alpha, at);
}

bool DanmakuLayerWindow::handOver(const PixelBox& box, int alpha, POINT at) {
    if (bits_ == nullptr) return false;
    const PixelBox b{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, width_),
                     std::min(box.bottom, height_)};
    if (b.right <= b.left || b.bottom <= b.top) return true;
    const auto stride = static_cast<size_t>(width_);
    // Rows outside the box already hold the previous frame, so copying the box makes the bitmap
    // complete.
    for (int32_t y = b.top; y < b.bottom; ++y) {
        const size_t at0 = static_cast<size_t>(y) * stride + static_cast<size_t>(b.left);
        std::memcpy(bits_ + at0, frame_.data() + at0,
                    static_cast<size_t>(b.right - b.left) * sizeof(uint32_t));
    }
    POINT src{0, 0};
    SIZE size{width_, height_};
    // The constant alpha multiplies the pixels' own: 128 shows the whole layer at about half
    // strength. AC_SRC_ALPHA expects premultiplied colours, which the scene delivers.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(std::clamp(alpha, 0, 255)), AC_SRC_ALPHA};
    // Only what changed is copied to the screen.
    RECT dirty{b.left, b.top, b.right, b.bottom};
    UPDATELAYEREDWINDOWINFO info{};
    info.cbSize = sizeof info;
    // Moves the window together with its new content, so both change in one step.
    info.pptDst = &at;
    info.psize = &size;
    info.hdcSrc = dc_.get();
    info.pptSrc = &src;
    info.pblend = &blend;
    info.dwFlags = ULW_ALPHA;
    info.prcDirty = &dirty;
    return UpdateLayeredWindowIndirect(window_.get(), &info) != FALSE;
}

std::unique_ptr<dm::DanmakuBackend> makeLayeredBackend(HWND playerWindow, IDWriteFactory* factory,
                                                       LayerClock clock) {
    if (playerWindow == nullptr || factory == nullptr) return nullptr;
    std::unique_ptr<DanmakuLayerWindow> window = DanmakuLayerWindow::create(playerWindow);
    if (!window) return nullptr;
    return std::make_unique<LayeredBackend>(std::move(window), factory, std::move(clock));
}

}  // namespace qv::player
