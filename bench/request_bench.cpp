// A sealed service call (after the key exchange) against a plain one, both
// through the client's pipeline and the real transport to the fake service
// on loopback, plus a bare transport GET as the floor. The program starts
// the fake service itself and stops it at the end.
//
// The fake service is Python: its own work for a sealed call (opening and
// sealing frames, routing) weighs in the loopback pair. The InProcess pair
// runs the same pipeline against a peer in this process whose answers cost
// next to nothing (a reply sealed once), so its ratio is the client's own
// price of sealing: one frame sealed, one opened.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "internal/apiclient/client.h"
#include "internal/apiclient/crypto.h"
#include "internal/apiclient/session.h"
#include "internal/apiclient/transport.h"
#include "internal/codec/base64.h"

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
    // One folder per run: starting the fake in a folder first stops the one
    // that a run beside this one (another checkout) started there.
    rig.stateDir = fs::temp_directory_path() / ("qv-request-bench-" + std::to_string(getpid()));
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

// Stops the fake service; the folder goes too unless its log is wanted.
void stopRig(bool keepLog) {
    std::string cmd = python() + " " + fakeScript() + " --stop --state-dir " +
                      rig.stateDir.string() + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "could not stop the fake service\n");
        return;
    }
    if (keepLog) return;
    std::error_code ignored;
    fs::remove_all(rig.stateDir, ignored);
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

// ---- sealed against plain, call by call ----------------------------------------

// One sealed and one plain call per round, in turn (which goes first alternates),
// each timed on its own: a busier moment of a shared machine then weighs on both
// alike. Each repetition reports the median call of each kind and their ratio;
// main prints the median over the repetitions.
struct PairResult {
    double sealedUs = 0, plainUs = 0;
};
std::vector<PairResult> loopbackPairs, inProcessPairs;

double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void runPairs(benchmark::State& state, qv::apiclient::Client& client,
              std::vector<PairResult>& results) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> sealed, plain;
    auto timeOne = [&](bool seal) {
        const auto start = Clock::now();
        std::string out =
            seal ? client.request("GET", "users/check-username", R"({"username":"bench"})", "")
                 : client.request("GET", "version", R"({"platform":"windows"})", "");
        benchmark::DoNotOptimize(out);
        (seal ? sealed : plain)
            .push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    };
    bool sealedFirst = true;
    for (auto _ : state) {
        timeOne(sealedFirst);
        timeOne(!sealedFirst);
        sealedFirst = !sealedFirst;
    }
    PairResult r{medianOf(sealed), medianOf(plain)};
    results.push_back(r);
    state.counters["sealed_us"] = r.sealedUs;
    state.counters["plain_us"] = r.plainUs;
    state.counters["ratio"] = r.plainUs > 0 ? r.sealedUs / r.plainUs : 0;
}

void BM_LoopbackSealedVsPlain(benchmark::State& state) {
    runPairs(state, *rig.client, loopbackPairs);
}
BENCHMARK(BM_LoopbackSealedVsPlain)->Unit(benchmark::kMicrosecond)->Iterations(400)->Repetitions(9);

void printRatio(const char* what, const std::vector<PairResult>& results) {
    if (results.empty()) return;
    std::vector<double> ratios, sealed, plain;
    for (const PairResult& r : results) {
        ratios.push_back(r.plainUs > 0 ? r.sealedUs / r.plainUs : 0);
        sealed.push_back(r.sealedUs);
        plain.push_back(r.plainUs);
    }
    std::printf(
        "%s sealed/plain: ratio %.2f (sealed %.1f us, plain %.1f us; median of %zu "
        "repetitions, calls alternating)\n",
        what, medianOf(ratios), medianOf(sealed), medianOf(plain), results.size());
}

// ---- the in-process peer -----------------------------------------------------

// Answers the exchange, sealed calls (a canned reply under the session) and
// the plain version call, the way the service does, with no network.
class InProcessPeer final : public qv::apiclient::HttpTransport {
  public:
    qv::apiclient::Error send(const qv::apiclient::HttpRequest& req,
                              qv::apiclient::HttpResponse& out) override {
        using namespace qv::apiclient;
        out = HttpResponse{};
        out.status = 200;
        if (req.url.find("/app/v1/exchange") != std::string::npos) {
            Json body = Json::parse(req.body);
            auto client = qv::codec::base64Decode(body["client_public_key"].get<std::string>());
            crypto::Key32 priv{}, peer{};
            const std::string r = crypto::randomBytes(32);
            std::copy(r.begin(), r.end(), priv.begin());
            std::copy(client->begin(), client->end(), peer.begin());
            auto keys = std::make_shared<SessionKeys>();
            std::string err;
            crypto::x25519Shared(priv, peer, keys->key, err);
            keys->sessionId = "0123456789abcdef0123456789abcdef";
            sid_ = keys->sessionId;
            CryptoSession::seal(Snapshot{keys}, kUsernameReply, sealedReply_);
            const crypto::Key32 pub = crypto::x25519PublicKey(priv);
            Json data = {
                {"server_public_key", qv::codec::base64Encode(std::string_view(
                                          reinterpret_cast<const char*>(pub.data()), pub.size()))},
                {"session_id", keys->sessionId}};
            out.body = Json{{"code", 200}, {"message", "ok"}, {"data", data}}.dump();
            return {};
        }
        if (req.url.find("/app/v1/version") != std::string::npos) {
            out.body = kVersionReply;
            return {};
        }
        // The peer's own work stays out of the measure: it checks the frame's
        // header and answers with a reply sealed once under the session.
        if (req.body.size() < 5 + sid_.size() || req.body.compare(5, sid_.size(), sid_) != 0) {
            out.status = 403;
            out.body = R"({"code":403,"message":"请求解密失败"})";
            return {};
        }
        out.body = sealedReply_;
        out.headers.emplace_back("Content-Type", "application/octet-stream");
        return {};
    }

  private:
    static constexpr const char* kVersionReply =
        R"({"code":200,"message":"ok","data":{"version":"1.0.6","title":"","content":"",)"
        R"("downlink":"","must":0}})";
    static constexpr const char* kUsernameReply =
        R"({"code":200,"message":"ok","data":{"username":"bench","available":true}})";
    std::string sid_;
    std::string sealedReply_;
};

std::shared_ptr<qv::apiclient::Client> inProcessClient() {
    static std::shared_ptr<qv::apiclient::Client> client = [] {
        qv::apiclient::Options o;
        o.entryUrl = "http://127.0.0.1:9";
        o.domain = "http://127.0.0.1:9";
        o.deviceId = "0123456789abcdef0123456789abcdef";
        o.signingKey = QV_EXCHANGE_KEY;
        o.transport = std::make_shared<InProcessPeer>();
        o.userAgent = "Lumavo PC App/1.0.6 (windows; amd64)";
        o.deviceName = [] { return std::string("bench (Windows amd64)"); };
        o.diagnostics = [](const std::string&) {};
        auto c = qv::apiclient::Client::New(std::move(o));
        c->request("GET", "users/check-username", R"({"username":"bench"})", "");
        return c;
    }();
    return client;
}

void BM_SealedCallInProcess(benchmark::State& state) {
    auto client = inProcessClient();
    for (auto _ : state) {
        std::string out =
            client->request("GET", "users/check-username", R"({"username":"bench"})", "");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_SealedCallInProcess)->Unit(benchmark::kMicrosecond);

void BM_PlainCallInProcess(benchmark::State& state) {
    auto client = inProcessClient();
    for (auto _ : state) {
        std::string out = client->request("GET", "version", R"({"platform":"windows"})", "");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_PlainCallInProcess)->Unit(benchmark::kMicrosecond);

void BM_InProcessSealedVsPlain(benchmark::State& state) {
    runPairs(state, *inProcessClient(), inProcessPairs);
}
BENCHMARK(BM_InProcessSealedVsPlain)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20000)
    ->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!startRig()) {
        std::fprintf(stderr, "the fake service did not come up; see %s\n",
                     (rig.stateDir / "fakeservice.log").c_str());
        stopRig(true);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopRig(false);
    printRatio("loopback  ", loopbackPairs);
    printRatio("in-process", inProcessPairs);
    return 0;
}
