#include "native/windows/app/shell/model/model_objects.h"

#include <atomic>

namespace qv {

namespace {

std::atomic<ModelObjects*> installed{nullptr};

ModelObjects& defaultObjects() {
    // Never destroyed: a settings write may still drain while the process exits.
    static ModelObjects* objects = new ModelObjects;
    return *objects;
}

}  // namespace

ModelObjects& modelObjects() {
    ModelObjects* o = installed.load(std::memory_order_acquire);
    return o ? *o : defaultObjects();
}

ModelObjects* installObjects(ModelObjects* objects) {
    return installed.exchange(objects, std::memory_order_acq_rel);
}

AppState& AppState::instance() { return modelObjects().state; }

}  // namespace qv
