/*
 * Both functions forward to InstalledSet, so installing a set changes what later reads return.
 */
#include "native/windows/app/controller/controller_objects.h"

namespace qv {

ControllerObjects& controllerObjects() { return InstalledSet<ControllerObjects>::current(); }

ControllerObjects* installObjects(ControllerObjects* objects) {
    return InstalledSet<ControllerObjects>::install(objects);
}

}  // namespace qv
