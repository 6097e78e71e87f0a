// The process's real clock.
#include "internal/apiclient/clock.h"

#include <thread>

namespace qv::apiclient {
namespace {

// Reads monotonic time from the steady clock, which a change of the wall time does not move, and
// Unix seconds from the system clock; one shared instance serves the whole process.
class SystemClock final : public Clock {
  public:
    MonoTime now() override { return std::chrono::steady_clock::now(); }
    int64_t unixSeconds() override {
        using namespace std::chrono;
        return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    }
    bool sleepUntil(MonoTime t, MonoTime deadline) override {
        // When t equals the deadline, the wait counts as completed.
        if (deadline < t) {
            std::this_thread::sleep_until(deadline);
            return false;
        }
        std::this_thread::sleep_until(t);
        return true;
    }
};

}  // namespace

std::shared_ptr<Clock> systemClock() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace qv::apiclient
