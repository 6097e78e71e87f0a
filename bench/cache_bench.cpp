// Response-cache look-ups with 1,000 entries: a bare look-up by key (hit and
// miss), and the cached fetch's own work of building the key from a path and
// its parameters first.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/model/response_cache.h"

namespace {

// Each benchmark fills its own cache before the timed loop, then walks the entries in order and
// wraps at the end, so successive look-ups use different keys. Requests and keys share one index.
// The hit and miss runs use ready-made strings; the third builds its key inside the loop, so its
// time less the hit's is roughly the cost of the key.
constexpr int kEntries = 1000;

struct Request {
    std::string path;
    std::map<std::string, std::string> params;
};

// Keys shaped like the program's: list pages with paging and filters,
// detail pages, per-user replies.
std::vector<Request> makeRequests() {
    std::vector<Request> out;
    for (int i = 0; i < kEntries; ++i) {
        // Four shapes in turn, 250 of each. The offset keeps list pages distinct: i = 4 gives
        // offset 24, classify 4 and a filled areas, while i = 12 gives offset 72, classify 5 and
        // an empty one.
        switch (i % 4) {
            case 0:
                out.push_back({"/filter",
                               {{"limit", "24"},
                                {"offset", std::to_string(24 * (i / 4))},
                                {"classify", std::to_string(i % 7)},
                                {"areas", i % 3 ? "大陆" : ""}}});
                break;
            case 1:
                out.push_back({"/movie/" + std::to_string(100000 + i), {}});
                break;
            case 2:
                out.push_back({"/search/%E4%BD%A0%E5%A5%BD" + std::to_string(i),
                               {{"limit", "20"}, {"offset", "0"}}});
                break;
            default:
                out.push_back({"/watch-time/recent", {{"limit", std::to_string(i)}}});
                break;
        }
    }
    return out;
}

// Filling and timed key building both ask this, so that a request gets the same key in both
// places.
bool perUser(const Request& r) { return r.path == "/watch-time/recent"; }

struct Filled {
    std::vector<Request> requests = makeRequests();
    std::vector<std::string> keys;
    qv::ResponseCache cache{kEntries};

    Filled() {
        qv::JsonValue data = qv::parseJson(R"({"list":[{"id":1,"title":"x"}],"total":1})");
        for (const Request& r : requests) {
            // These arguments must match those in BM_CacheKeyAndLookup, or its look-ups could
            // miss.
            keys.push_back(qv::cacheKey(r.path, r.params, perUser(r), 4294967297LL));
            cache.store(keys.back(), data, 1.0);
        }
    }
};

void BM_CacheLookupHit(benchmark::State& state) {
    Filled f;
    size_t i = 0;
    for (auto _ : state) {
        const qv::CacheEntry* e = f.cache.find(f.keys[i]);
        // The result is otherwise unused; this keeps the compiler from dropping the look-up.
        benchmark::DoNotOptimize(e);
        i = (i + 1) % f.keys.size();
    }
    state.SetLabel(std::to_string(f.cache.size()) + " entries");
}
BENCHMARK(BM_CacheLookupHit);

void BM_CacheLookupMiss(benchmark::State& state) {
    Filled f;
    std::vector<std::string> missing;
    // No request has a page parameter, so none of these is stored, yet each shares its whole
    // beginning with a stored key.
    for (const std::string& k : f.keys) missing.push_back(k + "&page=2");
    size_t i = 0;
    for (auto _ : state) {
        const qv::CacheEntry* e = f.cache.find(missing[i]);
        benchmark::DoNotOptimize(e);
        i = (i + 1) % missing.size();
    }
}
BENCHMARK(BM_CacheLookupMiss);

void BM_CacheKeyAndLookup(benchmark::State& state) {
    Filled f;
    size_t i = 0;
    for (auto _ : state) {
        const Request& r = f.requests[i];
        std::string key = qv::cacheKey(r.path, r.params, perUser(r), 4294967297LL);
        const qv::CacheEntry* e = f.cache.find(key);
        benchmark::DoNotOptimize(e);
        i = (i + 1) % f.requests.size();
    }
}
BENCHMARK(BM_CacheKeyAndLookup);

}  // namespace

BENCHMARK_MAIN();
