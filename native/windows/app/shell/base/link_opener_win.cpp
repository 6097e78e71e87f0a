// The program's shell call for openLink: ShellExecuteW with the verb "open".
//
// The shell's library (and the control and COM libraries it brings) is
// loaded on the first link, from the system folder only: a start-up that
// opens no link does not carry it in memory.
#include <windows.h>
#include <shellapi.h>

#include "internal/winutil/system_library_win.h"
#include "internal/winutil/wide.h"
#include "native/windows/app/shell/base/link_opener.h"

namespace qv {

namespace {

using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);

// Null when the library or its entry is missing.
ShellExecuteFn shellExecute() {
    static const ShellExecuteFn fn = [] {
        HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return shell == nullptr ? nullptr
                                : reinterpret_cast<ShellExecuteFn>(reinterpret_cast<void*>(
                                      GetProcAddress(shell, "ShellExecuteW")));
    }();
    return fn;
}

}  // namespace

ShellOpen systemShellOpen() {
    return [](const std::string& address) {
        ShellExecuteFn open = shellExecute();
        if (open == nullptr) return false;
        std::wstring w = winutil::toWide(address);
        HINSTANCE r = open(nullptr, L"open", w.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        // The shell's success convention: a result above 32.
        return reinterpret_cast<INT_PTR>(r) > 32;
    };
}

}  // namespace qv
