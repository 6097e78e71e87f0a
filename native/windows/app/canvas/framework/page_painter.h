// PagePainter: the main window's per-paint context: the toolkit's Painter
// over the application state, with the widgets that place named edit fields.
//
// One paint of the main window, in this order:
//
//   GdiPageCanvas surface(gdiCanvas, images);       // toolkit
//   PagePainter p(surface, state);
//   p.setContentArea(contentArea, scrollOffset);   // origin, view, width, cursor
//   p.mouseX = ...; p.mouseY = ...;                // (-1, -1) under a dialog
//   beginFieldFrame();                             // text_fields.h
//   ... sidebar and header, recording into p.regions ...
//   pages::paintPage(p);                           // the current route's page
//   p.mouseX = ...; p.mouseY = ...;                // the real point again
//   pages::paintModalAndToast(p, width, height);   // the open dialog, the toast
//   endFieldFrame();
//   finishPaint(p);                                // regions -> hitRegions(), hover
#pragma once

#include <string_view>

#include "native/windows/app/canvas/toolkit/painter.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv::canvas {

class PagePainter : public Painter {
  public:
    PagePainter(PageCanvas& canvas, AppState& app);

    AppState* app;

    // ---- dialog forms (window coordinates; they place named fields) ------------------
    void drawInputBox(const Rect& r, std::string_view field, bool password,
                      std::string_view placeholder);
    void drawInputRow(float dialogX, float dialogWidth, float& rowY, std::string_view field,
                      bool password, std::string_view placeholder);
    void drawFieldLabel(const Rect& dialog, float& rowY, std::string_view label);

    // ---- the toast over every page and dialog; it records no region -----------------
    void paintToast(float clientWidth, float clientHeight);
};

// The regions of the last completed paint of the main window.
std::vector<HitRegion>& hitRegions();

// Index of the topmost region of hitRegions() that contains the point, -1
// when none does.
int32_t hitTest(int32_t x, int32_t y);

// The end of a paint: the painter's regions replace hitRegions(), and the
// state's hoverIndex is hit-tested again at its mouse point.
void finishPaint(PagePainter& painter);

// The main window's mouse move: stores the point in the state, and when the
// hovered region changed asks for a repaint of what leaving the old region
// and entering the new one changes (hoverRepaints of hit_regions.h).
void updateHover(WindowHandle mainWindow, AppState& state, int32_t x, int32_t y);

// Releases what the page layer holds between paints: the named fields (their
// controls and background brushes) and the hit regions; painting again later
// makes whatever it needs anew. The program's fields go with its main window
// and process; a test that shares one host window between tests calls this.
void releasePageCaches();

}  // namespace qv::canvas
