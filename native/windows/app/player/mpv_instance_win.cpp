#include "native/windows/app/player/mpv_instance_win.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>

#include "internal/winutil/module_path_win.h"
#include "internal/winutil/wide.h"
#include "native/windows/app/player/player_objects.h"

namespace qv::player {

namespace {

// The pipe as the session's byte stream. The handle belongs to the instance,
// which closes it once the session thread has been joined.
class PipeStream final : public MpvByteStream {
  public:
    explicit PipeStream(HANDLE pipe) : pipe_(pipe) {}

    long readSome(char* buffer, size_t cap) override {
        DWORD available = 0;
        // Peek first: a read never waits, so the thread stays free to notice
        // a stop or mpv's exit.
        if (!PeekNamedPipe(pipe_, nullptr, 0, nullptr, &available, nullptr)) return -1;
        if (available == 0) return 0;
        DWORD got = 0;
        DWORD want = static_cast<DWORD>(std::min<size_t>(cap, available));
        if (!ReadFile(pipe_, buffer, want, &got, nullptr)) {
            return GetLastError() == ERROR_BROKEN_PIPE ? -1 : 0;
        }
        return static_cast<long>(got);
    }

    bool writeAll(std::string_view bytes) override {
        while (!bytes.empty()) {
            DWORD wrote = 0;
            if (!WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote,
                           nullptr) ||
                wrote == 0) {
                return false;
            }
            bytes.remove_prefix(wrote);
        }
        return true;
    }

  private:
    HANDLE pipe_;
};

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
    MpvConnection(HANDLE pipe, WindowHandle window, const std::atomic<int32_t>& generation,
                  int32_t g)
        : stream(pipe),
          sink(window, generation, g, postPlayerEvent),
          session(stream, mpvProperties(), sink, generation, g) {}
    PipeStream stream;
    PlayerPostingSink sink;
    MpvSession session;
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

void postPlayerEvent(WindowHandle window, PlayerEvent code, int32_t generation) {
    if (window == nullptr) return;
    PostMessageW(static_cast<HWND>(window), WM_PLAYER_EVENT, static_cast<WPARAM>(code),
                 static_cast<LPARAM>(generation));
}

MpvInstance::~MpvInstance() { shutdown(); }

void MpvInstance::shutdown() {
    stop();
    job_.reset();
}

MpvInstance& programMpvInstance() { return madeOnFirstUse(playerObjects().programMpv); }

void MpvInstance::stop() {
    generation_.fetch_add(1);
    if (stop_) stop_->stop();
    {
        // Ending mpv first also frees a session write stuck on a full pipe.
        std::lock_guard lock(mutex_);
        if (process_) TerminateProcess(process_.get(), 0);
    }
    if (thread_.joinable()) thread_.join();
    stop_.reset();
    std::shared_ptr<MpvConnection> connection;
    winutil::Handle pipe, process;
    {
        std::lock_guard lock(mutex_);
        connection = std::move(connection_);
        pipe = std::move(pipe_);
        process = std::move(process_);
        processId_ = 0;
    }
    // A UI command may still hold the connection for its write; the pipe it
    // writes to is closed below only once no thread can reach it again.
    connection.reset();
}

void MpvInstance::start(MpvLaunch launch) {
    // One instance at a time: whatever still runs is retired first (the
    // launch is then stale and its thread ends at once).
    if (thread_.joinable()) stop();
    if (!job_) job_ = makeKillOnCloseJob();
    auto signal = std::make_shared<MpvStopSignal>();
    WindowHandle window = launch.window;
    int32_t g = launch.generation;
    try {
        thread_ = std::thread(&MpvInstance::run, this, std::move(launch), signal);
        stop_ = std::move(signal);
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
    // Written outside the lock: stop() never waits behind a command.
    if (connection) connection->session.send(text, generation);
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

void MpvInstance::run(MpvLaunch launch, std::shared_ptr<MpvStopSignal> stop) {
    const int32_t g = launch.generation;
    auto current = [&] { return generation_.load() == g && !stop->stopped(); };
    PlayerPostingSink reports(launch.window, generation_, g, postPlayerEvent);
    if (!current()) return;

    winutil::Child child;
    if (!startMpvProcess(winutil::toWide(launch.commandLine), winutil::toWide(launch.directory),
                         job_.get(), child)) {
        reports.event(PlayerEvent::StartFailed);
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
    winutil::Handle pipe;
    const std::wstring name = winutil::toWide(launch.pipeName);
    for (int attempt = 0; attempt < connectAttempts && current(); ++attempt) {
        winutil::Handle candidate(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                              nullptr, OPEN_EXISTING, 0, nullptr));
        ULONG server = 0;
        if (candidate && GetNamedPipeServerProcessId(candidate.get(), &server) &&
            server == child.processId) {
            pipe = std::move(candidate);
            break;
        }
        // A pipe served by anyone else is dropped unread and unwritten.
        candidate.reset();
        if (!processRunning(process)) break;
        if (stop->waitFor(connectIntervalMs)) break;
    }

    std::shared_ptr<MpvConnection> connection;
    {
        std::lock_guard lock(mutex_);
        if (!current()) return;  // stop() ends the process and closes the handles
        if (!pipe) {
            TerminateProcess(process, 0);
            reports.event(PlayerEvent::StartFailed);
            return;
        }
        connection = std::make_shared<MpvConnection>(pipe.get(), launch.window, generation_, g);
        pipe_ = std::move(pipe);
        connection_ = connection;
    }
    connection->session.run(
        launch.url, *stop, [] { return static_cast<uint64_t>(GetTickCount64()); },
        [process] { return processRunning(process); });
}

}  // namespace qv::player
