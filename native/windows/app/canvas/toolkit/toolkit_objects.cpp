#include "native/windows/app/canvas/toolkit/toolkit_objects.h"

namespace qv::canvas {

ToolkitObjects& toolkitObjects() { return InstalledSet<ToolkitObjects>::current(); }

ToolkitObjects* installObjects(ToolkitObjects* objects) {
    return InstalledSet<ToolkitObjects>::install(objects);
}

}  // namespace qv::canvas
