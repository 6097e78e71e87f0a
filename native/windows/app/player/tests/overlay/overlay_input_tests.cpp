// The overlay's mouse rules on an injected clock: single and double clicks
// on the video, the caption, presses while a menu or the VIP prompt is open,
// press and release on different buttons, the seek and volume drags with a
// lost capture, hover, the control zone and the fade.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "native/windows/app/player/overlay/popup_menus.h"
#include "native/windows/app/player/tests/overlay/overlay_env.h"

namespace qv::overlaytest {
namespace {

using player::PopupKind;

constexpr const char* kPause = R"(["cycle","pause"])";

struct VideoClicks : OverlayTest {};

// Two presses on the open video, the second `gap` ms and `dx` pixels after
// the first; timer 4 runs out at 230 ms when the gap reaches it.
TEST_F(VideoClicks, DoubleClickTogglesFullScreenWithoutPausing) {
    struct Case {
        const char* name;
        uint64_t gap;
        float dx;
        int fullscreens;
        int pauses;
    };
    const Case cases[] = {
        {"quick pair", 120, 0, 1, 0},
        {"pair 7 px apart", 200, 7, 1, 0},
        // Too far apart for a double click: the second press starts the timer
        // again, and one pause follows.
        {"pair 8 px apart", 200, 8, 0, 1},
        {"229 ms: still a double click", 229, 0, 1, 0},
        // The second press used to be taken as a double click up to 259 ms,
        // after the first had already paused.
        {"240 ms: the first click has paused", 240, 0, 0, 2},
        {"259 ms", 259, 3, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        play();
        const Point p{640, 300};
        ASSERT_EQ(player::findHitRegion(player::playerState().overlayRegions, p.x, p.y), nullptr);
        clickAt(p);
        platform.advance(c.gap);
        if (c.gap >= player::kVideoClickMs) player::videoClickTimerFired();
        clickAt({p.x + c.dx, p.y});
        // A timer still set after the second press runs out later.
        if (!acts().empty() && acts().back() == "click timer") player::videoClickTimerFired();
        EXPECT_EQ(windowCount("fullscreen"), c.fullscreens);
        EXPECT_EQ(sentCount(kPause), c.pauses);
    }
}

TEST_F(VideoClicks, SingleClickPausesOnlyWhenTheTimerRunsOut) {
    play();
    clickAt({640, 300});
    EXPECT_EQ(sentCount(kPause), 0);
    EXPECT_EQ(acts(), (std::vector<std::string>{"click timer"}));
    platform.advance(230);
    player::videoClickTimerFired();
    EXPECT_EQ(sentCount(kPause), 1);
    // The remembered press is gone: a click soon after is a new single click.
    platform.advance(10);
    clickAt({640, 300});
    EXPECT_EQ(windowCount("fullscreen"), 0);
}

TEST_F(VideoClicks, TopOfTheWindowWorksAsCaption) {
    struct Case {
        const char* name;
        float y;
        bool fullscreen, maximized;
        std::string want;
    };
    const Case cases[] = {
        {"caption", 20, false, false, "drag caption"},
        {"top edge sizes", 3, false, false, "drag top"},
        {"maximised: no sizing edge", 3, false, true, "drag caption"},
        {"below the caption: a video click", 40, false, false, "click timer"},
        {"full screen: a video click", 20, true, false, "click timer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        play();
        player::playerState().fullscreen = c.fullscreen;
        playerWindow.isMaximized = c.maximized;
        paint();
        // Away from the window buttons (windowed, side panel hidden).
        player::overlayPress(300, c.y);
        ASSERT_FALSE(acts().empty());
        EXPECT_EQ(acts().back(), c.want);
    }
}

TEST_F(VideoClicks, DoubleClickOnTheCaptionMaximises) {
    play();
    player::overlayPress(300, 20);
    platform.advance(300);
    player::overlayPress(304, 24);
    EXPECT_EQ(window, (std::vector<std::string>{"drag caption", "maximize"}));
    // Farther than 5 pixels: two drags.
    window.clear();
    platform.advance(1000);
    player::overlayPress(300, 20);
    platform.advance(100);
    player::overlayPress(306, 20);
    EXPECT_EQ(window, (std::vector<std::string>{"drag caption", "drag caption"}));
}

struct Presses : OverlayTest {};

TEST_F(Presses, ReleaseOverAnotherButtonDoesNothing) {
    play();
    const Point play = centre(OverlayGroup::PlayPause);
    const Point mute = centre(OverlayGroup::Mute);
    player::overlayPress(play.x, play.y);
    player::overlayRelease(mute.x, mute.y);
    EXPECT_EQ(sentCount(kPause), 0);
    EXPECT_EQ(sentCount("volume"), 0);
    EXPECT_EQ(player::playerState().pressedId, 0);
    click(OverlayGroup::PlayPause);
    EXPECT_EQ(sentCount(kPause), 1);
}

TEST_F(Presses, MuteRestoresOrSilences) {
    struct Case {
        int volume, want;
    };
    for (const Case& c : {Case{0, 80}, Case{1, 0}, Case{55, 0}}) {
        SCOPED_TRACE(c.volume);
        restart();
        play();
        player::playerState().volume = c.volume;
        click(OverlayGroup::Mute);
        EXPECT_EQ(player::playerState().volume, c.want);
        EXPECT_EQ(sentCount(R"(["set_property","volume",)" + std::to_string(c.want) + "]"), 1);
    }
}

TEST_F(Presses, WhileTheVipPromptIsOpenOnlyItsButtonsRespond) {
    login();
    play(kVipAddresses);
    player::selectQualityItem(1);  // locked for a user without VIP
    paint();
    ASSERT_TRUE(player::playerState().vipPromptOpen);
    for (OverlayGroup g : {OverlayGroup::VipBackdrop}) click(g);
    clickAt({640, 300});       // the dimmed video
    clickAt({1280 - 23, 16});  // where the close button was
    clickAt({40, 700});        // where the previous button was
    EXPECT_TRUE(player::playerState().vipPromptOpen);
    EXPECT_TRUE(acts().empty()) << acts().front();
    EXPECT_TRUE(backend.sent.empty());
    click(OverlayGroup::VipLater);
    EXPECT_FALSE(player::playerState().vipPromptOpen);
    EXPECT_FALSE(player::playerState().vipPromptAction);
}

TEST_F(Presses, OpenMenuKeepsOrClosesByWhatIsPressed) {
    struct Case {
        const char* name;
        OverlayGroup pressed;
        PopupKind after;
        std::string windowLine;  // what else the press did ("" nothing)
        int pauses;
    };
    const Case cases[] = {
        {"speed button closes its menu", OverlayGroup::Speed, PopupKind::None, "", 0},
        {"quality button switches", OverlayGroup::Quality, PopupKind::Quality, "", 0},
        {"a row runs and closes", OverlayGroup::PopupRow, PopupKind::None, "", 0},
        {"the panel absorbs", OverlayGroup::PopupPanel, PopupKind::Speed, "", 0},
        {"play closes and plays", OverlayGroup::PlayPause, PopupKind::None, "", 1},
        {"a window button closes and acts", OverlayGroup::Minimize, PopupKind::None, "minimize", 0},
        {"the video closes and counts as a click", OverlayGroup::Video, PopupKind::None,
         "click timer", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        player::playerState().sidePanelShown = false;
        play();
        click(OverlayGroup::Speed);
        ASSERT_EQ(player::playerState().popupKind, PopupKind::Speed);
        window.clear();
        if (c.pressed == OverlayGroup::Video) {
            clickAt({640, 300});
        } else if (c.pressed == OverlayGroup::PopupPanel) {
            const player::OverlayHitRegion* panel = region(c.pressed);
            clickAt({panel->x + 5, panel->y + 2});  // above the first row
        } else {
            click(c.pressed);
        }
        EXPECT_EQ(player::playerState().popupKind, c.after);
        EXPECT_EQ(sentCount(kPause), c.pauses);
        EXPECT_EQ(acts(), c.windowLine.empty() ? std::vector<std::string>{}
                                               : std::vector<std::string>{c.windowLine});
    }
}

TEST_F(Presses, WindowButtons) {
    player::playerState().sidePanelShown = false;
    play();
    click(OverlayGroup::Minimize);
    click(OverlayGroup::Maximize);
    click(OverlayGroup::Close);
    EXPECT_EQ(acts(), (std::vector<std::string>{"minimize", "maximize", "close"}));
}

TEST_F(Presses, SidePanelHandleKeepsTheWindowedWish) {
    play();
    player::PlayerState& ps = player::playerState();
    ASSERT_TRUE(ps.sidePanelShown);
    click(OverlayGroup::SideHandle);
    EXPECT_FALSE(ps.sidePanelWanted);
    EXPECT_FALSE(ps.sidePanelShown);
    // Full screen hides the panel and keeps the wish; toggling there only shows.
    ps.fullscreen = true;
    paint();
    click(OverlayGroup::Episodes);
    EXPECT_TRUE(ps.sidePanelShown);
    EXPECT_FALSE(ps.sidePanelWanted);
    EXPECT_GE(playerWindow.layouts, 2);
}

struct Drags : OverlayTest {};

TEST_F(Drags, SeekDragSeeksOnceAtTheRelease) {
    play();
    const player::OverlayHitRegion* bar = region(OverlayGroup::Progress);
    ASSERT_NE(bar, nullptr);
    const float y = bar->y + bar->height / 2;
    // Track from 16 to 1264: the middle is 640.
    player::overlayPress(300, y);
    player::overlayMouseMove(640, y);
    EXPECT_EQ(sentCount("seek"), 0);
    EXPECT_DOUBLE_EQ(player::playerState().seekDragFraction, 0.5);
    player::overlayRelease(900, y + 200);  // released anywhere
    EXPECT_EQ(backend.sent,
              (std::vector<std::string>{R"({"command":["seek",300.000,"absolute"]})"}));
}

TEST_F(Drags, LostCaptureEndsASeekDragWithoutSeeking) {
    play();
    const Point p = centre(OverlayGroup::Progress);
    player::overlayPress(p.x, p.y);
    ASSERT_TRUE(player::playerState().draggingSeek);
    player::overlayCaptureLost();
    player::overlayRelease(p.x, p.y);
    EXPECT_EQ(sentCount("seek"), 0);
    EXPECT_FALSE(player::playerState().draggingSeek);
}

TEST_F(Drags, NoDurationNoDragAndNoSeekToNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double d : {0.0, -5.0, nan, inf}) {
        SCOPED_TRACE(d);
        restart();
        play();
        player::mpvProperties().duration.store(d);
        app.duration = d;
        paint();
        click(OverlayGroup::Progress);
        EXPECT_FALSE(player::playerState().draggingSeek);
        EXPECT_EQ(sentCount("seek"), 0);
    }
}

TEST_F(Drags, VolumeFollowsLiveAndIsSavedOnceAtTheRelease) {
    play();
    const player::OverlayHitRegion* slider = region(OverlayGroup::Volume);
    ASSERT_NE(slider, nullptr);
    const float y = slider->y + slider->height / 2;
    const float left = slider->x + 5;  // the track is inset 5 DIP
    settle();
    const int before = saves();
    player::overlayPress(left + 35, y);
    EXPECT_EQ(player::playerState().volume, 50);
    player::overlayMouseMove(left + 70 + 30, y);  // past the end
    EXPECT_EQ(player::playerState().volume, 100);
    player::overlayMouseMove(left + 7, y);
    EXPECT_EQ(player::playerState().volume, 10);
    settle();
    EXPECT_EQ(saves(), before);
    player::overlayRelease(left + 7, y);
    settle();
    EXPECT_EQ(saves(), before + 1);
    EXPECT_EQ(app.settings.member("volume").asInt(), 10);
    EXPECT_EQ(sentCount(R"(["set_property","volume",)"), 3);
}

struct Hover : OverlayTest {};

TEST_F(Hover, RepaintsOnlyWhenTheHoveredRegionChangesExceptOverTheBar) {
    play();
    const Point button = centre(OverlayGroup::PlayPause);
    const Point bar = centre(OverlayGroup::Progress);
    int redraws = playerWindow.redraws;
    player::overlayMouseMove(button.x, button.y);
    EXPECT_EQ(player::playerState().hoverId, player::regionId(OverlayGroup::PlayPause));
    EXPECT_EQ(playerWindow.redraws, ++redraws);
    player::overlayMouseMove(button.x + 1, button.y);
    EXPECT_EQ(playerWindow.redraws, redraws);
    player::overlayMouseMove(bar.x, bar.y);
    player::overlayMouseMove(bar.x + 1, bar.y);
    EXPECT_EQ(playerWindow.redraws, redraws + 2);
    paint();
    // The hovered bar is thick and shows the time under the mouse.
    EXPECT_NE(canvas.findText("05:00"), nullptr);
    player::overlayMouseLeave();
    EXPECT_EQ(player::playerState().hoverId, 0);
    EXPECT_EQ(player::playerState().mouseX, -1);
}

TEST(ControlZone, BottomBandAndHandleEdges) {
    player::FreshPlayer world;
    player::playerState().videoRectScreen = {100, 50, 1100, 650};  // 1000 x 600
    struct Case {
        int x, y;
        bool in;
    };
    const Case cases[] = {
        {600, 50 + 504, true},        // the bottom 96 pixels start at 504
        {600, 50 + 503, false},       //
        {600, 50 + 599, true},        //
        {600, 650, false},            // below the video
        {100 + 964, 50 + 272, true},  // handle box: x from 964, y from 272
        {100 + 963, 50 + 272, false},
        {100 + 989, 50 + 327, true},
        {100 + 990, 50 + 300, false},
        {100 + 970, 50 + 328, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(player::isInControlZone({c.x, c.y}, 1.0f), c.in) << c.x << "," << c.y;
    }
}

struct Fade : OverlayTest {};

TEST_F(Fade, StepsReblendWithoutPaintingAndTheEndDropsTheChrome) {
    play();
    player::PlayerState& ps = player::playerState();
    ps.overlayAlpha = 255;
    ps.overlayTargetAlpha = 0;
    ps.controlsVisible = false;
    const int paints = playerWindow.overlayPaints;
    int steps = 0;
    while (playerWindow.fadeStops == 0 && steps < 100) {
        player::runOverlayFadeStep();
        ++steps;
    }
    EXPECT_EQ(steps, 11);  // 255 down by 24: 10 steps to 15, the 11th reaches 0
    EXPECT_EQ(playerWindow.blends, 10);
    EXPECT_EQ(playerWindow.overlayPaints, paints + 1);
    EXPECT_FALSE(ps.chromeShown);
    EXPECT_EQ(ps.overlayAlpha, 255);
    // Hidden chrome: only the window buttons are painted.
    paint();
    for (const auto& r : ps.overlayRegions) EXPECT_GE(r.group, 24) << r.group;
    // Showing again paints the chrome at alpha 0 and fades in.
    player::showControls();
    EXPECT_TRUE(ps.chromeShown);
    EXPECT_EQ(ps.overlayAlpha, 0);
    EXPECT_EQ(ps.overlayTargetAlpha, 255);
    EXPECT_EQ(playerWindow.overlayPaints, paints + 2);
}

TEST_F(Fade, ControlsHideAfterThreeIdleSecondsUnlessTheCursorIsOverThem) {
    play();
    player::PlayerState& ps = player::playerState();
    playerWindow.cursor = {640, 300};  // inside the video, above the bar
    player::runPlayerTick(platform.tickMs());
    ASSERT_TRUE(ps.controlsVisible);
    platform.advance(3001);
    player::runPlayerTick(platform.tickMs());
    EXPECT_FALSE(ps.controlsVisible);
    EXPECT_EQ(ps.overlayTargetAlpha, 0);

    player::showControls();
    playerWindow.cursor = {640, 50 + 700};  // over the bar
    player::runPlayerTick(platform.tickMs());
    platform.advance(3001);
    player::runPlayerTick(platform.tickMs());
    EXPECT_TRUE(ps.controlsVisible);
}

}  // namespace
}  // namespace qv::overlaytest
