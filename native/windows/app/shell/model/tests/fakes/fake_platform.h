// A hand-run stand-in for the Windows platform: posted closures wait in a
// queue that the test drains as the UI thread would, worker threads wait in a
// list that the test runs in the order it chooses, and the tick is set by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "native/windows/app/shell/base/platform.h"

namespace qv::shelltest {

class FakeShellPlatform : public ShellPlatform {
  public:
    bool postClosure(WindowHandle window, Closure* closure) override;
    void invalidate(WindowHandle window) override;
    void invalidateRect(WindowHandle window, int32_t left, int32_t top, int32_t right,
                        int32_t bottom) override;
    uint64_t tickMs() override;
    bool startThread(Closure task) override;

    // Clock in milliseconds.
    void setNow(uint64_t ms);
    void advance(uint64_t ms);

    // Posts fail (a full queue, a window that is gone); threads fail to start.
    bool refusePosts = false;
    bool refuseThreads = false;
    // Start real detached threads instead of queuing the tasks.
    bool realThreads = false;

    // Runs every queued message the way the main window handles
    // WM_RUN_CLOSURE, oldest first, including messages posted meanwhile.
    // Returns how many messages were handled.
    std::size_t runUiQueue();
    // Runs the queued message at index now, taking it out of the queue, so a
    // test can hand the UI thread its replies in any order.
    void runUiMessage(std::size_t index);
    // Runs queued worker tasks in start order on this thread, including
    // tasks they start, until none is left. Returns how many ran.
    std::size_t runTasks();
    // Runs the queued task at index now, taking it out of the list.
    void runTask(std::size_t index);

    std::size_t queuedTasks();
    std::size_t queuedPosts();
    // Repaint requests of window so far.
    int invalidations(WindowHandle window);
    int threadsStarted();

    // Part-of-window repaint requests so far, in order.
    struct PartialRepaint {
        WindowHandle window;
        int32_t left, top, right, bottom;
    };
    std::vector<PartialRepaint> partialRepaints();

  private:
    std::mutex mu_;
    uint64_t now_ = 5'000'000;
    std::deque<Closure*> posts_;
    std::deque<Closure> tasks_;
    std::vector<WindowHandle> invalidated_;
    std::vector<PartialRepaint> partials_;
    int threadsStarted_ = 0;
};

}  // namespace qv::shelltest
