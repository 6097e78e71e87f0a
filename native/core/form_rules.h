// Field rules of the login, registration and password-reset forms, shared by
// the dialog's live hints and its submit check (qv_auth_field_error).
//
// The three patterns are matched over decoded code points with the semantics
// of the RE2 dialect they were written in: \s is ASCII white space (tab, line
// feed, form feed, carriage return, blank), \p{Z} any Unicode separator, $
// only the very end, and a byte that is not valid UTF-8 reads as U+FFFD.
#pragma once

#include <string>
#include <string_view>

#include "internal/codec/text.h"

namespace qv::core {

// "" when value is valid for field, otherwise the message shown under it.
// other is the password field's value (used by "confirm").
std::string authFieldError(std::string_view field, std::string_view value, std::string_view other);

// ^[A-Za-z0-9]{4,30}$
bool matchesUsernamePattern(std::string_view value);
// ^[^\s\p{Z}@]+@[^\s\p{Z}@]+\.[^\s\p{Z}@]+$
bool matchesEmailPattern(std::string_view value);
// ^[0-9]{6}$
bool matchesCodePattern(std::string_view value);

// value without leading and trailing Unicode white space.
using codec::trimUnicodeSpace;

// Number of code points; every byte that is not part of valid UTF-8 counts as one.
std::size_t codePointCount(std::string_view value);

}  // namespace qv::core
