// The player window's portable rules: where the window opens, how the video
// and side panel share it, the custom caption, the key map and the spinner.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "native/windows/app/player/player_window.h"

namespace qv::player {
namespace {

// Tables of inputs and expected results pin down the functions behind the player window that need
// no real window: they take numbers or plain state objects and return a rectangle, a command, a
// text or a flag. The cases sit on the limits, one value that still qualifies beside one that no
// longer does, so a changed comparison or rounding shows up. Sizes are given for 96 dpi and scale
// with the monitor, and the results for truncated fractions are part of what is fixed here. The
// spinner tests build fresh state objects for a case, so the order of the cases does not matter.
TEST(PlayerGeometry, FirstRectangleFromTheWorkArea) {
    struct Case {
        const char* name;
        PixelBox work;
        uint32_t dpi;
        PixelBox want;
    };
    // The origin is half the spare space, truncated: 1366 - 1256 leaves 110 and gives 55, while
    // 728 - 669 leaves 59 and gives 29. In the tiny area the minimum is larger than the space, so
    // the window starts at the corner and hangs over the right and bottom edges. A dpi of 0 counts
    // as 96.
    const std::vector<Case> cases = {
        // 0.92 of 1920 x 1040 is 1766 x 956: capped at 1560 x 880, centred.
        {"full hd", {0, 0, 1920, 1040}, 96, {180, 80, 1740, 960}},
        // 0.92 of 1366 x 728 is 1256 x 669.
        {"laptop", {0, 0, 1366, 728}, 96, {55, 29, 1311, 698}},
        // smaller than the minimum: the minimum at the area's top-left corner
        {"tiny work area", {10, 20, 1000, 600}, 96, {10, 20, 1130, 640}},
        // 150 %: the minimum is 1680 x 930, the cap 2340 x 1320
        {"150 percent", {0, 0, 2560, 1400}, 144, {110, 56, 2450, 1344}},
        // spare of 1 pixel stays at the edge
        {"one spare pixel", {0, 0, 1121, 621}, 96, {0, 0, 1120, 620}},
        {"no dpi reported", {0, 0, 1920, 1040}, 0, {180, 80, 1740, 960}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(initialPlayerRect(c.work, c.dpi), c.want) << c.name;
    }
}

TEST(PlayerGeometry, MinimumTrackSizeFollowsTheDpi) {
    EXPECT_EQ(playerMinTrackSize(96).x, 1120);
    EXPECT_EQ(playerMinTrackSize(96).y, 620);
    EXPECT_EQ(playerMinTrackSize(144).x, 1680);
    // 620 x 120 / 96 = 775.
    EXPECT_EQ(playerMinTrackSize(120).y, 775);
    // A missing dpi falls back to 96 here as well; scaling by zero would allow a window of no
    // size.
    EXPECT_EQ(playerMinTrackSize(0).x, 1120);
}

TEST(PlayerGeometry, VideoAndSidePanelShareTheClient) {
    struct Case {
        const char* name;
        int32_t w, h;
        float scale;
        bool sideShown;
        PixelBox video;
        bool sideVisible;
        PixelBox side;
    };
    // At scale 1 the side panel takes 400 px and shows if at least 240 px remain for the video:
    // 640 - 400 just fits, 639 - 400 does not, and the video then gets the whole width. Both
    // limits grow with the scale, so at 1.5 a client of 959 leaves 359 of the 360 needed. An empty
    // client still gives the video one pixel each way.
    const std::vector<Case> cases = {
        {"windowed", 1544, 841, 1.0f, true, {0, 0, 1144, 841}, true, {1144, 0, 1544, 841}},
        {"side off", 1544, 841, 1.0f, false, {0, 0, 1544, 841}, false, {}},
        {"exactly 240 of video", 640, 500, 1.0f, true, {0, 0, 240, 500}, true, {240, 0, 640, 500}},
        {"one pixel short", 639, 500, 1.0f, true, {0, 0, 639, 500}, false, {}},
        // 1.5: side 600, minimum video 360
        {"150 percent", 2000, 900, 1.5f, true, {0, 0, 1400, 900}, true, {1400, 0, 2000, 900}},
        {"150 percent narrow", 959, 900, 1.5f, true, {0, 0, 959, 900}, false, {}},
        // 1.25: side trunc(500), minimum round(300)
        {"125 percent", 800, 600, 1.25f, true, {0, 0, 300, 600}, true, {300, 0, 800, 600}},
        {"empty client", 0, 0, 1.0f, true, {0, 0, 1, 1}, false, {}},
    };
    for (const Case& c : cases) {
        ChildLayout got = layoutChildren(c.w, c.h, c.scale, c.sideShown);
        EXPECT_EQ(got.video, c.video) << c.name;
        EXPECT_EQ(got.sideVisible, c.sideVisible) << c.name;
        // A hidden panel's rectangle carries no meaning, so it is not compared.
        if (c.sideVisible) {
            EXPECT_EQ(got.side, c.side) << c.name;
        }
    }
}

TEST(PlayerGeometry, CustomCaptionAndTopEdge) {
    struct Case {
        const char* name;
        int32_t y;
        float scale;
        bool maximized, fullscreen;
        FrameHit want;
    };
    // At scale 1 the rows 0 to 4 resize and the rows up to 31 drag the window; at 1.5 the caption
    // reaches to row 47. A maximised window cannot be resized by its edge, so its top rows belong
    // to the caption. Full screen comes before both and makes the whole area client.
    const std::vector<Case> cases = {
        {"top edge", 4, 1.0f, false, false, FrameHit::TopEdge},
        {"below the edge", 5, 1.0f, false, false, FrameHit::Caption},
        {"maximised has no edge", 2, 1.0f, true, false, FrameHit::Caption},
        {"last caption row", 31, 1.0f, false, false, FrameHit::Caption},
        {"client", 32, 1.0f, false, false, FrameHit::Client},
        {"caption at 150 percent", 47, 1.5f, false, false, FrameHit::Caption},
        {"edge at 150 percent", 7, 1.5f, false, false, FrameHit::TopEdge},
        {"full screen has no frame", 2, 1.0f, false, true, FrameHit::Client},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(customFrameHit(c.y, c.scale, c.maximized, c.fullscreen), c.want) << c.name;
    }
}

TEST(PlayerKeys, KeyMap) {
    using K = PlayerKeyCommand;
    struct Case {
        const char* name;
        unsigned key;
        KeyContext context;
        K want;
    };
    // No flag set: the keys that steer the player act in this state.
    KeyContext plain;
    KeyContext popup;
    popup.popupOpen = true;
    KeyContext full;
    full.fullscreen = true;
    // Menu and full screen together show the order of Esc: the first press closes the menu, and a
    // second one, with the menu gone, would leave full screen.
    KeyContext popupFull = full;
    popupFull.popupOpen = true;
    KeyContext ctrl;
    ctrl.ctrl = true;
    KeyContext alt;
    alt.alt = true;
    // An open dialog or prompt takes the keyboard for itself. Esc closes it, and keys such as
    // Space or F give None instead of steering the player behind it.
    KeyContext dialog;
    dialog.sideDialogOpen = true;
    KeyContext vip;
    vip.vipPromptOpen = true;
    const std::vector<Case> cases = {
        {"space pauses", kKeySpace, plain, K::TogglePause},
        {"left seeks back", kKeyLeft, plain, K::SeekBack},
        {"right seeks on", kKeyRight, plain, K::SeekForward},
        {"up is louder", kKeyUp, plain, K::VolumeUp},
        {"down is quieter", kKeyDown, plain, K::VolumeDown},
        {"d toggles danmaku", kKeyD, plain, K::ToggleDanmaku},
        {"f toggles full screen", kKeyF, plain, K::ToggleFullscreen},
        {"other key", 'X', plain, K::None},
        {"esc windowed", kKeyEscape, plain, K::None},
        {"esc full screen", kKeyEscape, full, K::LeaveFullscreen},
        {"esc closes the menu first", kKeyEscape, popupFull, K::ClosePopup},
        {"esc menu windowed", kKeyEscape, popup, K::ClosePopup},
        {"ctrl space", kKeySpace, ctrl, K::None},
        {"alt f", kKeyF, alt, K::None},
        {"side dialog esc", kKeyEscape, dialog, K::CloseSideDialog},
        {"side dialog space", kKeySpace, dialog, K::None},
        {"vip prompt esc", kKeyEscape, vip, K::CloseVipPrompt},
        {"vip prompt f", kKeyF, vip, K::None},
    };
    // Ctrl and Alt turn a known key into None, so key combinations stay free for other uses.
    for (const Case& c : cases) {
        EXPECT_EQ(playerKeyCommand(c.key, c.context), c.want) << c.name;
    }
}

TEST(PlayerSpinner, WhenTheCardShows) {
    struct Case {
        const char* name;
        bool fetching, switching, mpvActive, loading, cachePause, seekPending, seeking, vip;
        // Milliseconds since the seek began. It counts while a seek is pending: the "mpv seeking"
        // case has age 0 and shows the card all the same.
        uint64_t seekAge;
        bool want;
    };
    // A pending seek younger than 180 ms keeps the card away even if mpv reports seeking, which
    // spares quick seeks a flicker. Fetching an address needs no running mpv, but loading does. A
    // switch shows the card while mpv is stopped, as a playing video has nothing to wait for. The
    // vip prompt overrides them.
    const std::vector<Case> cases = {
        {"idle", false, false, false, false, false, false, false, false, 0, false},
        {"fetching an address", true, false, false, false, false, false, false, false, 0, true},
        {"switch with mpv stopped", false, true, false, false, false, false, false, false, 0, true},
        {"switch while mpv plays", false, true, true, false, false, false, false, false, 0, false},
        {"first frame pending", false, false, true, true, false, false, false, false, 0, true},
        {"paused for cache", false, false, true, false, true, false, false, false, 0, true},
        {"quick seek", false, false, true, false, false, true, true, false, 179, false},
        {"slow seek", false, false, true, false, false, true, false, false, 180, true},
        {"mpv seeking", false, false, true, false, false, false, true, false, 0, true},
        {"loading without mpv", false, false, false, true, false, false, false, false, 0, false},
        {"vip prompt hides it", true, false, true, true, false, false, false, true, 0, false},
    };
    for (const Case& c : cases) {
        PlayerState ps;
        MpvProperties props;
        ps.fetchingAddress = c.fetching;
        ps.switching = c.switching;
        ps.mpvActive = c.mpvActive;
        ps.loading = c.loading;
        ps.seekPending = c.seekPending;
        ps.seekTick = 10000;
        ps.vipPromptOpen = c.vip;
        props.pausedForCache = c.cachePause;
        props.seeking = c.seeking;
        // The time is passed in, so an age of 179 or 180 is exact and no test has to wait.
        EXPECT_EQ(spinnerWanted(ps, props, 10000 + c.seekAge), c.want) << c.name;
    }
}

TEST(PlayerSpinner, StatusTextPrecedence) {
    struct Case {
        const char* name;
        bool fetching, switching, switched, loading, seekPending, seeking;
        std::string want;
    };
    // The cases step down the order: fetching, then switching or switched, then loading, then a
    // seek of either kind. Buffering is what remains when no flag is set. The text does not say
    // whether the card shows: with the same empty flags spinnerWanted() says no.
    const std::vector<Case> cases = {
        {"fetching wins", true, true, true, true, true, true, "获取播放地址"},
        {"switching", false, true, false, true, true, false, "正在切换节点"},
        {"switched", false, false, true, true, false, false, "正在切换节点"},
        {"loading", false, false, false, true, true, true, "正在加载视频"},
        {"seek pending", false, false, false, false, true, false, "正在跳转"},
        {"mpv seeking", false, false, false, false, false, true, "正在跳转"},
        {"buffering", false, false, false, false, false, false, "正在缓冲"},
    };
    for (const Case& c : cases) {
        PlayerState ps;
        MpvProperties props;
        ps.fetchingAddress = c.fetching;
        ps.switching = c.switching;
        ps.switched = c.switched;
        ps.loading = c.loading;
        ps.seekPending = c.seekPending;
        props.seeking = c.seeking;
        EXPECT_EQ(spinnerStatusText(ps, props), c.want) << c.name;
    }
}

TEST(PlayerSpinner, SpeedText) {
    struct Case {
        const char* name;
        double speed;
        bool mpvActive, fetching;
        std::string want;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The unit is picked before rounding: 1023.6 is below 1024 and stays in bytes, although it
    // prints as 1024. 1572864 / 1048576 gives 1.5 MB/s. Speeds that are zero, negative or not
    // finite give an empty text, and so does a time when no video data can be flowing.
    const std::vector<Case> cases = {
        {"megabytes", 1572864, true, false, "1.5 MB/s"},
        {"kilobytes", 921600, true, false, "900 KB/s"},
        {"bytes", 512, true, false, "512 B/s"},
        {"unit on the unrounded value", 1023.6, true, false, "1024 B/s"},
        {"exactly one kilobyte", 1024, true, false, "1 KB/s"},
        {"zero", 0, true, false, ""},
        {"negative", -5, true, false, ""},
        {"not a number", std::nan(""), true, false, ""},
        {"infinite", inf, true, false, ""},
        {"mpv idle", 4096, false, false, ""},
        {"fetching an address", 4096, true, true, ""},
    };
    for (const Case& c : cases) {
        PlayerState ps;
        ps.mpvActive = c.mpvActive;
        ps.fetchingAddress = c.fetching;
        EXPECT_EQ(spinnerSpeedText(ps, c.speed), c.want) << c.name;
    }
}

TEST(PlayerSpinner, CardSizeAndPlace) {
    EXPECT_EQ(spinnerCardSize(1.0f).x, 180);
    EXPECT_EQ(spinnerCardSize(1.0f).y, 72);
    EXPECT_EQ(spinnerCardSize(1.25f).x, 225);
    EXPECT_EQ(spinnerCardSize(1.25f).y, 90);
    EXPECT_EQ(spinnerCardSize(1.75f).y, 126);
    // The centre is halved first and the half card taken off after: (100 + 1245) / 2 truncates to
    // 672, less 90 is 582. The same on the other axis gives 470 - 36 = 434.
    ScreenPoint o = spinnerCardOrigin({100, 50, 1245, 891}, {180, 72});
    EXPECT_EQ(o.x, 672 - 90);
    EXPECT_EQ(o.y, 470 - 36);
    // Integer halves truncate toward zero on a monitor left of the primary.
    ScreenPoint left = spinnerCardOrigin({-1921, 0, -2, 1080}, {180, 72});
    // (-1921 - 2) / 2 is -961.5 and becomes -961. Rounding down instead would put the card one
    // pixel further left.
    EXPECT_EQ(left.x, -961 - 90);
    EXPECT_DOUBLE_EQ(spinnerAngle(5000, 5000), 0);
    // One turn takes a second: 250 ms is a quarter of it, and after 1000 ms the angle is back at
    // 0.
    EXPECT_DOUBLE_EQ(spinnerAngle(5250, 5000), 90);
    EXPECT_DOUBLE_EQ(spinnerAngle(6000, 5000), 0);
}

TEST(PlayerSpinner, TextSizeShrinksToFitTheBox) {
    struct Case {
        const char* name;
        float size, measured, box, want;
    };
    // The size shrinks by box over measured width: 15 x 102 / 120 = 12.75. For a width of 300 that
    // would be 5.1, so the floor of 70 %, 10.5, applies and the text stays wider than its box. A
    // width or box of zero leaves the size as it is, which also avoids a division by zero.
    const Case cases[] = {
        {"fits", 15, 90, 102, 15},
        {"exactly as wide", 15, 102, 102, 15},
        {"a stand-in font runs wider", 15, 120, 102, 12.75f},
        {"never below 70 %", 15, 300, 102, 10.5f},
        {"nothing measured", 15, 0, 102, 15},
        {"no box", 15, 90, 0, 15},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(spinnerTextSize(c.size, c.measured, c.box), c.want) << c.name;
    }
}

// The last step is cut short at the target: 20 goes to 0 and not to -4, and 240 goes to 255 and
// not to 264. An alpha outside 0 to 255 would not fit a byte, and a step past the target would
// make the fade swing around it.
TEST(PlayerFade, TwentyFourStepsTowardTheTarget) {
    EXPECT_EQ(stepOverlayAlpha(255, 0), 231);
    EXPECT_EQ(stepOverlayAlpha(20, 0), 0);
    EXPECT_EQ(stepOverlayAlpha(0, 255), 24);
    EXPECT_EQ(stepOverlayAlpha(240, 255), 255);
    EXPECT_EQ(stepOverlayAlpha(255, 255), 255);
}

TEST(PlayerViewerId, GuidTextAndFallback) {
    GuidParts g;
    g.data1 = 0x0A1B2C3D;
    g.data2 = 0x04E5;
    g.data3 = 0xF6A7;
    // The first two bytes form the fourth group and the other six the last one. Values such as
    // 0x08 and 0x0E check that leading zeros are kept; without them the text would be shorter than
    // 36 characters.
    const uint8_t tail[8] = {0x08, 0xB9, 0xCA, 0xDB, 0xEC, 0xFD, 0x0E, 0x1F};
    for (int i = 0; i < 8; ++i) g.data4[i] = tail[i];
    EXPECT_EQ(formatViewerId(g), "0a1b2c3d-04e5-f6a7-08b9-cadbecfd0e1f");
    // The second number is above the 32-bit range, so cutting it to 32 bits would show here.
    EXPECT_EQ(fallbackViewerId(4321, 98765432100ull), "4321-98765432100");
}

}  // namespace
}  // namespace qv::player
