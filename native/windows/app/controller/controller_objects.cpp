#include "native/windows/app/controller/controller_objects.h"

#include <atomic>

namespace qv {

namespace {

std::atomic<ControllerObjects*> installed{nullptr};

ControllerObjects& defaultObjects() {
    // Never destroyed, like the other layers' defaults.
    static ControllerObjects* objects = new ControllerObjects;
    return *objects;
}

}  // namespace

ControllerObjects& controllerObjects() {
    ControllerObjects* o = installed.load(std::memory_order_acquire);
    return o ? *o : defaultObjects();
}

ControllerObjects* installObjects(ControllerObjects* objects) {
    return installed.exchange(objects, std::memory_order_acq_rel);
}

}  // namespace qv
