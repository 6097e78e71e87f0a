#include "native/windows/app/player/mpv_instance_win.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "internal/winutil/module_path_win.h"
#include "internal/winutil/wide.h"
#include "native/windows/app/player/player_objects.h"

namespace qv::player {

namespace {

// The pipe as the session's byte stream, in overlapped mode: a read is
// always in flight and a write may be, and wait() sleeps on their events, the
// session's wake event and mpv's process, so nothing here ever blocks on mpv.
// The handles belong to the instance; the session thread cancels what is in
// flight (cancel) before the instance may close the pipe.
class PipeStream final : public MpvByteStream {
  public:
    PipeStream(HANDLE pipe, HANDLE wake, HANDLE process)
        : pipe_(pipe),
          wake_(wake),
          process_(process),
          readDone_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          writeDone_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        if (!readDone_ || !writeDone_) gone_ = true;
    }
    ~PipeStream() override { cancel(); }
    PipeStream(const PipeStream&) = delete;
    PipeStream& operator=(const PipeStream&) = delete;

    long readSome(char* buffer, size_t cap) override {
        if (have_ == at_) {
            if (!reading_ && !startRead()) return -1;
            DWORD got = 0;
            if (!GetOverlappedResult(pipe_, &readOv_, &got, FALSE)) {
                if (GetLastError() == ERROR_IO_INCOMPLETE) return 0;
                reading_ = false;
                gone_ = true;
                return -1;
            }
            reading_ = false;
            have_ = got;
            at_ = 0;
        }
        size_t n = std::min(cap, have_ - at_);
        std::memcpy(buffer, readBuf_ + at_, n);
        at_ += n;
        return static_cast<long>(n);
    }

    long writeSome(std::string_view bytes) override {
        if (gone_) return -1;
        if (writing_ && !finishWrite()) return gone_ ? -1 : 0;
        writeBuf_.assign(bytes.substr(0, kWriteChunk));
        writeOv_ = OVERLAPPED{};
        writeOv_.hEvent = writeDone_.get();
        if (!WriteFile(pipe_, writeBuf_.data(), static_cast<DWORD>(writeBuf_.size()), nullptr,
                       &writeOv_) &&
            GetLastError() != ERROR_IO_PENDING) {
            gone_ = true;
            return -1;
        }
        writing_ = true;
        return static_cast<long>(writeBuf_.size());
    }

    size_t writePending() override {
        if (writing_) finishWrite();
        return writing_ ? writeBuf_.size() : 0;
    }

    void wait(int ms) override {
        if (gone_ || at_ < have_) return;
        if (!reading_ && !startRead()) return;
        HANDLE on[4];
        DWORD n = 0;
        on[n++] = readDone_.get();
        if (writing_) on[n++] = writeDone_.get();
        on[n++] = wake_;
        if (process_ != nullptr) on[n++] = process_;
        WaitForMultipleObjects(n, on, FALSE, static_cast<DWORD>(ms));
    }

    void wake() override { SetEvent(wake_); }

    // Ends the read and write in flight and waits until the system is done
    // with their buffers.
    void cancel() {
        if (!reading_ && !writing_) return;
        CancelIoEx(pipe_, nullptr);
        DWORD ignored = 0;
        if (reading_) GetOverlappedResult(pipe_, &readOv_, &ignored, TRUE);
        if (writing_) GetOverlappedResult(pipe_, &writeOv_, &ignored, TRUE);
        reading_ = writing_ = false;
        gone_ = true;
    }

  private:
    static constexpr size_t kWriteChunk = 16 * 1024;

    bool startRead() {
        if (gone_) return false;
        readOv_ = OVERLAPPED{};
        readOv_.hEvent = readDone_.get();
        // Done at once or pending, the result comes from GetOverlappedResult.
        if (!ReadFile(pipe_, readBuf_, sizeof readBuf_, nullptr, &readOv_) &&
            GetLastError() != ERROR_IO_PENDING) {
            gone_ = true;
            return false;
        }
        reading_ = true;
        return true;
    }

    // True when the write in flight has ended (well or not).
    bool finishWrite() {
        DWORD wrote = 0;
        if (GetOverlappedResult(pipe_, &writeOv_, &wrote, FALSE)) {
            writing_ = false;
            if (wrote != writeBuf_.size()) gone_ = true;
            return true;
        }
        if (GetLastError() == ERROR_IO_INCOMPLETE) return false;
        writing_ = false;
        gone_ = true;
        return true;
    }

    HANDLE pipe_;
    HANDLE wake_;
    HANDLE process_;
    winutil::Handle readDone_, writeDone_;
    OVERLAPPED readOv_{}, writeOv_{};
    char readBuf_[MpvSession::kReadChunk];
    size_t have_ = 0, at_ = 0;  // a finished read's bytes, and how far they were taken
    bool reading_ = false, writing_ = false, gone_ = false;
    std::string writeBuf_;
};

// Pauses between tries for mpv's pipe: from 1 ms, doubling up to this. Short,
// since mpv's start is the longest step from a click to the picture and a
// try that finds no pipe costs little.
constexpr DWORD kMaxConnectPauseMs = 2;

// Opens mpv's pipe once it serves one: tries at once, then again after
// pauses that grow from 1 ms, each cut short by mpv's exit or a stop (the
// system has no notice of a pipe name appearing). Only a pipe served by
// mpv's own process is kept.
winutil::Handle connectPipe(const std::wstring& name, DWORD mpvProcessId, HANDLE process,
                            HANDLE wake, uint64_t since, uint64_t waitMs, const MpvClock& clock,
                            const std::function<bool()>& current) {
    DWORD pause = 1;
    while (current()) {
        winutil::Handle candidate(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                              nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                                              nullptr));
        ULONG server = 0;
        if (candidate && GetNamedPipeServerProcessId(candidate.get(), &server) &&
            server == mpvProcessId) {
            return candidate;
        }
        // A pipe served by anyone else is dropped unread and unwritten.
        candidate.reset();
        if (clock() - since >= waitMs) break;
        HANDLE wakeOn[] = {process, wake};
        if (WaitForMultipleObjects(2, wakeOn, FALSE, pause) == WAIT_OBJECT_0) break;  // mpv went
        pause = std::min(pause * 2, kMaxConnectPauseMs);
    }
    return {};
}

winutil::Handle makeKillOnCloseJob() {
    winutil::Handle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) return {};
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &info,
                                 sizeof info)) {
        return {};
    }
    return job;
}

bool processRunning(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

}  // namespace

// A session's stream, its reports and its protocol state, shared by the
// session thread and the UI thread's commands for as long as the instance
// keeps it.
struct MpvConnection {
    MpvConnection(HANDLE pipe, HANDLE wake, HANDLE process, WindowHandle window,
                  const std::atomic<int32_t>& generation, int32_t g)
        : stream(pipe, wake, process),
          sink(window, generation, g, postPlayerEvent),
          session(stream, mpvProperties(), sink, generation, g) {}
    PipeStream stream;
    PlayerPostingSink sink;
    MpvSession session;
};

struct MpvInstance::Control {
    MpvStopSignal stop;
    winutil::Handle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // auto-reset
    // The address of a start made without one (load).
    std::mutex addressMu;
    std::optional<std::string> address;
};

bool startMpvProcess(const std::wstring& commandLine, const std::wstring& directory, HANDLE job,
                     winutil::Child& out) {
    winutil::ChildStart start;
    start.application = directory + L"\\mpv.exe";
    start.commandLine = commandLine;
    start.directory = directory;
    start.flags = CREATE_NO_WINDOW;
    if (winutil::startChild(start, out) != 0) return false;
    // Without a job it still runs; stop() ends it.
    if (job != nullptr) AssignProcessToJobObject(job, out.process.get());
    return true;
}

bool postPlayerEvent(WindowHandle window, PlayerEvent code, int32_t generation) {
    if (window == nullptr) return false;
    return PostMessageW(static_cast<HWND>(window), WM_PLAYER_EVENT, static_cast<WPARAM>(code),
                        static_cast<LPARAM>(generation)) != 0;
}

MpvInstance::~MpvInstance() { shutdown(); }

void MpvInstance::shutdown() {
    stop();
    job_.reset();
}

MpvInstance& programMpvInstance() { return madeOnFirstUse(playerObjects().programMpv); }

void MpvInstance::stop() {
    generation_.fetch_add(1);
    // Ends the thread's wait, wherever it is.
    if (control_) control_->stop.stop();
    {
        std::lock_guard lock(mutex_);
        if (process_) TerminateProcess(process_.get(), 0);
    }
    if (thread_.joinable()) thread_.join();
    control_.reset();
    std::shared_ptr<MpvConnection> connection;
    winutil::Handle pipe, process;
    {
        std::lock_guard lock(mutex_);
        connection = std::move(connection_);
        pipe = std::move(pipe_);
        process = std::move(process_);
        processId_ = 0;
    }
    // A UI command may still hold the connection for its queue; the pipe
    // behind it is closed below only once no thread can reach it again.
    connection.reset();
}

void MpvInstance::start(MpvLaunch launch) {
    // One instance at a time: whatever still runs is retired first (the
    // launch is then stale and its thread ends at once).
    if (thread_.joinable()) stop();
    if (!job_) job_ = makeKillOnCloseJob();
    WindowHandle window = launch.window;
    int32_t g = launch.generation;
    auto control = std::make_shared<Control>();
    if (!control->wake) {
        if (generation_.load() == g) postPlayerEvent(window, PlayerEvent::StartFailed, g);
        return;
    }
    HANDLE wake = control->wake.get();
    control->stop.setWake([wake] { SetEvent(wake); });
    try {
        thread_ = std::thread(&MpvInstance::run, this, std::move(launch), control, clock);
        control_ = std::move(control);
    } catch (const std::system_error&) {
        if (generation_.load() == g) postPlayerEvent(window, PlayerEvent::StartFailed, g);
    }
}

void MpvInstance::send(std::string_view text, int32_t generation) {
    std::shared_ptr<MpvConnection> connection;
    {
        std::lock_guard lock(mutex_);
        connection = connection_;
    }
    // Only queued: the session's thread writes it, the UI never waits on mpv.
    if (connection) connection->session.send(text, generation);
}

void MpvInstance::load(int32_t generation, std::string url) {
    if (!control_ || generation_.load() != generation) return;
    {
        std::lock_guard lock(control_->addressMu);
        control_->address = std::move(url);
    }
    SetEvent(control_->wake.get());
}

void MpvInstance::nudge() {
    if (control_) SetEvent(control_->wake.get());
}

std::string MpvInstance::programDirectory() {
    const std::wstring path = winutil::modulePath();
    size_t cut = path.find_last_of(L'\\');
    return winutil::toUtf8(cut == std::wstring::npos ? std::wstring() : path.substr(0, cut));
}

bool MpvInstance::fileExists(const std::string& path) {
    DWORD a = GetFileAttributesW(winutil::toWide(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

uint32_t MpvInstance::processId() { return GetCurrentProcessId(); }

DWORD MpvInstance::runningProcessId() {
    std::lock_guard lock(mutex_);
    return process_ ? processId_ : 0;
}

void MpvInstance::run(MpvLaunch launch, std::shared_ptr<Control> control, MpvClock clock) {
    const int32_t g = launch.generation;
    MpvStopSignal& stop = control->stop;
    auto current = [&] { return generation_.load() == g && !stop.stopped(); };
    PlayerPostingSink reports(launch.window, generation_, g, postPlayerEvent);
    if (!current()) return;
    // A start made before its address says nothing, not even a failure,
    // until the address has come: the player is not playing yet.
    auto haveAddress = [&] {
        if (!launch.addressLater) return current();
        for (;;) {
            if (!current()) return false;
            {
                std::lock_guard lock(control->addressMu);
                if (control->address) {
                    launch.url = std::move(*control->address);
                    launch.addressLater = false;
                    return true;
                }
            }
            WaitForSingleObject(control->wake.get(), INFINITE);
        }
    };

    // Read before mpv starts, so that nothing mpv does can come before it.
    const uint64_t connectFrom = clock();
    winutil::Child child;
    if (!startMpvProcess(winutil::toWide(launch.commandLine), winutil::toWide(launch.directory),
                         job_.get(), child)) {
        if (haveAddress()) reports.event(PlayerEvent::StartFailed);
        return;
    }
    const HANDLE process = child.process.get();
    {
        std::lock_guard lock(mutex_);
        if (!current()) {
            TerminateProcess(process, 0);
            return;
        }
        process_ = std::move(child.process);
        processId_ = child.processId;
    }

    // mpv creates its pipe a little after it starts.
    winutil::Handle pipe =
        connectPipe(winutil::toWide(launch.pipeName), child.processId, process, control->wake.get(),
                    connectFrom, connectWaitMs, clock, current);

    std::shared_ptr<MpvConnection> connection;
    {
        std::lock_guard lock(mutex_);
        if (!current()) return;  // stop() ends the process and closes the handles
        if (!pipe) {
            TerminateProcess(process, 0);
        } else {
            connection = std::make_shared<MpvConnection>(pipe.get(), control->wake.get(), process,
                                                         launch.window, generation_, g);
            pipe_ = std::move(pipe);
            connection_ = connection;
        }
    }
    if (!haveAddress()) return;
    if (!connection) {
        reports.event(PlayerEvent::StartFailed);
        return;
    }
    MpvSession::End end = connection->session.run(launch.url, stop, clock,
                                                  [process] { return processRunning(process); });
    // Nothing of the pipe is in flight once the thread ends.
    connection->stream.cancel();
    if (end == MpvSession::End::Retired) return;
    // The session has reported why it ended; mpv goes with it.
    std::lock_guard lock(mutex_);
    if (generation_.load() == g && process_.get() == process) TerminateProcess(process, 0);
}

}  // namespace qv::player
