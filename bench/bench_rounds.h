// The Wine benchmarks' timing: steps timed one by one, their median and
// 10th and 90th percentiles, ours and a floor in alternating rounds, and the
// line that sets one against the other. The clock is a parameter, so that
// this is tested natively; bench_clock_win.h runs it on the performance
// counter.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv::bench {

struct Stats {
    double p10 = 0, median = 0, p90 = 0;
};

// Each percentile is the sorted sample at q * (n - 1) rounded down; zeros
// when there are no samples.
inline Stats statsOf(std::vector<double> ms) {
    if (ms.empty()) return {};
    std::sort(ms.begin(), ms.end());
    auto at = [&ms](double q) { return ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
    return Stats{at(0.1), at(0.5), at(0.9)};
}

// One step of `work`, told its number when it wants it (a hover that
// alternates between two places).
template <typename Work>
void runStep(Work& work, int i) {
    if constexpr (std::is_invocable_v<Work&, int>) {
        work(i);
    } else {
        work();
    }
}

// `count` steps of `work`, each timed on `clock` (milliseconds) into `ms`.
template <typename Clock, typename Work>
void timeStepsOn(Clock& clock, Work& work, int count, std::vector<double>& ms) {
    for (int i = 0; i < count; ++i) {
        const double start = clock();
        runStep(work, i);
        ms.push_back(clock() - start);
    }
}

// Ours and the floor, three untimed steps each, then in alternating rounds
// of ten, so that a slower minute of a shared machine weighs on both alike.
template <typename Clock, typename Ours, typename Floor>
std::pair<Stats, Stats> measureOn(Clock clock, Ours ours, Floor floor, int steps) {
    std::vector<double> a, b;
    for (int i = 0; i < 3; ++i) {
        runStep(ours, i);
        runStep(floor, i);
    }
    for (int round = 0; round < std::max(1, steps / 10); ++round) {
        timeStepsOn(clock, ours, 10, a);
        timeStepsOn(clock, floor, 10, b);
    }
    return {statsOf(a), statsOf(b)};
}

// The widths a benchmark gives its measurements' and its floors' names, so
// that its lines stand in columns.
struct Columns {
    int what;
    int floor;
};

// "<what> ours median <ms> ms (p10 <ms> p90 <ms>)  <floor> <ms> ms  ratio <r>",
// the ratio median over median.
inline std::string againstFloorLine(Columns columns, const char* what, const Stats& ours,
                                    const Stats& floor, const char* floorName) {
    char line[512];
    std::snprintf(line, sizeof line,
                  "%-*s ours median %6.2f ms (p10 %5.2f p90 %5.2f)  %-*s %6.3f ms  ratio %5.2f",
                  columns.what, what, ours.median, ours.p10, ours.p90, columns.floor, floorName,
                  floor.median, ours.median / floor.median);
    return line;
}

}  // namespace qv::bench
