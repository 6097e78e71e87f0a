// Updater.exe: takes the update request from the GUI program on standard
// input, verifies, downloads and unpacks the release while reporting status
// lines on standard output, then, once the GUI program has exited, installs
// it, restarts the program and waits for its readiness line; on failure it
// puts the old version back and starts it again.
//
// Sections: output and alerts; the restart confirmation; the run; entry.
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "internal/apiclient/clock.h"
#include "internal/apiclient/crypto.h"
#include "internal/apiclient/transport.h"
#include "internal/winupdate/install.h"
#include "internal/winupdate/prepare.h"
#include "internal/winupdate/protocol.h"
#include "internal/winutil/handles.h"
#include "internal/winutil/module_path_win.h"
#include "internal/winutil/system_message.h"
#include "internal/winutil/wide.h"
#include "native/windows/updater/process_win.h"

namespace qv::updater {

namespace {

using winupdate::fs::path;
using winutil::Handle;
using winutil::systemMessage;
using winutil::toUtf8;
using winutil::toWide;

constexpr DWORD kParentWaitMs = 30000;
constexpr auto kReadyWait = std::chrono::seconds(30);

// ---- output and alerts -------------------------------------------------------

std::string writeStatus(const winupdate::Status& s) {
    const std::string line = winupdate::encodeStatusLine(s);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD wrote = 0;
    if (out == nullptr || out == INVALID_HANDLE_VALUE ||
        !WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr) ||
        wrote != line.size()) {
        return "写入更新状态失败：" + systemMessage(GetLastError());
    }
    return "";
}

void alert(const std::string& text) {
    MessageBoxW(nullptr, toWide(text).c_str(), toWide(winupdate::kCaption).c_str(),
                MB_ICONERROR | MB_OK | MB_SETFOREGROUND);
}

// ---- the restart confirmation ------------------------------------------------

// What the reader hands over: one slot, filled once.
struct ReadySlot {
    std::mutex mu;
    std::condition_variable cv;
    bool filled = false;
    std::string text;
};

std::string startAndConfirm(const path& program, const std::string& version) {
    const std::wstring env = environmentBlock(toWide(winupdate::kAckVariable),
                                              toWide(std::string(winupdate::kAckVariable) + "=1"));
    Started child;
    if (DWORD err = startProcess(program.wstring(), env, true, child); err != 0) {
        return "启动 " + winupdate::pathText(program) + " 失败：" + systemMessage(err);
    }
    auto slot = std::make_shared<ReadySlot>();
    // The reader owns the pipe: it may stay blocked after we gave up, until
    // the child is gone, and then closes it.
    std::thread([slot, pipe = std::move(child.output)]() mutable {
        std::string got;
        char buf[winupdate::kReadyLineLimit];
        while (got.size() < winupdate::kReadyLineLimit && got.find('\n') == std::string::npos) {
            DWORD n = 0;
            if (!ReadFile(pipe.get(), buf,
                          static_cast<DWORD>(winupdate::kReadyLineLimit - got.size()), &n,
                          nullptr) ||
                n == 0) {
                break;
            }
            got.append(buf, n);
        }
        std::lock_guard lock(slot->mu);
        slot->filled = true;
        slot->text = winupdate::readinessText(got);
        slot->cv.notify_all();
    }).detach();

    std::string text;
    bool arrived = false;
    {
        std::unique_lock lock(slot->mu);
        arrived = slot->cv.wait_for(lock, kReadyWait, [&] { return slot->filled; });
        text = slot->text;
    }
    if (arrived && text == winupdate::kReadyPrefix + version) return "";  // it keeps running
    TerminateProcess(child.process.get(), 1);
    WaitForSingleObject(child.process.get(), INFINITE);
    return "新版启动失败或版本号不匹配";
}

// ---- the run -------------------------------------------------------------------

using winutil::modulePath;

// Removes the work folder when the run ends, unless it holds the only
// copies of the old files.
struct WorkFolder {
    path dir;
    bool keep = false;
    ~WorkFolder() {
        if (dir.empty() || keep) return;
        std::error_code ec;
        winupdate::fs::remove_all(dir, ec);
    }
};

std::string run(const winupdate::Request& req) {
    Handle lock(CreateMutexW(nullptr, FALSE, winupdate::kMutexName));
    if (!lock) return "无法获取更新锁";
    if (GetLastError() == ERROR_ALREADY_EXISTS) return "已有更新正在进行，请稍后重试";
    Handle parent(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(req.parent)));
    if (!parent) return "无法等待主程序退出";

    const std::wstring self = modulePath();
    if (self.empty()) return systemMessage(GetLastError());
    const path dir = path(self).parent_path();
    WorkFolder work;
    {
        const path candidate =
            dir / toWide(winupdate::kWorkPrefix +
                         apiclient::crypto::hexLower(apiclient::crypto::randomBytes(8)));
        if (!CreateDirectoryW(candidate.c_str(), nullptr)) {
            return "安装目录不可写，请将程序移到可写目录后重试";
        }
        work.dir = candidate;
    }

    auto transport = apiclient::makeSystemTransport(winupdate::downloadTransportOptions(),
                                                    apiclient::systemClock());
    const winupdate::ReleaseKeys keys{QV_RELEASE_KEY, std::string(QV_RELEASE_CONTEXT) + "\n"};
    winupdate::Prepared prepared =
        winupdate::prepare(*transport, *apiclient::systemClock(), winupdate::systemFileSystem(),
                           keys, work.dir, writeStatus, req);
    if (!prepared.error.empty()) return prepared.error;
    if (std::string e = writeStatus({"ready", 0, 0, ""}); !e.empty()) return e;

    if (WaitForSingleObject(parent.get(), kParentWaitMs) != WAIT_OBJECT_0) {
        alert("主程序未正常退出，已取消更新。");
        return "";
    }
    const path program = dir / winupdate::kProgramFile;
    winupdate::InstallResult installed =
        winupdate::install(winupdate::systemFileSystem(), dir, work.dir, prepared.names,
                           [&](const path& p) { return startAndConfirm(p, req.version); });
    if (installed.error.empty()) return "";
    if (installed.restoreFailed) {
        work.keep = true;
        alert(installed.error);
        return "";
    }
    std::string message = installed.error;
    Started old;
    if (DWORD err = startProcess(
            program.wstring(), environmentBlock(toWide(winupdate::kAckVariable), L""), false, old);
        err != 0) {
        message += "\n请手动打开旧版：" + systemMessage(err);
    }
    alert(message);
    return "";
}

// ---- entry ---------------------------------------------------------------------

DWORD parentProcessId() {
    Handle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snap) return 0;
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    const DWORD self = GetCurrentProcessId();
    for (BOOL ok = Process32FirstW(snap.get(), &e); ok; ok = Process32NextW(snap.get(), &e)) {
        if (e.th32ProcessID == self) return e.th32ParentProcessID;
    }
    return 0;
}

}  // namespace

int main() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    auto req = winupdate::readRequest([in](char* buf, size_t n) -> size_t {
        DWORD got = 0;
        if (in == nullptr || in == INVALID_HANDLE_VALUE ||
            !ReadFile(in, buf, static_cast<DWORD>(n), &got, nullptr)) {
            return 0;
        }
        return got;
    });
    // Only the program that started us may ask; anyone else gets nothing.
    if (!req || !winupdate::fromParent(req->parent, parentProcessId())) return 0;
    if (std::string e = run(*req); !e.empty()) writeStatus({"error", 0, 0, e});
    return 0;
}

}  // namespace qv::updater

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return qv::updater::main(); }
