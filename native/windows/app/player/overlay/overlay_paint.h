// The overlay's paint over a PageCanvas, free of Windows calls: the order of
// its layers, the toast, the VIP prompt and the helpers every overlay
// painter shares. The window code (overlay_win.cpp) clears the bitmap, runs
// paintOverlayFrame and hands the bitmap to the window manager.
#pragma once

#include <cstdint>
#include <string_view>

#include "native/windows/app/canvas/toolkit/page_canvas.h"
#include "native/windows/app/player/overlay/overlay_regions.h"

namespace qv::player {

using canvas::rgb;

// Appends a region to the overlay's list.
void addRegion(const canvas::Rect& r, OverlayGroup group, int32_t index);
// A button's region: nothing when disabled (no click, no hover); a hovered
// one gets the white hover mark under what is drawn next.
void addOverlayHitRegion(canvas::PageCanvas& c, const canvas::Rect& r, OverlayGroup group,
                         bool enabled, float s, float markRadiusDip = 6);

// A menu's left edge: wanted, kept 4 DIP inside the overlay (the left bound
// wins when the overlay is too narrow).
float menuLeft(float wanted, float menuWidth, float overlayWidth, float s);

// Every layer of the overlay at w x h pixels and scale s, its regions
// recorded afresh in paint order.
void paintOverlayFrame(canvas::PageCanvas& c, float w, float h, float s, bool maximized);

void paintToast(canvas::PageCanvas& c, float w, float s, std::string_view text);
void paintVipPrompt(canvas::PageCanvas& c, float w, float h, float s);

}  // namespace qv::player
