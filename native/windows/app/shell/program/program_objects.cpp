#include "native/windows/app/shell/program/program_objects.h"

namespace qv {

ProgramObjects& programObjects() { return InstalledSet<ProgramObjects>::current(); }

ProgramObjects* installObjects(ProgramObjects* objects) {
    return InstalledSet<ProgramObjects>::install(objects);
}

}  // namespace qv
