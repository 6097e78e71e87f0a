// The danmaku input box over the control bar (where the host goes and when
// it hides, opening and leaving it, the bar's send and switch), the D key,
// the settings as the player takes them, the renderer's failure path and
// what one renderer step reads from the player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/overlay/control_bar.h"
#include "native/windows/app/player/overlay/popup_menus.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/player/tests/danmaku/danmaku_env.h"

namespace qv::danmakutest {
namespace {

using player::OverlayGroup;

// The comments start at 1 s and 1.5 s, so a frame at 1.6 s comes after both and the tests below
// can expect two shown texts.
constexpr const char* kList = R"({"items":[{"text":"one","time":1,"mode":0,"color":"#FFFFFF"},)"
                              R"({"text":"two","time":1.5,"mode":1,"color":"#FFFFFF"}]})";

// ---- placement -------------------------------------------------------------------

TEST(DanmakuHostPlacementTest, ShownOnlyOverAVisibleInputThatIsUsed) {
    player::PlayerState base;
    base.videoRectScreen = {100, 50, 1380, 770};
    base.danmakuInputRect = {600.5f, 686, 196.7f, 18};
    base.danmakuInputShown = true;
    struct Case {
        const char* name;
        void (*change)(player::PlayerState&);
        bool playerShown, focused, hasText, shown;
    };
    // The last two rows bracket the width limit: exactly 4 is too narrow, 4.5 is enough.
    const Case cases[] = {
        {"typing", [](player::PlayerState&) {}, true, true, false, true},
        {"text left in it", [](player::PlayerState&) {}, true, false, true, true},
        {"empty and unfocused", [](player::PlayerState&) {}, true, false, false, false},
        {"player hidden", [](player::PlayerState&) {}, false, true, true, false},
        {"controls faded", [](player::PlayerState& p) { p.controlsVisible = false; }, true, true,
         true, false},
        {"chrome gone", [](player::PlayerState& p) { p.chromeShown = false; }, true, true, true,
         false},
        {"no room in the bar", [](player::PlayerState& p) { p.danmakuInputShown = false; }, true,
         true, true, false},
        {"VIP prompt open", [](player::PlayerState& p) { p.vipPromptOpen = true; }, true, true,
         true, false},
        {"4 pixels wide", [](player::PlayerState& p) { p.danmakuInputRect.width = 4; }, true, true,
         true, false},
        {"4.5 pixels wide", [](player::PlayerState& p) { p.danmakuInputRect.width = 4.5f; }, true,
         true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case, so that one case's change cannot leak into the next.
        player::PlayerState ps;
        ps.videoRectScreen = base.videoRectScreen;
        ps.danmakuInputRect = base.danmakuInputRect;
        ps.danmakuInputShown = base.danmakuInputShown;
        c.change(ps);
        EXPECT_EQ(player::danmakuHostPlacement(ps, c.playerShown, 1, c.focused, c.hasText).shown,
                  c.shown);
    }
}

// Left is 100 + 600.7, cut to 700. The width is cut on its own, so right is 700 + 196 = 896;
// cutting the sum 897.4 would give 897.
TEST(DanmakuHostPlacementTest, TheHostSitsOverTheInputAreaInWholePixels) {
    player::PlayerState ps;
    ps.videoRectScreen = {100, 50, 1380, 770};
    ps.danmakuInputRect = {600.7f, 686.2f, 196.7f, 27};
    struct Case {
        float scale;
        player::PixelBox host;
        int32_t editTop, editHeight;
    };
    // Tops at scale 1.25: the area starts at 50 + 686.2 = 736.2, less 2.5 is 733.7, cut to 733.
    // The heights round up instead: 22 x 1.25 = 27.5 gives 28 (733 to 761) and 18 x 1.25 = 22.5
    // gives 23.
    const Case cases[] = {
        // 22 and 18 DIP; the host 2 DIP above the area.
        {1, {700, 734, 896, 756}, 2, 18},
        {1.5f, {700, 733, 896, 766}, 3, 27},
        {1.25f, {700, 733, 896, 761}, 2, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const player::DanmakuHostPlacement p = player::danmakuHostBox(ps, c.scale);
        EXPECT_EQ(p.host, c.host);
        EXPECT_EQ(p.editTop, c.editTop);
        EXPECT_EQ(p.editHeight, c.editHeight);
    }
}

// ---- the box on the bar -----------------------------------------------------------

struct InputTest : DanmakuTest {
    // The base world has to be up before the episode can play in it, so every test below starts
    // with a running player.
    void SetUp() override {
        DanmakuTest::SetUp();
        play();
    }
};

TEST_F(InputTest, AClickOnTheBoxOpensItFocusedOverTheBar) {
    click(OverlayGroup::DanmakuInput);
    EXPECT_EQ(acts(), (std::vector<std::string>{"host shown", "focus input"}));
    EXPECT_TRUE(playerWindow.hostShown);
    const player::RectF& r = player::playerState().danmakuInputRect;
    // The input rectangle is relative to the video, while the host box is in screen pixels, hence
    // the 100 added for the video's left edge.
    EXPECT_EQ(playerWindow.hostBox.left, static_cast<int32_t>(100 + r.x));
    EXPECT_EQ(playerWindow.hostBox.right - playerWindow.hostBox.left,
              static_cast<int32_t>(r.width));
    // While the host shows, the bar paints neither placeholder nor text there.
    EXPECT_EQ(canvas.findText(player::kDanmakuPlaceholder), nullptr);
}

TEST_F(InputTest, TextLeftInTheBoxComesBackWithTheControls) {
    click(OverlayGroup::DanmakuInput);
    // Put straight into the fake window, as if typed.
    playerWindow.inputText = "还没发";
    // The player takes the keyboard back (a press on the video).
    player::leaveDanmakuInput();
    EXPECT_TRUE(playerWindow.hostShown);  // it holds text

    // The controls fade: the host hides and the bar paints the text.
    player::PlayerState& ps = player::playerState();
    ps.controlsVisible = false;
    ps.chromeShown = false;
    // Changing the two flags does not move the host by itself; this call applies them.
    player::placeDanmakuInput();
    EXPECT_FALSE(playerWindow.hostShown);
    ps.chromeShown = true;
    ps.controlsVisible = true;
    // The flags are back but the host has not been placed again, so the bar is the one that has to
    // show the text.
    paint();
    EXPECT_NE(canvas.findText("还没发"), nullptr);

    // Back with the controls.
    ps.controlsVisible = false;
    // No placement call follows here: showing the controls must bring the host back on its own.
    player::showControls();
    EXPECT_TRUE(playerWindow.hostShown);
}

TEST_F(InputTest, LeavingAnEmptyBoxHidesItAndGivesTheKeyboardBack) {
    click(OverlayGroup::DanmakuInput);
    // Without the focus to begin with, the check that it is gone would prove nothing.
    ASSERT_TRUE(playerWindow.inputFocused);
    // With neither focus nor text left, nothing keeps the host up, unlike in the test above.
    player::leaveDanmakuInput();
    EXPECT_FALSE(playerWindow.inputFocused);
    EXPECT_FALSE(playerWindow.hostShown);
    paint();
    EXPECT_NE(canvas.findText(player::kDanmakuPlaceholder), nullptr);
}

TEST_F(InputTest, APressWhileTypingLeavesTheInputUnlessItIsOnItsOwnControls) {
    struct Case {
        const char* name;
        OverlayGroup group;
        int32_t index;
        bool stillTyping;
    };
    const Case cases[] = {
        {"the video", OverlayGroup::Video, 0, false},
        {"play", OverlayGroup::PlayPause, 0, false},
        {"the send button", OverlayGroup::DanmakuSend, 0, true},
        {"the box itself", OverlayGroup::DanmakuInput, 0, true},
        {"the style button", OverlayGroup::DanmakuStyle, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, because the case before may have taken the focus away.
        playerWindow.inputFocused = true;
        // The video is no control with a centre to look up, so a fixed point in the upper middle
        // of the 1280 x 720 picture stands for it.
        const OverlayTest::Point p =
            c.group == OverlayGroup::Video ? Point{640, 300} : centre(c.group, c.index);
        player::overlayPress(p.x, p.y);
        EXPECT_EQ(playerWindow.inputFocused, c.stillTyping);
        // Drops the capture and any popup that the press may have left, so the next case starts
        // from the plain bar.
        player::overlayCaptureLost();
        player::closePopupMenu();
        paint();
    }
    // In the style panel, a swatch keeps the keyboard in the input too.
    click(OverlayGroup::DanmakuStyle);
    // Set by hand, so the check concerns the press on the swatch alone and not what opening the
    // panel did to the focus.
    playerWindow.inputFocused = true;
    const Point swatch = centre(OverlayGroup::ColorSwatch, 2);
    player::overlayPress(swatch.x, swatch.y);
    EXPECT_TRUE(playerWindow.inputFocused);
}

TEST_F(InputTest, TheSendButtonSendsWhatIsTyped) {
    sendReply(R"({"code":0})");
    player::handlePlayerEvent(app, player::PlayerEvent::Started, gen(), "");
    settle();
    click(OverlayGroup::DanmakuInput);
    playerWindow.inputText = "按钮发送";
    click(OverlayGroup::DanmakuSend);
    ASSERT_EQ(sendCalls().size(), 1u);
    // The comment's text is the third argument of the core call.
    EXPECT_EQ(sendCalls()[0].args[2], "按钮发送");
    // The box is emptied once the comment is sent, so no text is left to hold the host open.
    EXPECT_EQ(playerWindow.inputText, "");
    EXPECT_FALSE(playerWindow.hostShown);
}

// ---- the switch ---------------------------------------------------------------------

TEST_F(InputTest, DTwiceSwitchesOffAndOnWithItsToastsAndSavesBothTimes) {
    listReply(kList);
    player::handlePlayerEvent(app, player::PlayerEvent::Started, gen(), "");
    settle();
    player::mpvProperties().timePos.store(0);
    frameAt(1.6);
    ASSERT_EQ(shownTexts().size(), 2u);

    ASSERT_TRUE(player::runPlayerKeyCommand(player::PlayerKeyCommand::ToggleDanmaku));
    EXPECT_EQ(toast(), player::kDanmakuOffToast);
    // No frame is rendered in between: switching off must clear the layer at once.
    EXPECT_TRUE(shownTexts().empty());
    ASSERT_TRUE(player::runPlayerKeyCommand(player::PlayerKeyCommand::ToggleDanmaku));
    EXPECT_EQ(toast(), player::kDanmakuOnToast);
    // Lets the pending work finish before the saves are counted.
    settle();
    const auto saves = core.callsOf("qv_save_settings");
    ASSERT_EQ(saves.size(), 2u);
    // The type is checked first, so that a missing member cannot pass for a saved false.
    EXPECT_EQ(parseJson(saves[0].args[0]).member("danmaku_enabled").isBool(), true);
    EXPECT_FALSE(parseJson(saves[0].args[0]).member("danmaku_enabled").asBool());
    EXPECT_TRUE(parseJson(saves[1].args[0]).member("danmaku_enabled").asBool());
    // Both comments began before 1.7 s, yet they must return: switching on again picks up those
    // still running, not only later ones.
    frameAt(1.7);
    EXPECT_EQ(shownTexts().size(), 2u);
}

TEST_F(InputTest, TheBarsSwitchIsTheSameSwitch) {
    // The bar's button must change the same state and show the same toast as the key command in
    // the test above.
    click(OverlayGroup::DanmakuToggle);
    EXPECT_FALSE(player::playerState().danmakuEnabled);
    EXPECT_EQ(toast(), player::kDanmakuOffToast);
}

// ---- settings --------------------------------------------------------------------------

TEST_F(InputTest, SettingsApplyTheSizeColourAndOpacityToTheLayer) {
    listReply(kList);
    player::handlePlayerEvent(app, player::PlayerEvent::Started, gen(), "");
    settle();
    player::mpvProperties().timePos.store(0);
    frameAt(1.6);
    // The size and opacity in force before any setting is applied, so the changes below can be
    // told apart from them.
    EXPECT_FLOAT_EQ(log.fontPx, 22);
    EXPECT_FLOAT_EQ(log.opacity, 0.8f);

    app.settings =
        parseJson(R"({"danmaku_font_size":30,"danmaku_color":"#FF0000","danmaku_opacity":45})");
    // No frame runs between this call and the checks, so applying the settings has to reach the
    // layer directly. The opacity is a percentage: 45 becomes 0.45.
    applyDanmakuSettings(app);
    EXPECT_FLOAT_EQ(log.fontPx, 30);  // laid out at once
    EXPECT_FLOAT_EQ(log.opacity, 0.45f);
    EXPECT_EQ(player::playerState().danmakuColorSpec, "#FF0000");

    // The style menu's size chip lays out at once too.
    click(OverlayGroup::DanmakuStyle);
    click(OverlayGroup::FontChip, 0);
    // The first chip stands for 18 and replaces the 30 that came from the settings.
    EXPECT_FLOAT_EQ(log.fontPx, 18);
}

TEST_F(InputTest, SettingsWithoutAPlayerWindowChangeNothing) {
    // Without the window the settings are not taken over: the layer stays on and the size stays
    // 22, although the JSON asks for off and 30.
    player::playerState().playerWindow = nullptr;
    app.settings = parseJson(R"({"danmaku_enabled":false,"danmaku_font_size":30})");
    applyDanmakuSettings(app);
    EXPECT_TRUE(player::playerState().danmakuEnabled);
    EXPECT_EQ(player::playerState().danmakuFontSize, 22);
}

// ---- the failure path ---------------------------------------------------------------------

TEST_F(InputTest, ARendererThatCannotStartSwitchesTheLayerOffUntilSwitchedOnAgain) {
    listReply(kList);
    // Set before playback starts, so the very first attempt to create the renderer fails.
    log.failAt(dm::DanmakuCallKind::Create);
    player::handlePlayerEvent(app, player::PlayerEvent::Started, gen(), "");
    settle();
    player::PlayerState& ps = player::playerState();
    EXPECT_TRUE(ps.danmakuRenderFailed);
    // Cleared along with the items, so that switching on again can ask for the list once more.
    EXPECT_FALSE(ps.danmakuListRequested);
    EXPECT_TRUE(ps.danmaku.items.empty());
    EXPECT_EQ(toast(), dm::kDanmakuRenderFailedToast);
    EXPECT_EQ(ps.danmaku.renderer, nullptr);

    // Later frames only reset: no second attempt.
    frameAt(2);
    frameAt(3);
    // The failed attempt is recorded too, so a count of one means that neither frame tried again.
    EXPECT_EQ(log.count(dm::DanmakuCallKind::Create), 1u);

    // Off and on: tried again with the list fetched anew.
    player::toggleDanmaku();
    player::toggleDanmaku();
    settle();
    // One request from the start of playback and one from switching on again.
    EXPECT_EQ(listCalls().size(), 2u);
    EXPECT_FALSE(ps.danmakuRenderFailed);
    // The scripted failure does not hit the second creation, so both comments appear.
    frameAt(1.6);
    EXPECT_EQ(shownTexts().size(), 2u);
}

// A failure in the middle of a frame ends it there: the toast shows once,
// the renderer and its sprites are gone and no more calls reach a backend.
TEST_F(InputTest, AFailureInTheMiddleOfAFrameEndsIt) {
    listReply(kList);
    player::handlePlayerEvent(app, player::PlayerEvent::Started, gen(), "");
    settle();
    // The index counts from zero: the first sprite is added, the next one fails with the frame
    // half done.
    log.failAt(dm::DanmakuCallKind::AddSprite, 1);  // the second comment
    player::mpvProperties().timePos.store(0);
    frameAt(1.6);
    // Kept for the end of the test, where any further backend call would raise the count.
    const size_t calls = log.calls.size();
    // After the failed call only the layer's clean-up: all off, committed.
    std::vector<dm::DanmakuCallKind> tail;
    // The failing call is logged as well, so it comes first among the last three.
    for (size_t i = calls - 3; i < calls; ++i) tail.push_back(log.calls[i].kind);
    EXPECT_EQ(tail, (std::vector<dm::DanmakuCallKind>{dm::DanmakuCallKind::AddSprite,
                                                      dm::DanmakuCallKind::RemoveAll,
                                                      dm::DanmakuCallKind::Commit}));
    // Both counts back at zero show that the sprites and the backend were really released, not
    // just hidden.
    EXPECT_EQ(log.visuals, 0);
    EXPECT_EQ(log.backends, 0);
    EXPECT_EQ(toast(), dm::kDanmakuRenderFailedToast);
    // A tick and a pause change are two ways the player could still reach the renderer; neither
    // may log a call now.
    player::runPlayerTick(platform.tickMs());
    player::togglePause();
    EXPECT_EQ(log.calls.size(), calls);
}

// ---- one step's input ------------------------------------------------------------------------

TEST_F(InputTest, TheStepReadsThePlayerAsItIsNow) {
    player::PlayerState& ps = player::playerState();
    player::MpvProperties& props = player::mpvProperties();
    playerWindow.dpiScale = 1.5f;
    ps.speed = 1.25;
    ps.danmakuFontSize = 30;
    props.timePos.store(42.5);
    // Only the cache pause is set here, so it alone has to make the step count as paused.
    props.pausedForCache.store(true);
    setJsonMember(app.settings, "danmaku_opacity", makeJsonNumber(35));
    // The clock is in milliseconds and the frame input in seconds: 7250 becomes 7.25.
    platform.setNow(7250);
    const dm::DanmakuFrameInput in = player::danmakuFrameInput();
    EXPECT_TRUE(in.enabled && in.mpvActive && in.windowShown);
    EXPECT_FALSE(in.loading || in.ended || in.seekPending || in.renderFailed);
    EXPECT_EQ(in.playGeneration, app.playGeneration);
    EXPECT_FLOAT_EQ(static_cast<float>(in.scale), 1.5f);
    EXPECT_TRUE(in.paused);  // paused for the cache counts
    EXPECT_EQ(in.opacity, 35);
    EXPECT_DOUBLE_EQ(in.timePos, 42.5);
    // Width and height stay those of the video, 1280 x 720; the scale of 1.5 is passed beside them
    // and not multiplied in.
    EXPECT_EQ(in.width, 1280);
    EXPECT_EQ(in.height, 720);
    EXPECT_EQ(in.fontSize, 30);
    EXPECT_DOUBLE_EQ(in.speed, 1.25);
    EXPECT_DOUBLE_EQ(in.now, 7.25);

    // A seek clears the layer; mpv's seeking keeps it off.
    player::seekTo(80);
    // The seek counts as pending straight after the call, before mpv has reported anything.
    EXPECT_TRUE(player::danmakuFrameInput().seekPending);
}

// ---- the tick -----------------------------------------------------------------------------------

TEST_F(InputTest, HidingTheControlsLeavesTheInput) {
    click(OverlayGroup::DanmakuInput);
    ASSERT_TRUE(playerWindow.inputFocused);
    // Moves the pointer off the video, so it rests on no control while the time passes.
    playerWindow.cursor = {-5, -5};
    player::playerState().lastActivityTick = platform.tickMs();
    // The tick then sees 3100 ms without activity, enough for the controls to hide even though the
    // input has the focus.
    platform.advance(3100);
    player::runPlayerTick(platform.tickMs());
    EXPECT_FALSE(player::playerState().controlsVisible);
    EXPECT_FALSE(playerWindow.inputFocused);
    // The box is empty and has lost the focus, so the host goes together with the controls.
    EXPECT_FALSE(playerWindow.hostShown);
}

}  // namespace
}  // namespace qv::danmakutest
