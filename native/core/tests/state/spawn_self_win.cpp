#include <windows.h>

#include "internal/winutil/child_process_win.h"
#include "internal/winutil/wide.h"
#include "native/core/tests/state/spawn_self.h"

namespace qv::teststate {

int spawnSelf(const std::string& arg) {
    wchar_t self[32768];
    DWORD n = GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
    if (n == 0 || n >= std::size(self)) return -1;
    winutil::ChildStart start;
    start.application.assign(self, n);
    start.commandLine = L"\"" + start.application + L"\" " + winutil::toWide(arg);
    // The child writes to our streams, so its failures show in our output.
    start.stdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.stdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.stdError = GetStdHandle(STD_ERROR_HANDLE);
    winutil::Child child;
    if (winutil::startChild(start, child) != 0) return -1;
    WaitForSingleObject(child.process.get(), INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(child.process.get(), &code);
    return static_cast<int>(code);
}

}  // namespace qv::teststate
