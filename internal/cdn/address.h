// The few parts of a media or segment address that the watch looks at:
// scheme, host name without port, and the extension of the path's last
// segment. Reading follows the usual generic-URI rules leniently: anything a
// player would fetch parses; control characters, bad ports and broken
// percent escapes do not.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::cdn {

struct Address {
    std::string scheme;     // lower case; empty for a relative reference
    std::string hostname;   // as written, without port or IPv6 brackets
    std::string path;       // percent-decoded
    std::string extension;  // of the path's last segment, from its last dot; "" when none
};

std::optional<Address> parseAddress(std::string_view text);

// True for "http" and "https".
bool isWebScheme(const Address& a);

}  // namespace qv::cdn
