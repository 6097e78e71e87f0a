// A clock for the session tests that moves only when told.
#pragma once

#include <algorithm>

#include "internal/apiclient/clock.h"

namespace qv::apiclient::testing {

class FakeClock final : public Clock {
  public:
    MonoTime now() override { return t_; }
    int64_t unixSeconds() override { return unix_; }
    bool sleepUntil(MonoTime t, MonoTime deadline) override {
        t_ = std::max(t_, std::min(t, deadline));
        return t <= deadline;
    }

    void advance(std::chrono::nanoseconds d) { t_ += d; }
    void setUnix(int64_t s) { unix_ = s; }

  private:
    MonoTime t_ = MonoTime(std::chrono::hours(1000));
    int64_t unix_ = 1700000000;
};

}  // namespace qv::apiclient::testing
