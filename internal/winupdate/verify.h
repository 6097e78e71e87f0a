// Proof that an offered release may be installed: its version is newer than
// the running one and the release key signed it. Nothing is downloaded
// before this passes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "internal/winupdate/records.h"

namespace qv::winupdate {

using Version = std::array<uint32_t, 3>;

// "x.y.z", each part 0..2147483647, digits only (leading zeros allowed).
// On failure err is "版本号应为 x.y.z" or "版本号无效".
std::optional<Version> parseVersion(std::string_view text, std::string& err);

// The signed message: context line, "Version", a line feed, "SHA256" as given.
std::string signedMessage(std::string_view contextLine, const Request& r);

// Checks the version order, the release public key (standard Base64 of 32
// bytes), the SHA-256 text (64 hex digits, either case) and the Ed25519
// signature. Returns "" or the user-facing error.
std::string verifyRequest(const Request& r, std::string_view publicKey,
                          std::string_view contextLine);

// True when text is 64 hex digits naming the same digest as the raw 32 bytes,
// letter case ignored. Takes the same time wherever they differ.
bool sameDigest(std::string_view text, std::string_view digest);

}  // namespace qv::winupdate
