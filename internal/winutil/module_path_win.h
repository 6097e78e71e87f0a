// The full path of the running program's own executable. Windows only.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <string>

namespace qv::winutil {

// Empty when the system cannot tell. Paths longer than MAX_PATH are read
// whole: the buffer grows until the name fits.
inline std::wstring modulePath() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) return buf.substr(0, n);
        buf.resize(buf.size() * 2);
    }
}

}  // namespace qv::winutil

#endif  // _WIN32
