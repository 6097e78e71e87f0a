// A state store of its own for one test: state.json in a fresh temporary
// folder, removed afterwards.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "internal/config/store.h"
#include "tests/support/test_env.h"

namespace qv::testsupport {

class TempStore {
  public:
    TempStore() { reopen(); }

    // Loads the store again from the file as it stands now.
    void reopen();
    // The file as written, parsed; null when it is missing or not JSON.
    nlohmann::ordered_json file() const;

    testenv::TempDir dir;
    const std::string path = testenv::utf8Of(dir.path() / "state.json");
    std::unique_ptr<config::Store> store;
};

}  // namespace qv::testsupport
