// Standard Base64 with "=" padding (RFC 4648, section 4): the text form of the
// protected token and of the key exchange's keys and signature.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::codec {

std::string base64Encode(std::string_view data);
// Strict: nullopt unless text is canonical padded standard Base64 (whole
// quartets, padding only at the very end, no blanks or line breaks, unused
// bits of the last symbol zero), so each byte string has one text.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace qv::codec
