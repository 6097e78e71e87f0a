// Sections: helpers | move | press | release and its actions | capture and
// leave | drags | zone and cursor | fade | prompt
#include "native/windows/app/player/overlay/overlay_input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "native/windows/app/player/danmaku/danmaku_input.h"
#include "native/windows/app/player/danmaku/danmaku_play.h"
#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/overlay/overlay_regions.h"
#include "native/windows/app/player/overlay/popup_menus.h"
#include "native/windows/app/player/playback_controller.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv::player {

// ---- helpers ----------------------------------------------------------------------------

namespace {

using G = OverlayGroup;

// Presses are remembered in whole pixels, rounded to the nearest: 10.4 becomes 10 and 10.5 becomes
// 11.
int32_t wholePixel(float v) { return static_cast<int32_t>(std::lround(v)); }

bool near(int32_t a, int32_t b, int32_t slop) { return std::abs(a - b) <= slop; }

// One remembered press serves both kinds of double click, on the video and on the caption strip.
// Each of them judges it with its own time window and slop.
void rememberPress(uint64_t now, float x, float y) {
    PlayerState& ps = playerState();
    ps.lastClickTick = now;
    ps.lastClickX = wholePixel(x);
    ps.lastClickY = wholePixel(y);
}

// A tick of 0 means that no press is remembered. The old coordinates may stay, because
// repeatsPress looks at the tick first.
void forgetPress() { playerState().lastClickTick = 0; }

// The previous press, if any, within window milliseconds and slop pixels.
bool repeatsPress(uint64_t now, uint64_t window, float x, float y, int32_t slop) {
    // The time limit is exclusive and the slop inclusive: with a window of 500 ms, a press 499 ms
    // later counts and one at 500 does not, while a distance of exactly slop pixels on either axis
    // still does.
    const PlayerState& ps = playerState();
    return ps.lastClickTick != 0 && now - ps.lastClickTick < window &&
           near(wholePixel(x), ps.lastClickX, slop) && near(wholePixel(y), ps.lastClickY, slop);
}

// The danmaku input's own controls and the style panel's: a press on them
// while typing keeps the keyboard in the input.
bool keepsDanmakuInput(G group) {
    return group == G::DanmakuStyle || group == G::DanmakuInput || group == G::DanmakuSend ||
           group == G::PopupPanel || group == G::FontChip || group == G::ColorSwatch;
}

// Only arms the button; its command runs in overlayRelease if the mouse is let go over the same
// id. The capture lets that release arrive even when the mouse has left the window.
void pressWithCapture(int32_t id) {
    playerState().pressedId = id;
    playerWindow().captureMouse();
}

// In full screen only the shown state flips and the wish for the windowed layout stays untouched.
// In a window the wish flips, and the panel follows only if it agreed with the old wish. If it was
// wanted but not showing, a click just withdraws the wish, and nothing is laid out again.
void toggleSidePanel() {
    PlayerState& ps = playerState();
    const bool before = ps.sidePanelShown;
    if (ps.fullscreen) {
        ps.sidePanelShown = !ps.sidePanelShown;
    } else {
        const bool oldWish = ps.sidePanelWanted;
        ps.sidePanelWanted = !oldWish;
        if (ps.sidePanelShown == oldWish) ps.sidePanelShown = ps.sidePanelWanted;
    }
    if (ps.sidePanelShown == before) return;
    PlayerWindowOps& window = playerWindow();
    window.layout();
    window.requestOverlayRedraw();
    window.repaintSidePanel();
}

// A click on the open video: the second of two close ones toggles full
// screen, a lone one pauses when timer 4 runs out. The double-click window
// ends with the timer, so a second click can never come after the pause.
void videoPress(uint64_t now, float x, float y) {
    PlayerWindowOps& window = playerWindow();
    if (repeatsPress(now, kVideoClickMs, x, y, kDoubleClickSlopPx)) {
        // The timer goes first, or the pause of the first click would still follow the change of
        // full screen. Forgetting the press makes a third quick click start a new pair instead of
        // switching straight back.
        window.killClickTimer();
        forgetPress();
        window.setFullscreen(!playerState().fullscreen);
        return;
    }
    rememberPress(now, x, y);
    window.setClickTimer();
}

// What a press does to an open popup menu.
enum class MenuPress {
    KeepsMenu,        // the menu's own parts and the buttons that switch it
    ClosesAndActs,    // closes it and acts at once, never as the caption
    ClosesAndGoesOn,  // closes it and is then taken as if no menu was open
};

// There is no default case, so a compiler that checks switches over enums can point out a group
// missing here. The return after the switch serves values outside the enum.
MenuPress menuPress(G group) {
    switch (group) {
        case G::DanmakuStyle:
        case G::Speed:
        case G::Quality:
        case G::PopupPanel:
        case G::PopupRow:
        case G::FontChip:
        case G::ColorSwatch:
            return MenuPress::KeepsMenu;
        case G::VipBackdrop:
        case G::VipLater:
        case G::VipAction:
        case G::Minimize:
        case G::Maximize:
        case G::Close:
            return MenuPress::ClosesAndActs;
        case G::Video:
        case G::BottomBand:
        case G::Progress:
        case G::Previous:
        case G::PlayPause:
        case G::Next:
        case G::Mute:
        case G::Volume:
        case G::DanmakuInput:
        case G::DanmakuSend:
        case G::DanmakuToggle:
        case G::Episodes:
        case G::Fullscreen:
        case G::SideHandle:
            return MenuPress::ClosesAndGoesOn;
    }
    return MenuPress::ClosesAndGoesOn;
}

// Step 7 of a press: what the group does on the way down.
void dispatchPress(G group, int32_t id, uint64_t now, float x, float y) {
    // Three outcomes: a video press goes to the click timer, the progress bar and the volume
    // slider start a drag, and the buttons are only armed. Plain surfaces such as the popup panel
    // swallow the press.
    PlayerState& ps = playerState();
    PlayerWindowOps& window = playerWindow();
    switch (group) {
        case G::Video:
            videoPress(now, x, y);
            return;
        case G::BottomBand:
        case G::PopupPanel:
        case G::VipBackdrop:
            return;
        case G::Progress:
            // Without a duration a position on the bar has no time, so no drag starts and the
            // mouse is not captured. The negated form also turns away NaN.
            if (!(shownDuration() > 0)) return;
            ps.draggingSeek = true;
            // The fraction is taken at the press already, so a click without any movement seeks
            // too. mpv hears of it only when the button is released.
            seekFractionFromX(x);
            window.captureMouse();
            window.requestOverlayRedraw();
            return;
        case G::Volume:
            ps.draggingVolume = true;
            window.captureMouse();
            // Volume is applied at once on the press and on every move, unlike a seek. It is not
            // saved on the way; overlayRelease stores the final value once.
            volumeFromSlider(x);
            return;
        case G::Previous:
        case G::PlayPause:
        case G::Next:
        case G::Mute:
        case G::DanmakuStyle:
        case G::DanmakuInput:
        case G::DanmakuSend:
        case G::DanmakuToggle:
        case G::Speed:
        case G::Quality:
        case G::Episodes:
        case G::Fullscreen:
        case G::SideHandle:
        case G::PopupRow:
        case G::FontChip:
        case G::ColorSwatch:
        case G::VipLater:
        case G::VipAction:
        case G::Minimize:
        case G::Maximize:
        case G::Close:
            pressWithCapture(id);
            return;
    }
}

// What a released button does.
void runReleaseAction(G group, int32_t index) {
    // Reached only through overlayRelease, once the release has matched the armed button. index
    // tells apart regions of one group, such as the menu row, font chip or colour swatch that was
    // hit.
    PlayerState& ps = playerState();
    PlayerWindowOps& window = playerWindow();
    AppState& app = AppState::instance();
    switch (group) {
        // None of these is ever armed by a press, so there is nothing to run for them; they are
        // listed to keep the switch complete.
        case G::Video:
        case G::BottomBand:
        case G::Progress:
        case G::Volume:
        case G::PopupPanel:
        case G::VipBackdrop:
            return;
        case G::DanmakuInput:
            openDanmakuInput();
            return;
        case G::DanmakuSend:
            sendDanmakuFromInput();
            return;
        case G::DanmakuToggle:
            toggleDanmaku();
            return;
        case G::Previous:
            playAdjacentEpisode(app, -1);
            return;
        case G::Next:
            playAdjacentEpisode(app, +1);
            return;
        case G::PlayPause:
            togglePause();
            return;
        case G::Mute:
            // Unmuting goes to 80 and not back to the earlier level: a volume of 35 goes to 0 on
            // the first click and to 80 on the second. The 0 is not stored, the 80 is.
            setVolume(ps.volume < 1 ? 80 : 0, true);
            return;
        case G::DanmakuStyle:
            toggleStylePanel();
            return;
        case G::Speed:
            openSpeedMenu();
            return;
        case G::Quality:
            openQualityMenu();
            return;
        case G::Episodes:
        case G::SideHandle:
            toggleSidePanel();
            return;
        case G::Fullscreen:
            window.setFullscreen(!ps.fullscreen);
            return;
        case G::PopupRow:
            runPopupRow(index);
            return;
        case G::FontChip:
            chooseFontSize(index);
            return;
        case G::ColorSwatch:
            chooseDanmakuColor(index);
            return;
        case G::VipLater:
            closeVipPrompt();
            return;
        case G::VipAction: {
            // Copied first, because closeVipPrompt clears the stored action. It runs after the
            // closing, so an action that opens a prompt again does not have it closed behind its
            // back.
            std::function<void()> action = ps.vipPromptAction;
            if (ps.vipPromptOpen) closeVipPrompt();
            if (action) action();
            return;
        }
        case G::Minimize:
            window.minimize();
            return;
        case G::Maximize:
            window.toggleMaximize();
            return;
        case G::Close:
            window.postClose();
            return;
    }
}

}  // namespace

// ---- move -------------------------------------------------------------------------------

void overlayMouseMove(float x, float y) {
    PlayerState& ps = playerState();
    // Stored before anything else, during drags as well, since the progress bar reads the mouse
    // position when it paints.
    ps.mouseX = x;
    ps.mouseY = y;
    // A drag takes every move for itself, wherever the mouse is, and hoverId keeps its value until
    // the drag has ended.
    if (ps.draggingSeek) {
        seekFractionFromX(x);
        playerWindow().requestOverlayRedraw();
        return;
    }
    if (ps.draggingVolume) {
        volumeFromSlider(x);
        return;
    }
    const OverlayHitRegion* r = findHitRegion(ps.overlayRegions, x, y);
    // 0 stands for no region, the same value that hoverId and pressedId use for none.
    const int32_t id = r != nullptr ? r->id() : 0;
    // Over the progress bar every move repaints: the time tip follows the mouse.
    if (id == ps.hoverId && groupOf(r) != G::Progress) return;
    ps.hoverId = id;
    playerWindow().requestOverlayRedraw();
}

// ---- press ------------------------------------------------------------------------------

void overlayPress(float x, float y) {
    // The press passes through stages, and each either takes it and returns or hands it on: typing
    // in the danmaku input, the open prompt, an open menu, the caption strip, and last the group's
    // own action. Their order decides who wins where they overlap.
    PlayerState& ps = playerState();
    PlayerWindowOps& window = playerWindow();
    const uint64_t now = tickCount();
    // Drops a button still armed from an earlier press whose release never came, so that this
    // press's release cannot run it.
    ps.pressedId = 0;
    const OverlayHitRegion* r = findHitRegion(ps.overlayRegions, x, y);
    const G group = groupOf(r);
    const int32_t id = r != nullptr ? r->id() : 0;

    // Asked before the player comes to the front, which takes the keyboard:
    // a press on the input's own controls leaves it where it is.
    const bool typing = window.danmakuInputFocused();
    if (!typing || !keepsDanmakuInput(group)) window.bringPlayerToFront();
    showControls();

    auto closeMenu = [&ps] {
        if (ps.popupKind != PopupKind::None) closePopupMenu();
    };

    if (typing) {
        // These two close a menu but leave the input open, so clicking into the text or sending it
        // does not end the typing.
        if (group == G::DanmakuInput || group == G::DanmakuSend) {
            if (ps.vipPromptOpen) return;
            closeMenu();
            pressWithCapture(id);
            return;
        }
        if (group == G::DanmakuStyle || group == G::PopupPanel) {
            if (ps.vipPromptOpen) return;
            dispatchPress(group, id, now, x, y);
            return;
        }
        // Font chips and colour swatches go on with the keyboard still in the input, so a size or
        // colour can be picked while typing. Any other group that gets here ends the typing and is
        // then handled like a normal press.
        if (group != G::FontChip && group != G::ColorSwatch) leaveDanmakuInput();
    }

    // While the prompt is open only its two buttons react. Everything else is swallowed here,
    // including the window buttons and the caption strip.
    if (ps.vipPromptOpen) {
        if (group == G::VipLater || group == G::VipAction) {
            closeMenu();
            pressWithCapture(id);
        }
        return;
    }

    if (ps.popupKind != PopupKind::None) {
        switch (menuPress(group)) {
            case MenuPress::KeepsMenu:
                dispatchPress(group, id, now, x, y);
                return;
            case MenuPress::ClosesAndActs:
                closePopupMenu();
                dispatchPress(group, id, now, x, y);
                return;
            case MenuPress::ClosesAndGoesOn:
                closePopupMenu();
                // Leaves the switch, not the function: the press that closed the menu goes on and
                // can still pause the video, drag the window or arm a button.
                break;
        }
    }

    const float s = window.scale();
    // Only bare surfaces act as the caption; buttons lying in the strip keep their press. The
    // bottom band is included because in a very low window it reaches up to the top edge.
    if ((group == G::Video || group == G::BottomBand) && !ps.fullscreen &&
        y < kOverlayCaptionDip * s) {
        // The caption uses the double-click time the window reports, not the video's own limit,
        // and a pair here toggles maximizing instead of full screen.
        if (repeatsPress(now, window.doubleClickMs(), x, y, kCaptionClickSlopPx)) {
            forgetPress();
            window.toggleMaximize();
            return;
        }
        rememberPress(now, x, y);
        // True in the thin strip at the top of a window that is not maximized, the same strip
        // where overlayCursor shows the resize cursor.
        window.startWindowDrag(!window.maximized() && y < kTopResizeDip * s);
        return;
    }
    dispatchPress(group, id, now, x, y);
}

void videoClickTimerFired() {
    // No second click came in time, so the lone click becomes a pause. The timer is stopped first,
    // so one click gives one pause, and with the press forgotten the next click counts as a first
    // one.
    playerWindow().killClickTimer();
    forgetPress();
    togglePause();
}

// ---- release and its actions -------------------------------------------------------------

void overlayRelease(float x, float y) {
    PlayerState& ps = playerState();
    PlayerWindowOps& window = playerWindow();
    // The state is copied and cleared before the capture is given up, because giving it up can
    // bring overlayCaptureLost, which resets the same fields. Read afterwards, the drag would look
    // cancelled and the seek would be lost.
    const bool seekDrag = ps.draggingSeek;
    const bool volumeDrag = ps.draggingVolume;
    const int32_t pressed = ps.pressedId;
    ps.draggingSeek = false;
    ps.draggingVolume = false;
    ps.pressedId = 0;
    window.releaseMouse();

    if (seekDrag) {
        const double d = shownDuration();
        const double target = d * ps.seekDragFraction;
        // A quarter of the way along a 1200 second video seeks to 300. The duration is checked
        // again because it may have gone since the press.
        if (d > 0 && std::isfinite(target)) seekTo(target);
        window.requestOverlayRedraw();
    }
    if (volumeDrag && ps.volume > 0) {
        // Muting keeps the stored volume, as the mute button does.
        AppState::instance().setSetting("volume", makeJsonNumber(ps.volume));
    }
    if (pressed == 0) return;
    const OverlayHitRegion* r = findHitRegion(ps.overlayRegions, x, y);
    // Letting go over anything but the armed button cancels the click. Ids are compared, not
    // regions, because a repaint in between may have rebuilt the list.
    if (r == nullptr || r->id() != pressed) return;
    runReleaseAction(groupOf(r), r->index);
    showControls();
    window.requestOverlayRedraw();
}

// ---- capture and leave -------------------------------------------------------------------

void overlayCaptureLost() {
    PlayerState& ps = playerState();
    // Losing the capture cancels instead of completing: the armed button does not run and no seek
    // is sent, so the bar returns to mpv's position. A volume already set by the drag stays in
    // effect but is not stored.
    ps.pressedId = 0;
    if (ps.draggingSeek) {
        ps.draggingSeek = false;
        playerWindow().requestOverlayRedraw();
    }
    ps.draggingVolume = false;
}

void overlayMouseLeave() {
    PlayerState& ps = playerState();
    // -1 lies outside every painted rectangle, so the progress bar no longer counts as hovered and
    // its time tip goes with the next paint.
    ps.mouseX = ps.mouseY = -1;
    if (ps.hoverId == 0) return;
    ps.hoverId = 0;
    playerWindow().requestOverlayRedraw();
}

// ---- drags --------------------------------------------------------------------------------

void seekFractionFromX(float x) {
    // The inverse of paintProgress: 16 DIP of margin on each side, the rest is the track. At scale
    // 1.5 a video 1248 pixels wide has a 1200 pixel track from 24, so x 324 gives 0.25. Positions
    // beyond the ends give 0 or 1.
    PlayerState& ps = playerState();
    const float s = playerWindow().scale();
    const float width = static_cast<float>(ps.videoRectScreen.right - ps.videoRectScreen.left);
    const double f = (x - 16 * s) / std::max(width - 32 * s, 1.0f);
    ps.seekDragFraction = std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
}

void volumeFromSlider(float x) {
    // Works from the slider as it was last painted, since its place depends on the buttons to its
    // left. If the list holds no slider, the volume stays as it is.
    const PlayerState& ps = playerState();
    const OverlayHitRegion* slider = nullptr;
    for (const OverlayHitRegion& r : ps.overlayRegions) {
        if (r.group == static_cast<int32_t>(G::Volume)) slider = &r;
    }
    if (slider == nullptr) return;
    const float s = playerWindow().scale();
    // The same 5 DIP insets as the painted track. At scale 1, with the slider at 200 and 80 wide,
    // x 240 is 35 of 70 pixels and gives volume 50. The floor of 1 avoids a division by zero.
    float f = (x - slider->x - 5 * s) / std::max(slider->width - 10 * s, 1.0f);
    f = std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
    setVolume(static_cast<int32_t>(std::lround(f * 100)), false);
}

// ---- zone and cursor ----------------------------------------------------------------------

bool isInControlZone(ScreenPoint cursor, float s) {
    // The cursor comes in screen coordinates and is made relative to the video. The right and
    // bottom edges no longer belong to it.
    const PixelBox& v = playerState().videoRectScreen;
    if (cursor.x < v.left || cursor.x >= v.right || cursor.y < v.top || cursor.y >= v.bottom) {
        return false;
    }
    const float x = static_cast<float>(cursor.x - v.left);
    const float y = static_cast<float>(cursor.y - v.top);
    const float w = static_cast<float>(v.right - v.left);
    const float h = static_cast<float>(v.bottom - v.top);
    if (y >= h - kControlZoneDip * s) return true;
    // The rectangle paintSideHandle draws, which lies outside the bottom strip in a window of
    // usual height. In a video of 1000 by 600 at scale 1 it covers x 964 to 989 and y 272 to 327.
    return x >= w - 36 * s && x < w - 10 * s && y >= h / 2 - 28 * s && y < h / 2 + 28 * s;
}

OverlayCursor overlayCursor(float y) {
    const PlayerState& ps = playerState();
    PlayerWindowOps& window = playerWindow();
    // The pointer disappears together with the controls, but only while mpv is active, and never
    // while the prompt waits for a click.
    if (!ps.controlsVisible && ps.mpvActive && !ps.vipPromptOpen) return OverlayCursor::Hidden;
    if (!ps.fullscreen && !window.maximized() && y < kTopResizeDip * window.scale()) {
        return OverlayCursor::SizeNorthSouth;
    }
    return OverlayCursor::Arrow;
}

// ---- fade -----------------------------------------------------------------------------------

void runOverlayFadeStep() {
    PlayerState& ps = playerState();
    PlayerWindowOps& window = playerWindow();
    // One timer step towards the target. Steps on the way only change the blending of the picture
    // already painted; a new paint is needed only at the end of a fade-out, when the content
    // itself changes.
    ps.overlayAlpha = stepOverlayAlpha(ps.overlayAlpha, ps.overlayTargetAlpha);
    if (ps.overlayAlpha != ps.overlayTargetAlpha) {
        window.blendOverlay();
        return;
    }
    // The target is reached, so the timer stops before either ending is handled; a later fade has
    // to start it again.
    window.stopFadeTimer();
    if (ps.overlayTargetAlpha == 0) {
        // Faded out: the chrome goes, what stays (window buttons, toast,
        // prompt) shows at full alpha again.
        ps.chromeShown = false;
        // Setting both values together leaves no fade pending, so the next step has nothing to
        // move.
        ps.overlayAlpha = ps.overlayTargetAlpha = 255;
        window.paintOverlay();
    } else {
        window.blendOverlay();
    }
}

// ---- prompt ---------------------------------------------------------------------------------

void closeVipPrompt() {
    PlayerState& ps = playerState();
    ps.vipPromptOpen = false;
    // Releases the callback and whatever it holds. A caller that still wants to run it must copy
    // it beforehand, as the VipAction case does.
    ps.vipPromptAction = nullptr;
    playerWindow().requestOverlayRedraw();
    placeDanmakuInput();
}

}  // namespace qv::player
