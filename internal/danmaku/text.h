// UTF-8 text helpers of the danmaku code: white-space trimming that knows
// the Unicode spaces (comments often carry U+3000), code-point walking that
// reads a broken byte as U+FFFD, and JSON text repair.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::danmaku {

// Trims Unicode white space (the ASCII blanks, U+0085, U+00A0, U+1680,
// U+2000-200A, U+2028, U+2029, U+202F, U+205F, U+3000) from both ends.
std::string_view trimSpace(std::string_view s);
bool isBlank(std::string_view s);

// The code point starting at s[i] and its length in bytes; an invalid or
// cut sequence is U+FFFD of length 1.
struct CodePoint {
    char32_t value;
    std::size_t length;
};
CodePoint codePointAt(std::string_view s, std::size_t i);

// JSON text as a lenient decoder reads it: invalid UTF-8 becomes U+FFFD, and
// so does a \u escape of a lone surrogate half. Valid text comes back as is.
std::string repairJsonText(std::string_view text);

// Whether text (already repaired) is one JSON value, nested at most 10000
// levels deep.
bool isJson(std::string_view text);

}  // namespace qv::danmaku
