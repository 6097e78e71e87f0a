// The one place where text crosses between UTF-8 (everything inside the
// program) and UTF-16 (the Windows API), in each direction. The conversion
// itself is the portable one of codec; this only hands it to wchar_t.
// Windows only.
#pragma once

#ifdef _WIN32

#include <string>
#include <string_view>

#include "internal/codec/text.h"

namespace qv::winutil {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the Windows API's wide text is UTF-16");

inline std::wstring toWide(std::string_view utf8) {
    const std::u16string units = codec::utf8ToUtf16(utf8);
    return std::wstring(units.begin(), units.end());
}

inline std::string toUtf8(std::wstring_view wide) {
    return codec::utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

}  // namespace qv::winutil

#endif  // _WIN32
