#include "native/windows/app/shell/base/base_objects.h"

#include <vector>

#include "native/windows/app/shell/base/image_cache.h"

namespace qv {

PostedClosures::~PostedClosures() {
    std::vector<Closure*> left(closures.begin(), closures.end());
    closures.clear();
    for (Closure* c : left) delete c;
}

namespace {

std::atomic<BaseObjects*> installed{nullptr};

BaseObjects& defaultObjects() {
    // Never destroyed: detached workers may still use it while the process exits.
    static BaseObjects* objects = new BaseObjects;
    return *objects;
}

}  // namespace

BaseObjects& baseObjects() {
    BaseObjects* o = installed.load(std::memory_order_acquire);
    return o ? *o : defaultObjects();
}

BaseObjects* installObjects(BaseObjects* objects) {
    return installed.exchange(objects, std::memory_order_acq_rel);
}

}  // namespace qv
