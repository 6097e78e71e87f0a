// One world of the fake service (its own entry, domains and counters) for a
// test, driven through the control API over the real HTTP transport, and a
// state store in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "internal/apiclient/client.h"
#include "internal/apiclient/transport.h"
#include "internal/config/store.h"

namespace qv::core::testing {

using apiclient::Json;

class FakeWorld {
  public:
    explicit FakeWorld(Json options = Json::object()) {
        http_ = apiclient::makeSystemTransport({}, apiclient::systemClock());
        const char* bin = std::getenv("QV_BINARY_DIR");
        if (bin == nullptr) {
            ADD_FAILURE() << "QV_BINARY_DIR is not set (run through ctest)";
            return;
        }
        std::ifstream in(std::filesystem::path(bin) / "fakeservice" / "port");
        std::string port;
        in >> port;
        if (port.empty()) {
            ADD_FAILURE() << "the fake service is not running";
            return;
        }
        control_ = "http://127.0.0.1:" + port;
        options["exchange_key"] = QV_EXCHANGE_KEY;
        Json d = call("POST", "/__control/worlds", options);
        id_ = d.value("id", "");
        entry = d.value("entry", "");
        danmakuGet = d.value("danmaku_get", "");
        for (const auto& x : d.value("domains", Json::array())) domains.push_back(x);
        if (id_.empty()) ADD_FAILURE() << "no world: " << d.dump();
    }
    ~FakeWorld() {
        if (!id_.empty()) call("DELETE", "/__control/worlds/" + id_, nullptr);
    }
    FakeWorld(const FakeWorld&) = delete;
    FakeWorld& operator=(const FakeWorld&) = delete;

    void switches(const Json& s) { call("POST", "/__control/worlds/" + id_ + "/switches", s); }
    Json stats() { return call("GET", "/__control/worlds/" + id_ + "/stats", nullptr); }
    void clearStats() { call("DELETE", "/__control/worlds/" + id_ + "/stats", nullptr); }

    std::string entry;
    std::vector<std::string> domains;
    std::string danmakuGet;

  private:
    Json call(const std::string& method, const std::string& path, const Json& body) {
        apiclient::HttpRequest req;
        req.method = method;
        req.url = control_ + path;
        req.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        if (!body.is_null()) {
            req.body = body.dump();
            req.headers.emplace_back("Content-Type", "application/json");
        }
        apiclient::HttpResponse resp;
        if (apiclient::Error e = http_->send(req, resp)) {
            ADD_FAILURE() << method << " " << path << ": " << e.text;
            return nullptr;
        }
        if (resp.status >= 300) ADD_FAILURE() << path << ": " << resp.status << " " << resp.body;
        Json j = Json::parse(resp.body, nullptr, false);
        return j.is_discarded() ? Json(nullptr) : j;
    }

    std::unique_ptr<apiclient::HttpTransport> http_;
    std::string control_;
    std::string id_;
};

// A fresh folder for a state.json, removed at the end.
class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("qv-service-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline std::unique_ptr<config::Store> openStore(const TempDir& dir) {
    std::string err;
    auto s = config::Store::loadAt(dir.file("state.json"), err);
    EXPECT_TRUE(s) << err;
    return s;
}

inline Json readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json j = Json::parse(text, nullptr, false);
    return j.is_discarded() ? Json(nullptr) : j;
}

}  // namespace qv::core::testing
