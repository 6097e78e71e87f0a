// The page framework's process-wide objects in one set (see
// shell/base/base_objects.h): the region list of the last paint and the
// registry of the named edit fields.
#pragma once

#include <vector>

#include "native/windows/app/canvas/framework/text_fields.h"
#include "native/windows/app/canvas/toolkit/hit_regions.h"
#include "native/windows/app/shell/model/model_objects.h"

namespace qv::canvas {

struct FrameworkObjects {
    std::vector<HitRegion> regions;
    TextFieldRegistry fields;
};

// The installed set; a default one until a set is installed.
FrameworkObjects& frameworkObjects();
// Makes objects the installed set (null: the default); returns the one replaced.
FrameworkObjects* installObjects(FrameworkObjects* objects);

// Fresh base, toolkit, model and framework objects for the scope's lifetime.
struct FreshFramework {
    FreshModel below;
    FreshSet<FrameworkObjects> framework;
};

}  // namespace qv::canvas
