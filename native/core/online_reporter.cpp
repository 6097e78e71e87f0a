// Online-time reporter: the active-time clock, the calls of the GUI
// (setActive, stop), the reporting loop, the test hook waitIdle, and the
// report as the engine sends it.
#include "native/core/online_reporter.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "internal/apiclient/client.h"
#include "internal/config/store.h"
#include "internal/device/device.h"
#include "native/core/engine.h"

namespace qv::core {

namespace {

class RealReporterClock final : public ReporterClock {
  public:
    ReporterTime now() override { return std::chrono::steady_clock::now(); }
    void waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                   ReporterTime t) override {
        cv.wait_until(lock, t);
    }
};

}  // namespace

std::shared_ptr<ReporterClock> realReporterClock() {
    static const std::shared_ptr<ReporterClock> clock = std::make_shared<RealReporterClock>();
    return clock;
}

// Everything the loop thread shares with the callers; the thread holds its own
// reference, so a loop abandoned by stop never outlives what it touches.
struct OnlineReporter::Shared {
    std::shared_ptr<ReporterClock> clock;
    ReporterTiming timing;

    std::mutex mu;
    std::condition_variable wakeCv;   // the loop waits here for a signal or a tick
    std::condition_variable stateCv;  // done and idle, for stop and waitIdle

    // The active-time clock.
    bool active = false;
    std::optional<ReporterTime> last;  // none until the start
    std::chrono::nanoseconds pending{0};

    bool started = false;  // the wake queue exists
    bool wake = false;     // the one-slot wake queue holds a signal
    bool done = false;     // the loop has ended
    bool stopped = false;  // set once by stop, never cleared
    bool waiting = false;  // the loop is blocked waiting for a signal or a tick
    ReporterTime nextTick{};

    // Counts the time since last when active, then takes the new value.
    void bringUpToDate(ReporterTime now, bool newActive) {
        if (active && last) pending += now - *last;
        last = now;
        active = newActive;
    }
    void signalWake() {
        if (wake) return;  // room for one signal; never wait for room
        wake = true;
        wakeCv.notify_all();
    }
};

OnlineReporter::OnlineReporter(std::shared_ptr<ReporterClock> clock, ReporterTiming timing)
    : sh_(std::make_shared<Shared>()) {
    sh_->clock = std::move(clock);
    sh_->timing = timing;
}

OnlineReporter::~OnlineReporter() {
    stop();
    if (loop_.joinable()) loop_.join();
}

void OnlineReporter::start(ReportFn report) {
    std::lock_guard lock(sh_->mu);
    if (sh_->started || sh_->stopped) return;
    sh_->started = true;
    // Active time before the start is not counted.
    sh_->last = sh_->clock->now();
    sh_->nextTick = *sh_->last + sh_->timing.tick;
    loop_ = std::thread(&OnlineReporter::run, sh_, std::move(report));
}

void OnlineReporter::setActive(bool active) {
    Shared& sh = *sh_;
    std::lock_guard lock(sh.mu);
    if (sh.stopped || active == sh.active) return;
    if (!sh.started) {
        sh.active = active;
        return;
    }
    sh.bringUpToDate(sh.clock->now(), active);
    if (!active && sh.pending >= std::chrono::seconds(1)) sh.signalWake();
}

void OnlineReporter::stop() {
    Shared& sh = *sh_;
    std::unique_lock lock(sh.mu);
    if (sh.stopped) return;
    sh.stopped = true;
    if (!sh.started) return;
    const ReporterTime now = sh.clock->now();
    sh.bringUpToDate(now, false);
    sh.signalWake();
    // A final report still under way after the wait is abandoned with the
    // process; shut-down must not hang on a slow service.
    const ReporterTime limit = now + sh.timing.stopWait;
    while (!sh.done && sh.clock->now() < limit) sh.clock->waitUntil(sh.stateCv, lock, limit);
}

void OnlineReporter::waitIdle() {
    Shared& sh = *sh_;
    std::unique_lock lock(sh.mu);
    if (!sh.started) return;
    sh.stateCv.wait(
        lock, [&] { return sh.done || (sh.waiting && !sh.wake && sh.clock->now() < sh.nextTick); });
}

void OnlineReporter::run(std::shared_ptr<Shared> shared, ReportFn report) {
    Shared& sh = *shared;
    const auto second = std::chrono::seconds(1);

    // The launch is sent once; whether the service took it is not looked at.
    report("launch", 0);

    std::unique_lock lock(sh.mu);
    for (;;) {
        while (!sh.wake && sh.clock->now() < sh.nextTick) {
            sh.waiting = true;
            sh.stateCv.notify_all();
            sh.clock->waitUntil(sh.wakeCv, lock, sh.nextTick);
            sh.waiting = false;
        }
        const ReporterTime now = sh.clock->now();
        if (sh.wake) {
            sh.wake = false;
        } else {
            // Ticks missed while a pass was slow are not made up.
            while (sh.nextTick <= now) sh.nextTick += sh.timing.tick;
        }
        sh.bringUpToDate(now, sh.active);
        const bool stoppedNow = sh.stopped;
        int64_t s = std::chrono::duration_cast<std::chrono::seconds>(sh.pending).count();

        // Sent without the lock, so the GUI's calls never wait for the network.
        lock.unlock();
        while (s > 0) {
            const int64_t n = std::min(s, sh.timing.maxHeartbeatSeconds);
            // A failed report leaves its time pending for the next pass.
            if (!report("heartbeat", n)) break;
            lock.lock();
            sh.pending -= n * second;
            lock.unlock();
            s -= n;
        }
        lock.lock();
        if (stoppedNow) break;
    }
    sh.done = true;
    sh.stateCv.notify_all();
}

bool sendOnlineReport(apiclient::Client& client, const config::Store& store,
                      const std::string& event, int64_t seconds) {
    const auto deadline = client.clock().now() + std::chrono::seconds(15);
    apiclient::Json body = apiclient::Json::object();
    body["app_version"] = QV_APP_VERSION;
    body["device_id"] = store.snapshot().deviceId;
    body["device_name"] = device::Name();
    body["duration"] = seconds;
    body["event"] = event;
    body["platform"] = "windows";
    apiclient::Envelope env;
    const apiclient::Error err =
        client.Do(deadline, "POST", "/client/report", {},
                  body.dump(-1, ' ', false, apiclient::Json::error_handler_t::replace), env);
    return !err && env.code == 200;
}

OnlineReporter::ReportFn engineReport(Engine& engine) {
    return [&engine](const std::string& event, int64_t seconds) {
        std::shared_ptr<apiclient::Client> client = engine.currentClient();
        return client != nullptr && sendOnlineReport(*client, *engine.store, event, seconds);
    };
}

}  // namespace qv::core
