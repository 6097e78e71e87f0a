// The Wine benchmarks' timing on a clock that moves only when a step runs:
// the percentiles they print, the order in which ours and the floor run, and
// the lines as the benchmarks have always printed them (scripts and notes
// read them).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bench/bench_rounds.h"

namespace qv::bench {
namespace {

TEST(BenchRounds, PercentilesAreTheSampleAtTheIndexRoundedDown) {
    struct Case {
        const char* name;
        std::vector<double> ms;
        Stats want;
    };
    const Case cases[] = {
        {"no samples", {}, {0, 0, 0}},
        {"one sample", {4.5}, {4.5, 4.5, 4.5}},
        {"eleven, out of order", {11, 3, 7, 1, 9, 5, 2, 10, 4, 8, 6}, {2, 6, 10}},
        {"ten: the lower middle", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {1, 5, 9}},
        {"an outlier moves no median", {1, 1, 1, 1, 1000}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        const Stats got = statsOf(c.ms);
        EXPECT_EQ(got.p10, c.want.p10) << c.name;
        EXPECT_EQ(got.median, c.want.median) << c.name;
        EXPECT_EQ(got.p90, c.want.p90) << c.name;
    }
}

// Each step moves the clock by its cost; the log says who ran, with which
// step number.
struct Scripted {
    double now = 0;
    std::vector<std::pair<char, int>> log;
    double clock() { return now; }
};

TEST(BenchRounds, WarmsUpThenAlternatesRoundsOfTen) {
    Scripted s;
    auto clock = [&s] { return s.clock(); };
    auto ours = [&s](int i) {
        s.log.emplace_back('o', i);
        s.now += 2 + i;  // 2..11 ms across a round
    };
    auto floor = [&s] {  // no step number wanted
        s.log.emplace_back('f', -1);
        s.now += 1;
    };
    const auto [o, f] = measureOn(clock, ours, floor, 25);

    std::vector<std::pair<char, int>> want = {{'o', 0},  {'f', -1}, {'o', 1},
                                              {'f', -1}, {'o', 2},  {'f', -1}};
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 10; ++i) want.emplace_back('o', i);
        for (int i = 0; i < 10; ++i) want.emplace_back('f', -1);
    }
    EXPECT_EQ(s.log, want) << "three untimed steps each, then two rounds for 25 steps";
    // Twenty samples of ours, 2..11 twice: the warm-up steps are not among them.
    EXPECT_EQ(o.p10, 2);
    EXPECT_EQ(o.median, 6);
    EXPECT_EQ(o.p90, 10);
    EXPECT_EQ(f.median, 1);
}

TEST(BenchRounds, FewerStepsThanARoundStillTimeOne) {
    Scripted s;
    int ours = 0, floor = 0;
    measureOn([&s] { return s.clock(); }, [&ours] { ++ours; }, [&floor] { ++floor; }, 3);
    EXPECT_EQ(ours, 13);
    EXPECT_EQ(floor, 13);
}

TEST(BenchRounds, LinesAsTheBenchmarksPrintThem) {
    const Stats ours{5.96, 6.65, 7.08}, floor{0, 6.409, 0};
    struct Case {
        Columns columns;  // the overlay's, then the side panel's
        const char* what;
        const char* want;
    };
    const Case cases[] = {
        {{34, 14},
         "whole frame, paint only",
         R"(whole frame, paint only            ours median   6.65 ms (p10  5.96 p90  7.08)  GDI+ floor      6.409 ms  ratio  1.04)"},
        {{32, 16},
         "episodes tab, 151 episodes",
         R"(episodes tab, 151 episodes       ours median   6.65 ms (p10  5.96 p90  7.08)  GDI+ floor        6.409 ms  ratio  1.04)"},
        {{34, 14},
         "progress-bar hover move, paint only",  // wider than its column
         R"(progress-bar hover move, paint only ours median   6.65 ms (p10  5.96 p90  7.08)  GDI+ floor      6.409 ms  ratio  1.04)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(againstFloorLine(c.columns, c.what, ours, floor, "GDI+ floor"), c.want) << c.what;
    }
}

}  // namespace
}  // namespace qv::bench
