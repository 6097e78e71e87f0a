// The drawing toolkit's process-wide objects in one set (see
// shell/base/base_objects.h): the blurred backdrops and the GDI+ backend's
// kept fonts and formats. The GDI+ ones must go before GDI+ shuts down:
// releaseCanvasCaches() empties them at shut-down, and a test's fresh set
// ends while its GDI+ session still runs.
#pragma once

#include <memory>

#include "native/windows/app/canvas/toolkit/backdrop_cache.h"
#include "native/windows/app/shell/base/base_objects.h"

namespace qv::canvas {

// The GDI+ backend's kept objects (Windows tree: gdi_canvas_win.cpp,
// gdi_page_canvas_win.cpp), made on first use.
struct GdiCanvasCaches;
struct GdiPageObjects;

struct ToolkitObjects {
    BackdropCache backdrops;
    // Declared in this order so the page fonts, made from the families, go first.
    std::shared_ptr<GdiCanvasCaches> gdiCanvas;
    std::shared_ptr<GdiPageObjects> gdiPage;
};

// The installed set; a default one until a set is installed.
ToolkitObjects& toolkitObjects();
// Makes objects the installed set (null: the default); returns the one replaced.
ToolkitObjects* installObjects(ToolkitObjects* objects);

// Fresh base and toolkit objects for the scope's lifetime.
struct FreshToolkit {
    FreshBase base;
    FreshSet<ToolkitObjects> toolkit;
};

}  // namespace qv::canvas
