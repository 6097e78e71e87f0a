// Sections: mouse | wheel | hit test | tick
#include "native/windows/app/player/side/side_input.h"

#include <algorithm>
#include <cmath>

#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/overlay/overlay_regions.h"
#include "native/windows/app/player/player_state.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/player/side/side_actions.h"
#include "native/windows/app/player/side/side_dialogs.h"
#include "native/windows/app/player/side/side_paint.h"
#include "native/windows/app/player/side/side_window.h"

namespace qv::player {

// ---- mouse --------------------------------------------------------------------------------

namespace {

// Returns 0 where no region lies, the same value that sideHoverId and sidePressedId use for none.
int32_t regionIdAt(float x, float y) {
    const OverlayHitRegion* r = findHitRegion(playerState().sideRegions, x, y);
    return r != nullptr ? r->id() : 0;
}

}  // namespace

void sideMouseMove(float x, float y) {
    PlayerState& ps = playerState();
    ps.sideMouseX = x;
    ps.sideMouseY = y;
    const int32_t id = regionIdAt(x, y);
    // Moves within one region end here, so the panel is repainted only when the highlight has to
    // change.
    if (id == ps.sideHoverId) return;
    ps.sideHoverId = id;
    invalidateSidePanel();
}

void sideMouseLeave() {
    PlayerState& ps = playerState();
    ps.sideMouseX = ps.sideMouseY = -1;
    if (ps.sideHoverId == 0) return;
    ps.sideHoverId = 0;
    invalidateSidePanel();
}

void sidePress(float x, float y) {
    PlayerState& ps = playerState();
    // Only the id is kept, since each full paint rebuilds the region list and a pointer into it
    // would not survive. The action waits for sideRelease.
    ps.sidePressedId = regionIdAt(x, y);
    SideWindowOps& window = sideWindow();
    const RectF& box = ps.commentBoxRect;
    // The box counts only while the rating dialog is open. Its right and bottom edges are
    // exclusive.
    const bool inComment = ps.sideDialog == kRatingDialog && x >= box.x && y >= box.y &&
                           x < box.x + box.width && y < box.y + box.height;
    if (inComment) {
        window.focusComment();
    } else {
        window.focusPlayer();
    }
    // With the capture held, a release outside the panel still arrives here and ends the press.
    window.captureMouse();
}

void sideRelease(float x, float y) {
    PlayerState& ps = playerState();
    // Taken before the capture goes: losing it forgets the press.
    const int32_t pressed = ps.sidePressedId;
    ps.sidePressedId = 0;
    sideWindow().releaseMouse();
    const OverlayHitRegion* r = findHitRegion(ps.sideRegions, x, y);
    // Acts only when the release lands on the region that was pressed, so dragging off before
    // letting go cancels the click.
    if (r == nullptr || r->id() != pressed) return;
    const SideGroup group = sideGroupOf(r);
    if (group == SideGroup::None || group == SideGroup::DialogBody) return;
    handleSidePanelAction(group, r->index);
}

void sideCaptureLost() { playerState().sidePressedId = 0; }

// ---- wheel --------------------------------------------------------------------------------

void sideWheel(int32_t delta) {
    PlayerState& ps = playerState();
    const float s = playerWindow().scale();
    const auto step = static_cast<int32_t>(std::lround(kSideWheelStepDip * s));
    // A full notch of 120 moves one step and a delta of 60 half a step, truncated toward zero. The
    // product is taken in 64 bits so that it cannot overflow.
    const int32_t move = static_cast<int32_t>(static_cast<int64_t>(delta) * step / 120);
    int32_t* scroll = nullptr;
    int32_t most = 0;
    if (ps.sideDialog == kPlaylistDialog) {
        // The rows that do not fit the dialog's height scroll inside it.
        scroll = &ps.playlistScroll;
        most = playlistScrollLimit(s);
    } else if (ps.sideDialog != 0) {
        // Under any other dialog the wheel does nothing, so the tab behind it does not scroll.
        return;
    } else {
        scroll = ps.sideTab == 0 ? &ps.episodesScroll : &ps.detailsScroll;
        // The same limit as in paintSidePanelFrame, taken from the heights of the last paint. The
        // two must agree, or the next paint would pull the scroll back.
        most = static_cast<int32_t>(
            std::max(0.0f, std::trunc(ps.sideContentHeight - ps.sideViewRect.height)));
    }
    // A positive delta scrolls toward the top: from 30 with a move of 48 the result is -18, held
    // at 0.
    const int32_t next = std::clamp(*scroll - move, 0, most);
    if (next == *scroll) return;
    *scroll = next;
    invalidateSidePanel();
}

// ---- hit test -----------------------------------------------------------------------------

SideHit sideHitTest(float x, float y, float w, float s) {
    const PlayerState& ps = playerState();
    if (ps.fullscreen || ps.sideDialog != 0) return SideHit::Client;
    // The lower edge is exclusive: at scale 1.5 the 32 DIP band ends at 48 pixels, and y = 48 is
    // already client area.
    if (y < kSideCaptionDip * s && x < w - kSideWindowButtonsDip * s) return SideHit::Caption;
    return SideHit::Client;
}

// ---- tick ---------------------------------------------------------------------------------

void tickSidePanel() {
    PlayerState& ps = playerState();
    SideWindowOps& window = sideWindow();
    if (!window.visible()) return;
    const RectF& chip = ps.liveChipRect;
    if (ps.sideTab == 0 && ps.sideDialog == 0 && chip.width > 0 && ps.mpvActive &&
        !mpvProperties().paused.load()) {
        // Rounded outward with one spare pixel: a chip from 10.4 to 60.6 gives 10 to 62.
        // repaintsLiveChipOnly uses the same rounding; a larger box here would turn each tick into
        // a full repaint.
        window.invalidateBox({static_cast<int32_t>(std::floor(chip.x)),
                              static_cast<int32_t>(std::floor(chip.y)),
                              static_cast<int32_t>(std::ceil(chip.x + chip.width)) + 1,
                              static_cast<int32_t>(std::ceil(chip.y + chip.height)) + 1});
    }
    // Each full paint clears posterPending first, so these repaints stop once a paint no longer
    // sets it.
    if (ps.posterPending && ps.timerTicks % 4 == 0) invalidateSidePanel();
}

}  // namespace qv::player
