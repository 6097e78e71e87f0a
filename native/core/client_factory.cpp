// The engine's API client: options from a snapshot of the state store, and
// the callbacks through which the client writes back to the store.
#include "native/core/client_factory.h"

#include <memory>
#include <string>

#include "internal/apiclient/client.h"
#include "internal/config/store.h"
#include "internal/device/device.h"
#include "native/core/engine.h"

#ifndef QV_ENTRY_URL
#error "QV_ENTRY_URL must be set by the build"
#endif
#ifndef QV_EXCHANGE_KEY
#error "QV_EXCHANGE_KEY must be set by the build"
#endif

namespace qv::core {

namespace {

std::string trimmed(const std::string& s) { return std::string(apiclient::trimBlanks(s)); }

}  // namespace

apiclient::Options clientOptions(config::Store& store) {
    config::State st = store.snapshot();
    apiclient::Options o;
    o.entryUrl = QV_ENTRY_URL;
    o.domain = st.domain;
    o.deviceId = st.deviceId;
    o.signingKey = QV_EXCHANGE_KEY;
    o.userAgent = device::userAgent();
    o.deviceName = [] { return device::Name(); };
    o.tokenProvider = [&store] { return store.token(); };
    o.userIdProvider = [&store] { return store.auth().userId; };
    o.onDomainChange = [&store](const apiclient::AppConfig& c) {
        store.update([&c](config::State& s) {
            config::adoptConfig(s, c.domain, c.danmaku.get, c.danmaku.add);
        });
    };
    o.onUnauthorized = [&store](const std::string& tokenSent) {
        // Only the login that the failed call carried ends: a newer login made
        // while the call was under way stays.
        if (tokenSent.empty() || trimmed(store.token()) != tokenSent) return;
        store.update([&tokenSent](config::State& s) {
            if (trimmed(s.auth.token) == tokenSent) config::clearAuth(s);
        });
    };
    return o;
}

std::shared_ptr<apiclient::Client> newClient(config::Store& store) {
    return apiclient::Client::New(clientOptions(store));
}

}  // namespace qv::core
