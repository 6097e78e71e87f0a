// Bullet comments on real windows under Wine: the input host over the bar
// with its edit (the 100-character limit, Enter, Esc, its colours), the
// layered-window layer that stands in for the composition one (comments on
// the screen where the renderer puts them, moved by the timer only while
// something moves, gone with the renderer), the composition layer's
// drawing into a bitmap, and the failure path when no layer can be made.
#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on
#include <d2d1_1.h>
#include <wincodec.h>
#include <wrl/client.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "internal/codec/text.h"
#include "internal/winutil/handles.h"
#include "internal/winutil/window_class_win.h"
#include "native/windows/app/danmaku/danmaku_list.h"
#include "native/windows/app/danmaku/danmaku_renderer.h"
#include "native/windows/app/player/danmaku/danmaku_backends_win.h"
#include "native/windows/app/player/danmaku/danmaku_input.h"
#include "native/windows/app/player/danmaku/danmaku_input_win.h"
#include "native/windows/app/player/danmaku/danmaku_layer.h"
#include "native/windows/app/player/danmaku/danmaku_layer_win.h"
#include "native/windows/app/player/danmaku/danmaku_play.h"
#include "native/windows/app/player/danmaku/danmaku_text_win.h"
#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/overlay/overlay_win.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/player/player_window_win.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/tests/fakes/fake_core.h"
#include "native/windows/app/shell/model/tests/fakes/fake_platform.h"

namespace qv::player {
namespace {

using Microsoft::WRL::ComPtr;

HWND hwnd(WindowHandle w) { return static_cast<HWND>(w); }

void registerClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    static winutil::GdiObject<HBRUSH> inputBrush(CreateSolidBrush(RGB(0x2C, 0x2C, 0x30)));
    HINSTANCE instance = GetModuleHandleW(nullptr);
    registerPlayerWindowClasses(instance);
    winutil::registerWindowClass(instance, kDanmakuHostClass, danmakuHostWndProc, inputBrush.get());
    winutil::registerWindowClass(instance, kDanmakuLayerClass, danmakuLayerWndProc, nullptr);
}

void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

struct GdiplusRun {
    ULONG_PTR token = 0;
    Gdiplus::Status status;
    GdiplusRun() {
        Gdiplus::GdiplusStartupInput input;
        status = Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ~GdiplusRun() {
        if (status == Gdiplus::Ok) Gdiplus::GdiplusShutdown(token);
    }
};

struct ComRun {
    ComRun() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComRun() { CoUninitialize(); }
};

// A clock the test moves.
double g_now = 100;

struct DanmakuWin : ::testing::Test {
    ComRun com;
    GdiplusRun gdiplus;
    FreshPlayer world;
    shelltest::FakeShellPlatform platform;
    shelltest::FakeCore core;

    static void SetUpTestSuite() {
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    }
    void SetUp() override {
        ASSERT_EQ(gdiplus.status, Gdiplus::Ok);
        registerClasses();
        setShellPlatform(&platform);
        setCoreApi(&core);
        installPlayerWindow();
        AppState::instance().settings = parseJson(R"({"danmaku_opacity":100})");
        createPlayerWindow();
        PlayerState& ps = playerState();
        ASSERT_NE(ps.playerWindow, nullptr);
        ASSERT_NE(ps.danmakuHost, nullptr);
        ShowWindow(hwnd(ps.playerWindow), SW_SHOWNORMAL);
        SetForegroundWindow(hwnd(ps.playerWindow));
        pump();
    }
    void TearDown() override {
        PlayerState& ps = playerState();
        dm::clearDanmaku(ps.danmaku);
        setDanmakuDevices(nullptr);
        for (WindowHandle w :
             {ps.danmakuHost, ps.spinnerWindow, ps.overlayWindow, ps.playerWindow}) {
            if (w != nullptr) DestroyWindow(hwnd(w));
        }
        pump();
    }
    // The bar's input area as the control bar lays it out.
    void barWithInput() {
        PlayerState& ps = playerState();
        ps.controlsVisible = ps.chromeShown = true;
        ps.danmakuInputShown = true;
        ps.danmakuInputRect = {300, 640, 196, 18};
    }
    HWND edit() { return hwnd(playerState().danmakuInput); }
    HWND host() { return hwnd(playerState().danmakuHost); }
    std::wstring editText() {
        wchar_t text[256] = {};
        GetWindowTextW(edit(), text, 256);
        return text;
    }
};

// ---- the input box ------------------------------------------------------------------

TEST_F(DanmakuWin, TheBoxOpensFocusedOverTheInputArea) {
    barWithInput();
    openDanmakuInput();
    pump();
    ASSERT_TRUE(IsWindowVisible(host()));
    EXPECT_EQ(GetFocus(), edit());
    RECT r{};
    GetWindowRect(host(), &r);
    const PixelBox& v = playerState().videoRectScreen;
    EXPECT_EQ(r.left, v.left + 300);
    EXPECT_EQ(r.top, v.top + 638);
    EXPECT_EQ(r.right - r.left, 196);
    EXPECT_EQ(r.bottom - r.top, 22);
    RECT e{};
    GetWindowRect(edit(), &e);
    EXPECT_EQ(e.top - r.top, 2);
    EXPECT_EQ(e.bottom - e.top, 18);
    EXPECT_EQ(GetWindow(host(), GW_OWNER), hwnd(playerState().playerWindow));

    // Its colours: white on the input's grey, with the class's brush.
    HDC dc = GetDC(edit());
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
        host(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit())));
    EXPECT_EQ(GetTextColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(dc), RGB(0x2C, 0x2C, 0x30));
    ReleaseDC(edit(), dc);
    EXPECT_EQ(brush, reinterpret_cast<HBRUSH>(GetClassLongPtrW(host(), GCLP_HBRBACKGROUND)));
}

TEST_F(DanmakuWin, TheEditTakesAHundredCharactersAndNoLineBreaks) {
    barWithInput();
    openDanmakuInput();
    pump();
    for (int i = 0; i < 101; ++i) SendMessageW(edit(), WM_CHAR, L'字', 1);
    SendMessageW(edit(), WM_CHAR, 13, 1);
    SendMessageW(edit(), WM_CHAR, 10, 1);
    EXPECT_EQ(editText(), std::wstring(100, L'字'));
    EXPECT_EQ(danmakuInputText().size(), 300u);  // UTF-8
}

TEST_F(DanmakuWin, EnterOnBlanksKeepsTheBoxAndEscEmptiesAndHidesIt) {
    barWithInput();
    openDanmakuInput();
    pump();
    SetWindowTextW(edit(), L"   ");
    SendMessageW(edit(), WM_KEYDOWN, VK_RETURN, 1);
    pump();
    EXPECT_TRUE(IsWindowVisible(host()));
    EXPECT_EQ(editText(), L"   ");
    EXPECT_TRUE(core.callsOf("qv_send_danmaku").empty());

    SetWindowTextW(edit(), L"不发了");
    SendMessageW(edit(), WM_KEYDOWN, VK_ESCAPE, 1);
    pump();
    EXPECT_EQ(editText(), L"");
    EXPECT_FALSE(IsWindowVisible(host()));
    EXPECT_NE(GetFocus(), edit());
}

TEST_F(DanmakuWin, TextLeftInTheBoxStaysOverTheBarUntilTheControlsFade) {
    barWithInput();
    openDanmakuInput();
    pump();
    SetWindowTextW(edit(), L"待会再发");
    leaveDanmakuInput();
    pump();
    EXPECT_NE(GetFocus(), edit());
    EXPECT_TRUE(IsWindowVisible(host()));
    playerState().controlsVisible = false;
    placeDanmakuInput();
    EXPECT_FALSE(IsWindowVisible(host()));
    showControls();
    EXPECT_TRUE(IsWindowVisible(host()));
}

// ---- the stand-in layer ---------------------------------------------------------------

struct LayerWin : DanmakuWin {
    WindowsDanmakuDevices devices{{}, [] { return g_now; }};
    void SetUp() override {
        DanmakuWin::SetUp();
        setDanmakuDevices(&devices);
        PlayerState& ps = playerState();
        // The layer alone over the video: without a compositor the overlay's
        // clear pixels would hide it.
        ShowWindow(hwnd(ps.overlayWindow), SW_HIDE);
        ps.mpvActive = true;
        AppState& app = AppState::instance();
        app.playGeneration = 4;
        ps.danmaku.generation = 4;
        platform.setNow(100000);
        mpvProperties().timePos.store(10.0);
    }
    void add(double time, const char* text, int32_t mode, const char* color) {
        dm::addDanmaku(playerState().danmaku,
                       dm::DanmakuItem(time, mode, codec::utf8ToUtf16(text), color));
    }
    // The screen inside the video, and where a colour shows in it.
    struct Box {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        bool found() const { return x1 >= 0; }
    };
    Box find(COLORREF colour) {
        const PixelBox& v = playerState().videoRectScreen;
        const int w = v.right - v.left, h = v.bottom - v.top;
        winutil::WindowDc screen(nullptr);
        winutil::MemoryDc dc(CreateCompatibleDC(screen.get()));
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        winutil::GdiObject<HBITMAP> bmp(
            CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        Box b;
        if (!dc || !bmp || bits == nullptr) return b;
        {
            winutil::SelectGuard sel(dc.get(), bmp.get());
            BitBlt(dc.get(), 0, 0, w, h, screen.get(), v.left, v.top, SRCCOPY);
        }
        GdiFlush();
        const auto* px = static_cast<const uint32_t*>(bits);
        const uint32_t want =
            (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if ((px[y * w + x] & 0xFFFFFF) != want) continue;
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
        }
        return b;
    }
    HWND layer() { return hwnd(playerState().danmakuLayer); }
};

TEST_F(LayerWin, WithoutDirectCompositionTheLayeredWindowDrawsTheComments) {
    add(9.5, "滚动弹幕", 0, "#FF8000");
    add(9.8, "顶部弹幕", 1, "#80C0FF");
    renderDanmakuFrame();
    pump();
    EXPECT_EQ(devices.made(), DanmakuLayerKind::LayeredWindow);
    ASSERT_NE(layer(), nullptr);
    EXPECT_TRUE(IsWindowVisible(layer()));
    EXPECT_TRUE(GetWindowLongW(layer(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    EXPECT_EQ(GetWindow(layer(), GW_OWNER), hwnd(playerState().playerWindow));

    const PixelBox& v = playerState().videoRectScreen;
    const int width = v.right - v.left;
    const double speed = std::min(200.0, std::max(76.0, width / 9.5));
    const Box scroll = find(RGB(0xFF, 0x80, 0x00));
    ASSERT_TRUE(scroll.found());
    // Half a second after its time its left edge is speed / 2 into the video.
    EXPECT_NEAR(scroll.x0, width - 0.5 * speed + 4, 6);
    EXPECT_GE(scroll.y0, 42 + 4);
    const Box top = find(RGB(0x80, 0xC0, 0xFF));
    ASSERT_TRUE(top.found());
    EXPECT_NEAR((top.x0 + top.x1) / 2.0, width / 2.0, 4);
    // The top comment is in the lane under the scrolling one.
    EXPECT_GE(top.y0, 42 + 41);
    EXPECT_LT(top.y1, 42 + 2 * 41);
}

TEST_F(LayerWin, TheTimerMovesWhatScrollsAndStopsWhenNothingMoves) {
    add(9.5, "滚动弹幕", 0, "#FF8000");
    renderDanmakuFrame();
    pump();
    ASSERT_NE(layer(), nullptr);
    const Box before = find(RGB(0xFF, 0x80, 0x00));
    // A display-rate tick half a second later: the comment speed / 2 further left.
    g_now += 0.5;
    SendMessageW(layer(), WM_TIMER, 1, 0);
    const Box after = find(RGB(0xFF, 0x80, 0x00));
    ASSERT_TRUE(before.found() && after.found());
    const PixelBox& v = playerState().videoRectScreen;
    const double speed = std::min(200.0, std::max(76.0, (v.right - v.left) / 9.5));
    EXPECT_NEAR(before.x0 - after.x0, 0.5 * speed, 1.5);
    // Moving: a timer is set (KillTimer says so, and ends it).
    EXPECT_TRUE(KillTimer(layer(), 1));
    SetTimer(layer(), 1, 16, nullptr);

    // Paused: every comment held still, the timer gone at the commit.
    mpvProperties().paused.store(true);
    platform.setNow(100100);
    renderDanmakuFrame();
    EXPECT_FALSE(KillTimer(layer(), 1));

    // Resumed: it runs again.
    mpvProperties().paused.store(false);
    platform.setNow(100200);
    renderDanmakuFrame();
    EXPECT_TRUE(KillTimer(layer(), 1));
}

TEST_F(LayerWin, TheLayerWindowGoesWithTheRenderer) {
    add(9.5, "滚动弹幕", 0, "#FF8000");
    renderDanmakuFrame();
    HWND w = layer();
    ASSERT_NE(w, nullptr);
    // Switched off: the layer empties and hides, its window stays for later.
    playerState().danmakuEnabled = false;
    renderDanmakuFrame();
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_FALSE(find(RGB(0xFF, 0x80, 0x00)).found());
    // A new episode: the renderer and its window are gone; no tick can reach it.
    dm::clearDanmaku(playerState().danmaku);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(layer(), nullptr);
}

// A layer that fails after it started (its window taken away) switches the
// layer off with the toast; the frame ends there and nothing touches the
// freed backend.
TEST_F(LayerWin, ALayerThatFailsLaterSwitchesOffWithTheToast) {
    add(9.5, "第一条", 0, "#FF8000");
    renderDanmakuFrame();
    ASSERT_NE(layer(), nullptr);
    DestroyWindow(layer());
    add(10.05, "第二条", 0, "#FFFFFF");
    platform.setNow(100100);
    mpvProperties().timePos.store(10.1);
    renderDanmakuFrame();
    PlayerState& ps = playerState();
    EXPECT_TRUE(ps.danmakuRenderFailed);
    EXPECT_EQ(ps.toastText, dm::kDanmakuRenderFailedToast);
    EXPECT_EQ(ps.danmaku.renderer, nullptr);
    EXPECT_EQ(ps.danmakuLayer, nullptr);
    renderDanmakuFrame();  // only resets
    EXPECT_EQ(ps.danmaku.renderer, nullptr);
}

// Neither layer can start (no DirectComposition here, and the stand-in not
// allowed): the renderer's failure path with its toast, on the overlay.
TEST_F(LayerWin, NoLayerAtAllShowsTheFailureToast) {
    devices = WindowsDanmakuDevices({true, false});
    add(9.5, "弹幕", 0, "#FFFFFF");
    renderDanmakuFrame();
    PlayerState& ps = playerState();
    EXPECT_EQ(devices.made(), DanmakuLayerKind::None);
    EXPECT_TRUE(ps.danmakuRenderFailed);
    EXPECT_FALSE(ps.danmakuListRequested);
    EXPECT_TRUE(ps.danmaku.items.empty());
    EXPECT_EQ(ps.toastText, dm::kDanmakuRenderFailedToast);
    EXPECT_EQ(ps.danmakuLayer, nullptr);
}

// ---- the composition layer's drawing ---------------------------------------------------

// The composition layer draws each comment with Direct2D; Wine has Direct2D
// without DirectComposition, so its drawing is checked on a bitmap here.
TEST(DanmakuDrawing, Direct2DDrawsTheOutlineAndTheFill) {
    ComRun com;
    std::unique_ptr<DirectWriteMeasurer> text = DirectWriteMeasurer::create();
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->setFont(22));
    std::unique_ptr<dm::DanmakuTextLayout> layout = text->layout(u"前方高能 ok", 16384, 41);
    ASSERT_NE(layout, nullptr);
    EXPECT_GT(layout->width, 60);
    EXPECT_LT(layout->width, 160);

    dm::DanmakuLook look;
    look.layout = layout.get();
    look.fontPx = 22;
    const float pad = 4, ow = 0.052f * 22, d = 0.7071f * ow;
    look.width = static_cast<int32_t>(2 * pad + std::ceil(layout->width));
    look.height = static_cast<int32_t>(2 * pad + std::ceil(layout->height));
    look.origin = {pad, pad};
    look.outline = {{{pad - d, pad - d},
                     {pad, pad - ow},
                     {pad + d, pad - d},
                     {pad - ow, pad},
                     {pad + ow, pad},
                     {pad - d, pad + d},
                     {pad, pad + ow},
                     {pad + d, pad + d}}};
    look.stops = parseGradient("#FF8000");

    ComPtr<IWICImagingFactory> wic;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_PPV_ARGS(&wic))));
    ComPtr<IWICBitmap> bitmap;
    ASSERT_TRUE(
        SUCCEEDED(wic->CreateBitmap(static_cast<UINT>(look.width), static_cast<UINT>(look.height),
                                    GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bitmap)));
    ComPtr<ID2D1Factory1> factory;
    D2D1_FACTORY_OPTIONS options{};
    ASSERT_TRUE(
        SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1),
                                    &options, reinterpret_cast<void**>(factory.GetAddressOf()))));
    ComPtr<ID2D1RenderTarget> target;
    const D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_SOFTWARE,
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
    ASSERT_TRUE(SUCCEEDED(factory->CreateWicBitmapRenderTarget(bitmap.Get(), &props, &target)));
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0, 0, 0, 0));
    target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    ASSERT_TRUE(drawDanmakuLook(*target.Get(), look, D2D1::Point2F(0, 0)));
    ASSERT_TRUE(SUCCEEDED(target->EndDraw()));
    std::vector<uint32_t> d2d(static_cast<size_t>(look.width * look.height));
    WICRect all{0, 0, look.width, look.height};
    ASSERT_TRUE(SUCCEEDED(bitmap->CopyPixels(&all, static_cast<UINT>(look.width * 4),
                                             static_cast<UINT>(d2d.size() * 4),
                                             reinterpret_cast<BYTE*>(d2d.data()))));

    // The stand-in's painting of the same look, from the same layout.
    CoverageRasterizer coverage(text->factory());
    CoverageMask mask;
    ASSERT_TRUE(coverage.draw(static_cast<const DirectWriteLayout&>(*layout), look.width,
                              look.height, look.origin, mask));
    const LayerImage mine = paintDanmakuLook(mask, look);

    // Both: orange inside the strokes, black around them, clear far away.
    auto count = [](const std::vector<uint32_t>& px, auto pred) {
        int n = 0;
        for (uint32_t p : px) n += pred(p) ? 1 : 0;
        return n;
    };
    auto orange = [](uint32_t p) {
        return (p >> 24) > 240 && ((p >> 16) & 0xFF) > 240 && ((p >> 8) & 0xFF) > 100 &&
               ((p >> 8) & 0xFF) < 150 && (p & 0xFF) < 20;
    };
    auto dark = [](uint32_t p) { return (p >> 24) > 120 && ((p >> 16) & 0xFF) < 40; };
    const int orangeD2d = count(d2d, orange), orangeMine = count(mine.pixels, orange);
    const int darkD2d = count(d2d, dark), darkMine = count(mine.pixels, dark);
    EXPECT_GT(orangeD2d, 50);
    EXPECT_GT(darkD2d, 50);
    EXPECT_NEAR(orangeMine, orangeD2d, orangeD2d / 2);
    EXPECT_NEAR(darkMine, darkD2d, darkD2d / 2);
    EXPECT_EQ(d2d[0] >> 24, 0u);
    EXPECT_EQ(mine.pixels[0] >> 24, 0u);
}

}  // namespace
}  // namespace qv::player
