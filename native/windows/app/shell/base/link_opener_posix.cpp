// Natively there is no shell to hand addresses to.
#include "native/windows/app/shell/base/link_opener.h"

namespace qv {
ShellOpen systemShellOpen() { return nullptr; }
}  // namespace qv
