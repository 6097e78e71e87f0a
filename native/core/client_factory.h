// The options the engine builds its API client from (client_factory.cpp);
// newClient in engine.h is Client::New over these.
#pragma once

#include "internal/apiclient/client.h"
#include "internal/config/store.h"

namespace qv::core {

// Options from a snapshot of the store, with the built-in entry address and
// signing key, and the callbacks that write back to the store.
apiclient::Options clientOptions(config::Store& store);

}  // namespace qv::core
