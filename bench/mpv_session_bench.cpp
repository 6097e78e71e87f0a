// The mpv session's reading of what mpv sends, against a floor measured in
// the same run on the same reads:
//   a line without its line feed (256 KiB to 8 MiB, longer than a line may
//   be, so it is dropped) in 4 KiB reads, against finding the line feed in
//   each read once (memchr): the cost of scanning only the new bytes;
//   a burst of 20,000 property changes, against parsing the same lines as
//   JSON: what the session adds to the parse every line needs anyway.
// Session and floor run in turn, each timed on its own; each repetition
// reports the medians and their ratio, and main prints the median ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "native/windows/app/player/mpv_ipc.h"
#include "native/windows/app/shell/base/json_value.h"

namespace {

using qv::player::MpvSession;

// Hands out the prepared reads one by one, then nothing.
class Reads final : public qv::player::MpvByteStream {
  public:
    explicit Reads(const std::vector<std::string>& reads) : reads_(reads) {}
    long readSome(char* buffer, size_t cap) override {
        if (next_ == reads_.size()) return 0;
        const std::string& r = reads_[next_++];
        size_t n = std::min(cap, r.size());
        std::memcpy(buffer, r.data(), n);
        return static_cast<long>(n);
    }
    long writeSome(std::string_view bytes) override { return static_cast<long>(bytes.size()); }
    size_t writePending() override { return 0; }
    void wait(int) override {}
    void wake() override {}
    bool done() const { return next_ == reads_.size(); }

  private:
    const std::vector<std::string>& reads_;
    size_t next_ = 0;
};

struct Counting final : qv::player::MpvSessionSink {
    long events = 0;
    bool event(qv::player::PlayerEvent) override { return ++events > 0; }
    void openError(std::string) override { ++events; }
    void logLine(std::string) override { ++events; }
};

// A session reading `reads` to their end; what it kept and what it handed on
// are kept from the optimiser.
void readAll(const std::vector<std::string>& reads, std::atomic<int32_t>& gen) {
    Reads stream(reads);
    qv::player::MpvProperties props;
    Counting sink;
    MpvSession s(stream, props, sink, gen, 1);
    while (!stream.done()) s.pump();
    benchmark::DoNotOptimize(s.partialLineBytes());
    benchmark::DoNotOptimize(sink.events);
}

std::vector<std::string> inReads(const std::string& bytes) {
    std::vector<std::string> out;
    for (size_t at = 0; at < bytes.size(); at += MpvSession::kReadChunk) {
        out.push_back(bytes.substr(at, MpvSession::kReadChunk));
    }
    return out;
}

double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Ratios {
    const char* what;
    std::vector<double> ratios, ours, floor;
};
std::vector<Ratios> gResults;

Ratios& resultsFor(const char* what) {
    for (Ratios& r : gResults) {
        if (std::strcmp(r.what, what) == 0) return r;
    }
    gResults.push_back({what, {}, {}, {}});
    return gResults.back();
}

template <typename Ours, typename Floor>
void inTurn(benchmark::State& state, const char* what, Ours ours, Floor floor) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> a, b;
    auto time = [](auto&& f, std::vector<double>& into) {
        const auto start = Clock::now();
        f();
        into.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    };
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            time(ours, a);
            time(floor, b);
        } else {
            time(floor, b);
            time(ours, a);
        }
        oursFirst = !oursFirst;
    }
    const double ma = medianOf(a), mb = medianOf(b);
    state.counters["session_us"] = ma;
    state.counters["floor_us"] = mb;
    state.counters["ratio"] = mb > 0 ? ma / mb : 0;
    Ratios& r = resultsFor(what);
    r.ratios.push_back(mb > 0 ? ma / mb : 0);
    r.ours.push_back(ma);
    r.floor.push_back(mb);
}

void BM_LineWithoutLineFeed(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) * 1024;
    const std::vector<std::string> reads = inReads(std::string(bytes, 'x') + "\n");
    std::atomic<int32_t> gen{1};
    auto session = [&] { readAll(reads, gen); };
    auto floor = [&] {
        size_t found = 0;
        for (const std::string& r : reads)
            found += std::memchr(r.data(), '\n', r.size()) != nullptr;
        benchmark::DoNotOptimize(found);
    };
    static const char* names[] = {"256 KiB line", "1 MiB line", "8 MiB line"};
    inTurn(state, names[bytes >= (8u << 20) ? 2 : bytes >= (1u << 20) ? 1 : 0], session, floor);
}
BENCHMARK(BM_LineWithoutLineFeed)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(8192)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20)
    ->Repetitions(5);

void BM_PropertyChangeBurst(benchmark::State& state) {
    std::string burst;
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; ++i) {
        lines.push_back(std::string(R"({"event":"property-change","id":11,)") +
                        R"("name":"paused-for-cache","data":)" + (i % 2 ? "true}" : "false}"));
        burst += lines.back() + "\n";
    }
    const std::vector<std::string> reads = inReads(burst);
    std::atomic<int32_t> gen{1};
    auto session = [&] { readAll(reads, gen); };
    auto floor = [&] {
        for (const std::string& l : lines) benchmark::DoNotOptimize(qv::parseJson(l));
    };
    inTurn(state, "20,000 property changes", session, floor);
}
BENCHMARK(BM_PropertyChangeBurst)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const Ratios& r : gResults) {
        std::printf("%s: session %.1f us, floor %.1f us, ratio %.2f (median of %zu repetitions)\n",
                    r.what, medianOf(r.ours), medianOf(r.floor), medianOf(r.ratios),
                    r.ratios.size());
    }
    benchmark::Shutdown();
    return 0;
}
