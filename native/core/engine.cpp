// Engine start-up (qv_init) and the exported functions that read the engine
// or need nothing of it: qv_auth, qv_settings, qv_user_agent, qv_online_*.
#include "native/core/engine.h"

#include <atomic>
#include <mutex>

#include "internal/apiclient/crypto.h"
#include "internal/config/store.h"
#include "internal/device/device.h"
#include "native/core/qv_core.h"

namespace qv::core {

namespace {

std::atomic<Engine*> theEngine{nullptr};
std::mutex startMu;

// What the library readies before it serves its first call: libgcrypt and the
// user-agent text. Every call that may come first goes through here.
void prepare() {
    static std::once_flag once;
    std::call_once(once, [] {
        apiclient::crypto::ensureInit();
        (void)device::userAgent();
    });
}

// Loads the store, gives a first run its device id and builds the client.
// "" on success (also when the engine already exists), else the error text.
std::string start() {
    prepare();
    if (engine() != nullptr) return "";
    // qv_init comes from one thread; the lock only keeps a careless second
    // caller from making a second engine.
    std::lock_guard lock(startMu);
    if (engine() != nullptr) return "";

    std::string err;
    std::unique_ptr<config::Store> store = config::Store::load(err);
    if (!store) return err;
    auto* e = new Engine;  // lives as long as the process
    e->store = std::move(store);
    // A failed write below leaves the state in memory; the next start tries
    // again.
    if (e->store->snapshot().deviceId.empty()) {
        // A first run (or a broken file without a readable id): the id and
        // the fresh file come from a thread of their own; the client is built
        // once the id is there.
        e->deviceIdMade = std::async(std::launch::async, [e] {
                              const std::string id = device::NewDeviceID();
                              e->store->update([&id](config::State& s) {
                                  if (s.deviceId.empty()) s.deviceId = id;
                              });
                              e->replaceClient(newClient(*e->store));
                          }).share();
    } else {
        // A broken file is replaced by a fresh one that keeps its device id.
        if (e->store->brokenFile()) e->store->update([](config::State&) {});
        e->replaceClient(newClient(*e->store));
    }
    theEngine.store(e, std::memory_order_release);
    return "";
}

}  // namespace

Engine* engine() { return theEngine.load(std::memory_order_acquire); }

}  // namespace qv::core

using namespace qv;

extern "C" {

char* qv_init(void) {
    std::string err = core::start();
    return err.empty() ? nullptr : core::coreString(err);
}

char* qv_auth(void) {
    return core::engineResult([](core::Engine& e) { return config::authJson(e.store->auth()); });
}

char* qv_settings(void) {
    return core::engineResult(
        [](core::Engine& e) { return config::settingsJson(e.store->settings()); });
}

char* qv_user_agent(void) {
    core::prepare();
    return core::coreString(device::userAgent());
}

// The online reporter is not part of the engine yet: both calls change
// nothing, before qv_init and after it.
void qv_online_active(int active) {
    core::Engine* e = core::engine();
    if (e == nullptr) return;
    e->reporter.setActive(active != 0);
}

void qv_online_tick(void) {
    core::Engine* e = core::engine();
    if (e == nullptr) return;
    e->reporter.tick();
}

void qv_online_stop(void) {
    core::Engine* e = core::engine();
    if (e == nullptr) return;
    // Called as the program ends: a first run's file is written by then.
    e->awaitDeviceId();
    e->reporter.stop();
}

}  // extern "C"
