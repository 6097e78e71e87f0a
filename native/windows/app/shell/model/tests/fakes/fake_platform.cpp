/*
 * Posted closures, worker tasks and repaint requests are stored under one mutex until the test
 * runs or counts them. Running an item first takes it out under the lock and then calls it
 * unlocked, because a closure may post, start a task or ask for a repaint, and each of those locks
 * the same mutex.
 */
#include "native/windows/app/shell/model/tests/fakes/fake_platform.h"

#include <algorithm>
#include <utility>

#include "native/windows/app/shell/base/workers.h"

namespace qv::shelltest {

// The window is ignored, so posts to different windows share one queue. A refused closure is not
// kept here.
bool FakeShellPlatform::postClosure(WindowHandle, Closure* closure) {
    std::lock_guard lock(mu_);
    if (refusePosts) return false;
    posts_.push_back(closure);
    return true;
}

void FakeShellPlatform::invalidate(WindowHandle window) {
    std::lock_guard lock(mu_);
    invalidated_.push_back(window);
}

uint64_t FakeShellPlatform::tickMs() {
    std::lock_guard lock(mu_);
    return now_;
}

bool FakeShellPlatform::startThread(Closure task) {
    {
        std::lock_guard lock(mu_);
        // A refused task is destroyed without running and is not counted in threadsStarted().
        if (refuseThreads) return false;
        ++threadsStarted_;
        if (!realThreads) {
            tasks_.push_back(std::move(task));
            return true;
        }
    }
    // Reached only with realThreads set, after the lock is released.
    return ShellPlatform::startThread(std::move(task));
}

void FakeShellPlatform::setNow(uint64_t ms) {
    std::lock_guard lock(mu_);
    now_ = ms;
}

void FakeShellPlatform::advance(uint64_t ms) {
    std::lock_guard lock(mu_);
    now_ += ms;
}

// A closure that posts one more is handled in the same call, giving 2; one that always posts again
// would keep this from returning.
std::size_t FakeShellPlatform::runUiQueue() {
    std::size_t handled = 0;
    for (;;) {
        Closure* next = nullptr;
        {
            std::lock_guard lock(mu_);
            if (posts_.empty()) return handled;
            next = posts_.front();
            posts_.pop_front();
        }
        runPostedClosure(next);
        ++handled;
    }
}

void FakeShellPlatform::runUiMessage(std::size_t index) {
    Closure* message = nullptr;
    {
        std::lock_guard lock(mu_);
        if (index >= posts_.size()) return;
        message = posts_[index];
        // Later messages move down by one: after index 1 of three runs, the former index 2 is at
        // 1. An index past the end does nothing.
        posts_.erase(posts_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    runPostedClosure(message);
}

std::size_t FakeShellPlatform::runTasks() {
    std::size_t ran = 0;
    for (;;) {
        // Declared inside the loop but outside the locked block, so the task and what it captured
        // are destroyed unlocked, before the next one is taken.
        Closure task;
        {
            std::lock_guard lock(mu_);
            if (tasks_.empty()) return ran;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        ++ran;
    }
}

void FakeShellPlatform::runTask(std::size_t index) {
    Closure task;
    {
        std::lock_guard lock(mu_);
        if (index >= tasks_.size()) return;
        task = std::move(tasks_[index]);
        tasks_.erase(tasks_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    task();
}

std::size_t FakeShellPlatform::queuedTasks() {
    std::lock_guard lock(mu_);
    return tasks_.size();
}

std::size_t FakeShellPlatform::queuedPosts() {
    std::lock_guard lock(mu_);
    return posts_.size();
}

int FakeShellPlatform::invalidations(WindowHandle window) {
    std::lock_guard lock(mu_);
    // Counts whole-window requests only; invalidateRect keeps its own list.
    return static_cast<int>(std::count(invalidated_.begin(), invalidated_.end(), window));
}

void FakeShellPlatform::invalidateRect(WindowHandle window, int32_t left, int32_t top,
                                       int32_t right, int32_t bottom) {
    std::lock_guard<std::mutex> lock(mu_);
    partials_.push_back(PartialRepaint{window, left, top, right, bottom});
}

std::vector<FakeShellPlatform::PartialRepaint> FakeShellPlatform::partialRepaints() {
    std::lock_guard<std::mutex> lock(mu_);
    return partials_;
}

int FakeShellPlatform::threadsStarted() {
    std::lock_guard lock(mu_);
    return threadsStarted_;
}

}  // namespace qv::shelltest
