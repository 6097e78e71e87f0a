#include "native/windows/app/canvas/framework/framework_objects.h"

namespace qv::canvas {

FrameworkObjects& frameworkObjects() { return InstalledSet<FrameworkObjects>::current(); }

FrameworkObjects* installObjects(FrameworkObjects* objects) {
    return InstalledSet<FrameworkObjects>::install(objects);
}

}  // namespace qv::canvas
