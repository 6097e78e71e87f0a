// Online-time reporter: the active-time clock, the calls of the GUI
// (setActive, tick, stop), the reporting passes, the test hook waitIdle, and
// the report as the engine sends it.
#include "native/core/online_reporter.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>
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

ReporterSpawn detachedReporterSpawn() {
    return [](std::function<void()> pass) {
        try {
            std::thread(std::move(pass)).detach();
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    };
}

// Everything a pass shares with the callers; a pass holds its own reference,
// so a pass abandoned by stop never outlives what it touches.
struct OnlineReporter::Shared {
    std::shared_ptr<ReporterClock> clock;
    ReporterTiming timing;
    ReporterSpawn spawn;
    ReportFn report;  // set once by start, before the first pass

    std::mutex mu;
    std::condition_variable stateCv;  // done, and a pass ending, for stop and waitIdle

    // The active-time clock.
    bool active = false;
    std::optional<ReporterTime> last;  // none until the start
    std::chrono::nanoseconds pending{0};

    bool started = false;   // the wake queue exists
    bool wake = false;      // the one-slot wake queue holds a signal
    bool done = false;      // the final pass has ended
    bool stopped = false;   // set once by stop, never cleared
    bool running = false;   // a pass is under way
    bool launched = false;  // a pass has taken the launch on
    ReporterTime nextTick{};

    // Counts the time since last when active, then takes the new value.
    void bringUpToDate(ReporterTime now, bool newActive) {
        if (active && last) pending += now - *last;
        last = now;
        active = newActive;
    }
    // Room for one signal; never waits for room. The caller then starts a
    // pass, or the one under way takes the signal before it ends.
    void signalWake() { wake = true; }
};

OnlineReporter::OnlineReporter(std::shared_ptr<ReporterClock> clock, ReporterTiming timing,
                               ReporterSpawn spawn)
    : sh_(std::make_shared<Shared>()) {
    sh_->clock = std::move(clock);
    sh_->timing = timing;
    sh_->spawn = std::move(spawn);
}

OnlineReporter::~OnlineReporter() {
    stop();
    std::unique_lock lock(sh_->mu);
    sh_->stateCv.wait(lock, [this] { return !sh_->running; });
}

// Under mu.
void OnlineReporter::launchPass(const std::shared_ptr<Shared>& sh) {
    if (sh->running || sh->done) return;
    const bool sendLaunch = !sh->launched;
    sh->running = true;
    sh->launched = true;
    if (!sh->spawn([sh, sendLaunch] { runPass(sh, sendLaunch); })) {
        // No thread now: the next tick or signal tries again.
        sh->running = false;
        sh->launched = !sendLaunch;
        sh->stateCv.notify_all();
    }
}

void OnlineReporter::start(ReportFn report) {
    std::lock_guard lock(sh_->mu);
    if (sh_->started || sh_->stopped) return;
    sh_->started = true;
    sh_->report = std::move(report);
    // Active time before the start is not counted.
    sh_->last = sh_->clock->now();
    sh_->nextTick = *sh_->last + sh_->timing.tick;
    launchPass(sh_);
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
    if (!active && sh.pending >= std::chrono::seconds(1)) {
        sh.signalWake();
        launchPass(sh_);
    }
}

void OnlineReporter::tick() {
    Shared& sh = *sh_;
    std::lock_guard lock(sh.mu);
    if (!sh.started || sh.stopped || sh.running) return;
    if (sh.clock->now() < sh.nextTick) return;
    launchPass(sh_);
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
    launchPass(sh_);
    // A final report still under way after the wait is abandoned with the
    // process; shut-down must not hang on a slow service.
    const ReporterTime limit = now + sh.timing.stopWait;
    while (!sh.done && sh.running && sh.clock->now() < limit) {
        sh.clock->waitUntil(sh.stateCv, lock, limit);
    }
}

void OnlineReporter::waitIdle() {
    Shared& sh = *sh_;
    std::unique_lock lock(sh.mu);
    if (!sh.started) return;
    sh.stateCv.wait(lock, [&] { return sh.done || !sh.running; });
}

void OnlineReporter::runPass(const std::shared_ptr<Shared>& shared, bool sendLaunch) {
    Shared& sh = *shared;
    const auto second = std::chrono::seconds(1);

    // The launch is sent once; whether the service took it is not looked at.
    if (sendLaunch) sh.report("launch", 0);

    std::unique_lock lock(sh.mu);
    for (;;) {
        const ReporterTime now = sh.clock->now();
        if (sh.wake) {
            sh.wake = false;
        } else if (now < sh.nextTick) {
            break;  // nothing due: no thread waits for the next tick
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
            if (!sh.report("heartbeat", n)) break;
            lock.lock();
            sh.pending -= n * second;
            lock.unlock();
            s -= n;
        }
        lock.lock();
        if (stoppedNow) {
            sh.done = true;
            break;
        }
    }
    sh.running = false;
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
