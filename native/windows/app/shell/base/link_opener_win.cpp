// The program's shell call for openLink: ShellExecuteW with the verb "open".
#include <windows.h>
#include <shellapi.h>

#include "internal/winutil/wide.h"
#include "native/windows/app/shell/base/link_opener.h"

namespace qv {

ShellOpen systemShellOpen() {
    return [](const std::string& address) {
        std::wstring w = winutil::toWide(address);
        HINSTANCE r = ShellExecuteW(nullptr, L"open", w.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        // The shell's success convention: a result above 32.
        return reinterpret_cast<INT_PTR>(r) > 32;
    };
}

}  // namespace qv
