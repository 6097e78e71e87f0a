// Workers and the posting of closures to the UI thread, with the UI queue and
// the thread starts run by hand.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/tests/fakes/closure_probe.h"
#include "native/windows/app/shell/model/tests/fakes/shell_test_env.h"

namespace qv {
namespace {

using shelltest::ShellTestEnv;

using shelltest::Probe;

TEST(Posting, ClosuresRunOnTheUiQueueInPostOrderAndEachRepaints) {
    ShellTestEnv env;
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) postToUi([&order, i] { order.push_back(i); });
    EXPECT_TRUE(order.empty()) << "nothing runs before the UI thread takes its messages";

    EXPECT_EQ(env.platform.runUiQueue(), 5u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(env.platform.invalidations(env.window), 5);
    EXPECT_EQ(pendingPostedClosures(), 0u);
}

TEST(Posting, AClosurePostedWhileOneRunsRunsAfterItWithItsOwnRepaint) {
    ShellTestEnv env;
    std::vector<std::string> order;
    postToUi([&order] {
        order.push_back("first");
        postToUi([&order] { order.push_back("posted during first"); });
    });
    postToUi([&order] { order.push_back("second"); });

    EXPECT_EQ(env.platform.runUiQueue(), 3u);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "posted during first"}));
    EXPECT_EQ(env.platform.invalidations(env.window), 3);
}

TEST(Posting, ClosuresThatCannotBePostedAreDestroyedAtOnceAndNeverRun) {
    struct Case {
        const char* name;
        bool alive;
        bool window;
        bool refuse;
    };
    const Case cases[] = {
        {"ui not alive yet or any more", false, true, false},
        {"no main window", true, false, false},
        {"post refused by the queue", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellTestEnv env;
        uiAlive() = c.alive;
        if (!c.window) uiWindow() = nullptr;
        env.platform.refusePosts = c.refuse;
        Probe probe;

        postToUi(probe.closure());
        EXPECT_EQ(probe.destroyed, 1) << "destroyed by the poster, before it returns";

        env.platform.refusePosts = false;
        env.platform.runUiQueue();
        EXPECT_EQ(probe.ran, 0);
        EXPECT_EQ(probe.destroyed, 1);
        EXPECT_EQ(pendingPostedClosures(), 0u);
    }
}

TEST(Posting, ClosuresQueuedWhenTheUiGoesAwayAreDestroyedWithoutRunning) {
    ShellTestEnv env;
    Probe probes[3];
    for (Probe& p : probes) postToUi(p.closure());
    ASSERT_EQ(env.platform.queuedPosts(), 3u);

    // The main window's destruction: the flag first, then the queue's leftovers.
    uiAlive() = false;
    EXPECT_EQ(discardPostedClosures(), 3u);
    for (Probe& p : probes) EXPECT_EQ(p.destroyed, 1);

    // Messages that still reach a window procedure carry nothing to run.
    env.platform.runUiQueue();
    for (Probe& p : probes) {
        EXPECT_EQ(p.ran, 0);
        EXPECT_EQ(p.destroyed, 1);
    }

    Probe late;
    postToUi(late.closure());
    EXPECT_EQ(late.destroyed, 1);
    EXPECT_EQ(env.platform.queuedPosts(), 0u);
}

TEST(Posting, AHandledMessageWithoutAClosureStillRepaints) {
    ShellTestEnv env;
    runPostedClosure(nullptr);
    EXPECT_EQ(env.platform.invalidations(env.window), 1);
}

TEST(Posting, InvalidateWindowIgnoresANullHandle) {
    ShellTestEnv env;
    invalidateWindow(nullptr);
    invalidateWindow(env.window);
    EXPECT_EQ(env.platform.invalidations(nullptr), 0);
    EXPECT_EQ(env.platform.invalidations(env.window), 1);
}

TEST(Workers, ATaskWhoseThreadCannotStartIsReportedAndDestroyedUnrun) {
    ShellTestEnv env;
    env.platform.refuseThreads = true;
    Probe detached, async;
    EXPECT_FALSE(runDetached(detached.closure()));
    EXPECT_FALSE(runAsync(async.closure()));
    for (Probe* p : {&detached, &async}) {
        EXPECT_EQ(p->ran, 0);
        EXPECT_EQ(p->destroyed, 1);
    }
}

TEST(Workers, EachTaskGetsItsOwnThreadAndIsDestroyedWhenItEnds) {
    ShellTestEnv env;
    Probe a, b;
    EXPECT_TRUE(runDetached(a.closure()));
    EXPECT_TRUE(runAsync(b.closure()));
    EXPECT_EQ(env.platform.threadsStarted(), 2);
    env.platform.runTasks();
    for (Probe* p : {&a, &b}) {
        EXPECT_EQ(p->ran, 1);
        EXPECT_EQ(p->destroyed, 1);
    }
}

TEST(Workers, RealThreadsPostingAtOnceKeepEachThreadsOrder) {
    ShellTestEnv env;
    env.platform.realThreads = true;
    constexpr int kThreads = 8;
    constexpr int kPosts = 200;
    std::latch allPosted(kThreads);
    std::vector<std::vector<int>> seen(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_TRUE(runDetached([t, &seen, &allPosted] {
            for (int i = 0; i < kPosts; ++i) postToUi([t, i, &seen] { seen[t].push_back(i); });
            allPosted.count_down();
        }));
    }
    allPosted.wait();

    EXPECT_EQ(env.platform.runUiQueue(), static_cast<size_t>(kThreads * kPosts));
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPosts));
        for (int i = 0; i < kPosts; ++i) EXPECT_EQ(seen[t][i], i);
    }
}

TEST(FirstFrameHold, AHeldWorkerGoesOnOnlyOnceTheHoldIsReleased) {
    ShellTestEnv env;
    holdUntilFirstFrame();
    std::atomic<int> through{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 2; ++i) {
        workers.emplace_back([&through] {
            awaitFirstFrame();
            ++through;
        });
    }
    while (waitingForFirstFrame() + through.load() < 2) std::this_thread::yield();
    EXPECT_EQ(through.load(), 0);

    releaseFirstFrameHold();
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(through.load(), 2);
    EXPECT_EQ(waitingForFirstFrame(), 0u);
}

TEST(FirstFrameHold, AWorldNeverHeldOrReleasedHoldsNobody) {
    {
        ShellTestEnv env;
        awaitFirstFrame();  // returns: the hold starts released
    }
    {
        ShellTestEnv env;
        holdUntilFirstFrame();
        releaseFirstFrameHold();
        awaitFirstFrame();
    }
    {
        // A fresh world after one that was left held.
        ShellTestEnv held;
        holdUntilFirstFrame();
        ShellTestEnv env;
        awaitFirstFrame();
    }
    EXPECT_EQ(waitingForFirstFrame(), 0u);
}

}  // namespace
}  // namespace qv
