// The system's own text for a Windows error code, for messages of the form
// "operation path: reason". Windows only.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <string>

#include "internal/winutil/wide.h"

namespace qv::winutil {

inline std::string systemMessage(DWORD code) {
    wchar_t* buf = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring text = n != 0 && buf != nullptr ? std::wstring(buf, n) : std::wstring();
    if (buf != nullptr) LocalFree(buf);
    // The texts end in a full stop and a line break; the caller's sentence goes on.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    if (text.empty()) return "Windows error " + std::to_string(code);
    return toUtf8(text);
}

}  // namespace qv::winutil

#endif  // _WIN32
