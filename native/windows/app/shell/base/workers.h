// Worker threads and posting results back to the UI thread.
//
// Every call that may block runs as a closure on a thread of its own
// (runDetached, runAsync); every result that touches the application state, a
// window or a cache comes back as another closure posted to the main window
// (postToUi) and runs there (runPostedClosure, the WM_RUN_CLOSURE handler).
//
// Ownership of a posted closure: it sits in the base objects' pending set from
// the moment it is allocated until someone takes it out, and whoever takes it
// out destroys it: the UI thread after running it, a poster whose post failed,
// or discardPostedClosures at shut-down. So a closure is never run after the
// UI is gone, never destroyed twice and never leaked.
#pragma once

#include <atomic>
#include <cstddef>

#include "native/windows/app/shell/base/platform.h"

namespace qv {

// Message to the main window whose second parameter is a posted closure.
inline constexpr unsigned WM_RUN_CLOSURE = 0x8001;  // WM_APP + 1

// Set once the main window exists, cleared first thing when it is destroyed.
std::atomic<bool>& uiAlive();
// The main window; written once before uiAlive is set.
std::atomic<WindowHandle>& uiWindow();

// Runs task on a new detached thread. False when the thread could not be
// started; the task has then been destroyed without running.
bool runDetached(Closure task);

// The name the UI thread's own tasks (bootstrap, settings saves, account
// tasks) start under: the same primitive, as the task is taken by value.
inline constexpr auto& runAsync = runDetached;

// Start-up work that would compete with the first frame for Wine's server
// and loader (the bootstrap's requests) waits for it: the program holds the
// workers before it starts them and releases them once the first frame is
// drawn. Not held, nothing waits: every world starts released.
void holdUntilFirstFrame();
void releaseFirstFrameHold();
// Worker threads: returns once the hold is released, at once when not held.
void awaitFirstFrame();
// Workers waiting in awaitFirstFrame now.
std::size_t waitingForFirstFrame();

// Worker threads: hands closure to the UI thread. Dropped (destroyed here,
// never run) when the UI is not alive, there is no main window, or the post
// fails. The caller cannot tell whether it will run.
void postToUi(Closure closure);

// Repaint of the whole client area without erase; a null handle does nothing.
void invalidateWindow(WindowHandle window);

// The main window's handling of WM_RUN_CLOSURE: runs and destroys the posted
// closure (param, may be null), then repaints the main window.
void runPostedClosure(void* param);

// Shut-down: destroys every closure posted but not yet run, without running
// it; their queued messages then carry nothing to run. Returns how many.
std::size_t discardPostedClosures();

// Closures posted and not yet run or discarded.
std::size_t pendingPostedClosures();

}  // namespace qv
