// The danmaku input box: a real edit control in a small popup of its own
// (the host) laid exactly over the input area the control bar paints, while
// the user types or while it holds text. Where and when it shows is decided
// here; the windows themselves are danmaku_input_win.h behind
// PlayerWindowOps. The host exists when PlayerState::danmakuHost is set.
//
//   danmakuHostPlacement   where the host goes (or that it hides)
//   placeDanmakuInput      shows and moves the host, or hides it
//   openDanmakuInput       a release on the input box: the host up, focused
//   leaveDanmakuInput      the keyboard back to the player window
#pragma once

#include <cstdint>

#include "native/windows/app/player/player_state.h"

namespace qv::player {

inline constexpr float kDanmakuHostHeightDip = 22;
inline constexpr float kDanmakuEditHeightDip = 18;

struct DanmakuHostPlacement {
    bool shown = false;
    PixelBox host;                        // screen pixels
    int32_t editTop = 0, editHeight = 0;  // the edit inside the host, as wide as it
};

// The host over danmakuInputRect at scale s, whatever the conditions.
DanmakuHostPlacement danmakuHostBox(const PlayerState& ps, float scale);
// Shown only while the player window is shown, the controls and chrome are
// up, the bar has room for the input, no VIP prompt is open, the input area
// is wider than 4 pixels, and the edit has the keyboard or holds text.
DanmakuHostPlacement danmakuHostPlacement(const PlayerState& ps, bool playerShown, float scale,
                                          bool inputFocused, bool inputHasText);

void placeDanmakuInput();
void openDanmakuInput();
void leaveDanmakuInput();

}  // namespace qv::player
