// The bodies of qv_bootstrap and qv_request, callable on any client (tests
// run them against the fake service).
#pragma once

#include <functional>
#include <string>

#include "internal/apiclient/client.h"
#include "internal/config/store.h"

namespace qv::core {

// Runs the bootstrap with a 40 s deadline and returns the result JSON:
// {"config", "version" (or null), "domain", "auth", "error" when it failed}.
// onSuccess runs after a bootstrap that succeeded (the engine starts its
// online reporter there).
std::string bootstrap(apiclient::Client& client, const config::Store& store,
                      const std::function<void()>& onSuccess = {});

}  // namespace qv::core
