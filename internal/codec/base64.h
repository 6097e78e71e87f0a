// Standard Base64 with "=" padding, the text form of the protected token.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::config {

std::string base64Encode(std::string_view data);
// nullopt unless text is canonical padded standard Base64.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace qv::config
