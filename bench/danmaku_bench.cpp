// What qv_danmaku_list does with a reply once its bytes have arrived, for
// 100,000 comments in the mixed forms the service sends: repair and check
// the text, read the entries, write the list JSON; and the same followed by
// the stable time sort the player and the subtitle builder apply.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "internal/danmaku/ass.h"
#include "internal/danmaku/items.h"
#include "internal/danmaku/text.h"

namespace {

constexpr int kComments = 100000;

struct Lcg {
    uint64_t state = 0x2545F4914F6CDD1DULL;
    uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    }
};

// A canned reply: times out of order, numbers as texts, text or content,
// mode or type, decimal, hexadecimal and rgb() colours.
const std::string& cannedReply() {
    static const std::string text = [] {
        static const char* const kTexts[] = {"前方高能", "哈哈哈哈哈",        "awesome!",
                                             "泪目了",   "\\u4e2d\\u6587 ok", "这段名场面"};
        static const char* const kColors[] = {"\"#FFFFFF\"", "16711680", "\"0x00ff00\"",
                                              "\"rgb(255, 128, 0)\"", "\"FFAA00\""};
        Lcg r;
        std::string s = R"({"code":0,"data":[)";
        for (int i = 0; i < kComments; ++i) {
            if (i) s += ',';
            const char* text = kTexts[r.next() % 6];
            double time = (r.next() % 720000) / 100.0;
            bool asText = r.next() % 3 == 0;
            s += r.next() % 4 == 0 ? R"({"content":")" : R"({"text":")";
            s += text;
            s += asText ? R"(","time":")" + std::to_string(time) + "\""
                        : R"(","time":)" + std::to_string(time);
            s += r.next() % 2 ? R"(,"mode":)" : R"(,"type":)";
            s += std::to_string(r.next() % 3);
            s += R"(,"color":)";
            s += kColors[r.next() % 5];
            s += '}';
        }
        s += "]}";
        return s;
    }();
    return text;
}

void BM_DanmakuList(benchmark::State& state) {
    const std::string& reply = cannedReply();
    for (auto _ : state) {
        std::string text = qv::danmaku::repairJsonText(reply);
        if (!qv::danmaku::isJson(text)) state.SkipWithError("canned reply is not JSON");
        std::string out = qv::danmaku::itemsJson(qv::danmaku::parseDanmakuItems(text));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kComments);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(reply.size()));
}
BENCHMARK(BM_DanmakuList)->Unit(benchmark::kMillisecond);

void BM_DanmakuListSorted(benchmark::State& state) {
    const std::string& reply = cannedReply();
    for (auto _ : state) {
        std::string text = qv::danmaku::repairJsonText(reply);
        if (!qv::danmaku::isJson(text)) state.SkipWithError("canned reply is not JSON");
        std::vector<qv::danmaku::Item> items = qv::danmaku::parseDanmakuItems(text);
        std::stable_sort(items.begin(), items.end(),
                         [](const auto& a, const auto& b) { return a.time < b.time; });
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * kComments);
}
BENCHMARK(BM_DanmakuListSorted)->Unit(benchmark::kMillisecond);

void BM_BuildASS(benchmark::State& state) {
    const std::vector<qv::danmaku::Item> items = qv::danmaku::parseDanmakuItems(cannedReply());
    for (auto _ : state) {
        std::string script = qv::danmaku::BuildASS(items, qv::danmaku::DefaultOptions());
        benchmark::DoNotOptimize(script.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(items.size()));
}
BENCHMARK(BM_BuildASS)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
