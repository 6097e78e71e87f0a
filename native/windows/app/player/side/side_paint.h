// The side panel's paint over a PageCanvas, free of Windows calls: the frame
// (header, chips, action row, the clipped tab, bottom bar, window buttons,
// the open dialog), the repaint of the playing episode's cell alone, and the
// helpers the side-panel painters share. The window code (side_win.cpp)
// runs paintSidePanelFrame into the kept bitmap and copies it to the window.
//
//   colours        the panel's palette
//   regions        addSideHitRegion
//   flow           FlowItem, layoutFlow
//   buttons        paintPlayerButton, playerButtonWidth
//   texts          formatScore, oneDecimal, viewerText, favoriteCountText
//   the frame      paintSidePanelFrame, paintLiveChip
//
// Lengths are DIP times the scale s; positions are panel pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "native/windows/app/canvas/toolkit/canvas_clip.h"
#include "native/windows/app/canvas/toolkit/page_canvas.h"
#include "native/windows/app/player/overlay/overlay_paint.h"
#include "native/windows/app/player/side/side_regions.h"
#include "native/windows/app/shell/base/json_value.h"

namespace qv::player {

// ---- colours ------------------------------------------------------------------------------

namespace side {
inline constexpr canvas::Color kBackground = rgb(0x161A23);
inline constexpr canvas::Color kText = rgb(0xE6E8EE);
inline constexpr canvas::Color kAccent = rgb(0xFF4081);
inline constexpr canvas::Color kAccentHover = rgb(0xFF5991);
inline constexpr canvas::Color kSecondary = rgb(0xD1D5DB);
inline constexpr canvas::Color kMuted = rgb(0x9CA3AF);
inline constexpr canvas::Color kHint = rgb(0x6B7284);
inline constexpr canvas::Color kChip = rgb(0x23282F);
inline constexpr canvas::Color kChipHover = rgb(0x2E353E);
inline constexpr canvas::Color kAmber = rgb(0xFBBF24);
inline constexpr canvas::Color kBorder = rgb(0x2A3142);
inline constexpr canvas::Color kWhite = rgb(0xFFFFFF);
inline constexpr canvas::Color kCard = rgb(0x1A1E24);
inline constexpr canvas::Color kPlaceholder = rgb(0x242A3A);
}  // namespace side

inline constexpr float kSidePadDip = 16;
inline constexpr float kSideBottomBarDip = 50;
inline constexpr float kSideWheelStepDip = 60;
inline constexpr float kSideCaptionDip = 32;
inline constexpr float kSideWindowButtonsDip = 138;

// ---- regions ------------------------------------------------------------------------------

// Appends a region to sideRegions. With clipToView its vertical extent is
// cut to sideViewRect, and nothing is added when nothing is left.
void addSideHitRegion(const canvas::Rect& r, SideGroup group, int32_t index, bool clipToView);
// The same cut to any box (both ways): what shows of a region inside it.
void addSideHitRegionWithin(const canvas::Rect& r, SideGroup group, int32_t index,
                            const canvas::Rect& within);
bool sideHovered(SideGroup group, int32_t index = 0);

// ---- flow ---------------------------------------------------------------------------------

struct FlowItem {
    float width = 0;  // pixels
    std::function<void(const canvas::Rect&)> paint;
};

// Places the items left to right from (x, y), wrapping to a new row when an
// item would end beyond x + maxWidth (the first item of a row stays even
// when wider); returns the height used (0 without items).
float layoutFlow(float x, float y, float maxWidth, float itemHeight, float gapX, float gapY,
                 const std::vector<FlowItem>& items);

// ---- buttons ------------------------------------------------------------------------------

enum class PlayerButtonKind : int32_t { Default = 0, Primary = 1, Plain = 2, Danger = 3 };

float playerButtonWidth(canvas::PageCanvas& c, std::string_view text, float heightDip, float s);
// A text button at (x, y) pixels; when enabled its region (unclipped, or
// cut to *regionWithin) is appended. Returns its rectangle.
canvas::Rect paintPlayerButton(canvas::PageCanvas& c, float x, float y, std::string_view text,
                               PlayerButtonKind kind, float heightDip, SideGroup group,
                               int32_t index, bool enabled, float s,
                               const canvas::Rect* regionWithin = nullptr);

// ---- texts --------------------------------------------------------------------------------

// v with one decimal ("7.0"), the same text on every C library.
std::string oneDecimal(double v);
// A score or star value from the service kept on the stars' scale: NaN,
// infinities and negatives read 0, values above 10 read 10.
double starScale(double v);
// The first of "rating", "vod_score", "score" that is present and not an
// empty text, read as a number on the stars' scale, with one decimal.
std::string formatScore(const JsonValue& vod);
// "%d 人正在观看" up to 9999, else "%.1f 万人正在观看".
std::string viewerText(int32_t count);
// The favourite count of the button: the title's count plus the changes of
// this play, never below 0, formatted by formatCount.
std::string favoriteCountText(const JsonValue& vod, int32_t delta);
// A count from the service for display: never below 0.
int32_t shownCount(const JsonValue& value);

// ---- the frame ----------------------------------------------------------------------------

// The whole panel at w x h pixels and scale s, the tab and the dialog list
// within clip (panel pixels): its regions recorded afresh, posterPending,
// sideViewRect, sideContentHeight and liveChipRect updated.
void paintSidePanelFrame(canvas::PageCanvas& c, canvas::CanvasClip& clip, float w, float h, float s,
                         bool maximized);

// The playing episode's cell alone (the equaliser's step): the background
// under it and the cell, clipped to the view, over the frame painted last.
void paintLiveChip(canvas::PageCanvas& c, canvas::CanvasClip& clip, float s);

// Whether a repaint of box (panel pixels) needs only paintLiveChip: it lies
// within the playing cell widened by a pixel right and down, the episodes tab
// shows and no dialog is open.
bool repaintsLiveChipOnly(const PixelBox& box);

}  // namespace qv::player
