// The control bar the overlay paints while the controls show: the title band,
// the bottom band with the progress bar and its time tip, the row of buttons
// with the danmaku group, the error text and the side-panel handle; the
// borderless window's three buttons; and fillColorSpec for danmaku colours.
// Lengths are DIP times the scale s; regions go to the overlay's list.
#pragma once

#include <string_view>
#include <vector>

#include "native/windows/app/canvas/toolkit/page_canvas.h"
#include "native/windows/app/player/player_state.h"

namespace qv::player {

inline constexpr const char* kDanmakuPlaceholder = "发条弹幕，回车发送";

void paintControlBar(canvas::PageCanvas& c, float w, float h, float s);

// Minimise, maximise or restore, and close at the top right of a window w
// pixels wide, appended to regions (the overlay's or the side panel's).
void paintWindowButtons(canvas::PageCanvas& c, float w, float s, int32_t hoverId,
                        std::vector<OverlayHitRegion>& regions, bool maximized);

// Fills r (rounded by radius, or the inscribed circle of a square r when
// ellipse is set) with a danmaku colour: "#RRGGBB", or a text naming a
// gradient, drawn left to right through its colours.
void fillColorSpec(canvas::PageCanvas& c, std::string_view colour, const canvas::Rect& r,
                   float radius, bool ellipse);

}  // namespace qv::player
