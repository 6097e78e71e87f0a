/*
 * Loads the store from path and separately parses the same file, so a test can compare memory with
 * disk.
 */
#include "tests/support/temp_store.h"

#include <gtest/gtest.h>

namespace qv::testsupport {

void TempStore::reopen() {
    std::string err;
    store = config::Store::loadAt(path, err);
    // Not fatal: the test continues with store null.
    if (!store) ADD_FAILURE() << "store at " << path << ": " << err;
}

nlohmann::ordered_json TempStore::file() const {
    auto j =
        nlohmann::ordered_json::parse(testenv::readBytes(testenv::pathOf(path)), nullptr, false);
    return j.is_discarded() ? nlohmann::ordered_json() : j;
}

}  // namespace qv::testsupport
