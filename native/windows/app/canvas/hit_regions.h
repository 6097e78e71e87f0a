// Hit regions: the clickable rectangles of the last completed paint of the
// main window, each with the Action a click on it runs. Clicks, hover and the
// slider drag between two paints are resolved against this list.
#pragma once

#include <cstdint>
#include <vector>

#include "native/windows/app/canvas/action.h"
#include "native/windows/app/canvas/geometry.h"
#include "native/windows/app/shell/platform.h"

namespace qv {
class AppState;
}

namespace qv::canvas {

struct HitRegion {
    Rect rect;  // window pixels
    Action action;
    int32_t id = 0;  // names the region for its painter; nothing dispatches on it
};

// The last paint's regions in recording order: later ones lie on top.
std::vector<HitRegion>& hitRegions();

// Index of the topmost region of hitRegions() that contains the point, -1
// when none does.
int32_t hitTest(int32_t x, int32_t y);
int32_t hitTest(const std::vector<HitRegion>& regions, int32_t x, int32_t y);

// The main window's mouse move: stores the point in the state, and when the
// hovered region changed asks for a repaint: the whole window without a
// dialog; with one, only the old and new regions' rects grown to whole
// pixels (backdrop and box, kinds 0 and CancelDialog, are skipped).
void updateHover(WindowHandle mainWindow, AppState& state, int32_t x, int32_t y);

// The rectangle updateHover repaints for a region: floor/ceil outwards, then
// one more pixel on every side.
struct PixelRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PixelRect&) const = default;
};
PixelRect hoverRepaintRect(const Rect& r);

// The slider value of a point x on the danmaku opacity slider: 20 to 100 in
// steps of 5, from the slider's rect and its inset.
int32_t sliderValueAt(const Rect& slider, float inset, float x);

}  // namespace qv::canvas
