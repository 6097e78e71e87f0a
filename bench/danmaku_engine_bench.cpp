// The player's side of bullet comments, without drawing:
//   - the list reply of qv_danmaku_list read into sorted items, and installed
//     over a schedule that already holds half as many comments, for 10,000,
//     100,000 and 500,000 comments (comments/s; goal: the install at least
//     1,000,000/s), against std::stable_sort of the same items as the floor;
//     and, for scale, the install done as one insertion per held comment
//     (10,000 only: it is quadratic);
//   - one renderer frame with 0, 16 and 48 comments on screen and nothing due,
//     and one with a burst of 600 due at once (goal: under 0.2 ms), against
//     the idle frame with nothing on screen as the floor.
// The ratios are printed at the end, each from this one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "internal/codec/text.h"
#include "native/windows/app/danmaku/danmaku_backend.h"
#include "native/windows/app/danmaku/danmaku_list.h"
#include "native/windows/app/danmaku/danmaku_renderer.h"
#include "native/windows/app/danmaku/danmaku_schedule.h"

namespace {

using namespace qv::dm;
using qv::codec::utf8ToUtf16;

struct Lcg {
    uint64_t state = 0x853C49E6748FEA9BULL;
    uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    }
};

// 5 to 30 characters, CJK and Latin mixed, now and then up to 100.
std::string commentText(Lcg& r) {
    static const char* const kParts[] = {"前方高能", "哈哈", "awesome", "泪目", "ok",  "名场面",
                                         "666",      "这段", "nice!",   "弹幕", "lol", "合影"};
    const size_t want = r.next() % 16 == 0 ? 40 + r.next() % 60 : 5 + r.next() % 26;
    std::string s;
    while (s.size() < want) s += kParts[r.next() % 12];
    return s;
}

// What qv_danmaku_list returns: {"items":[{"color","mode","text","time"}]},
// times spread over a two-hour episode in the service's own order.
std::string listReply(int n) {
    Lcg r;
    std::string s = R"({"items":[)";
    for (int i = 0; i < n; ++i) {
        if (i) s += ',';
        const uint32_t kind = r.next() % 20;
        const char* color = kind == 0  ? "linear-gradient(90deg, #ff0000, #ff7f00)"
                            : kind < 4 ? "#FFD700"
                                       : "#FFFFFF";
        s += R"({"color":")";
        s += color;
        s += R"(","mode":)";
        s += kind == 5 ? "1" : kind == 6 ? "2" : "0";
        s += R"(,"text":")";
        s += commentText(r);
        s += R"(","time":)";
        s += std::to_string((r.next() % 720000) / 100.0);
        s += '}';
    }
    s += "]}";
    return s;
}

const std::string& reply(int n) {
    static std::map<int, std::string> replies;
    auto it = replies.find(n);
    if (it == replies.end()) it = replies.emplace(n, listReply(n)).first;
    return it->second;
}

// The items as parsed, in the reply's order (unsorted), and sorted.
const std::vector<DanmakuItem>& unsortedItems(int n) {
    static std::map<int, std::vector<DanmakuItem>> cache;
    auto it = cache.find(n);
    if (it == cache.end()) {
        const qv::JsonValue doc = qv::parseJson(reply(n));
        std::vector<DanmakuItem> items;
        for (const qv::JsonValue& e : doc.member("items").asArray()) {
            items.emplace_back(e.member("time").asNumber(), e.member("mode").asInt(),
                               utf8ToUtf16(e.member("text").asString()),
                               e.member("color").asString());
        }
        it = cache.emplace(n, std::move(items)).first;
    }
    return it->second;
}

const std::vector<DanmakuItem>& sortedItems(int n) {
    static std::map<int, std::vector<DanmakuItem>> cache;
    auto it = cache.find(n);
    if (it == cache.end()) it = cache.emplace(n, danmakuItemsFrom(reply(n))).first;
    return it->second;
}

// What the schedule held before the list: own comments spread over the same
// two hours, half as many as listed.
std::vector<DanmakuItem> heldItems(int n) {
    std::vector<DanmakuItem> held;
    held.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::u16string text = u"own comment ";
        text += static_cast<char16_t>(u'0' + i % 10);
        held.emplace_back(7200.0 * i / n, 0, std::move(text), "#FFFFFF");
    }
    return held;
}

bool byTime(const DanmakuItem& a, const DanmakuItem& b) { return a.time < b.time; }

void BM_ParseList(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string& text = reply(n);
    for (auto _ : state) {
        std::vector<DanmakuItem> items = danmakuItemsFrom(text);
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// Each iteration times `work` alone on what `make` builds for it: the
// building and the freeing afterwards stay outside the timing. Items per
// iteration: the benchmark's argument.
template <typename Make, typename Work>
void timeOnFresh(benchmark::State& state, Make make, Work work) {
    for (auto _ : state) {
        state.PauseTiming();
        auto subject = make();
        state.ResumeTiming();
        work(subject);
        state.PauseTiming();
        subject = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A schedule of play generation `generation` holding `items`, and the list
// about to go into it.
struct Installing {
    DanmakuSchedule schedule;
    std::vector<DanmakuItem> list;
};

Installing installing(int32_t generation, std::vector<DanmakuItem> items,
                      std::vector<DanmakuItem> list) {
    Installing in;
    in.schedule.generation = generation;
    in.schedule.items = std::move(items);
    in.list = std::move(list);
    return in;
}

void installList(Installing& in) {
    installDanmakuList(in.schedule, 1, 1, std::move(in.list));
    benchmark::DoNotOptimize(in.schedule.items.data());
}

void BM_StableSortFloor(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    timeOnFresh(
        state, [n] { return unsortedItems(n); },
        [](std::vector<DanmakuItem>& items) {
            std::stable_sort(items.begin(), items.end(), byTime);
            benchmark::DoNotOptimize(items.data());
        });
}

void BM_Install(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<DanmakuItem> held = heldItems(n / 2);
    timeOnFresh(
        state, [n, &held] { return installing(1, held, sortedItems(n)); }, installList);
}

// A hostile list: half of it in one second, the rest spread out after it.
void BM_InstallCrowdedSecond(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<DanmakuItem> list;
    list.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::u16string text = u"c";
        text += std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
        text += static_cast<char16_t>(0x4E00 + i % 20000);
        const double time = i < n / 2 ? 10 + i * 1e-7 : 11 + (i - n / 2) * 0.01;
        list.emplace_back(time, 0, std::move(text), "#FFFFFF");
    }
    timeOnFresh(
        state, [&list] { return installing(1, {}, list); }, installList);
}

// The list in place of the items, then each held comment inserted on its own.
void BM_InstallByInsertion(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<DanmakuItem> held = heldItems(n / 2);
    timeOnFresh(
        state,
        [n, &held] { return installing(DanmakuSchedule{}.generation, sortedItems(n), held); },
        [](Installing& in) {
            for (DanmakuItem& i : in.list) addDanmaku(in.schedule, std::move(i));
            benchmark::DoNotOptimize(in.schedule.items.data());
        });
}

void BM_ParseSortInstall(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string& text = reply(n);
    for (auto _ : state) {
        DanmakuSchedule s;
        s.generation = 1;
        installDanmakuList(s, 1, 1, danmakuItemsFrom(text));
        benchmark::DoNotOptimize(s.items.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// ---- frames -----------------------------------------------------------------------

class NullVisual : public DanmakuVisual {};
class NullLayout : public DanmakuTextLayout {};

class NullBackend : public DanmakuBackend {
  public:
    bool setClip(int32_t, int32_t) override { return true; }
    bool setOpacity(float) override { return true; }
    std::unique_ptr<DanmakuVisual> makeSprite(const DanmakuLook& look, float) override {
        benchmark::DoNotOptimize(look.width);
        return std::make_unique<NullVisual>();
    }
    bool setScale(DanmakuVisual&, float) override { return true; }
    bool setOffsetX(DanmakuVisual&, float) override { return true; }
    bool animateOffsetX(DanmakuVisual&, const DanmakuMotion& m) override {
        benchmark::DoNotOptimize(m.slope);
        return true;
    }
    bool addSprite(DanmakuVisual&) override { return true; }
    void removeSprite(DanmakuVisual&) override {}
    void removeAll() override {}
    bool commit() override { return true; }
};

// Half the size per ASCII unit, the whole size per other unit.
class NullMeasurer : public DanmakuTextMeasurer {
  public:
    bool setFont(float fontPx) override {
        fontPx_ = fontPx;
        return true;
    }
    std::unique_ptr<DanmakuTextLayout> layout(std::u16string_view text, float, float) override {
        auto l = std::make_unique<NullLayout>();
        float units = 0;
        for (char16_t c : text) units += c < 0x80 ? 0.5f : 1.0f;
        l->width = units * fontPx_;
        l->height = 1.3f * fontPx_;
        return l;
    }

  private:
    float fontPx_ = 0;
};

class NullFactory : public DanmakuDeviceFactory {
  public:
    bool create(DanmakuDevices& out) override {
        out.backend = std::make_unique<NullBackend>();
        out.text = std::make_unique<NullMeasurer>();
        return true;
    }
};

DanmakuFrameInput frameAt(double t) {
    DanmakuFrameInput in;
    in.enabled = in.mpvActive = in.windowShown = true;
    in.playGeneration = 1;
    in.width = 1920;
    in.height = 1080;
    in.timePos = in.now = t;
    return in;
}

// `onScreen` comments just after 10 s, a third each scrolling, at the top and
// at the bottom, the rest of a dense list from 100 s on.
DanmakuSchedule screenWith(int onScreen) {
    DanmakuSchedule s;
    s.generation = 1;
    std::vector<DanmakuItem> items;
    Lcg r;
    for (int i = 0; i < onScreen; ++i) {
        items.emplace_back(10.0 + i * 0.01, i % 3, utf8ToUtf16(commentText(r)), "#FFFFFF");
    }
    for (int i = 0; i < 100000; ++i) {
        items.emplace_back(100.0 + i * 0.05, 0, utf8ToUtf16(commentText(r)), "#FFFFFF");
    }
    installDanmakuList(s, 1, 1, std::move(items));
    return s;
}

// A video area with lanes enough for 48 comments of one moment (1080 p has
// 17 for them); the lane search is then at its longest.
DanmakuFrameInput tallFrameAt(double t) {
    DanmakuFrameInput in = frameAt(t);
    in.height = 8000;
    return in;
}

void BM_Frame(benchmark::State& state) {
    const int wanted = static_cast<int>(state.range(0));
    NullFactory factory;
    DanmakuSchedule s = screenWith(wanted);
    const DanmakuFrameInput in = tallFrameAt(wanted ? 10.6 : 5);
    renderDanmakuFrame(s, in, factory);
    const size_t shown = s.renderer ? s.renderer->sprites().size() : 0;
    if (shown != static_cast<size_t>(wanted)) state.SkipWithError("not the wanted count on screen");
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderDanmakuFrame(s, in, factory));
    }
    state.counters["on_screen"] = static_cast<double>(shown);
}

void BM_FrameBurst600(benchmark::State& state) {
    NullFactory factory;
    DanmakuSchedule s;
    s.generation = 1;
    std::vector<DanmakuItem> items;
    Lcg r;
    for (int i = 0; i < 600; ++i) {
        items.emplace_back(50.0 + i * 1e-4, i % 4 == 3 ? 2 : 0, utf8ToUtf16(commentText(r)),
                           i % 10 == 0 ? "linear-gradient(to right, #f00, #00f)" : "#FFFFFF");
    }
    installDanmakuList(s, 1, 1, std::move(items));
    const DanmakuFrameInput before = tallFrameAt(49.9);
    const DanmakuFrameInput burst = tallFrameAt(50.1);
    for (auto _ : state) {
        state.PauseTiming();
        resetDanmakuRenderer(s);  // the next frame takes the whole burst again
        renderDanmakuFrame(s, before, factory);
        state.ResumeTiming();
        benchmark::DoNotOptimize(renderDanmakuFrame(s, burst, factory));
    }
    state.counters["on_screen"] = static_cast<double>(s.renderer->sprites().size());
}

// ---- figures ----------------------------------------------------------------------

// Keeps each run's time per iteration (ns) and rate, to print the ratios.
class Collecting : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ns;
    std::map<std::string, double> perSecond;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            const double unit = r.time_unit == benchmark::kMillisecond   ? 1e6
                                : r.time_unit == benchmark::kMicrosecond ? 1e3
                                                                         : 1;
            ns[r.benchmark_name()] = r.GetAdjustedRealTime() * unit;
            auto c = r.counters.find("items_per_second");
            if (c != r.counters.end()) perSecond[r.benchmark_name()] = c->second;
        }
    }
};

}  // namespace

BENCHMARK(BM_ParseList)->Arg(10000)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortFloor)->Arg(10000)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Install)->Arg(10000)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstallCrowdedSecond)->Arg(500000)->Unit(benchmark::kMillisecond);
// Quadratic: 100,000 would take half a minute.
BENCHMARK(BM_InstallByInsertion)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSortInstall)->Arg(10000)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)->Arg(0)->Arg(16)->Arg(48)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameBurst600)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& ps = reporter.perSecond;
    for (const char* n : {"10000", "100000", "500000"}) {
        const std::string install = std::string("BM_Install/") + n;
        const std::string floor = std::string("BM_StableSortFloor/") + n;
        const std::string all = std::string("BM_ParseSortInstall/") + n;
        if (ps.count(install) && ps.count(floor)) {
            std::printf(
                "%6s comments: install %.2f M/s (goal 1 M/s), %.2fx the stable-sort floor "
                "(%.2f M/s); parse, sort and install %.2f M/s\n",
                n, ps[install] / 1e6, ps[install] / ps[floor], ps[floor] / 1e6,
                ps.count(all) ? ps[all] / 1e6 : 0.0);
        }
    }
    if (ps.count("BM_InstallCrowdedSecond/500000") && ps.count("BM_StableSortFloor/500000")) {
        std::printf("500000 comments, half in one second: install %.2f M/s, %.2fx the floor\n",
                    ps["BM_InstallCrowdedSecond/500000"] / 1e6,
                    ps["BM_InstallCrowdedSecond/500000"] / ps["BM_StableSortFloor/500000"]);
    }
    for (const char* n : {"10000"}) {
        const std::string merge = std::string("BM_Install/") + n;
        const std::string one = std::string("BM_InstallByInsertion/") + n;
        if (ps.count(merge) && ps.count(one)) {
            std::printf(
                "%6s comments: the merge is %.1fx as fast as one insertion per held comment\n", n,
                ps[merge] / ps[one]);
        }
    }
    auto& ns = reporter.ns;
    const double idle = ns.count("BM_Frame/0") ? ns["BM_Frame/0"] : 0;
    for (const char* name : {"BM_Frame/0", "BM_Frame/16", "BM_Frame/48", "BM_FrameBurst600"}) {
        if (!ns.count(name) || idle <= 0) continue;
        std::printf(
            "%-17s %9.3f us per frame (goal under 200 us), %7.1fx the idle frame (%.3f us)\n", name,
            ns[name] / 1e3, ns[name] / idle, idle / 1e3);
    }
    return 0;
}
