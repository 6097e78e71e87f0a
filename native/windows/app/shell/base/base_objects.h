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
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "native/windows/app/shell/base/link_opener.h"
#include "native/windows/app/shell/base/platform.h"

namespace qv {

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

// The objects of every layer that hold GDI+ or GDI resources (fonts,
// formats, pictures, bitmaps, brushes), each made on first use. The set owns
// them in order of creation and release() destroys them in reverse order, so
// what was made from another goes first; the GDI+ session's end runs it
// (gdiplus_session_win.h), so none outlives GDI+. A later use makes a new one.
// UI thread only.
class GraphicsObjects {
  public:
    GraphicsObjects() = default;
    GraphicsObjects(const GraphicsObjects&) = delete;
    GraphicsObjects& operator=(const GraphicsObjects&) = delete;
    ~GraphicsObjects() { release(); }

    // The set's one T, made by make() (a std::shared_ptr<T>) on first use. An
    // object that needs another asks for it inside make, so it is made first.
    template <class T, class Make>
    T& get(Make make) {
        if (T* kept = find<T>()) return *kept;
        std::shared_ptr<T> made = make();
        T& object = *made;
        owned_.push_back(Owned{typeKey<T>(), std::move(made)});
        return object;
    }
    template <class T>
    T& get() {
        return get<T>([] { return std::make_shared<T>(); });
    }
    // The set's T when it has been made; null otherwise (nothing is made).
    template <class T>
    T* find() const {
        for (const Owned& o : owned_) {
            if (o.type == typeKey<T>()) return static_cast<T*>(o.object.get());
        }
        return nullptr;
    }

    void release() {
        while (!owned_.empty()) {
            // Taken out first: a destructor may look at the list.
            std::shared_ptr<void> last = std::move(owned_.back().object);
            owned_.pop_back();
            last.reset();
        }
    }
    std::size_t size() const { return owned_.size(); }

  private:
    template <class T>
    static const void* typeKey() {
        static const char key = 0;
        return &key;
    }
    struct Owned {
        const void* type;
        std::shared_ptr<void> object;
    };
    std::vector<Owned> owned_;
};

// Start-up work held back until the first frame is on screen (workers.h).
struct FirstFrameHold {
    std::mutex mu;
    std::condition_variable released;
    bool held = false;
    std::size_t waiting = 0;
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
    FirstFrameHold firstFrame;
    ShellOpen shellOpen = systemShellOpen();
    // Sent with every picture download (UTF-8); fixed at start-up.
    std::string imageUserAgent = "QuorvexPC";
    // What holds GDI+ or GDI resources, the program's picture cache among
    // them (image_cache_win.cpp). Declared last, so a set that ends destroys
    // these first.
    GraphicsObjects graphics;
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

// The installed set's graphics object of type T (see GraphicsObjects).
template <class T>
T& graphicsObject() {
    return baseObjects().graphics.get<T>();
}

// A fresh set of the base layer.
using FreshBase = FreshSet<BaseObjects>;

}  // namespace qv
