#include "native/windows/app/shell/base/base_objects.h"

#include <vector>

#include "native/windows/app/shell/base/image_cache.h"

namespace qv {

PostedClosures::~PostedClosures() {
    std::vector<Closure*> left(closures.begin(), closures.end());
    closures.clear();
    for (Closure* c : left) delete c;
}

BaseObjects& baseObjects() { return InstalledSet<BaseObjects>::current(); }

BaseObjects* installObjects(BaseObjects* objects) {
    return InstalledSet<BaseObjects>::install(objects);
}

}  // namespace qv
