// The mpv process and its IPC pipe on Windows.
//
//   MpvInstance      the one instance of the program: the job object, the
//                    running process, its pipe and the session thread that
//                    owns the conversation. The pipe is overlapped and only
//                    the session thread reads and writes it: the UI thread
//                    queues commands and never waits on mpv. The thread waits
//                    only on events that stop() sets, so stop() joins it at
//                    once, and every handle is closed only after that, so no
//                    thread ever uses a handle another has closed.
//   startMpvProcess  how mpv is started (no handles inherited)
//   postPlayerEvent  WM_PLAYER_EVENT to the window a session was given
//
// mpv is the pipe's server (\\.\pipe\quorvex-<pid>-<generation>); the session
// thread connects, and talks only to a server that is the process it started,
// since anyone can create a pipe of a predictable name first.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "internal/winutil/child_process_win.h"
#include "internal/winutil/handles.h"
#include "native/windows/app/player/mpv_player.h"

namespace qv::player {

// Starts directory\mpv.exe with the command line through the program's one
// child-process start (no handle inherited), without a console window, and
// puts it in job (may be null). False when it could not be started.
bool startMpvProcess(const std::wstring& commandLine, const std::wstring& directory, HANDLE job,
                     winutil::Child& out);

// True when posted.
bool postPlayerEvent(WindowHandle window, PlayerEvent code, int32_t generation);

struct MpvConnection;

class MpvInstance final : public MpvBackend {
  public:
    MpvInstance() = default;
    // Stops the instance; closing the job then ends any mpv left behind.
    ~MpvInstance() override;
    MpvInstance(const MpvInstance&) = delete;
    MpvInstance& operator=(const MpvInstance&) = delete;

    const std::atomic<int32_t>& generation() const override { return generation_; }
    // stop, start and send are called from the UI thread.
    void stop() override;
    void start(MpvLaunch launch) override;
    void load(int32_t generation, std::string url) override;
    void send(std::string_view text, int32_t generation) override;
    std::string programDirectory() override;
    bool fileExists(const std::string& path) override;
    uint32_t processId() override;

    // When the main window goes: stops and closes the job, which ends any mpv
    // still in it. A later start makes a new job.
    void shutdown();

    // How long the thread waits for mpv to serve its pipe.
    uint64_t connectWaitMs = 4000;
    // The clock of that wait and of the session's bounds (a start takes the
    // one set then). A test that moves its own clock calls nudge().
    MpvClock clock = [] { return static_cast<uint64_t>(GetTickCount64()); };
    // The running instance's thread looks at its clock again at once.
    void nudge();

    // The running mpv's process id, 0 when none; the job (null until the
    // first start). For tests and diagnostics.
    DWORD runningProcessId();
    HANDLE job() const { return job_.get(); }

  private:
    struct Control;  // the stop signal and the wake event of one start
    void run(MpvLaunch launch, std::shared_ptr<Control> control, MpvClock clock);

    std::atomic<int32_t> generation_{0};
    // Guards process_, processId_, pipe_ and connection_: the session thread
    // stores them, stop() takes them after joining it.
    std::mutex mutex_;
    winutil::Handle process_;
    DWORD processId_ = 0;
    winutil::Handle pipe_;
    std::shared_ptr<MpvConnection> connection_;
    winutil::Handle job_;  // kill on close; made on the first start
    std::thread thread_;
    std::shared_ptr<Control> control_;  // UI thread only
};

// The instance of the installed player objects, made on first use; it ends
// with its set (the program never ends its set: the process exits first).
MpvInstance& programMpvInstance();

}  // namespace qv::player

#endif  // _WIN32
