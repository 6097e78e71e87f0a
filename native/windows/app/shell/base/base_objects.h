// The process-wide objects of the base layer, gathered in one set.
//
// Every layer keeps its mutable process-wide objects in one struct of its own
// (BaseObjects here, ToolkitObjects, ModelObjects, FrameworkObjects,
// PlayerObjects, ControllerObjects, ProgramObjects above); the accessors the
// code uses (shellPlatform(), imageCache(), AppState::instance() ...) reach
// into the set that is installed. Until a set is installed a default one
// stands in, never destroyed, so nothing dereferences null and a detached
// worker never meets a destroyed object at exit.
//
// FreshSet<Objects> installs a new set for its lifetime and puts the one it
// replaced back at the end: the program holds its sets on runProgram's stack,
// a test holds one world (FreshBase ... FreshProgram) as a fixture member.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "native/windows/app/shell/base/link_opener.h"
#include "native/windows/app/shell/base/platform.h"

namespace qv {

class ImageCache;

// Closures posted to the UI thread and not yet run or discarded (workers.h).
struct PostedClosures {
    std::mutex mu;
    std::unordered_set<Closure*> closures;
    PostedClosures() = default;
    PostedClosures(const PostedClosures&) = delete;
    PostedClosures& operator=(const PostedClosures&) = delete;
    // A set that ends destroys what it still holds, without running it.
    ~PostedClosures();
};

struct BaseObjects {
    // The installed seams; null: the portable defaults. Read by worker threads.
    std::atomic<ShellPlatform*> platform{nullptr};
    std::atomic<CoreApi*> core{nullptr};
    // Set once the main window exists, cleared first thing when it is destroyed.
    std::atomic<bool> uiAlive{false};
    // The main window; written before uiAlive is set.
    std::atomic<WindowHandle> uiWindow{nullptr};
    PostedClosures posted;
    ShellOpen shellOpen = systemShellOpen();
    // Sent with every picture download (UTF-8); fixed at start-up.
    std::string imageUserAgent = "QuorvexPC";
    // The program's picture cache, made on first use on the UI thread
    // (image_cache_win.cpp); it belongs to the set that made it.
    std::shared_ptr<ImageCache> images;
};

// The installed set; the default one until a set is installed.
BaseObjects& baseObjects();
// Makes objects the installed set (null: the default one); returns the set
// it replaces, null for the default.
BaseObjects* installObjects(BaseObjects* objects);

// Where one layer's installed set is kept: the set installed last, else a
// default set. The default is never destroyed: detached workers, mpv's reader
// thread and late releases of GDI+ objects may still reach it while the
// process exits. Each layer's accessor and installObjects use it.
template <class Objects>
class InstalledSet {
  public:
    static Objects& current() {
        Objects* o = slot().load(std::memory_order_acquire);
        return o ? *o : fallback();
    }
    static Objects* install(Objects* objects) {
        return slot().exchange(objects, std::memory_order_acq_rel);
    }

  private:
    static std::atomic<Objects*>& slot() {
        static std::atomic<Objects*> installed{nullptr};
        return installed;
    }
    static Objects& fallback() {
        static Objects* objects = new Objects;
        return *objects;
    }
};

// Installs a fresh set of one layer's objects for its lifetime; the set it
// replaced is installed again when it ends, before the fresh set is destroyed.
// installObjects(Objects*) is the layer's installer, found next to Objects.
template <class Objects>
class FreshSet {
  public:
    FreshSet() : previous_(installObjects(&objects)) {}
    ~FreshSet() { installObjects(previous_); }
    FreshSet(const FreshSet&) = delete;
    FreshSet& operator=(const FreshSet&) = delete;

    Objects objects;

  private:
    Objects* previous_;
};

// The object in a set's slot, made there on first use.
template <class T>
T& madeOnFirstUse(std::shared_ptr<T>& slot) {
    if (!slot) slot = std::make_shared<T>();
    return *slot;
}

// A fresh set of the base layer.
using FreshBase = FreshSet<BaseObjects>;

}  // namespace qv
