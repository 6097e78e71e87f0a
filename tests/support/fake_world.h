// One world of the loopback fake service (tests/fakeservice/README.md) for
// one test: its own entry, domain and danmaku servers, users and counters,
// made through the control API over the real HTTP transport and closed again
// by the destructor. A control call that fails fails the test and leaves its
// reason in error.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "internal/apiclient/transport.h"

namespace qv::testsupport {

using Json = nlohmann::ordered_json;

class FakeWorld {
  public:
    // options: "domains" and any switches, applied at creation and again by
    // reset. The build's exchange key is added.
    explicit FakeWorld(Json options = Json::object());
    ~FakeWorld();
    FakeWorld(const FakeWorld&) = delete;
    FakeWorld& operator=(const FakeWorld&) = delete;

    // Merges switches in; the reply lists all switches now set.
    Json switches(const Json& s);
    // A JSON text would become one JSON string: parse it first.
    Json switches(const std::string&) = delete;
    Json switches(const char*) = delete;
    // Counters and the request log.
    Json stats();
    // Clears the counters and the log only.
    void clearStats();
    // Service-side data: "reports", "email_codes_sent", "danmaku", "tokens".
    Json state();
    // Switches, stats, sessions and data back to the world as it was made.
    void reset();

    // Requests the world's servers got for "METHOD /app/v1/path".
    int count(const std::string& route);
    // Blocks until the world has had n requests of path (the service bounds
    // the wait at 15 s); false when they did not come.
    bool waitFor(const std::string& path, int n = 1);
    // The log entries of one path, oldest first.
    std::vector<Json> log(const std::string& path);

    std::string entry;
    std::vector<std::string> domains;
    std::string danmakuGet;
    std::string danmakuAdd;
    std::string error;

  private:
    std::string world(const std::string& tail) const;
    // The reply's JSON; an empty object after a failure.
    Json call(const std::string& method, const std::string& path, const std::string& body);
    void fail(const std::string& reason);

    std::unique_ptr<apiclient::HttpTransport> http_;
    std::string control_;
    std::string id_;
};

}  // namespace qv::testsupport
