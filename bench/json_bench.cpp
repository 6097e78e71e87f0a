// The GUI's JSON reader and writer against nlohmann-json on the same bytes:
// a 1 MiB catalogue reply and a 10 MiB danmaku list, both generated.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "native/windows/app/shell/base/json_value.h"

namespace {

// Deterministic filler so every run measures the same bytes.
struct Lcg {
    // Each text builder makes its own generator from this fixed start, so the bytes of one text do
    // not depend on whether the other was built first.
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The product wraps modulo 2^64, which unsigned arithmetic allows. Shifting by 33 keeps
        // the top 31 bits, because the low bits of such a generator repeat after short periods and
        // callers take small remainders.
        return static_cast<uint32_t>(state >> 33);
    }
};

const char* const kWords[] = {"星际", "穿越",           "the",  "night", "\\u4e2d\\u6587", "河流",
                              "city", "\\\"quoted\\\"", "旅程", "a\\nb", "最终章",         "2024"};

std::string words(Lcg& r, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += kWords[r.next() % (sizeof kWords / sizeof *kWords)];
    }
    return s;
}

// Built on the first call and kept until exit, so later calls return the same string and
// references to it stay valid.
const std::string& catalogueReply() {
    static const std::string text = [] {
        Lcg r;
        std::string s = R"({"code":200,"message":"ok","data":{"list":[)";
        int n = 0;
        // The size is tested before an item is added, so the text ends a little over 1 MiB, by at
        // most one item and the closing part.
        while (s.size() < (1u << 20)) {
            if (n) s += ',';
            s += R"({"vod_id":)" + std::to_string(100000 + n);
            s += R"(,"vod_name":")" + words(r, 3) + '"';
            s += R"(,"vod_pic":"https://img.example.com/cover/)" + std::to_string(r.next()) +
                 R"(.jpg")";
            // The score is a quoted string such as "7.3", while the price below is a bare number
            // such as 42.99, so both forms occur in each item.
            s += R"(,"vod_score":")" + std::to_string(r.next() % 10) + '.' +
                 std::to_string(r.next() % 10) + '"';
            s += R"(,"vod_year":)" + std::to_string(1990 + r.next() % 35);
            s += R"(,"is_vip":)" + std::string(r.next() % 2 ? "true" : "false");
            s += R"(,"vod_total":)" + std::to_string(r.next() % 60);
            s += R"(,"updated_episodes":)" + std::to_string(r.next() % 60);
            s += R"(,"classify_id":)" + std::to_string(r.next() % 20);
            s += R"(,"parent_id":)" + std::to_string(r.next() % 4);
            s += R"(,"price":)" + std::to_string(r.next() % 100) + ".99";
            s += R"(,"tags":[")" + words(r, 1) + R"(",")" + words(r, 1) + R"("])";
            s += R"(,"vod_content":")" + words(r, 20) + R"("})";
            ++n;
        }
        s += R"(],"total":)" + std::to_string(n) + "}}";
        return s;
    }();
    return text;
}

const std::string& danmakuList() {
    static const std::string text = [] {
        Lcg r;
        std::string s = "[";
        int n = 0;
        while (s.size() < (10u << 20)) {
            if (n) s += ',';
            // The ids start at 2^53 + 1, the first whole number a double cannot hold exactly.
            s += R"({"id":)" + std::to_string(9007199254740993LL + n);
            // The fraction is not padded: a remainder of 7 after 12 gives 12.7, not 12.007.
            s += R"(,"time":)" + std::to_string(r.next() % 7200) + '.' +
                 std::to_string(r.next() % 1000);
            s += R"(,"text":")" + words(r, 2) + '"';
            // The sum runs from 100000 to 999998, so there are always six digits after the #.
            s += R"(,"color":"#)" + std::to_string(100000 + r.next() % 899999) + '"';
            s += R"(,"type":)" + std::to_string(r.next() % 3);
            s += R"(,"user_id":)" + std::to_string(r.next()) + '}';
            ++n;
        }
        s += ']';
        return s;
    }();
    return text;
}

const std::string& input(int which) { return which == 0 ? catalogueReply() : danmakuList(); }

// Call it after the timing loop, when the iteration count is final. The writers are also rated by
// the size of the input text, not of their output, so both libraries share one base.
void setLabel(benchmark::State& state, int which) {
    state.SetLabel(which == 0 ? "catalogue 1 MiB" : "danmaku 10 MiB");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(input(which).size()));
}

// Parsing alone: the previous tree is freed with the clock stopped, for both
// libraries alike.
void BM_ParseJson(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    // Fetched before the loop, so generating the text on first use is not timed.
    const std::string& text = input(which);
    for (auto _ : state) {
        // On the heap so that the tree outlives the timed part; a local would be destroyed with
        // the clock running.
        auto* v = new qv::JsonValue(qv::parseJson(text));
        benchmark::DoNotOptimize(v);
        state.PauseTiming();
        delete v;
        state.ResumeTiming();
    }
    setLabel(state, which);
}

void BM_NlohmannParse(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const std::string& text = input(which);
    for (auto _ : state) {
        auto* v = new nlohmann::json(nlohmann::json::parse(text));
        benchmark::DoNotOptimize(v);
        state.PauseTiming();
        delete v;
        state.ResumeTiming();
    }
    setLabel(state, which);
}

// Parsing and freeing the tree, as a reply handler does over its lifetime.
void BM_ParseAndFreeJson(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const std::string& text = input(which);
    for (auto _ : state) {
        // The tree is destroyed at the end of each pass, inside the timed region.
        qv::JsonValue v = qv::parseJson(text);
        benchmark::DoNotOptimize(v);
    }
    setLabel(state, which);
}

void BM_NlohmannParseAndFree(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const std::string& text = input(which);
    for (auto _ : state) {
        nlohmann::json v = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(v);
    }
    setLabel(state, which);
}

void BM_ToJson(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    // Parsed once outside the loop, so only the writing and the freeing of the output string are
    // timed.
    const qv::JsonValue v = qv::parseJson(input(which));
    for (auto _ : state) {
        std::string out = v.toJson();
        benchmark::DoNotOptimize(out);
    }
    setLabel(state, which);
}

void BM_NlohmannDump(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const nlohmann::json v = nlohmann::json::parse(input(which));
    for (auto _ : state) {
        // Without arguments dump writes compact text with no indentation.
        std::string out = v.dump();
        benchmark::DoNotOptimize(out);
    }
    setLabel(state, which);
}

}  // namespace

// Argument 0 selects the catalogue and 1 the danmaku list, as in input().
BENCHMARK(BM_ParseJson)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndFreeJson)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParseAndFree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToJson)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDump)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
