#include "native/windows/app/shell/program/start_marks_win.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace qv {

namespace {

uint64_t ticksOf(const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

struct Mark {
    const char* phase;
    double ms;
};

// Plain data, so a mark from a static constructor finds it ready.
struct Marks {
    uint64_t created = 0;
    std::array<Mark, 48> marks{};
    size_t count = 0;
    size_t written = 0;
};

Marks& marks() {
    static Marks m;
    return m;
}

// The first static constructor to run: the runtime's own start-up and the
// libraries' are behind it, the program's constructors ahead.
struct FirstConstructor {
    FirstConstructor() { markStart("static constructors begin"); }
};
__attribute__((init_priority(101))) FirstConstructor firstConstructor;

}  // namespace

double msSinceProcessStart() {
    Marks& m = marks();
    if (m.created == 0) {
        FILETIME created{}, exited{}, kernel{}, user{};
        GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
        m.created = ticksOf(created);
    }
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return static_cast<double>(ticksOf(now) - m.created) / 10000.0;
}

void markStart(const char* phase) {
    Marks& m = marks();
    if (m.count == m.marks.size()) return;
    const double ms = msSinceProcessStart();
    m.marks[m.count++] = Mark{phase, ms};
}

std::string startMarksText() {
    std::string text;
    Marks& m = marks();
    for (size_t i = std::exchange(m.written, m.count); i < m.count; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "phase %s %.3f ms\n", m.marks[i].phase, m.marks[i].ms);
        text += line;
    }
    return text;
}

}  // namespace qv
