// JSON of the stored records: the strict reading of state.json and of saved
// settings, and the writing of both (members in field order). A member that
// is missing or null reads as the empty value; any other wrong type fails the
// whole read.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "internal/config/store.h"

namespace qv::config {

using Json = nlohmann::ordered_json;

Json authObject(const Auth& a);
Json settingsObject(const Settings& s);

// The state as read from the file, into an all-empty State; the token is the
// stored text, not yet unprotected. nullopt when the text is unusable.
std::optional<State> parseStateText(std::string_view text);

// The file's text: two blanks of indentation, no final line break. The token
// is written as given (the caller has protected it).
std::string stateText(const State& s);

// The device id of a state file that could not be read as a whole: its
// "device_id" text when that is 32 hex digits.
std::optional<std::string> salvageDeviceId(std::string_view text);

// Compact text with invalid UTF-8 replaced, so a stray byte never makes a
// record unwritable.
std::string compactText(const Json& j);

}  // namespace qv::config
