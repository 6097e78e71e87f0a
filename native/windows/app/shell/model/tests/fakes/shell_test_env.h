// Installs the fake platform and core for one test and gives the UI a main
// window; undoes all of it, discarding closures still queued, at the end.
#pragma once

#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/tests/fakes/fake_core.h"
#include "native/windows/app/shell/model/tests/fakes/fake_platform.h"

namespace qv::shelltest {

struct ShellTestEnv {
    FakeShellPlatform platform;
    FakeCore core;
    WindowHandle window = reinterpret_cast<WindowHandle>(0x5150);

    ShellTestEnv() {
        setShellPlatform(&platform);
        setCoreApi(&core);
        uiWindow() = window;
        uiAlive() = true;
    }
    ~ShellTestEnv() {
        uiAlive() = false;
        discardPostedClosures();
        uiWindow() = nullptr;
        setCoreApi(nullptr);
        setShellPlatform(nullptr);
    }
    ShellTestEnv(const ShellTestEnv&) = delete;
    ShellTestEnv& operator=(const ShellTestEnv&) = delete;
};

}  // namespace qv::shelltest
