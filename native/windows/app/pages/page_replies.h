// What several pages' loads share: the paged-list request and its reply, the encoding of a query as
// a path segment, and reply members read as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::pages {

// GET path with "page" and "per_page"; the reply goes to onListLoaded.
void loadPagedList(AppState& s, const std::string& path, const char* perPage);

// The reply of a paged list (search results, playlists, movie requests,
// history, favourites): data1 and the list's total.
void onListLoaded(AppState* s, int32_t generation, const ApiResponse& r);

// A text as one path segment: letters, digits and - _ . ! ~ * ' ( ) kept,
// every other byte as %XX; a segment of only "." or ".." has its dots
// encoded too, so a query can never step to another endpoint.
std::string percentEncode(std::string_view text);

// A reply member as text; a number as its decimal digits ("1", not "1.0").
std::string replyText(const JsonValue& value);

}  // namespace qv::pages
