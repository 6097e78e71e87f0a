#include "native/windows/app/shell/base/workers.h"

#include "native/windows/app/shell/base/base_objects.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace qv {

std::atomic<bool>& uiAlive() { return baseObjects().uiAlive; }
std::atomic<WindowHandle>& uiWindow() { return baseObjects().uiWindow; }

namespace {

// Closures between their allocation in postToUi and their end.
using PendingSet = PostedClosures;

PendingSet& pending() { return baseObjects().posted; }

void addPending(Closure* c) {
    PendingSet& p = pending();
    std::lock_guard lock(p.mu);
    p.closures.insert(c);
}

// True when the caller took c out and so owns its destruction.
bool takePending(Closure* c) {
    PendingSet& p = pending();
    std::lock_guard lock(p.mu);
    return p.closures.erase(c) == 1;
}

}  // namespace

bool runDetached(Closure task) { return shellPlatform().startThread(std::move(task)); }

bool runAsync(Closure task) {
    Closure local = std::move(task);
    return runDetached(std::move(local));
}

void postToUi(Closure closure) {
    if (!uiAlive().load(std::memory_order_acquire)) return;
    WindowHandle window = uiWindow().load(std::memory_order_acquire);
    if (window == nullptr) return;
    auto owned = std::make_unique<Closure>(std::move(closure));
    Closure* raw = owned.get();
    addPending(raw);
    owned.release();
    if (!shellPlatform().postClosure(window, raw)) {
        // Shut-down may already have discarded it.
        if (takePending(raw)) delete raw;
    }
}

void invalidateWindow(WindowHandle window) {
    if (window != nullptr) shellPlatform().invalidate(window);
}

void runPostedClosure(void* param) {
    auto* c = static_cast<Closure*>(param);
    if (c != nullptr && takePending(c)) {
        std::unique_ptr<Closure> owned(c);
        if (*owned) (*owned)();
    }
    invalidateWindow(uiWindow().load(std::memory_order_acquire));
}

std::size_t discardPostedClosures() {
    std::vector<Closure*> taken;
    {
        PendingSet& p = pending();
        std::lock_guard lock(p.mu);
        taken.assign(p.closures.begin(), p.closures.end());
        p.closures.clear();
    }
    // Destroyed outside the lock: a closure's captures may post in their destructors.
    for (Closure* c : taken) delete c;
    return taken.size();
}

std::size_t pendingPostedClosures() {
    PendingSet& p = pending();
    std::lock_guard lock(p.mu);
    return p.closures.size();
}

}  // namespace qv
