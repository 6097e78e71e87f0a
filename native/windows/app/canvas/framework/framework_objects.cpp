#include "native/windows/app/canvas/framework/framework_objects.h"

#include <atomic>

namespace qv::canvas {

namespace {

std::atomic<FrameworkObjects*> installed{nullptr};

FrameworkObjects& defaultObjects() {
    // Never destroyed, like the other layers' defaults.
    static FrameworkObjects* objects = new FrameworkObjects;
    return *objects;
}

}  // namespace

FrameworkObjects& frameworkObjects() {
    FrameworkObjects* o = installed.load(std::memory_order_acquire);
    return o ? *o : defaultObjects();
}

FrameworkObjects* installObjects(FrameworkObjects* objects) {
    return installed.exchange(objects, std::memory_order_acq_rel);
}

}  // namespace qv::canvas
