// Floor of the play benchmark (play_bench.py): the part of "play click to
// first loadfile" that no client code can remove. Starts the fake mpv.exe
// directly, connects to its pipe as soon as it accepts one and writes a
// loadfile line, and prints the milliseconds from process creation to the
// written line, one run per line:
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

#include "bench/bench_clock_win.h"
#include "internal/winutil/handles.h"

using qv::winutil::Handle;

namespace {

using qv::bench::nowMs;

// The window the fake mpv is told to draw on: shown, like the player's video.
HWND makeVideoWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"QvBenchFloorVideo";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"QvBenchFloorVideo", WS_POPUP | WS_VISIBLE, 0, 0,
                             640, 360, nullptr, nullptr, wc.hInstance, nullptr);
    return w;
}

// Waits up to ms, handling what the fake mpv's picture sends this thread.
void pumpFor(DWORD ms) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// One run; a negative result when the fake mpv never took the line.
double oneRun(const std::wstring& mpv, HWND video, int run) {
    const std::wstring pipe = L"\\\\.\\pipe\\quorvex-floor-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(run);
    // The options the player passes that the fake mpv reads, so it does the
    // same work as when the program starts it.
    std::wstring command = L"\"" + mpv + L"\" --wid=" +
                           std::to_wstring(reinterpret_cast<uintptr_t>(video)) +
                           L" --input-ipc-server=" + pipe +
                           L" --no-osc --keep-open=yes --volume=80 --speed=1.00 --idle=yes";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const double started = nowMs();
    if (!CreateProcessW(mpv.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "cannot start %ls (error %lu)\n", mpv.c_str(), GetLastError());
        return -1;
    }
    Handle process(pi.hProcess);
    Handle thread(pi.hThread);

    double result = -1;
    for (;;) {
        Handle connection(CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        if (connection) {
            const std::string line =
                "{\"command\":[\"loadfile\",\"http://127.0.0.1/floor.m3u8\",\"replace\"],"
                "\"request_id\":1}\n";
            DWORD wrote = 0;
            if (WriteFile(connection.get(), line.data(), static_cast<DWORD>(line.size()), &wrote,
                          nullptr) &&
                wrote == line.size()) {
                result = nowMs() - started;
            }
            break;
        }
        if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) break;  // gone by itself
        if (nowMs() - started > 30000) break;
        pumpFor(1);
    }
    TerminateProcess(process.get(), 0);
    WaitForSingleObject(process.get(), 10000);
    pumpFor(0);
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
            std::fprintf(stderr, "run %d: the fake mpv never took the loadfile line\n", i);
            return 1;
        }
        std::printf("floor %.3f ms\n", ms);
        std::fflush(stdout);
    }
    return 0;
}
