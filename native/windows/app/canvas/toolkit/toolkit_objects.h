// The drawing toolkit's process-wide objects in one set (see
// shell/base/base_objects.h): the blurred backdrops. The GDI+ backend's kept
// fonts and formats are graphics objects of the base set, so that they go
// before GDI+ shuts down.
#pragma once

#include <memory>

#include "native/windows/app/canvas/toolkit/backdrop_cache.h"
#include "native/windows/app/shell/base/base_objects.h"

namespace qv::canvas {

struct ToolkitObjects {
    BackdropCache backdrops;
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
