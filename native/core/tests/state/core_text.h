// Taking a result of the core: copied out and released with qv_free once.
#pragma once

#include <string>

#include "native/core/qv_core.h"

namespace qv::teststate {

// The text of a result, "" for a null result.
inline std::string take(char* p) {
    std::string s = p ? std::string(p) : std::string();
    qv_free(p);
    return s;
}

}  // namespace qv::teststate
