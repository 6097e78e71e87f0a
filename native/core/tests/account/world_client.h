// A world of the fake service for one test: its own entry and domain servers,
// users and counters, driven through the control API. Also the state store
// and API client a core call works with, wired the way the engine wires them
// but pointed at this world's entry.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>

#include "internal/apiclient/client.h"
#include "internal/apiclient/transport.h"
#include "internal/config/store.h"
#include "internal/device/device.h"

namespace qv::testing {

using Json = nlohmann::ordered_json;

class FakeWorld {
  public:
    explicit FakeWorld(Json options = Json::object()) {
        transport_ = apiclient::makeSystemTransport({}, apiclient::systemClock());
        const char* bin = std::getenv("QV_BINARY_DIR");
        if (bin == nullptr) {
            ADD_FAILURE() << "QV_BINARY_DIR is not set (run the test through ctest)";
            return;
        }
        std::ifstream in(std::filesystem::path(bin) / "fakeservice" / "port");
        std::string port;
        in >> port;
        if (port.empty()) {
            ADD_FAILURE() << "the fake service is not running (no port file)";
            return;
        }
        control_ = "http://127.0.0.1:" + port;
#ifdef QV_EXCHANGE_KEY
        options["exchange_key"] = QV_EXCHANGE_KEY;
#endif
        description = call("POST", "/__control/worlds", options.dump());
        id_ = description.value("id", "");
        entry = description.value("entry", "");
        if (id_.empty()) ADD_FAILURE() << "no world: " << description.dump();
    }
    ~FakeWorld() {
        if (!id_.empty()) call("DELETE", "/__control/worlds/" + id_, "");
    }
    FakeWorld(const FakeWorld&) = delete;
    FakeWorld& operator=(const FakeWorld&) = delete;

    Json switches(const Json& s) { return call("POST", world("/switches"), s.dump()); }
    Json stats() { return call("GET", world("/stats"), ""); }
    void clearStats() { call("DELETE", world("/stats"), ""); }
    Json state() { return call("GET", world("/state"), ""); }

    // Requests the world's servers got for "METHOD /app/v1/path".
    int count(const std::string& route) {
        Json by = stats()["by_route"];
        return by.contains(route) ? by[route].get<int>() : 0;
    }
    // The log entries of one path, oldest first.
    std::vector<Json> log(const std::string& path) {
        std::vector<Json> out;
        const Json all = stats();
        for (const Json& e : all["log"]) {
            if (e.value("path", "") == path) out.push_back(e);
        }
        return out;
    }

    Json description;
    std::string entry;

  private:
    std::string world(const std::string& tail) const { return "/__control/worlds/" + id_ + tail; }

    Json call(const std::string& method, const std::string& path, const std::string& body) {
        apiclient::HttpRequest req;
        req.method = method;
        req.url = control_ + path;
        if (!body.empty()) req.headers.push_back({"Content-Type", "application/json"});
        req.body = body;
        req.deadline = apiclient::systemClock()->now() + std::chrono::seconds(20);
        apiclient::HttpResponse resp;
        apiclient::Error e = transport_->send(req, resp);
        if (e) {
            ADD_FAILURE() << "control " << method << " " << path << ": " << e.text;
            return Json::object();
        }
        Json j = Json::parse(resp.body, nullptr, false);
        if (resp.status >= 300 || j.is_discarded()) {
            ADD_FAILURE() << "control " << method << " " << path << " -> " << resp.status << " "
                          << resp.body;
            return Json::object();
        }
        return j;
    }

    std::shared_ptr<apiclient::HttpTransport> transport_;
    std::string control_;
    std::string id_;
};

// A state.json of its own in a fresh temporary folder, removed afterwards.
class TempStore {
  public:
    TempStore() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() /
              ("qv-account-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        path = (dir / "state.json").string();
        std::string err;
        store = config::Store::loadAt(path, err);
        if (!store) ADD_FAILURE() << "store: " << err;
    }
    ~TempStore() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The file as written, parsed.
    Json file() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return Json::parse(ss.str(), nullptr, false);
    }

    std::filesystem::path dir;
    std::string path;
    std::unique_ptr<config::Store> store;
};

// The engine's client wiring (token and user id from the store, a 401 to a
// call with a token ends that login, configurations adopted into the store),
// on the world's entry. transport: the system transport when null.
inline std::shared_ptr<apiclient::Client> clientFor(
    const FakeWorld& world, config::Store& store,
    std::shared_ptr<apiclient::HttpTransport> transport = nullptr) {
    apiclient::Options o;
    o.entryUrl = world.entry;
    o.domain = store.snapshot().domain;
    o.deviceId = store.snapshot().deviceId;
#ifdef QV_EXCHANGE_KEY
    o.signingKey = QV_EXCHANGE_KEY;
#endif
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
        store.update([&tokenSent](config::State& s) {
            if (s.auth.token == tokenSent) config::clearAuth(s);
        });
    };
    o.diagnostics = [](const std::string&) {};
    o.transport = std::move(transport);
    auto client = apiclient::Client::New(std::move(o));
    auto r = client->bootstrap(client->clock().now() + std::chrono::seconds(40));
    if (r.error) ADD_FAILURE() << "bootstrap: " << r.error.text;
    return client;
}

}  // namespace qv::testing
