// The reporter's launch and heartbeat rules, driven through its passes by a
// clock that moves only when the test says so and ticks after each move.
#include "native/core/online_reporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <thread>
#include <vector>

namespace qv::core {
namespace {

using namespace std::chrono_literals;

// A clock that stands still until advance(). Waiters on it are woken by
// notifying their condition variable under its own mutex, so a waiter that
// is about to block cannot miss the move.
class FakeClock final : public ReporterClock {
  public:
    ReporterTime now() override {
        std::lock_guard g(m_);
        return now_;
    }

    void waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                   ReporterTime t) override {
        Waiter w{&cv, lock.mutex(), t};
        std::list<Waiter>::iterator it;
        {
            std::lock_guard g(m_);
            if (now_ >= t) return;
            it = waiters_.insert(waiters_.end(), w);
            changed_.notify_all();
        }
        cv.wait(lock);
        std::lock_guard g(m_);
        waiters_.erase(it);
    }

    void advance(std::chrono::nanoseconds d) {
        std::vector<Waiter> toWake;
        {
            std::lock_guard g(m_);
            now_ += d;
            toWake.assign(waiters_.begin(), waiters_.end());
        }
        for (const Waiter& w : toWake) {
            std::lock_guard g(*w.mutex);
            w.cv->notify_all();
        }
    }

    // Blocks until somebody waits on this clock for exactly time t.
    void awaitWaiterFor(ReporterTime t) {
        std::unique_lock g(m_);
        changed_.wait(g, [&] {
            return std::any_of(waiters_.begin(), waiters_.end(),
                               [&](const Waiter& w) { return w.until == t; });
        });
    }

  private:
    struct Waiter {
        std::condition_variable* cv;
        std::mutex* mutex;
        ReporterTime until;
    };
    std::mutex m_;
    std::condition_variable changed_;
    ReporterTime now_{std::chrono::hours(1000)};
    std::list<Waiter> waiters_;
};

// The service as the reporter sees it: every report it was sent, in order.
class Service {
  public:
    bool report(const std::string& event, int64_t seconds) {
        std::lock_guard g(m_);
        std::string line = event + " " + std::to_string(seconds);
        if (!up_) line += " failed";
        sent_.push_back(line);
        return up_;
    }
    void setUp(bool up) {
        std::lock_guard g(m_);
        up_ = up;
    }
    std::vector<std::string> sent() {
        std::lock_guard g(m_);
        return sent_;
    }

  private:
    std::mutex m_;
    bool up_ = true;
    std::vector<std::string> sent_;
};

enum class Op { Start, Active, Inactive, Advance, ServiceDown, ServiceUp, Stop };
struct Step {
    Op op;
    std::chrono::nanoseconds by{0};  // Advance only
};
constexpr Step start{Op::Start}, active{Op::Active}, inactive{Op::Inactive}, down{Op::ServiceDown},
    up{Op::ServiceUp}, stop{Op::Stop};
constexpr Step advance(std::chrono::nanoseconds d) { return {Op::Advance, d}; }

TEST(OnlineReporter, LaunchAndHeartbeatRules) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"launch is sent at the start with duration 0", {start}, {"launch 0"}},
        {"a second start sends no second launch",
         {start, active, advance(5s), start, inactive},
         {"launch 0", "heartbeat 5"}},
        {"a failed launch is not sent again",
         {down, start, up, advance(300s)},
         {"launch 0 failed"}},
        {"turning inactive sends the whole seconds at once; the fraction stays pending",
         {start, active, advance(125700ms), inactive, active, advance(300ms), inactive},
         {"launch 0", "heartbeat 125", "heartbeat 1"}},
        {"under 1 s of activity sends nothing at once; it goes with the next tick",
         {start, active, advance(600ms), inactive, advance(100s), active, advance(199400ms)},
         {"launch 0", "heartbeat 200"}},
        {"inactive time is not counted",
         {start, active, advance(10s), inactive, advance(280s), active, advance(10s)},
         {"launch 0", "heartbeat 10", "heartbeat 10"}},
        {"every tick reports the active time since the last report",
         {start, active, advance(300s), advance(300s)},
         {"launch 0", "heartbeat 300", "heartbeat 300"}},
        {"a failed heartbeat keeps its time for the next pass",
         {start, active, down, advance(300s), up, advance(300s)},
         {"launch 0", "heartbeat 300 failed", "heartbeat 600"}},
        {"after 75 minutes unreachable the time goes in parts of at most 1800 s",
         {start, active, down, advance(4500s), up, inactive},
         {"launch 0", "heartbeat 1800 failed", "heartbeat 1800", "heartbeat 1800",
          "heartbeat 900"}},
        {"activity before the start is not counted",
         {active, advance(50s), start, advance(10s), inactive},
         {"launch 0", "heartbeat 10"}},
        {"stop sends the last active seconds",
         {start, active, advance(42500ms), stop},
         {"launch 0", "heartbeat 42"}},
        {"stop with nothing gathered sends nothing", {start, stop}, {"launch 0"}},
        {"a second stop sends nothing more",
         {start, active, advance(7s), stop, active, advance(9s), stop},
         {"launch 0", "heartbeat 7"}},
        {"after stop, activity and ticks send nothing",
         {start, stop, active, advance(600s), inactive},
         {"launch 0"}},
        {"a stop before the start makes the start do nothing",
         {stop, start, active, advance(400s), inactive},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<FakeClock>();
        Service service;
        OnlineReporter reporter(clock);
        for (const Step& s : c.steps) {
            switch (s.op) {
                case Op::Start:
                    reporter.start(
                        [&](const std::string& e, int64_t n) { return service.report(e, n); });
                    break;
                case Op::Active:
                    reporter.setActive(true);
                    break;
                case Op::Inactive:
                    reporter.setActive(false);
                    break;
                case Op::Advance:
                    clock->advance(s.by);
                    reporter.tick();  // as the program's timer does
                    break;
                case Op::ServiceDown:
                    service.setUp(false);
                    break;
                case Op::ServiceUp:
                    service.setUp(true);
                    break;
                case Op::Stop:
                    reporter.stop();
                    break;
            }
            reporter.waitIdle();
        }
        EXPECT_EQ(service.sent(), c.want);
    }
}

// Passes on threads the test counts: one runs only while there is something
// to send, and none waits between them.
class CountedSpawn {
  public:
    ReporterSpawn spawn() {
        return [this](std::function<void()> pass) {
            std::lock_guard g(m_);
            if (failing_) return false;
            ++started_;
            threads_.emplace_back(std::move(pass));
            return true;
        };
    }
    void setFailing(bool failing) {
        std::lock_guard g(m_);
        failing_ = failing;
    }
    int started() {
        std::lock_guard g(m_);
        return started_;
    }
    // Returns once every pass's thread has ended; a thread left waiting for
    // a tick would keep it from returning.
    void joinAll() {
        std::vector<std::thread> threads;
        {
            std::lock_guard g(m_);
            threads.swap(threads_);
        }
        for (std::thread& t : threads) t.join();
    }
    ~CountedSpawn() { joinAll(); }

  private:
    std::mutex m_;
    bool failing_ = false;
    int started_ = 0;
    std::vector<std::thread> threads_;
};

TEST(OnlineReporter, APassRunsOnlyWhenSomethingIsDueAndNoneWaitsBetween) {
    auto clock = std::make_shared<FakeClock>();
    Service service;
    CountedSpawn passes;
    OnlineReporter reporter(clock, ReporterTiming(), passes.spawn());
    reporter.start([&](const std::string& e, int64_t n) { return service.report(e, n); });
    reporter.waitIdle();
    EXPECT_EQ(passes.started(), 1) << "the launch";
    passes.joinAll();  // returns: the launch's pass ended, nothing waits for a tick

    reporter.setActive(true);
    clock->advance(299s);
    for (int i = 0; i < 5; ++i) reporter.tick();
    EXPECT_EQ(passes.started(), 1) << "no tick due yet";
    clock->advance(1s);
    reporter.tick();
    reporter.waitIdle();
    reporter.tick();
    EXPECT_EQ(passes.started(), 2) << "one pass for the tick";
    passes.joinAll();
    reporter.setActive(false);  // under 1 s since the last report: nothing to send
    EXPECT_EQ(passes.started(), 2);
    EXPECT_EQ(service.sent(), (std::vector<std::string>{"launch 0", "heartbeat 300"}));
}

// Without a thread for a pass nothing is lost: the launch and the gathered
// time go with the next pass that gets one, and stop does not wait for a
// pass that never started.
TEST(OnlineReporter, APassWithoutAThreadIsTakenUpByTheNextOne) {
    auto clock = std::make_shared<FakeClock>();
    Service service;
    CountedSpawn passes;
    OnlineReporter reporter(clock, ReporterTiming(), passes.spawn());
    passes.setFailing(true);
    reporter.start([&](const std::string& e, int64_t n) { return service.report(e, n); });
    reporter.setActive(true);
    clock->advance(40s);
    reporter.setActive(false);
    reporter.waitIdle();
    EXPECT_TRUE(service.sent().empty());
    passes.setFailing(false);
    reporter.setActive(true);
    clock->advance(260s);
    reporter.tick();
    reporter.waitIdle();
    EXPECT_EQ(service.sent(), (std::vector<std::string>{"launch 0", "heartbeat 300"}));

    passes.setFailing(true);
    clock->advance(5s);
    reporter.stop();  // returns though no pass could start
    EXPECT_EQ(service.sent().size(), 2u);
}

// Shut-down must not hang on a slow service: stop gives the final report
// 1.5 s on the reporter's clock and then returns; a second stop returns at once.
TEST(OnlineReporter, StopGivesUpOnAHangingReport) {
    auto clock = std::make_shared<FakeClock>();
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false, returned = false;
    OnlineReporter reporter(clock);
    reporter.start([&](const std::string& event, int64_t) {
        if (event == "launch") return true;
        std::unique_lock g(m);
        entered = true;
        cv.notify_all();
        cv.wait(g, [&] { return release; });
        returned = true;
        return true;
    });
    reporter.waitIdle();
    reporter.setActive(true);
    clock->advance(20s);

    const ReporterTime limit = clock->now() + 1500ms;
    std::thread stopper([&] { reporter.stop(); });
    {
        std::unique_lock g(m);
        cv.wait(g, [&] { return entered; });
    }
    clock->awaitWaiterFor(limit);
    clock->advance(1500ms);
    stopper.join();  // returned although the report still hangs
    {
        std::lock_guard g(m);
        EXPECT_FALSE(returned);
    }
    reporter.stop();  // no second wait

    {
        std::lock_guard g(m);
        release = true;
    }
    cv.notify_all();
}

}  // namespace
}  // namespace qv::core
