#include "native/windows/app/canvas/toolkit/toolkit_objects.h"

#include <atomic>

namespace qv::canvas {

namespace {

std::atomic<ToolkitObjects*> installed{nullptr};

ToolkitObjects& defaultObjects() {
    // Never destroyed: nothing of GDI+ is released after GDI+ has shut down.
    static ToolkitObjects* objects = new ToolkitObjects;
    return *objects;
}

}  // namespace

ToolkitObjects& toolkitObjects() {
    ToolkitObjects* o = installed.load(std::memory_order_acquire);
    return o ? *o : defaultObjects();
}

ToolkitObjects* installObjects(ToolkitObjects* objects) {
    return installed.exchange(objects, std::memory_order_acq_rel);
}

}  // namespace qv::canvas
