// Sections: bitmap | sprite | backend | window procedure and glue | making it
#include "native/windows/app/player/danmaku/danmaku_layer_win.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "internal/winutil/handles.h"
#include "native/windows/app/player/danmaku/danmaku_layer.h"
#include "native/windows/app/player/danmaku/danmaku_text_win.h"
#include "native/windows/app/player/player_objects.h"

namespace qv::player {

namespace {

HWND hwnd(WindowHandle w) { return static_cast<HWND>(w); }

constexpr UINT_PTR kMoveTimer = 1;

// ---- bitmap ---------------------------------------------------------------------------

// The frame: a top-down 32-bit DIB in its own memory DC.
class LayerBitmap {
  public:
    bool prepare(int32_t w, int32_t h) {
        if (bits_ != nullptr && w == width_ && h == height_) return true;
        selection_.reset();
        dib_.reset();
        dc_.reset(CreateCompatibleDC(nullptr));
        bits_ = nullptr;
        width_ = height_ = 0;
        if (!dc_ || w <= 0 || h <= 0) return false;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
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
        width_ = w;
        height_ = h;
        return true;
    }
    HDC dc() const { return dc_.get(); }
    uint32_t* bits() const { return bits_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

  private:
    // Reverse order on the way out: deselected, then deleted, then the DC.
    winutil::MemoryDc dc_;
    winutil::GdiObject<HBITMAP> dib_;
    std::optional<winutil::SelectGuard> selection_;
    uint32_t* bits_ = nullptr;
    int32_t width_ = 0, height_ = 0;
};

// ---- sprite ----------------------------------------------------------------------------

class LayeredSprite final : public dm::DanmakuVisual {
  public:
    explicit LayeredSprite(DanmakuLayerScene& scene) : scene_(scene) {}
    ~LayeredSprite() override { scene_.remove(&sprite); }
    LayerSprite sprite;

  private:
    DanmakuLayerScene& scene_;
};

LayerSprite& spriteOf(dm::DanmakuVisual& v) { return static_cast<LayeredSprite&>(v).sprite; }

// The display's refresh period in milliseconds (60 Hz when it says none).
UINT displayPeriodMs() {
    int rate = 0;
    if (HDC screen = GetDC(nullptr)) {
        rate = GetDeviceCaps(screen, VREFRESH);
        ReleaseDC(nullptr, screen);
    }
    if (rate <= 1) rate = 60;
    return static_cast<UINT>(std::clamp(1000 / rate, 10, 33));
}

// ---- backend ---------------------------------------------------------------------------

class LayeredBackend final : public dm::DanmakuBackend {
  public:
    LayeredBackend(winutil::OwnedWindow window, IDWriteFactory* factory, LayerClock clock)
        : window_(std::move(window)),
          text_(factory),
          clock_(std::move(clock)),
          periodMs_(displayPeriodMs()) {
        SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        playerState().danmakuLayer = window_.get();
    }
    ~LayeredBackend() override {
        // No tick may reach a backend on its way out.
        SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
        KillTimer(window_.get(), kMoveTimer);
        PlayerState& ps = playerState();
        if (ps.danmakuLayer == window_.get()) ps.danmakuLayer = nullptr;
    }
    LayeredBackend(const LayeredBackend&) = delete;
    LayeredBackend& operator=(const LayeredBackend&) = delete;

    bool setClip(int32_t width, int32_t height) override {
        scene_.resize(width, height);
        return bitmap_.prepare(width, height);
    }
    bool setOpacity(float opacity) override {
        const int alpha = static_cast<int>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255));
        if (alpha != alpha_) {
            alpha_ = alpha;
            scene_.invalidate();
        }
        return true;
    }
    std::unique_ptr<dm::DanmakuVisual> makeSprite(const dm::DanmakuLook& look, float y) override {
        const auto* layout = dynamic_cast<const DirectWriteLayout*>(look.layout);
        if (layout == nullptr) return nullptr;
        CoverageMask coverage;
        if (!text_.draw(*layout, look.width, look.height, look.origin, coverage)) return nullptr;
        auto v = std::make_unique<LayeredSprite>(scene_);
        v->sprite.image = paintDanmakuLook(coverage, look);
        v->sprite.y = y;
        return v;
    }
    bool setScale(dm::DanmakuVisual& v, float scale) override {
        LayerSprite& s = spriteOf(v);
        if (scale < 1) {
            s.scaled = scaleLayerImage(s.image, scale);
        } else {
            s.scaled.reset();
        }
        return true;
    }
    bool setOffsetX(dm::DanmakuVisual& v, float x) override {
        LayerSprite& s = spriteOf(v);
        s.x = x;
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
        if (!present()) {
            failed_ = true;
            runTimer(false);
        }
    }

  private:
    bool present() {
        HWND w = window_.get();
        if (scene_.empty()) {
            runTimer(false);
            if (IsWindowVisible(w)) ShowWindow(w, SW_HIDE);
            // Shown again from an empty frame.
            scene_.invalidate();
            return true;
        }
        if (bitmap_.bits() == nullptr || bitmap_.width() != scene_.width() ||
            bitmap_.height() != scene_.height()) {
            return false;
        }
        const double now = clock_();
        const PixelBox changed = scene_.compose(now, bitmap_.bits());
        if (changed.right > changed.left && changed.bottom > changed.top) {
            const PixelBox& video = playerState().videoRectScreen;
            POINT dst{video.left, video.top};
            POINT src{0, 0};
            SIZE size{bitmap_.width(), bitmap_.height()};
            BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(alpha_), AC_SRC_ALPHA};
            RECT dirty{changed.left, changed.top, changed.right, changed.bottom};
            UPDATELAYEREDWINDOWINFO info{};
            info.cbSize = sizeof info;
            info.pptDst = &dst;
            info.psize = &size;
            info.hdcSrc = bitmap_.dc();
            info.pptSrc = &src;
            info.pblend = &blend;
            info.dwFlags = ULW_ALPHA;
            info.prcDirty = &dirty;
            if (!UpdateLayeredWindowIndirect(w, &info)) return false;
        }
        // Hidden by the frame before, or with the player's popups.
        if (!IsWindowVisible(w)) {
            ShowWindow(w, SW_SHOWNOACTIVATE);
            glueDanmakuLayer();
        }
        runTimer(scene_.moving(now));
        return true;
    }
    void runTimer(bool on) {
        if (on == timer_) return;
        timer_ = on;
        if (on) {
            SetTimer(window_.get(), kMoveTimer, periodMs_, nullptr);
        } else {
            KillTimer(window_.get(), kMoveTimer);
        }
    }

    winutil::OwnedWindow window_;
    CoverageRasterizer text_;
    DanmakuLayerScene scene_;
    LayerBitmap bitmap_;
    LayerClock clock_;
    UINT periodMs_;
    int alpha_ = 255;
    bool timer_ = false;
    bool failed_ = false;
};

}  // namespace

// ---- window procedure and glue ------------------------------------------------------------

double layerClockNow() {
    LARGE_INTEGER frequency{}, count{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LRESULT CALLBACK danmakuLayerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCHITTEST:
            return HTTRANSPARENT;
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_TIMER:
            if (wParam == kMoveTimer) {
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
    SetWindowPos(layer, overlay != nullptr ? overlay : HWND_TOP, ps.videoRectScreen.left,
                 ps.videoRectScreen.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---- making it ------------------------------------------------------------------------------

std::unique_ptr<dm::DanmakuBackend> makeLayeredBackend(HWND playerWindow, IDWriteFactory* factory,
                                                       LayerClock clock) {
    if (playerWindow == nullptr || factory == nullptr) return nullptr;
    winutil::OwnedWindow window(CreateWindowExW(
        WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kDanmakuLayerClass,
        L"", WS_POPUP, 0, 0, 1, 1, playerWindow, nullptr, GetModuleHandleW(nullptr), nullptr));
    if (!window) return nullptr;
    return std::make_unique<LayeredBackend>(std::move(window), factory, std::move(clock));
}

}  // namespace qv::player
