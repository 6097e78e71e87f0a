// The Windows benchmarks' clock: milliseconds from the performance counter,
// and the timing of bench_rounds.h on it.
#pragma once

#include <windows.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "bench/bench_rounds.h"

namespace qv::bench {

// Turns performance-counter ticks into fractional milliseconds and runs the portable timing loops
// on that clock. The frequency is fixed while the system runs, so it is queried once; 25,000 ticks
// at 10,000,000 per second give 2.5 ms.
inline double nowMs() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Appends to `ms`, so samples already there stay.
template <typename Work>
void timeSteps(Work& work, int count, std::vector<double>& ms) {
    timeStepsOn(nowMs, work, count, ms);
}

template <typename Ours, typename Floor>
std::pair<Stats, Stats> measure(Ours ours, Floor floor, int steps) {
    return measureOn(nowMs, std::move(ours), std::move(floor), steps);
}

// Flushed line by line, so finished results show even when stdout is a pipe.
inline void printAgainstFloor(Columns columns, const char* what, const Stats& ours,
                              const Stats& floor, const char* floorName) {
    std::printf("%s\n", againstFloorLine(columns, what, ours, floor, floorName).c_str());
    std::fflush(stdout);
}

}  // namespace qv::bench
