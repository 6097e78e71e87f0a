// The engine's client options: what they take from the store, and how the
// callbacks write back to it.
#include <gtest/gtest.h>

#include "internal/device/device.h"
#include "native/core/client_factory.h"
#include "tests/support/temp_store.h"

namespace qv::core::testing {
namespace {

using apiclient::Json;
using testsupport::TempStore;

config::Auth loginWith(const std::string& token) {
    config::Auth a;
    a.token = token;
    a.userId = 1001;
    a.username = "tester";
    return a;
}

TEST(ClientOptions, TakenFromTheStoreAndTheBuild) {
    TempStore tmp;
    auto& store = tmp.store;
    store->update([](config::State& s) {
        s.deviceId = "0123456789abcdef0123456789abcdef";
        s.domain = "https://api.test";
        config::setAuth(s, loginWith("tok-1"));
    });
    apiclient::Options o = clientOptions(*store);
    EXPECT_EQ(o.entryUrl, QV_ENTRY_URL);
    EXPECT_EQ(o.signingKey, QV_EXCHANGE_KEY);
    EXPECT_EQ(o.domain, "https://api.test");
    EXPECT_EQ(o.deviceId, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(o.userAgent, device::userAgent());
    EXPECT_EQ(o.deviceName(), device::Name());
    EXPECT_EQ(o.tokenProvider(), "tok-1");
    EXPECT_EQ(o.userIdProvider(), 1001);
    store->update([](config::State& s) { config::clearAuth(s); });
    EXPECT_EQ(o.tokenProvider(), "");  // read anew at every call
    EXPECT_EQ(o.userIdProvider(), 0);
}

TEST(ClientOptions, UnauthorizedEndsOnlyTheLoginThatWasSent) {
    struct Case {
        const char* name;
        std::string stored, sent;
        bool ended;
    } cases[] = {
        {"the failed call carried the stored token", "tok-1", "tok-1", true},
        {"stored with blanks around it", " tok-1 ", "tok-1", true},
        {"a newer login came meanwhile", "tok-2", "tok-1", false},
        {"nobody is logged in", "", "tok-1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempStore tmp;
        auto& store = tmp.store;
        store->update([&](config::State& s) { config::setAuth(s, loginWith(c.stored)); });
        clientOptions(*store).onUnauthorized(c.sent);
        EXPECT_EQ(store->auth().token, c.ended ? "" : c.stored);
        EXPECT_EQ(store->auth().username, c.ended ? "" : "tester");
    }
}

TEST(ClientOptions, AdoptedConfigurationIsStored) {
    TempStore tmp;
    auto& store = tmp.store;
    apiclient::AppConfig c;
    c.domain = "https://new.test/";
    c.danmaku = {"https://dm.test/get/", ""};
    clientOptions(*store).onDomainChange(c);
    Json file = tmp.file();
    EXPECT_EQ(file["domain"], "https://new.test");
    EXPECT_EQ(file["danmaku_get"], "https://dm.test/get");
    EXPECT_EQ(file["danmaku_add"], "");  // empty values leave the stored one
}

}  // namespace
}  // namespace qv::core::testing
