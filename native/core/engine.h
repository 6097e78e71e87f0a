// The one engine of the process and the small helpers every exported function
// shares. The engine is created by the first successful qv_init and never
// destroyed; only its client is replaced (settings that change how the
// service is reached rebuild it).
#pragma once

#include <atomic>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "internal/config/store.h"
#include "native/core/online_reporter.h"

namespace qv::apiclient {
class Client;
}

namespace qv::core {

struct Engine {
    std::unique_ptr<config::Store> store;
    // Idle until the first good bootstrap starts it.
    OnlineReporter reporter;
    // A first run's device id, its write and the client that carries it are
    // made beside the caller of qv_init (strong randomness is slow to gather
    // the first time); set once by qv_init, before the engine is published.
    std::shared_future<void> deviceIdMade;

    // Returns once the device id is in the store and in the client.
    void awaitDeviceId() const {
        if (deviceIdMade.valid()) deviceIdMade.wait();
    }
    // Every call that reaches the service comes through here, so none goes
    // out without the device id.
    std::shared_ptr<apiclient::Client> currentClient() const {
        awaitDeviceId();
        std::shared_lock lock(mu);
        return client;
    }
    void replaceClient(std::shared_ptr<apiclient::Client> c) {
        std::unique_lock lock(mu);
        client = std::move(c);
    }

  private:
    mutable std::shared_mutex mu;  // guards client only
    std::shared_ptr<apiclient::Client> client;
};

// Null until qv_init has succeeded; published with release/acquire.
Engine* engine();

// Builds the API client from the store's current state, with the callbacks
// that adopt configurations and end an expired login (client_factory.cpp).
std::shared_ptr<apiclient::Client> newClient(config::Store& store);

// A text argument of an exported function: null reads as "".
inline std::string arg(const char* p) { return p ? std::string(p) : std::string(); }

// A new NUL-terminated result buffer, released by qv_free.
char* coreString(std::string_view text);

// {"ok":false,"message":"序列化失败"}
extern const char* const kGenericReply;

// The text f(engine) gives, as a new result buffer; the generic reply before
// qv_init and when f throws.
template <typename F>
char* engineResult(F&& f) {
    Engine* e = engine();
    if (e == nullptr) return coreString(kGenericReply);
    try {
        return coreString(f(*e));
    } catch (const std::exception&) {
        return coreString(kGenericReply);
    }
}

}  // namespace qv::core
