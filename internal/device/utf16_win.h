// The one crossing between our UTF-8 strings and the UTF-16 of the Windows
// API, each way. Invalid input becomes U+FFFD rather than failing.
#pragma once

#include <string>
#include <string_view>

namespace qv::win {

std::string toUtf8(std::wstring_view w);
std::wstring toUtf16(std::string_view s);

}  // namespace qv::win
