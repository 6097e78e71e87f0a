// A sealed service call (after the key exchange) against a plain one, both
// through the client's pipeline and the real transport to the fake service
// on loopback, plus a bare transport GET as the floor. The program starts
// the fake service itself and stops it at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "internal/apiclient/client.h"
#include "internal/apiclient/transport.h"

namespace {

using qv::apiclient::Json;
namespace fs = std::filesystem;

struct Rig {
    fs::path stateDir;
    std::string control;
    std::string domain;
    std::shared_ptr<qv::apiclient::HttpTransport> http;
    std::shared_ptr<qv::apiclient::Client> client;
};
Rig rig;

std::string python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

std::string fakeScript() {
    const char* src = std::getenv("QV_SOURCE_DIR");
    return (fs::path(src ? src : ".") / "tests" / "fakeservice" / "fakeservice.py").string();
}

Json controlCall(const std::string& method, const std::string& path, const Json& body) {
    qv::apiclient::HttpRequest req;
    req.method = method;
    req.url = rig.control + path;
    req.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    if (!body.is_null()) {
        req.body = body.dump();
        req.headers.emplace_back("Content-Type", "application/json");
    }
    qv::apiclient::HttpResponse resp;
    if (auto e = rig.http->send(req, resp)) return nullptr;
    Json j = Json::parse(resp.body, nullptr, false);
    return j.is_discarded() ? Json(nullptr) : j;
}

bool startRig() {
    rig.stateDir = fs::temp_directory_path() / "qv-request-bench";
    fs::create_directories(rig.stateDir);
    std::string cmd = python() + " " + fakeScript() + " --daemon --state-dir " +
                      rig.stateDir.string() + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
    std::ifstream in(rig.stateDir / "port");
    std::string port;
    in >> port;
    if (port.empty()) return false;
    rig.control = "http://127.0.0.1:" + port;
    rig.http = qv::apiclient::makeSystemTransport({}, qv::apiclient::systemClock());
    Json world = controlCall("POST", "/__control/worlds", Json{{"exchange_key", QV_EXCHANGE_KEY}});
    if (!world.is_object()) return false;
    rig.domain = world["domains"][0];

    qv::apiclient::Options o;
    o.entryUrl = world["entry"];
    o.domain = rig.domain;
    o.deviceId = "0123456789abcdef0123456789abcdef";
    o.signingKey = QV_EXCHANGE_KEY;
    o.transport = rig.http;
    o.userAgent = "Lumavo PC App/1.0.6 (windows; amd64)";
    o.deviceName = [] { return std::string("bench (Windows amd64)"); };
    rig.client = qv::apiclient::Client::New(std::move(o));
    // The exchange happens here, outside the timed loops.
    Json first = Json::parse(
        rig.client->request("GET", "users/check-username", R"({"username":"bench"})", ""), nullptr,
        false);
    return first.is_object() && first.value("code", 0) == 200;
}

void stopRig() {
    std::string cmd = python() + " " + fakeScript() + " --stop --state-dir " +
                      rig.stateDir.string() + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not stop the fake service\n");
}

// A sealed GET with a small query and a small reply.
void BM_SealedCall(benchmark::State& state) {
    for (auto _ : state) {
        std::string out =
            rig.client->request("GET", "users/check-username", R"({"username":"bench"})", "");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_SealedCall)->Unit(benchmark::kMicrosecond);

// The same pipeline on a plain endpoint with a reply of similar size.
void BM_PlainCall(benchmark::State& state) {
    for (auto _ : state) {
        std::string out = rig.client->request("GET", "version", R"({"platform":"windows"})", "");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_PlainCall)->Unit(benchmark::kMicrosecond);

// The transport alone: one GET and its reply, no envelope.
void BM_TransportGet(benchmark::State& state) {
    for (auto _ : state) {
        qv::apiclient::HttpRequest req;
        req.method = "GET";
        req.url = rig.domain + "/app/v1/version?platform=windows";
        req.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        qv::apiclient::HttpResponse resp;
        auto e = rig.http->send(req, resp);
        benchmark::DoNotOptimize(e);
        benchmark::DoNotOptimize(resp);
    }
}
BENCHMARK(BM_TransportGet)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!startRig()) {
        std::fprintf(stderr, "the fake service did not come up\n");
        stopRig();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopRig();
    return 0;
}
