// The one clock of the service client's tests: it moves only when told
// (advance) or when the code under test sleeps, records every sleep, and its
// Unix time follows its monotonic time from a settable start.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "internal/apiclient/clock.h"

namespace qv::apiclient::testing {

class FakeClock final : public Clock {
  public:
    MonoTime now() override {
        std::lock_guard l(mu_);
        return t_;
    }
    int64_t unixSeconds() override {
        std::lock_guard l(mu_);
        return unixStart_ + std::chrono::duration_cast<std::chrono::seconds>(t_ - start_).count();
    }
    bool sleepUntil(MonoTime t, MonoTime deadline) override {
        std::lock_guard l(mu_);
        waits_.push_back(std::chrono::duration_cast<Millis>(t - t_));
        if (deadline < t) {
            if (t_ < deadline) t_ = deadline;
            return false;
        }
        if (t_ < t) t_ = t;
        return true;
    }
    void advance(std::chrono::nanoseconds d) {
        std::lock_guard l(mu_);
        t_ += d;
    }
    // The Unix time now; later times follow the monotonic clock.
    void setUnix(int64_t seconds) {
        std::lock_guard l(mu_);
        unixStart_ =
            seconds - std::chrono::duration_cast<std::chrono::seconds>(t_ - start_).count();
    }
    // Every sleep asked for so far, as the time it would have lasted.
    std::vector<Millis> waits() {
        std::lock_guard l(mu_);
        return waits_;
    }

  private:
    std::mutex mu_;
    MonoTime start_ = MonoTime{} + std::chrono::hours(1000);
    MonoTime t_ = start_;
    int64_t unixStart_ = 1700000000;
    std::vector<Millis> waits_;
};

}  // namespace qv::apiclient::testing
