// Floor of the play benchmark (play_bench.py): the part of "play click to
// first loadfile" that no client code can remove. Starts the fake mpv.exe
// directly, connects to its pipe as soon as it accepts one, writes the lines
// every player sends first (the log level, the five observed properties and
// the loadfile, in that order), and prints the milliseconds from process
// creation to the fake mpv's own log line of the loadfile it received, the
// end the benchmark times the program's play by, one run per line:
//
//   qv_bench_play_floor MPV_EXE [runs]      (default 10 runs)
//
// Each run waits for nothing but the pipe (a 1 ms retry), then ends the
// fake mpv and waits for it to exit before the next one starts. The fake mpv
// is given a shown window to draw on (--wid), as the player gives it its
// video window, so that it starts its picture as it does then.
// clang-format off
#include <windows.h>
#include <shellapi.h>  // needs windows.h first
// clang-format on

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "internal/winutil/handles.h"

using qv::winutil::Handle;

namespace {

// Wall-clock milliseconds since 1970, the clock of the fake mpv's log stamps.
double wallMs() {
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    ULONGLONG t = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<double>(t - 116444736000000000ULL) / 10000.0;
}

// The window the fake mpv is told to draw on: shown, like the player's video.
HWND makeVideoWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"QvBenchFloorVideo";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"QvBenchFloorVideo", WS_POPUP | WS_VISIBLE, 0, 0,
                           640, 360, nullptr, nullptr, wc.hInstance, nullptr);
}

// Waits up to ms, handling what the fake mpv's picture sends this thread.
void pumpFor(DWORD ms) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

std::string readAll(const std::wstring& path) {
    Handle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr));
    if (!f) return {};
    std::string text;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(f.get(), buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
    return text;
}

// The stamp of the fake mpv's "recv" line of the loadfile; negative while
// there is none.
double loadfileStamp(const std::string& log) {
    size_t at = log.find("\"loadfile\"");
    if (at == std::string::npos) return -1;
    size_t line = log.rfind('\n', at);
    line = line == std::string::npos ? 0 : line + 1;
    if (log.find('\n', at) == std::string::npos) return -1;  // still being written
    return std::atof(log.c_str() + line);
}

// One run; a negative result when the fake mpv never logged the loadfile.
double oneRun(const std::wstring& mpv, HWND video, int run) {
    const std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(run);
    const std::wstring pipe = L"\\\\.\\pipe\\quorvex-floor-" + tag;
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring log = std::wstring(folder) + L"qv-floor-" + tag + L".log";
    DeleteFileW(log.c_str());
    SetEnvironmentVariableW(L"QV_FAKE_MPV_LOG", log.c_str());
    SetEnvironmentVariableW(L"QV_FAKE_MPV_STAMP", L"1");
    // The options the player passes that the fake mpv reads, so it does the
    // same work as when the program starts it.
    std::wstring command = L"\"" + mpv + L"\" --wid=" +
                           std::to_wstring(reinterpret_cast<uintptr_t>(video)) +
                           L" --input-ipc-server=" + pipe +
                           L" --no-osc --keep-open=yes --volume=80 --speed=1 --idle=yes";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const double started = wallMs();
    if (!CreateProcessW(mpv.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "cannot start %ls (error %lu)\n", mpv.c_str(), GetLastError());
        return -1;
    }
    Handle process(pi.hProcess);
    Handle thread(pi.hThread);

    double result = -1;
    Handle connection;
    while (!connection) {
        connection.reset(CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
        if (connection) break;
        if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) break;  // gone by itself
        if (wallMs() - started > 30000) break;
        pumpFor(1);
    }
    if (connection) {
        const std::string lines =
            "{\"command\":[\"request_log_messages\",\"debug\"]}\n"
            "{\"command\":[\"observe_property\",10,\"pause\"]}\n"
            "{\"command\":[\"observe_property\",11,\"paused-for-cache\"]}\n"
            "{\"command\":[\"observe_property\",12,\"seeking\"]}\n"
            "{\"command\":[\"observe_property\",13,\"duration\"]}\n"
            "{\"command\":[\"observe_property\",14,\"eof-reached\"]}\n"
            "{\"command\":[\"loadfile\",\"http://127.0.0.1/floor.m3u8\",\"replace\"]}\n";
        DWORD wrote = 0;
        if (WriteFile(connection.get(), lines.data(), static_cast<DWORD>(lines.size()), &wrote,
                      nullptr) &&
            wrote == lines.size()) {
            while (result < 0 && wallMs() - started < 30000) {
                const double stamp = loadfileStamp(readAll(log));
                if (stamp > 0) {
                    result = stamp - started;
                } else {
                    pumpFor(1);
                }
            }
        }
    }
    TerminateProcess(process.get(), 0);
    WaitForSingleObject(process.get(), 10000);
    pumpFor(0);
    DeleteFileW(log.c_str());
    return result;
}

}  // namespace

int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 2) {
        std::fprintf(stderr, "usage: qv_bench_play_floor MPV_EXE [runs]\n");
        return 2;
    }
    const std::wstring mpv = argv[1];
    const int runs = argc > 2 ? _wtoi(argv[2]) : 10;
    LocalFree(argv);
    HWND video = makeVideoWindow();
    if (video == nullptr) {
        std::fprintf(stderr, "no window for the fake mpv to draw on\n");
        return 1;
    }
    pumpFor(0);
    for (int i = 0; i < runs; ++i) {
        double ms = oneRun(mpv, video, i);
        if (ms < 0) {
            std::fprintf(stderr, "run %d: the fake mpv never logged the loadfile line\n", i);
            return 1;
        }
        std::printf("floor %.3f ms\n", ms);
        std::fflush(stdout);
    }
    return 0;
}
