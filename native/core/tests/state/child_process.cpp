// Starting this test program again as a child and waiting for it.
#include "native/core/tests/state/child_process.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

#include "native/core/tests/state/spawn_self.h"
#include "tests/support/test_env.h"

namespace qv::teststate {

namespace {
// Runs this test program again under a gtest filter and learns from a marker file whether a
// scenario really ran. runChild sets two environment variables, spawns the child and blanks them;
// in the child, inChild reads the flag and TearDown appends to the marker. The variables belong to
// the whole process, so calls of runChild must not overlap.
const char* const kChildFlag = "QV_STATE_CHILD";
const char* const kMarker = "QV_STATE_CHILD_MARKER";
}  // namespace

void ChildScenario::TearDown() {
    if (!inChild() || HasFailure() || IsSkipped()) return;
    const std::string marker = testenv::getEnv(kMarker);
    if (marker.empty()) return;
    std::ofstream(testenv::pathOf(marker), std::ios::app) << "ran\n";
}

bool inChild() {
    const char* v = std::getenv(kChildFlag);
    return v != nullptr && std::string(v) == "1";
}

int runChild(const std::string& filter) {
    std::random_device rd;
    const std::filesystem::path marker =
        std::filesystem::temp_directory_path() /
        ("qv-child-" + std::to_string(rd()) + std::to_string(rd()));
    testenv::setEnv(kChildFlag, "1");
    testenv::setEnv(kMarker, testenv::utf8Of(marker));
    const std::string arg = "--gtest_filter=" + filter;
    int code = spawnSelf(arg);
    testenv::setEnv(kChildFlag, "");
    testenv::setEnv(kMarker, "");
    std::error_code ec;
    const bool ran = std::filesystem::exists(marker, ec);
    std::filesystem::remove(marker, ec);
    // gtest exits with 0 when a filter matches nothing, so without this check a misspelt filter
    // would pass.
    if (code == 0 && !ran) return -2;
    return code;
}

}  // namespace qv::teststate
