// Benchmark: htmlToText over service markup of growing length (tags,
// entities and an unterminated tag at the end), with the complexity Google
// Benchmark fits to the times: the synopsis of the player's details tab comes
// from it, so its cost must grow in step with the text, not faster. The
// floor is one pass of memchr for '<' over the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "native/windows/app/shell/base/text_helpers.h"

namespace {

std::string markup(size_t bytes) {
    static const std::string piece =
        "<p class=\"x\">一座城，一个长夜&amp;雨夜&nbsp;<b>真相</b></p><br/>&lt;旧案&gt;";
    std::string s;
    while (s.size() < bytes) s += piece;
    s += "<span title=\"never closed";
    return s;
}

void HtmlToText(benchmark::State& state) {
    const std::string html = markup(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(qv::htmlToText(html));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(HtmlToText)->RangeMultiplier(4)->Range(1 << 14, 1 << 22)->Complexity();

void ScanFloor(benchmark::State& state) {
    const std::string html = markup(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        size_t n = 0;
        for (const char* p = html.data();
             (p = static_cast<const char*>(std::memchr(p, '<', html.data() + html.size() - p)));
             ++p) {
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(ScanFloor)->RangeMultiplier(4)->Range(1 << 14, 1 << 22)->Complexity();

}  // namespace

BENCHMARK_MAIN();
