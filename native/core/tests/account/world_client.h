// The engine's API client on a world of the fake service, for the account and
// online-report tests: the engine's own options and store callbacks
// (client_factory.cpp), with the world's entry in place of the built-in one.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "internal/apiclient/client.h"
#include "internal/apiclient/transport.h"
#include "internal/config/store.h"
#include "native/core/client_factory.h"
#include "tests/support/fake_world.h"

namespace qv::core::testing {

// Bootstrapped once before it is handed out. transport: the system transport
// when null.
inline std::shared_ptr<apiclient::Client> clientFor(
    const testsupport::FakeWorld& world, config::Store& store,
    std::shared_ptr<apiclient::HttpTransport> transport = nullptr) {
    apiclient::Options o = clientOptions(store);
    o.entryUrl = world.entry;
    o.diagnostics = [](const std::string&) {};
    o.transport = std::move(transport);
    auto client = apiclient::Client::New(std::move(o));
    auto r = client->bootstrap(client->clock().now() + std::chrono::seconds(40));
    if (r.error) ADD_FAILURE() << "bootstrap: " << r.error.text;
    return client;
}

}  // namespace qv::core::testing
