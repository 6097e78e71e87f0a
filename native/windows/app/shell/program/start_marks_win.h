// Moments of the start-up as milliseconds since the process was created:
// where the time to the first frame goes. Kept in memory (a mark costs a
// clock reading); the smoke build writes them beside its first frame.
#pragma once

#include <string>

namespace qv {

// Milliseconds since this process was created.
double msSinceProcessStart();

// Notes that the start-up reached phase (a literal) now; marks past the
// first few dozen are dropped.
void markStart(const char* phase);

// One "phase NAME MS" line per mark not yet written, in the order they were
// made; from then on they count as written.
std::string startMarksText();

}  // namespace qv
