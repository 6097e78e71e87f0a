// Host name on POSIX systems.
#include <unistd.h>

#include "internal/device/device.h"

namespace qv::device {

std::optional<std::string> readHostName() {
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return std::nullopt;
    return std::string(buf);
}

}  // namespace qv::device
