// A stand-in for the GUI program in the job test: starts the fake mpv through
// an MpvInstance, writes the mpv's process id to the file named by its first
// argument once mpv shows its first frame, then ends abruptly without stopping
// anything. The kill-on-close job alone must take mpv with it.
#include <windows.h>

#include <cstdio>
#include <string>

#include "internal/winutil/wide.h"
#include "native/windows/app/player/mpv_instance_win.h"

using namespace qv::player;

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvMpvHost";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  wc.hInstance, nullptr);
    auto* mpv = new MpvInstance;  // never destroyed: the program "crashes"

    MpvCommandLine cl;
    std::string directory = mpv->programDirectory() + "\\mpv";
    cl.executable = directory + "\\mpv.exe";
    cl.videoWindow = reinterpret_cast<uintptr_t>(window);
    cl.pipeName = mpvPipeName(GetCurrentProcessId(), mpv->generation().load());
    MpvLaunch launch;
    launch.generation = mpv->generation().load();
    launch.pipeName = cl.pipeName;
    launch.commandLine = buildMpvCommandLine(cl);
    launch.directory = directory;
    launch.url = "https://cdn.test/v/long.mp4";
    launch.window = window;
    mpv->start(std::move(launch));

    // Wait for the first frame, not only the connection: mpv answers it after
    // it has logged its side of the connection, which the test then reads.
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        if (m.message != WM_PLAYER_EVENT) continue;
        const auto code = static_cast<PlayerEvent>(m.wParam);
        // An mpv that went before its first frame never shows one.
        if (code == PlayerEvent::StartFailed || code == PlayerEvent::Exited) return 3;
        if (code == PlayerEvent::PlaybackRestart) break;
    }
    std::string pid = std::to_string(mpv->runningProcessId());
    if (FILE* f = _wfopen(argv[1], L"wb")) {
        std::fwrite(pid.data(), 1, pid.size(), f);
        std::fclose(f);
    }
    ExitProcess(0);
}
