#include "native/windows/app/shell/base/workers.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "native/windows/app/shell/base/base_objects.h"

namespace qv {

std::atomic<bool>& uiAlive() { return baseObjects().uiAlive; }
std::atomic<WindowHandle>& uiWindow() { return baseObjects().uiWindow; }

namespace {

// Closures between their allocation in postToUi and their end, in the
// installed base objects.
PostedClosures& pending() { return baseObjects().posted; }

void addPending(PostedClosures& p, Closure* c) {
    std::lock_guard lock(p.mu);
    p.closures.insert(c);
}

// True when the caller took c out and so owns its destruction.
bool takePending(PostedClosures& p, Closure* c) {
    std::lock_guard lock(p.mu);
    return p.closures.erase(c) == 1;
}

}  // namespace

bool runDetached(Closure task) { return shellPlatform().startThread(std::move(task)); }

void holdUntilFirstFrame() {
    FirstFrameHold& h = baseObjects().firstFrame;
    std::lock_guard lock(h.mu);
    h.held = true;
}

void releaseFirstFrameHold() {
    FirstFrameHold& h = baseObjects().firstFrame;
    {
        std::lock_guard lock(h.mu);
        h.held = false;
    }
    h.released.notify_all();
}

void awaitFirstFrame() {
    FirstFrameHold& h = baseObjects().firstFrame;
    std::unique_lock lock(h.mu);
    ++h.waiting;
    h.released.wait(lock, [&h] { return !h.held; });
    --h.waiting;
}

std::size_t waitingForFirstFrame() {
    FirstFrameHold& h = baseObjects().firstFrame;
    std::lock_guard lock(h.mu);
    return h.waiting;
}

void postToUi(Closure closure) {
    // One set throughout, so the closure is added to and taken from the same one.
    BaseObjects& o = baseObjects();
    if (!o.uiAlive.load(std::memory_order_acquire)) return;
    WindowHandle window = o.uiWindow.load(std::memory_order_acquire);
    if (window == nullptr) return;
    auto owned = std::make_unique<Closure>(std::move(closure));
    Closure* raw = owned.get();
    addPending(o.posted, raw);
    owned.release();
    if (!shellPlatform().postClosure(window, raw)) {
        // Shut-down may already have discarded it.
        if (takePending(o.posted, raw)) delete raw;
    }
}

void invalidateWindow(WindowHandle window) {
    if (window != nullptr) shellPlatform().invalidate(window);
}

void runPostedClosure(void* param) {
    auto* c = static_cast<Closure*>(param);
    // A closure of a set that has ended is gone with it: it is not found here.
    if (c != nullptr && takePending(pending(), c)) {
        std::unique_ptr<Closure> owned(c);
        if (*owned) (*owned)();
    }
    invalidateWindow(uiWindow().load(std::memory_order_acquire));
}

std::size_t discardPostedClosures() {
    std::vector<Closure*> taken;
    {
        PostedClosures& p = pending();
        std::lock_guard lock(p.mu);
        taken.assign(p.closures.begin(), p.closures.end());
        p.closures.clear();
    }
    // Destroyed outside the lock: a closure's captures may post in their destructors.
    for (Closure* c : taken) delete c;
    return taken.size();
}

std::size_t pendingPostedClosures() {
    PostedClosures& p = pending();
    std::lock_guard lock(p.mu);
    return p.closures.size();
}

}  // namespace qv
