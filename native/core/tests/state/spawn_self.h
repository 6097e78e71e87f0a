// Runs this very program again with one argument and waits for it; the child
// inherits the environment. Returns its exit code, -1 when it did not start.
#pragma once

#include <string>

namespace qv::teststate {

int spawnSelf(const std::string& arg);

}  // namespace qv::teststate
