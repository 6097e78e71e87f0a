// Painting the main window: the sidebar, the header, the content area (the
// current page, or the connecting and connection-failure screens), the
// mini-player bar, the search suggestions, the user menu, then the dialog
// and toast layer. Plain C++ over the page painter, so the layout and the
// regions it records can be checked through a recording canvas;
// main_paint_win.cpp has the back buffer and the GDI+ canvas of WM_PAINT.
//
//   login-dialog repaint loginDialogBox, paintsLoginDialogOnly
//   wheel repaint        contentClipRect, ScrollRepaint, planScroll
//   layers               paintMainWindow, paintLoginDialogLayer
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/canvas_clip.h"
#include "native/windows/app/canvas/toolkit/frame_marks.h"
#include "native/windows/app/canvas/toolkit/geometry.h"
#include "native/windows/app/canvas/toolkit/hit_regions.h"
#include "native/windows/app/canvas/toolkit/page_canvas.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/sidebar.h"

namespace qv::regions {

// The frame of the main window: the header, the sidebar, the mini-player bar,
// the user menu and the search suggestions.
// clang-format off
#define QV_FRAME_REGIONS(ID, RANGE) \
    ID(kBack, 1) \
    ID(kForward, 2) \
    ID(kClearSearch, 3) \
    ID(kHeaderSettings, 4) \
    ID(kUserButton, 5) \
    ID(kLoginButton, 6) \
    ID(kRetry, 7) \
    ID(kNetworkSettings, 8) \
    RANGE(kSidebar, 10, 16) \
    ID(kMiniPause, 30) \
    ID(kMiniShowPlayer, 31) \
    ID(kMiniClose, 32) \
    ID(kUserMenuBackdrop, 40) \
    RANGE(kUserMenu, 50, 10) \
    RANGE(kSuggestions, 200, 100)
// clang-format on
QV_REGION_IDS(QV_FRAME_REGIONS, kFrameRegions)

}  // namespace qv::regions

namespace qv {

// ---- login-dialog repaint --------------------------------------------------------------

// The login dialog's box for its mode in a client area of W x H pixels.
canvas::Rect loginDialogBox(LoginMode mode, float clientWidth, float clientHeight, float scale);

// True when a repaint of clip (window pixels; empty when clipEmpty) needs only
// the dialog layer: the login dialog is open, no update holds the window, and
// the clip lies inside the dialog's box less 16 DIP on every side.
bool paintsLoginDialogOnly(const AppState& state, const canvas::Rect& clip, bool clipEmpty,
                           float clientWidth, float clientHeight);

// ---- wheel repaint -------------------------------------------------------------------

// The clip the content area (the page) is painted in, in window pixels.
canvas::Rect contentClipRect(const AppState& state, float clientWidth, float clientHeight);

// A wheel step that moves the kept frame instead of painting it again: the
// content area's whole pixels move up by the shift (down for a negative one),
// and only the boxes are painted anew. The boxes lie within the content and
// do not overlap.
struct ScrollRepaint {
    bool moves = false;  // false: paint the whole window again
    canvas::PixelRect content;
    std::vector<canvas::PixelRect> boxes;
};

// The repaint of a wheel step that scrolled the page by shift pixels (the
// offset grew by it), from the marks of the frame the window shows and of
// the frame after the step: the strip that comes into view, and wherever
// the frame shown, moved with the page, differs from the new one (a card
// that the page leaves out at its edges, a hover that moved off a card, a
// toast that stays where it is). Nothing moves under a dialog, or when the
// step is as tall as the page's view.
ScrollRepaint planScroll(const AppState& state, const std::vector<canvas::FrameMark>& shown,
                         const std::vector<canvas::FrameMark>& next, float clientWidth,
                         float clientHeight, int32_t shift);

// ---- layers ------------------------------------------------------------------------

// A whole paint of a W x H client area, from the background to the toast; the
// painter's regions then replace hitRegions() and the hover is tested again.
// clip: the content area's clip (window pixels); logo: the sidebar's
// picture, or nothing for the text "Lumavo".
void paintMainWindow(canvas::PagePainter& painter, canvas::CanvasClip& clip, float clientWidth,
                     float clientHeight, const std::optional<canvas::PageImage>& logo);

// A repaint inside the login dialog: the named-field frame and the dialog and
// toast layer only, then the regions as above.
void paintLoginDialogLayer(canvas::PagePainter& painter, float clientWidth, float clientHeight);

}  // namespace qv
