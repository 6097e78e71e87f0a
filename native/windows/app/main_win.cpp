// Entry point of QuorvexNative.exe (and of the smoke test's build of it).
#include <windows.h>

#include "native/windows/app/shell/program/main_window_win.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    qv::ProgramOptions options;
#ifdef QV_SMOKE_BUILD
    options.traceActions = true;
    options.traceFirstFrames = true;
    options.traceRegions = true;
    options.traceFocus = true;
    options.recordLinks = true;
    // The smoke flow switches the stand-in danmaku layer off to see the
    // renderer's failure path as a viewer would.
    options.danmakuStandIn = GetEnvironmentVariableW(L"QV_SMOKE_NO_DANMAKU_LAYER", nullptr, 0) == 0;
#endif
    return qv::runProgram(instance, showCommand, options);
}
