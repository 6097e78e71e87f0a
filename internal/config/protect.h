// Protection of the login token at rest, bound to the current user: DPAPI on
// Windows (protect_win.cpp), an AES-256-GCM key in a 0600 file of the user's
// configuration folder elsewhere (protect_posix.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::config {

// The protected bytes; nullopt when protecting failed.
std::optional<std::string> protectToken(std::string_view token);

// The token; nullopt when the bytes do not open for this user.
std::optional<std::string> unprotectToken(std::string_view blob);

// Whether bytes have the form protectToken makes (whether or not they open).
bool looksProtected(std::string_view bytes);

}  // namespace qv::config
