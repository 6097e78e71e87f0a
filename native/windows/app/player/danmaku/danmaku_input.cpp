/*
 * Works out where the danmaku input popup belongs and whether it should be up, then applies that
 * through the player window's operations. The box is computed from the player state and scale
 * alone, and the visibility conditions are added on top. Opening and leaving change the keyboard
 * focus first and then run the same placement, which reads that focus.
 */
#include "native/windows/app/player/danmaku/danmaku_input.h"

#include <cmath>

#include "native/windows/app/player/player_window.h"

namespace qv::player {

DanmakuHostPlacement danmakuHostBox(const PlayerState& ps, float s) {
    DanmakuHostPlacement p;
    const RectF& r = ps.danmakuInputRect;
    // At scale 1.25 the host is 27.5 rounded to 28 and the edit 22.5 rounded to 23, so the edit
    // starts at (28 - 23) / 2 = 2.
    const auto hostHeight = static_cast<int32_t>(std::lround(kDanmakuHostHeightDip * s));
    p.editHeight = static_cast<int32_t>(std::lround(kDanmakuEditHeightDip * s));
    p.editTop = (hostHeight - p.editHeight) / 2;
    const auto width = static_cast<int32_t>(std::trunc(r.width));
    p.host.left = static_cast<int32_t>(std::trunc(ps.videoRectScreen.left + r.x));
    p.host.top = static_cast<int32_t>(std::trunc(ps.videoRectScreen.top + r.y - 2 * s));
    p.host.right = p.host.left + width;
    p.host.bottom = p.host.top + hostHeight;
    return p;
}

DanmakuHostPlacement danmakuHostPlacement(const PlayerState& ps, bool playerShown, float s,
                                          bool inputFocused, bool inputHasText) {
    DanmakuHostPlacement p = danmakuHostBox(ps, s);
    p.shown = playerShown && ps.controlsVisible && ps.chromeShown && ps.danmakuInputShown &&
              !ps.vipPromptOpen && ps.danmakuInputRect.width > 4 && (inputFocused || inputHasText);
    return p;
}

void placeDanmakuInput() {
    const PlayerState& ps = playerState();
    if (ps.danmakuHost == nullptr) return;
    PlayerWindowOps& window = playerWindow();
    const DanmakuHostPlacement p =
        danmakuHostPlacement(ps, window.playerShown(), window.scale(), window.danmakuInputFocused(),
                             !window.danmakuInputText().empty());
    // Read before the host changes, so the overlay is repainted only when the host appears or
    // goes, not on each move.
    const bool wasShown = window.danmakuHostShown();
    if (p.shown) {
        window.showDanmakuHost(p.host, p.editTop, p.editHeight);
        // The text the bar painted under it goes.
        if (!wasShown) window.requestOverlayRedraw();
    } else if (wasShown) {
        window.hideDanmakuHost();
        window.requestOverlayRedraw();
    }
}

void openDanmakuInput() {
    const PlayerState& ps = playerState();
    if (ps.danmakuHost == nullptr || !ps.danmakuInputShown) return;
    PlayerWindowOps& window = playerWindow();
    // The bare box is used because the edit has neither focus nor perhaps text yet, and the full
    // conditions would keep it hidden. Once it is focused, placeDanmakuInput applies them all and
    // may hide it again.
    const DanmakuHostPlacement p = danmakuHostBox(ps, window.scale());
    window.showDanmakuHost(p.host, p.editTop, p.editHeight);
    window.focusDanmakuInput();
    placeDanmakuInput();
    window.requestOverlayRedraw();
}

void leaveDanmakuInput() {
    PlayerWindowOps& window = playerWindow();
    // Focus is given up before placing: an edit without focus stays up only if it holds text.
    if (window.danmakuInputFocused()) window.bringPlayerToFront();
    if (playerState().danmakuHost != nullptr) placeDanmakuInput();
}

}  // namespace qv::player
