// Windows side of the update launcher: find our own executable, start the
// updater beside it with the request on its standard input, read its output.
#include <windows.h>

#include <string>

#include "internal/winutil/child_process_win.h"
#include "internal/winutil/handles.h"
#include "internal/winutil/module_path_win.h"
#include "internal/winutil/system_message.h"
#include "internal/winutil/wide.h"
#include "native/core/update_launcher.h"
#include "native/core/update_ready.h"

namespace qv::core::update {

namespace {

using winutil::Handle;
using winutil::modulePath;
using winutil::systemMessage;

class WinUpdater final : public UpdaterProcess {
  public:
    WinUpdater(Handle process, Handle output)
        : process_(std::move(process)), output_(std::move(output)) {}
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

    std::unique_ptr<UpdaterProcess> startUpdater(const std::string& exePath,
                                                 const std::string& input,
                                                 std::string& err) override {
        std::wstring exe = winutil::toWide(exePath);
        std::wstring dir = exe.substr(0, exe.find_last_of(L"\\/"));
        std::wstring updater = dir + L"\\Updater.exe";

        // Our own ends are never inheritable; the child gets just its ends.
        winutil::Pipe in, out;
        if (DWORD e = winutil::makePipe(in); e != 0) {
            err = systemMessage(e);
            return nullptr;
        }
        if (DWORD e = winutil::makePipe(out); e != 0) {
            err = systemMessage(e);
            return nullptr;
        }
        Handle nul = winutil::openNulForWriting();

        winutil::ChildStart start;
        start.application = updater;
        start.commandLine = L"\"" + updater + L"\"";
        start.directory = dir;
        start.stdInput = in.read.get();
        start.stdOutput = out.write.get();
        start.stdError = nul.get();
        start.flags = CREATE_NO_WINDOW;
        // Leave the GUI's job when allowed, so closing the GUI does not end
        // the updater that is about to replace it.
        start.breakawayFromJob = true;
        winutil::Child child;
        if (winutil::startChild(start, child) != 0) {
            err = "无法启动 Updater.exe，请检查安装目录";
            return nullptr;
        }
        // Without closing the child's ends here the stream never ends.
        in.read.reset();
        out.write.reset();
        nul.reset();
        Handle inWrite = std::move(in.write);

        const char* p = input.data();
        DWORD left = static_cast<DWORD>(input.size());
        while (left > 0) {
            DWORD wrote = 0;
            if (!WriteFile(inWrite.get(), p, left, &wrote, nullptr))
                break;  // the updater left early
            p += wrote;
            left -= wrote;
        }
        inWrite.reset();
        return std::make_unique<WinUpdater>(std::move(child.process), std::move(out.read));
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
