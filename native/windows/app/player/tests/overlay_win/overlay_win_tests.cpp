// The overlay window under Wine: a real player window with its layered,
// non-activating overlay over the video, painted by the program's own
// paint. Every failure text the player stores is looked for in the pixels
// of the overlay's bitmap (the toast's text and the bar's pink error text);
// mouse messages drive the bar and the menus; the bitmap of each state is
// saved as a BMP in $QV_SHOT_DIR for a person to look at.
#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/dib_surface_win.h"
#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/overlay/overlay_input.h"
#include "native/windows/app/player/overlay/overlay_regions.h"
#include "native/windows/app/player/overlay/overlay_win.h"
#include "native/windows/app/player/overlay/popup_menus.h"
#include "native/windows/app/player/playback_controller.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/player/player_window_win.h"
#include "native/windows/app/player/tests/support/player_windows_win.h"
#include "native/windows/app/shell/base/gdiplus_session_win.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/tests/fakes/fake_core.h"

namespace qv::player {
namespace {

using playertest::destroyPlayerWindows;
using playertest::hwnd;
using playertest::pump;
using playertest::showPlayerWindow;

void saveOverlay(const char* name) { playertest::saveImage(overlayImage(), name); }

struct Pixel {
    int r, g, b, a;
};

Pixel pixelAt(int x, int y) {
    const canvas::DibSurface& s = overlayImage();
    const auto* p = static_cast<const uint8_t*>(s.bits()) +
                    (static_cast<size_t>(y) * s.width() + static_cast<size_t>(x)) * 4;
    return {p[2], p[1], p[0], p[3]};
}

// Pixels of the box (overlay pixels) that pass the test.
template <typename Test>
int countPixels(int left, int top, int right, int bottom, Test test) {
    const canvas::DibSurface& s = overlayImage();
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, s.height()); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, s.width()); ++x) {
            n += test(pixelAt(x, y)) ? 1 : 0;
        }
    }
    return n;
}

struct OverlayWin : ::testing::Test {
    GdiplusSession gdiplus;
    FreshPlayer world;
    shelltest::FakeCore core;

    static void SetUpTestSuite() {
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    }
    void SetUp() override {
        ASSERT_TRUE(gdiplus.ok());
        playertest::registerPlayerClasses();
        setCoreApi(&core);
        installPlayerWindow();
        AppState& app = AppState::instance();
        app.settings = parseJson(R"({"volume":60,"speed":1})");
        createPlayerWindow();
        ASSERT_NE(playerState().playerWindow, nullptr);
        // No idle hide behind the test's back: the tick's rules have tests of their own.
        KillTimer(hwnd(playerState().playerWindow), kTickTimer);
        app.playerTitle = "欢乐厨房 第2集";
        app.playSources = parseJson(R"([
          {"url":"https://c.test/480","bitrate":480,"title":"480P","description":"标清"},
          {"url":"https://c.test/1080","bitrate":1080,"title":"1080P","description":"蓝光","isvip":true},
          {"url":"https://c.test/4k","bitrate":2160,"title":"4K","isvip":true}])");
        app.sourceIndex = 0;
        PlayLine line;
        line.episodes.resize(3);
        app.playLines = {line};
        app.lineIndex = 0;
        app.episodeIndex = 1;
        PlayerState& ps = playerState();
        ps.mpvActive = true;
        MpvProperties& props = mpvProperties();
        props.duration.store(1500);
        props.timePos.store(400);
        props.cacheTime.store(700);
        showPlayerWindow();
    }
    void TearDown() override {
        releaseOverlayImage();
        destroyPlayerWindows();
    }
    int width() { return playerState().videoRectScreen.right - playerState().videoRectScreen.left; }
    int height() {
        return playerState().videoRectScreen.bottom - playerState().videoRectScreen.top;
    }
    const OverlayHitRegion* region(OverlayGroup g, int32_t index = 0) {
        for (const OverlayHitRegion& r : playerState().overlayRegions) {
            if (r.group == static_cast<int32_t>(g) && r.index == index) return &r;
        }
        return nullptr;
    }
    // A click as the window manager delivers it to the overlay.
    void click(OverlayGroup g, int32_t index = 0) {
        const OverlayHitRegion* r = region(g, index);
        ASSERT_NE(r, nullptr) << static_cast<int>(g);
        LPARAM at = MAKELPARAM(static_cast<int>(r->x + r->width / 2),
                               static_cast<int>(r->y + r->height / 2));
        HWND overlay = hwnd(playerState().overlayWindow);
        SendMessageW(overlay, WM_MOUSEMOVE, 0, at);
        SendMessageW(overlay, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(overlay, WM_LBUTTONUP, 0, at);
        pump();
    }
};

TEST_F(OverlayWin, LayeredNonActivatingOverTheVideo) {
    PlayerState& ps = playerState();
    HWND overlay = hwnd(ps.overlayWindow);
    ASSERT_TRUE(IsWindowVisible(overlay));
    const LONG ex = GetWindowLongW(overlay, GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_LAYERED);
    EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
    RECT r{};
    GetWindowRect(overlay, &r);
    EXPECT_EQ((PixelBox{r.left, r.top, r.right, r.bottom}), ps.videoRectScreen);
    EXPECT_EQ(SendMessageW(overlay, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
    const canvas::DibSurface& image = overlayImage();
    EXPECT_EQ(image.width(), width());
    EXPECT_EQ(image.height(), height());
    // Every pixel keeps some alpha so that clicks on the bare video reach the overlay.
    EXPECT_EQ(countPixels(0, 0, width(), height(), [](Pixel p) { return p.a == 0; }), 0);
    EXPECT_NE(region(OverlayGroup::Progress), nullptr);
    saveOverlay("bar-windowed");
}

TEST_F(OverlayWin, EveryFailureTextIsShown) {
    PlayerState& ps = playerState();
    AppState& app = AppState::instance();
    ps.volume = 0;  // no pink volume fill in the row
    mpvProperties().timePos.store(0);
    struct Case {
        const char* name;
        std::string want;
        void (*cause)(AppState&);
        bool toast;  // a missing player is told by the bar alone
    };
    const Case cases[] = {
        {"start failed", kStartFailed,
         [](AppState& a) { handlePlayerEvent(a, PlayerEvent::StartFailed, 0, ""); }, true},
        {"open error", "播放失败：无法打开文件",
         [](AppState& a) {
             playerState().mpvActive = true;
             handlePlayerEvent(a, PlayerEvent::OpenError, 0, "无法打开文件");
         },
         true},
        {"mpv went away", kPlayerExited,
         [](AppState& a) {
             playerState().mpvActive = true;
             handlePlayerEvent(a, PlayerEvent::Exited, 0, "");
         },
         true},
        {"no player in the package", kPlayerMissing,
         [](AppState&) { startPlayback("https://c.test/480", 0, "欢乐厨房"); }, false},
    };
    const int rowTop = height() - 42, rowBottom = height() - 8;
    auto pink = [](Pixel p) { return p.r > 200 && p.g > 50 && p.g < 150 && p.b > 100; };
    auto light = [](Pixel p) { return p.r > 190 && p.g > 190 && p.b > 190; };
    // Without a failure the row has nothing pink and no toast shows.
    ps.errorText.clear();
    ps.toastText.clear();
    paintOverlay();
    ASSERT_EQ(countPixels(0, rowTop, width(), rowBottom, pink), 0);
    ASSERT_EQ(countPixels(0, 56, width(), 88, light), 0);
    int shot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ps.errorText.clear();
        ps.toastText.clear();
        c.cause(app);
        pump();
        ASSERT_EQ(ps.errorText, c.want);
        ASSERT_EQ(ps.toastText, c.toast ? c.want : "");
        ps.controlsVisible = ps.chromeShown = true;
        paintOverlay();
        EXPECT_GT(countPixels(0, rowTop, width(), rowBottom, pink), 20);
        EXPECT_EQ(countPixels(0, 56, width(), 88, light) > 20, c.toast);
        saveOverlay(("failure-" + std::to_string(++shot)).c_str());
    }
}

TEST_F(OverlayWin, MenusPromptAndFullScreenByClicks) {
    PlayerState& ps = playerState();
    ps.sidePanelShown = ps.sidePanelWanted = false;
    layoutPlayerChildren();
    pump();
    paintOverlay();
    saveOverlay("bar-windowed-no-panel");
    showPlayerToast("已切换到 1080P");
    paintOverlay();
    saveOverlay("toast");
    ps.toastText.clear();

    click(OverlayGroup::Speed);
    ASSERT_EQ(ps.popupKind, PopupKind::Speed);
    paintOverlay();
    saveOverlay("menu-speed");
    click(OverlayGroup::Quality);
    ASSERT_EQ(ps.popupKind, PopupKind::Quality);
    paintOverlay();
    saveOverlay("menu-quality");
    click(OverlayGroup::DanmakuStyle);
    ASSERT_EQ(ps.popupKind, PopupKind::Style);
    paintOverlay();
    saveOverlay("menu-style");
    click(OverlayGroup::ColorSwatch, 9);
    EXPECT_EQ(ps.danmakuColorSpec, kDanmakuGradients[1]);
    paintOverlay();

    click(OverlayGroup::Quality);
    paintOverlay();
    click(OverlayGroup::PopupRow, 1);  // 蓝光 1080P, locked
    ASSERT_TRUE(ps.vipPromptOpen);
    paintOverlay();
    saveOverlay("vip-prompt");
    click(OverlayGroup::VipLater);
    EXPECT_FALSE(ps.vipPromptOpen);
    paintOverlay();

    click(OverlayGroup::Fullscreen);
    ASSERT_TRUE(ps.fullscreen);
    pump();
    paintOverlay();
    EXPECT_EQ(overlayImage().width(), width());
    EXPECT_NE(region(OverlayGroup::Episodes), nullptr);
    saveOverlay("bar-fullscreen");
    click(OverlayGroup::Fullscreen);
    EXPECT_FALSE(ps.fullscreen);
}

// The overlay follows the video: a move only moves it, a new size paints it
// afresh, and a repeat of the same place does nothing (each hand-over of the
// image costs a frame's upload).
TEST_F(OverlayWin, FollowsTheVideoWithoutPaintingItAgainForAMove) {
    PlayerState& ps = playerState();
    HWND player = hwnd(ps.playerWindow);
    HWND overlay = hwnd(ps.overlayWindow);
    static int paints = 0;
    setOverlayPaintObserver([] { ++paints; });
    struct Step {
        const char* name;
        int dx, dy, dw;  // the player window's move and change of width
        int paints;
    } steps[] = {
        {"moved", 40, 30, 0, 0},
        {"the same place again", 0, 0, 0, 0},
        {"wider: painted for its size, then the redraw a size asks for", 0, 0, 60, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        paints = 0;
        RECT r{};
        GetWindowRect(player, &r);
        SetWindowPos(player, nullptr, r.left + s.dx, r.top + s.dy, r.right - r.left + s.dw,
                     r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        placeOverlay();
        pump();
        EXPECT_EQ(paints, s.paints);
        RECT o{};
        GetWindowRect(overlay, &o);
        EXPECT_EQ((PixelBox{o.left, o.top, o.right, o.bottom}), ps.videoRectScreen);
        EXPECT_EQ(overlayImage().width(), width());
    }
    setOverlayPaintObserver(nullptr);
}

TEST_F(OverlayWin, FadeReblendsAndEndsWithoutTheChrome) {
    PlayerState& ps = playerState();
    ps.controlsVisible = false;
    ps.overlayTargetAlpha = 0;
    for (int i = 0; i < 20 && ps.chromeShown; ++i) runOverlayFadeStep();
    EXPECT_FALSE(ps.chromeShown);
    EXPECT_EQ(ps.overlayAlpha, 255);
    EXPECT_EQ(region(OverlayGroup::Progress), nullptr);
    showControls();
    EXPECT_TRUE(ps.chromeShown);
    EXPECT_NE(region(OverlayGroup::Progress), nullptr);
}

}  // namespace
}  // namespace qv::player
