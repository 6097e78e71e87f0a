// The cost of one qv_cdn_poll, the call the player makes every 500 ms on
// its UI thread: samples a second apart on an HLS node (every one accepted
// and judged), and samples closer than 0.9 s (ignored at the gate).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "internal/cdn/process_watch.h"
#include "native/core/qv_core.h"

namespace {

int64_t fakeMs = 0;
int64_t stepMs = 1000;
qv::cdn::Time benchNow() {
    fakeMs += stepMs;
    return std::chrono::milliseconds(fakeMs);
}

void startWatch() {
    qv::cdn::setProcessClock(&benchNow);
    qv_cdn_load("1:812:0:3", "https://e.test/v/index.m3u8", "hls", 1080);
    qv_cdn_segment("[ffmpeg/demuxer] hls: Opening 'https://cdn-7.e.test/seg/12.ts' for reading");
}

void pollLoop(benchmark::State& state, int64_t step) {
    stepMs = step;
    startWatch();
    double position = 0;
    for (auto _ : state) {
        position += 0.5;
        char* key = qv_cdn_poll(position, 3600, 3, 2.0e6, 0, 0, 0);
        benchmark::DoNotOptimize(key);
        qv_free(key);
    }
    qv_cdn_load("", "", "", 0);
    qv::cdn::setProcessClock(nullptr);
}

void BM_CdnPollJudged(benchmark::State& state) { pollLoop(state, 1000); }
BENCHMARK(BM_CdnPollJudged);

void BM_CdnPollIgnored(benchmark::State& state) { pollLoop(state, 100); }
BENCHMARK(BM_CdnPollIgnored);

}  // namespace

BENCHMARK_MAIN();
