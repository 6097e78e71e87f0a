// Colour notations of the danmaku service, normalised for the player (which
// also takes gradient texts): decimal RGB, 0x-prefixed or bare six-digit
// hexadecimal, CSS rgb()/rgba() anywhere inside a text.
#pragma once

#include <string>

#include "internal/apiclient/pipeline.h"

namespace qv::danmaku {

// "#ffffff" for a missing or blank value.
std::string danmakuColor(const apiclient::Json& value);

}  // namespace qv::danmaku
