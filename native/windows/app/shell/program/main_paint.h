// Painting the main window: the sidebar, the header, the content area (the
// current page, or the connecting and connection-failure screens), the
// mini-player bar, the search suggestions, the user menu, then the dialog
// and toast layer. Plain C++ over the page painter, so the layout and the
// regions it records can be checked through a recording canvas;
// main_paint_win.cpp has the back buffer and the GDI+ canvas of WM_PAINT.
//
//   clip seam            ContentClip
//   login-dialog repaint loginDialogBox, paintsLoginDialogOnly
//   layers               paintMainWindow, paintLoginDialogLayer
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/geometry.h"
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

// ---- clip seam ---------------------------------------------------------------------

// The canvas clip the content area is painted in (window pixels).
class ContentClip {
  public:
    virtual ~ContentClip() = default;
    virtual void clipTo(const canvas::Rect& r) = 0;
    virtual void restore() = 0;
};

// ---- login-dialog repaint --------------------------------------------------------------

// The login dialog's box for its mode in a client area of W x H pixels.
canvas::Rect loginDialogBox(LoginMode mode, float clientWidth, float clientHeight, float scale);

// True when a repaint of clip (window pixels; empty when clipEmpty) needs only
// the dialog layer: the login dialog is open, no update holds the window, and
// the clip lies inside the dialog's box less 16 DIP on every side.
bool paintsLoginDialogOnly(const AppState& state, const canvas::Rect& clip, bool clipEmpty,
                           float clientWidth, float clientHeight);

// ---- layers ------------------------------------------------------------------------

// A whole paint of a W x H client area, from the background to the toast; the
// painter's regions then replace hitRegions() and the hover is tested again.
// logo: the sidebar's picture, or nothing for the text "Lumavo".
void paintMainWindow(canvas::PagePainter& painter, ContentClip& clip, float clientWidth,
                     float clientHeight, const std::optional<canvas::PageImage>& logo);

// A repaint inside the login dialog: the named-field frame and the dialog and
// toast layer only, then the regions as above.
void paintLoginDialogLayer(canvas::PagePainter& painter, float clientWidth, float clientHeight);

}  // namespace qv
