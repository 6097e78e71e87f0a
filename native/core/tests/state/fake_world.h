// One world of the loopback fake service (see tests/fakeservice/README.md),
// made through its control API for one test and closed again afterwards.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "internal/apiclient/clock.h"
#include "internal/apiclient/transport.h"
#include "internal/config/tests/test_env.h"

namespace qv::teststate {

// Makes a world on a fake service that is already running on this machine and deletes it on
// destruction. The constructor reads the control port from a file, posts to the control address
// and takes the id, entry and domains from the answer. When a step fails it returns early with the
// reason in error, so a user looks at error before the other members.
class FakeWorld {
  public:
    // Empty id and a reason in error when the service is not there.
    FakeWorld() {
        const std::string dir = testenv::getEnv("QV_BINARY_DIR");
        if (dir.empty()) {
            error = "QV_BINARY_DIR is not set (run through ctest)";
            return;
        }
        // Line ends are stripped below, because one left in place would end up in the middle of
        // the URL.
        std::string port = testenv::readBytes(testenv::pathOf(dir) / "fakeservice" / "port");
        while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
        if (port.empty()) {
            error = "no fake service control port under " + dir;
            return;
        }
        control_ = "http://127.0.0.1:" + port + "/__control/worlds";
        apiclient::HttpResponse r;
        if (!call("POST", control_, "{}", r)) return;
        // Exceptions are off: a body that is not JSON gives a discarded value, which is no object
        // and so takes the error branch.
        auto d = nlohmann::json::parse(r.body, nullptr, false);
        if (r.status != 201 || !d.is_object()) {
            error = "world not made: " + r.body;
            return;
        }
        id = d.value("id", "");
        entry = d.value("entry", "");
        for (const auto& x : d["domains"]) domains.push_back(x.get<std::string>());
    }
    ~FakeWorld() {
        apiclient::HttpResponse r;
        // An empty id means that there is no world to delete. A failed delete is ignored.
        if (!id.empty()) call("DELETE", control_ + "/" + id, "", r);
    }
    FakeWorld(const FakeWorld&) = delete;
    FakeWorld& operator=(const FakeWorld&) = delete;

    std::string id;
    std::string entry;
    std::vector<std::string> domains;
    std::string error;

  private:
    bool call(const std::string& method, const std::string& url, const std::string& body,
              apiclient::HttpResponse& out) {
        auto clock = apiclient::systemClock();
        auto http = apiclient::makeSystemTransport(apiclient::TransportOptions{}, clock);
        apiclient::HttpRequest req;
        req.method = method;
        req.url = url;
        req.body = body;
        req.headers = {{"Content-Type", "application/json"}};
        // The deadline is a point in time, not a duration, so it is taken from the same clock the
        // transport was given.
        req.deadline = clock->now() + std::chrono::seconds(20);
        apiclient::Error e = http->send(req, out);
        if (e) error = e.text;
        return !e;
    }

    std::string control_;
};

}  // namespace qv::teststate
