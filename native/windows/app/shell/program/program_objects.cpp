#include "native/windows/app/shell/program/program_objects.h"

#include <atomic>

namespace qv {

namespace {

std::atomic<ProgramObjects*> installed{nullptr};

ProgramObjects& defaultObjects() {
    // Never destroyed, like the other layers' defaults.
    static ProgramObjects* objects = new ProgramObjects;
    return *objects;
}

}  // namespace

ProgramObjects& programObjects() {
    ProgramObjects* o = installed.load(std::memory_order_acquire);
    return o ? *o : defaultObjects();
}

ProgramObjects* installObjects(ProgramObjects* objects) {
    return installed.exchange(objects, std::memory_order_acq_rel);
}

}  // namespace qv
