// Sections: sprite | backend | making it
#include "native/windows/app/player/danmaku/danmaku_composition_win.h"

#include <d2d1_1.h>
#include <d3d11.h>
#include <dcomp.h>
#include <dxgi.h>
#include <wrl/client.h>

#include <utility>

#include "internal/winutil/system_library_win.h"
#include "native/windows/app/player/danmaku/danmaku_text_win.h"

namespace qv::player {

using Microsoft::WRL::ComPtr;

namespace {

// ---- sprite -------------------------------------------------------------------------------

class CompositionSprite final : public dm::DanmakuVisual {
  public:
    ComPtr<IDCompositionVisual2> visual;
    ComPtr<IDCompositionSurface> surface;
};

// The cast is unchecked, so a sprite passed to this backend must come from its own makeSprite.
IDCompositionVisual2* visualOf(dm::DanmakuVisual& v) {
    return static_cast<CompositionSprite&>(v).visual.Get();
}

// ---- backend ------------------------------------------------------------------------------

class CompositionBackend final : public dm::DanmakuBackend {
  public:
    // Released in reverse: effects, root, target, device.
    ComPtr<IDCompositionDesktopDevice> device;
    ComPtr<IDCompositionTarget> target;
    ComPtr<IDCompositionVisual2> root;
    // Attached to the root, so one opacity value covers the whole tree of comments and no sprite
    // needs its own.
    ComPtr<IDCompositionEffectGroup> effects;

    bool setClip(int32_t width, int32_t height) override {
        return SUCCEEDED(root->SetClip(
            D2D1::RectF(0, 0, static_cast<float>(width), static_cast<float>(height))));
    }
    bool setOpacity(float opacity) override { return SUCCEEDED(effects->SetOpacity(opacity)); }

    // Builds the sprite outside the visual tree: the surface is drawn first, then hung on a new
    // visual at height y. The horizontal position comes later from setOffsetX or animateOffsetX,
    // and addSprite puts the visual under the root. On any failure the half-made sprite releases
    // what it holds and the caller gets null.
    std::unique_ptr<dm::DanmakuVisual> makeSprite(const dm::DanmakuLook& look, float y) override {
        auto sprite = std::make_unique<CompositionSprite>();
        if (FAILED(device->CreateSurface(static_cast<UINT>(look.width),
                                         static_cast<UINT>(look.height), DXGI_FORMAT_B8G8R8A8_UNORM,
                                         DXGI_ALPHA_MODE_PREMULTIPLIED, &sprite->surface))) {
            return nullptr;
        }
        if (!draw(*sprite->surface.Get(), look)) return nullptr;
        if (FAILED(device->CreateVisual(&sprite->visual)) ||
            FAILED(sprite->visual->SetContent(sprite->surface.Get())) ||
            FAILED(sprite->visual->SetOffsetY(y))) {
            return nullptr;
        }
        return sprite;
    }
    bool setScale(dm::DanmakuVisual& sprite, float scale) override {
        return SUCCEEDED(visualOf(sprite)->SetTransform(D2D1::Matrix3x2F::Scale(scale, scale)));
    }
    bool setOffsetX(dm::DanmakuVisual& sprite, float x) override {
        return SUCCEEDED(visualOf(sprite)->SetOffsetX(x));
    }
    // The cubic's first two coefficients give x = startX + slope * t, with t in seconds; the
    // square and cube terms are 0. With startX 1920, slope -200, 10 seconds and endX -80, the
    // comment is at 920 after 5 seconds and ends at 1920 - 2000 = -80. End then holds endX, so
    // slope and endX must agree or the comment jumps at the end. The system's compositor runs the
    // motion, with no call per frame.
    bool animateOffsetX(dm::DanmakuVisual& sprite, const dm::DanmakuMotion& m) override {
        ComPtr<IDCompositionAnimation> a;
        return SUCCEEDED(device->CreateAnimation(&a)) &&
               SUCCEEDED(a->AddCubic(0, m.startX, m.slope, 0, 0)) &&
               SUCCEEDED(a->End(m.seconds, m.endX)) &&
               SUCCEEDED(visualOf(sprite)->SetOffsetX(a.Get()));
    }
    bool addSprite(dm::DanmakuVisual& sprite) override {
        return SUCCEEDED(root->AddVisual(visualOf(sprite), TRUE, nullptr));
    }
    // Takes the visual out of the tree only; the sprite object and its surface stay with whoever
    // owns the sprite.
    void removeSprite(dm::DanmakuVisual& sprite) override { root->RemoveVisual(visualOf(sprite)); }
    void removeAll() override { root->RemoveAllVisuals(); }
    // Changes to visuals, offsets, clip and opacity are batched by the device and reach the screen
    // together here. Without a commit none of them shows.
    bool commit() override { return SUCCEEDED(device->Commit()); }

  private:
    // Drawn once: the surface's own device context, at its offset, clipped to
    // the comment.
    static bool draw(IDCompositionSurface& surface, const dm::DanmakuLook& look) {
        ComPtr<ID2D1DeviceContext> context;
        // BeginDraw may hand out a region inside a larger shared texture, and this receives where
        // it starts. For a start of (64, 32), the look's point (0, 0) must land on (64, 32), which
        // the translation below does.
        POINT at{};
        if (FAILED(surface.BeginDraw(nullptr, __uuidof(ID2D1DeviceContext),
                                     reinterpret_cast<void**>(context.GetAddressOf()), &at))) {
            return false;
        }
        const auto ox = static_cast<float>(at.x), oy = static_cast<float>(at.y);
        // At 96 DPI one Direct2D unit is one pixel, so the look's size and the pixel offset are
        // used without scaling.
        context->SetDpi(96, 96);
        context->SetTransform(D2D1::Matrix3x2F::Translation(ox, oy));
        // Pushed before Clear, because Clear fills the whole target except where a clip limits it,
        // and the target can be larger than this comment's region.
        context->PushAxisAlignedClip(
            D2D1::RectF(0, 0, static_cast<float>(look.width), static_cast<float>(look.height)),
            D2D1_ANTIALIAS_MODE_ALIASED);
        context->Clear(D2D1::ColorF(0, 0, 0, 0));
        // ClearType needs an opaque background to blend with; grayscale smoothing works on this
        // transparent surface.
        context->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
        const bool drawn = drawDanmakuLook(*context.Get(), look, D2D1::Point2F(0, 0));
        context->PopAxisAlignedClip();
        // The context is valid only between BeginDraw and EndDraw, so the reference is dropped
        // before the drawing is ended.
        context.Reset();
        // Ended even after a failed draw: a surface left drawing blocks the device.
        const bool ended = SUCCEEDED(surface.EndDraw());
        return drawn && ended;
    }
};

}  // namespace

// ---- making it ----------------------------------------------------------------------------

namespace {

// The devices' libraries, loaded on the first comment layer, not at every
// start-up.
using D2dCreateFactory = HRESULT(WINAPI*)(D2D1_FACTORY_TYPE, REFIID, const D2D1_FACTORY_OPTIONS*,
                                          void**);
// The entries are looked up at run time as the object is constructed. One that is null makes
// makeCompositionBackend give up, which lets the caller turn to another layer.
struct DeviceEntries {
    decltype(&D3D11CreateDevice) d3d =
        winutil::systemEntry<decltype(&D3D11CreateDevice)>(L"d3d11.dll", "D3D11CreateDevice");
    D2dCreateFactory d2d = winutil::systemEntry<D2dCreateFactory>(L"d2d1.dll", "D2D1CreateFactory");
    decltype(&DCompositionCreateDevice2) composition =
        winutil::systemEntry<decltype(&DCompositionCreateDevice2)>(L"dcomp.dll",
                                                                   "DCompositionCreateDevice2");
};

const DeviceEntries& deviceEntries() {
    // Initialised once, on the first call. A failed lookup is kept too, so later attempts fail at
    // once without searching again.
    static const DeviceEntries entries;
    return entries;
}

}  // namespace

// Builds a chain in which each device rests on the one before: Direct3D, its DXGI view, Direct2D,
// then DirectComposition. Every failure returns null, and the smart pointers release what was made
// so far, so the caller can try again with another driver type.
std::unique_ptr<dm::DanmakuBackend> makeCompositionBackend(HWND playerWindow,
                                                           D3D_DRIVER_TYPE driver) {
    if (playerWindow == nullptr) return nullptr;
    const DeviceEntries& entry = deviceEntries();
    if (entry.d3d == nullptr || entry.d2d == nullptr || entry.composition == nullptr) {
        return nullptr;
    }
    // The attempt's own devices: released at its end, kept alive by the
    // composition device where it needs them.
    ComPtr<ID3D11Device> d3d;
    // Direct2D can only share a Direct3D device created with BGRA support; without the flag
    // CreateDevice below would fail.
    if (FAILED(entry.d3d(nullptr, driver, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                         D3D11_SDK_VERSION, &d3d, nullptr, nullptr))) {
        return nullptr;
    }
    ComPtr<IDXGIDevice> dxgi;
    if (FAILED(d3d.As(&dxgi))) return nullptr;
    ComPtr<ID2D1Factory1> factory;
    D2D1_FACTORY_OPTIONS options{};
    if (FAILED(entry.d2d(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), &options,
                         reinterpret_cast<void**>(factory.GetAddressOf())))) {
        return nullptr;
    }
    ComPtr<ID2D1Device> d2d;
    if (FAILED(factory->CreateDevice(dxgi.Get(), &d2d))) return nullptr;

    // The backend's own members receive the objects, so leaving early destroys it and releases a
    // partly built set.
    auto b = std::make_unique<CompositionBackend>();
    // Composition is given the Direct2D device as its rendering device, which is what lets a
    // surface's BeginDraw hand out an ID2D1DeviceContext. The chain stops at its first failure.
    // TRUE for the target places the visuals above the player window's child windows, and linear
    // interpolation smooths sprites drawn at a scale other than 1.
    if (FAILED(entry.composition(d2d.Get(), __uuidof(IDCompositionDesktopDevice),
                                 reinterpret_cast<void**>(b->device.GetAddressOf()))) ||
        FAILED(b->device->CreateTargetForHwnd(playerWindow, TRUE, &b->target)) ||
        FAILED(b->device->CreateVisual(&b->root)) ||
        FAILED(b->device->CreateEffectGroup(&b->effects)) ||
        FAILED(
            b->root->SetBitmapInterpolationMode(DCOMPOSITION_BITMAP_INTERPOLATION_MODE_LINEAR)) ||
        FAILED(b->root->SetEffect(b->effects.Get())) || FAILED(b->target->SetRoot(b->root.Get()))) {
        return nullptr;
    }
    return b;
}

}  // namespace qv::player
