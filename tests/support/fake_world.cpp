// The fake service's control API, spoken over the system transport (libcurl
// natively, WinHTTP under Wine).
#include "tests/support/fake_world.h"

#include <gtest/gtest.h>

#include <chrono>

#include "internal/apiclient/clock.h"
#include "tests/support/test_env.h"

#ifndef QV_EXCHANGE_KEY
#error "QV_EXCHANGE_KEY must be set by the build"
#endif

namespace qv::testsupport {

// When setup fails early, control_ or id_ stays empty. The test is marked failed but goes on, so
// check error before using the public fields.
FakeWorld::FakeWorld(Json options)
    : http_(apiclient::makeSystemTransport({}, apiclient::systemClock())) {
    // Through UTF-16 on Windows: a build folder may have a non-ASCII name.
    const std::string bin = testenv::getEnv("QV_BINARY_DIR");
    if (bin.empty()) {
        fail("QV_BINARY_DIR is not set (run the test through ctest)");
        return;
    }
    // A missing file reads as "", so it ends in the same failure as a blank one. Trailing line
    // ends are trimmed ("41234\r\n" gives "41234") because the port is followed directly by the
    // path in each URL.
    std::string port = testenv::readBytes(testenv::pathOf(bin) / "fakeservice" / "port");
    while (!port.empty() && (port.back() == '\n' || port.back() == '\r' || port.back() == ' ')) {
        port.pop_back();
    }
    if (port.empty()) {
        fail("the fake service is not running (no control port under " + bin + ")");
        return;
    }
    control_ = "http://127.0.0.1:" + port;
    options["exchange_key"] = QV_EXCHANGE_KEY;
    const Json d = call("POST", "/__control/worlds", options.dump());
    id_ = d.value("id", "");
    // A failed call has already filled error, so only a reply that lacks an id is reported here.
    if (id_.empty()) {
        if (error.empty()) fail("no world: " + d.dump());
        return;
    }
    entry = d.value("entry", "");
    for (const auto& x : d.value("domains", Json::array())) domains.push_back(x.get<std::string>());
    danmakuGet = d.value("danmaku_get", "");
    danmakuAdd = d.value("danmaku_add", "");
}

// Without an id no world was made, and there is nothing to delete.
FakeWorld::~FakeWorld() {
    if (!id_.empty()) call("DELETE", world(""), "");
}

Json FakeWorld::switches(const Json& s) { return call("POST", world("/switches"), s.dump()); }

Json FakeWorld::stats() { return call("GET", world("/stats"), ""); }

void FakeWorld::clearStats() { call("DELETE", world("/stats"), ""); }

Json FakeWorld::state() { return call("GET", world("/state"), ""); }

void FakeWorld::reset() { call("POST", world("/reset"), ""); }

int FakeWorld::count(const std::string& route) {
    const Json by = stats().value("by_route", Json::object());
    // by is const, and operator[] on a const object must not be given an absent key, hence
    // contains first.
    return by.contains(route) ? by[route].get<int>() : 0;
}

bool FakeWorld::waitFor(const std::string& path, int n) {
    Json r = call("POST", world("/wait"), Json{{"path", path}, {"count", n}}.dump());
    return r.value("ok", false);
}

std::vector<Json> FakeWorld::log(const std::string& path) {
    std::vector<Json> out;
    for (const Json& e : stats().value("log", Json::array())) {
        if (e.value("path", "") == path) out.push_back(e);
    }
    return out;
}

std::string FakeWorld::world(const std::string& tail) const {
    return "/__control/worlds/" + id_ + tail;
}

Json FakeWorld::call(const std::string& method, const std::string& path, const std::string& body) {
    // After a setup without a port, later calls return empty quietly: count gives 0 and waitFor
    // false, with no further failures added.
    if (control_.empty()) return Json::object();
    apiclient::HttpRequest req;
    req.method = method;
    req.url = control_ + path;
    if (!body.empty()) req.headers.emplace_back("Content-Type", "application/json");
    req.body = body;
    // Longer than the 15 s bound on /wait, so a wait that runs out comes back as a reply and not
    // as a transport error.
    req.deadline = apiclient::systemClock()->now() + std::chrono::seconds(20);
    apiclient::HttpResponse resp;
    if (apiclient::Error e = http_->send(req, resp)) {
        fail("control " + method + " " + path + ": " + e.text);
        return Json::object();
    }
    // With exceptions off, a malformed body becomes a discarded value, which is_object rejects
    // below. Arrays and scalars are refused too, since callers use value(), which throws on them.
    Json j = Json::parse(resp.body, nullptr, false);
    if (resp.status >= 300 || !j.is_object()) {
        fail("control " + method + " " + path + " -> " + std::to_string(resp.status) + " " +
             resp.body);
        return Json::object();
    }
    return j;
}

// ADD_FAILURE does not stop the test, and error keeps only the latest reason.
void FakeWorld::fail(const std::string& reason) {
    error = reason;
    ADD_FAILURE() << reason;
}

}  // namespace qv::testsupport
