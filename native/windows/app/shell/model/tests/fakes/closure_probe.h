// A closure that counts how often it ran and when its last copy was
// destroyed, for the tests of posting to the UI thread.
#pragma once

#include <memory>

#include "native/windows/app/shell/base/platform.h"

namespace qv::shelltest {

// Shared by every copy of one closure; counts when the last copy is gone.
struct Token {
    explicit Token(int* destroyed) : destroyed(destroyed) {}
    ~Token() { ++*destroyed; }
    int* destroyed;
};

struct Probe {
    int ran = 0;
    int destroyed = 0;
    Closure closure() {
        auto token = std::make_shared<Token>(&destroyed);
        return [this, token] { ++ran; };
    }
};

}  // namespace qv::shelltest
