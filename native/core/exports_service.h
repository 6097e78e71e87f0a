// The bodies of qv_bootstrap and qv_request, callable on any client (tests
// run them against the fake service).
#pragma once

#include <string>

#include "internal/apiclient/client.h"
#include "internal/config/store.h"

namespace qv::core {

// Runs the bootstrap with a 40 s deadline and returns the result JSON:
// {"config", "version" (or null), "domain", "auth", "error" when it failed}.
std::string bootstrap(apiclient::Client& client, const config::Store& store);

}  // namespace qv::core
