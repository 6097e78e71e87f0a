/*
 * Builds the shared watch on its first use and reads time through an atomic function pointer, so
 * the clock can be swapped while other threads call it.
 */
#include "internal/cdn/process_watch.h"

#include <atomic>

namespace qv::cdn {
namespace {

Time steadyNow() {
    return std::chrono::duration_cast<Time>(std::chrono::steady_clock::now().time_since_epoch());
}

std::atomic<NowFunction> clockFunction{&steadyNow};

}  // namespace

Watch& processWatch() {
    static Watch watch;
    return watch;
}

Time processNow() { return clockFunction.load(std::memory_order_acquire)(); }

void setProcessClock(NowFunction now) {
    clockFunction.store(now ? now : &steadyNow, std::memory_order_release);
}

}  // namespace qv::cdn
