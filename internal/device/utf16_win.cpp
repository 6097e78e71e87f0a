// UTF-8 <-> UTF-16 at the Windows API boundary.
#include "internal/device/utf16_win.h"

#include <windows.h>

namespace qv::win {

// Converts in two calls: the first, without a buffer, only measures, and the second fills a string
// of that size.
std::string toUtf8(std::wstring_view w) {
    // The API rejects a zero length, so empty input returns before it.
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

// Same two steps as toUtf8; the explicit length means no terminator is counted in n.
std::wstring toUtf16(std::string_view s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

}  // namespace qv::win
