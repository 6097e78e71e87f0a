// A client wired to the scripted service and the fake clock, with what it
// reports (diagnostic lines, adopted configurations, ended logins) recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal/apiclient/client.h"
#include "internal/apiclient/tests/client/scripted_transport.h"

namespace qv::apiclient::testing {

// Builds a client whose transport, clock and callbacks are under the test's control. Tests set the
// entry, service or clock first and then call make(), which copies them into the options; later
// changes to these members need another make(). Token and user id are instead read through
// callbacks at the time of use. What the client reports is collected in lists behind one mutex.
inline const std::string kEntry = "https://entry.test";
inline const std::string kApi = "https://api.test";
inline const std::string kOther = "https://other.test";

class ClientTest : public ::testing::Test {
  protected:
    // Builds the client; call again after changing opts.
    void make(std::string storedDomain = kApi) {
        // The service must run on the same clock as the client, and a newly created one has to be
        // told again, so this is done on each build.
        service->useClock(clock);
        Options o;
        o.entryUrl = entry;
        o.domain = std::move(storedDomain);
        o.deviceId = "0123456789abcdef0123456789abcdef";
        o.signingKey = "quorvex-test-exchange-key-0000001";
        o.transport = service;
        o.clock = clock;
        o.userAgent = "Lumavo PC App/1.0.6 (windows; amd64)";
        o.deviceName = [] { return std::string("box (Windows amd64)"); };
        // Captures the fixture, not the value, so a token set after make() is seen by the next
        // request.
        o.tokenProvider = [this] {
            std::lock_guard l(mu);
            return token;
        };
        o.userIdProvider = [this] {
            std::lock_guard l(mu);
            return userId;
        };
        // Stores a copy per report, so the size of the list tells how often a domain was adopted.
        o.onDomainChange = [this](const AppConfig& c) {
            std::lock_guard l(mu);
            adopted.push_back(c);
        };
        o.onUnauthorized = [this](const std::string& sent) {
            std::lock_guard l(mu);
            unauthorized.push_back(sent);
        };
        o.diagnostics = [this](const std::string& line) {
            std::lock_guard l(mu);
            lines.push_back(line);
        };
        client = Client::New(std::move(o));
    }

    // Diagnostic lines without their date and time.
    std::vector<std::string> diagTexts() {
        std::lock_guard l(mu);
        std::vector<std::string> out;
        // Date, time and the two blanks take 10 + 1 + 8 + 1 = 20 characters; a line no longer than
        // that is kept whole.
        for (const auto& s : lines) out.push_back(s.size() > 20 ? s.substr(20) : s);
        return out;
    }

    std::string call(const std::string& method, const std::string& path,
                     const std::string& query = "", const std::string& body = "") {
        return client->request(method, path, query, body);
    }

    static Json parsed(const std::string& text) { return Json::parse(text); }

    // The entry answers its configuration (naming domain) on every call.
    void entryNames(const std::string& domain) {
        // The domain is captured by value because the handler outlives this call.
        service->on(kEntry + "/app/v1/config", [domain](const Call&) {
            return ok(R"({"categories":[],"tv_categories":[],"domain":")" + domain +
                      R"(","danmaku":{"get":"","add":""}})");
        });
    }

    std::string entry = kEntry;
    std::shared_ptr<ScriptedService> service = std::make_shared<ScriptedService>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // Null until make() has run.
    std::shared_ptr<Client> client;

    // Guards the token, the user id and the three lists, as callbacks may run on several threads
    // at once.
    std::mutex mu;
    std::string token;
    int64_t userId = 0;
    std::vector<AppConfig> adopted;
    std::vector<std::string> unauthorized;
    std::vector<std::string> lines;
};

}  // namespace qv::apiclient::testing
