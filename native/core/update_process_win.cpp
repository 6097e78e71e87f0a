// Windows side of the update launcher: find our own executable, start the
// updater beside it with the request on its standard input, read its output.
#include <windows.h>

#include <string>
#include <vector>

#include "internal/winutil/system_message.h"
#include "internal/winutil/wide.h"
#include "native/core/update_launcher.h"
#include "native/core/update_ready.h"

namespace qv::core::update {

namespace {

using winutil::systemMessage;

// One owner, one release path for each handle.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& o) noexcept : h_(o.release()) {}
    Handle& operator=(Handle&& o) noexcept {
        reset(o.release());
        return *this;
    }
    ~Handle() { reset(); }
    HANDLE get() const { return h_; }
    HANDLE* out() {
        reset();
        return &h_;
    }
    HANDLE release() {
        HANDLE h = h_;
        h_ = nullptr;
        return h;
    }
    void reset(HANDLE h = nullptr) {
        if (h_) CloseHandle(h_);
        h_ = h;
    }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HANDLE h_ = nullptr;
};

std::wstring modulePath() {
    std::vector<wchar_t> buf(MAX_PATH);
    while (true) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) return std::wstring(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

class WinUpdater final : public UpdaterProcess {
public:
    WinUpdater(Handle process, Handle output) : process_(std::move(process)), output_(std::move(output)) {}
    bool read(std::string& out) override {
        char buf[4096];
        DWORD got = 0;
        if (!ReadFile(output_.get(), buf, sizeof buf, &got, nullptr) || got == 0) return false;
        out.append(buf, got);
        return true;
    }
    void wait() override { WaitForSingleObject(process_.get(), INFINITE); }

private:
    Handle process_;
    Handle output_;
};

class WinPlatform final : public UpdatePlatform {
public:
    std::optional<std::string> executablePath() override {
        std::wstring p = modulePath();
        if (p.empty()) return std::nullopt;
        return winutil::toUtf8(p);
    }

    int64_t processId() override { return static_cast<int64_t>(GetCurrentProcessId()); }

    std::unique_ptr<UpdaterProcess> startUpdater(const std::string& exePath, const std::string& input,
                                                 std::string& err) override {
        std::wstring exe = winutil::toWide(exePath);
        std::wstring dir = exe.substr(0, exe.find_last_of(L"\\/"));
        std::wstring updater = dir + L"\\Updater.exe";

        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        Handle inRead, inWrite, outRead, outWrite;
        if (!CreatePipe(inRead.out(), inWrite.out(), &inherit, 0) ||
            !CreatePipe(outRead.out(), outWrite.out(), &inherit, 0)) {
            err = systemMessage(GetLastError());
            return nullptr;
        }
        // Our own ends stay with us; only the child's ends are inherited.
        SetHandleInformation(inWrite.get(), HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(outRead.get(), HANDLE_FLAG_INHERIT, 0);
        Handle nul(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr));

        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = inRead.get();
        si.hStdOutput = outWrite.get();
        si.hStdError = nul.get();
        PROCESS_INFORMATION pi{};
        std::wstring cmd = L"\"" + updater + L"\"";
        // Leave the GUI's job when allowed, so closing the GUI does not end
        // the updater that is about to replace it.
        BOOL started = CreateProcessW(updater.c_str(), cmd.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW | CREATE_BREAKAWAY_FROM_JOB, nullptr,
                                      dir.c_str(), &si, &pi);
        if (!started) {
            started = CreateProcessW(updater.c_str(), cmd.data(), nullptr, nullptr, TRUE,
                                     CREATE_NO_WINDOW, nullptr, dir.c_str(), &si, &pi);
        }
        if (!started) {
            err = "无法启动 Updater.exe，请检查安装目录";
            return nullptr;
        }
        Handle process(pi.hProcess);
        CloseHandle(pi.hThread);
        // Without closing the child's ends here the stream never ends.
        inRead.reset();
        outWrite.reset();
        nul.reset();

        const char* p = input.data();
        DWORD left = static_cast<DWORD>(input.size());
        while (left > 0) {
            DWORD wrote = 0;
            if (!WriteFile(inWrite.get(), p, left, &wrote, nullptr)) break;  // the updater left early
            p += wrote;
            left -= wrote;
        }
        inWrite.reset();
        return std::make_unique<WinUpdater>(std::move(process), std::move(outRead));
    }
};

}  // namespace

UpdatePlatform& systemUpdatePlatform() {
    static WinPlatform platform;
    return platform;
}

void acknowledgeUpdater() {
    wchar_t value[8];
    DWORD n = GetEnvironmentVariableW(L"QUORVEX_UPDATE_ACK", value, 8);
    if (n != 1 || value[0] != L'1') return;
    SetEnvironmentVariableW(L"QUORVEX_UPDATE_ACK", nullptr);
    _wputenv(L"QUORVEX_UPDATE_ACK=");
    std::string line = readyLine() + "\n";
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    DWORD wrote = 0;
    WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
}

}  // namespace qv::core::update
