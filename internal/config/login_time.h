// The text form of Auth::loginAt: RFC 3339 with up to nine fraction digits
// (trailing zeros dropped) and the zone offset, "Z" for UTC. The unset time is
// the zero time, written "0001-01-01T00:00:00Z".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::config {

std::string formatLoginTime(const std::optional<int64_t>& unixNanos, int offsetSeconds);

// false when text is not an RFC 3339 time. The zero time, and a time too far
// from 1970 to count in nanoseconds, read as unset.
bool parseLoginTime(std::string_view text, std::optional<int64_t>& unixNanos, int& offsetSeconds);

}  // namespace qv::config
