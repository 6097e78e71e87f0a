// One test's world: fresh process-wide objects of every layer up to World
// (FreshModel unless a higher layer's test asks for more), the fake platform
// and core installed in them, and a main window for the UI. All of it,
// closures still queued included, ends with the test.
#pragma once

#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/model_objects.h"
#include "native/windows/app/shell/model/tests/fakes/fake_core.h"
#include "native/windows/app/shell/model/tests/fakes/fake_platform.h"

namespace qv::shelltest {

template <class World = FreshModel>
struct ShellTestEnvWith {
    World world;  // first: the fakes below are installed in it
    FakeShellPlatform platform;
    FakeCore core;
    WindowHandle window = reinterpret_cast<WindowHandle>(0x5150);

    ShellTestEnvWith() {
        setShellPlatform(&platform);
        setCoreApi(&core);
        uiWindow() = window;
        uiAlive() = true;
    }
    ShellTestEnvWith(const ShellTestEnvWith&) = delete;
    ShellTestEnvWith& operator=(const ShellTestEnvWith&) = delete;
};

using ShellTestEnv = ShellTestEnvWith<>;

}  // namespace qv::shelltest
