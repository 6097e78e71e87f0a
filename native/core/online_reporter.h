// The online-time reporter: one "launch" event per process after the first
// good bootstrap, then "heartbeat" events carrying the active seconds gathered
// since the last report, every 300 s, as soon as the user turns inactive and
// once more at shut-down. The reports are sent by a pass on a thread of its
// own, never by the caller of setActive, tick or stop; between passes no
// thread waits (under Wine every thread keeps about 1 MiB of its stack), so
// the 300 s come from tick, which the program's timer calls.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace qv::config {
class Store;
}
namespace qv::apiclient {
class Client;
}

namespace qv::core {

struct Engine;

using ReporterTime = std::chrono::steady_clock::time_point;

// The reporter's monotonic time and its one way of waiting. Tests substitute a
// clock that moves only when told, so no test waits for real time to pass.
class ReporterClock {
  public:
    virtual ~ReporterClock() = default;
    virtual ReporterTime now() = 0;
    // Waits on cv, whose mutex lock holds, until it is notified or t has
    // come on this clock. May return early; callers re-check their condition.
    virtual void waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                           ReporterTime t) = 0;
};

// steady_clock and condition_variable::wait_until.
std::shared_ptr<ReporterClock> realReporterClock();

// The reporter's periods; tests keep the defaults.
struct ReporterTiming {
    std::chrono::nanoseconds tick = std::chrono::seconds(300);
    std::chrono::nanoseconds stopWait = std::chrono::milliseconds(1500);
    int64_t maxHeartbeatSeconds = 1800;
};

// Runs one pass on a new thread that ends with it; false when no thread
// could be had. Tests substitute one that counts the passes.
using ReporterSpawn = std::function<bool(std::function<void()> pass)>;
ReporterSpawn detachedReporterSpawn();

class OnlineReporter {
  public:
    // Sends one event with its duration in whole seconds; true when the
    // service accepted it.
    using ReportFn = std::function<bool(const std::string& event, int64_t seconds)>;

    explicit OnlineReporter(std::shared_ptr<ReporterClock> clock = realReporterClock(),
                            ReporterTiming timing = ReporterTiming(),
                            ReporterSpawn spawn = detachedReporterSpawn());
    // Stops and waits for a pass under way to end. The process's reporter
    // lives in the engine, which is never destroyed, so only tests wait here.
    ~OnlineReporter();
    OnlineReporter(const OnlineReporter&) = delete;
    OnlineReporter& operator=(const OnlineReporter&) = delete;

    // Starts once: the first pass sends the launch. Later calls, and any
    // call after stop, do nothing.
    void start(ReportFn report);
    void setActive(bool active);
    // Called often (the program's 500 ms timer): starts a pass when the
    // next 300 s tick has come on the clock. Cheap when it has not.
    void tick();
    // Final heartbeat: waits for its pass to end, at most ReporterTiming::stopWait.
    // Only the first call reports and waits; later calls return at once, even
    // while the first one's report still hangs.
    void stop();

    // For tests: blocks until no pass is under way (nor due to go on with a
    // wake signal) or the reporter has ended. Returns at once when it was
    // never started.
    void waitIdle();

  private:
    struct Shared;
    static void launchPass(const std::shared_ptr<Shared>& sh);
    static void runPass(const std::shared_ptr<Shared>& sh, bool sendLaunch);

    std::shared_ptr<Shared> sh_;
};

// The engine's report function: POST "/client/report" through the client's
// Do within 15 s; true when the reply's code is 200. Logs and shows nothing.
bool sendOnlineReport(apiclient::Client& client, const config::Store& store,
                      const std::string& event, int64_t seconds);

// The report function the engine starts its reporter with: each report goes
// through the client that is current when it is sent.
OnlineReporter::ReportFn engineReport(Engine& engine);

}  // namespace qv::core
