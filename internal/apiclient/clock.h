// The clock seam of the core: monotonic time for deadlines, waits and session
// ages, wall time for the exchange timestamp. Tests install a fake that moves
// only when told, so no test sleeps.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace qv::apiclient {

using MonoTime = std::chrono::steady_clock::time_point;
using Millis = std::chrono::milliseconds;

class Clock {
  public:
    virtual ~Clock() = default;
    virtual MonoTime now() = 0;
    // Unix time in whole seconds.
    virtual int64_t unixSeconds() = 0;
    // Waits until t or until the deadline, whichever is first; returns false
    // when the deadline came first.
    virtual bool sleepUntil(MonoTime t, MonoTime deadline) = 0;
};

// The process's real clock.
std::shared_ptr<Clock> systemClock();

}  // namespace qv::apiclient
