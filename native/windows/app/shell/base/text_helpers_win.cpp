// The one helper that reads a window: its text, crossing from UTF-16 once.
#include <windows.h>

#include "internal/winutil/wide.h"
#include "native/windows/app/shell/base/text_helpers.h"

namespace qv {

std::string windowTextUtf8(void* window) {
    HWND hwnd = static_cast<HWND>(window);
    if (hwnd == nullptr) return {};
    int length = GetWindowTextLengthW(hwnd);
    if (length < 1) return {};
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    int got = GetWindowTextW(hwnd, buffer.data(), length + 1);
    if (got < 1) return {};
    buffer.resize(static_cast<size_t>(got));
    return winutil::toUtf8(buffer);
}

}  // namespace qv
