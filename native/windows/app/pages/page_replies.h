// The replies of the page loader's requests and worker tasks. Each runs on
// the UI thread; those given a generation do nothing at all when the page
// load that sent them is no longer the current one.
#pragma once

#include <cstdint>
#include <string>

#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::pages {

// A reply member as text; a number as its decimal digits ("1", not "1.0").
std::string replyText(const JsonValue& value);

// Search results, playlists, movie requests, history and favourites.
void onListLoaded(AppState* s, int32_t generation, const ApiResponse& r);
void onMovieLoaded(AppState* s, int32_t generation, const ApiResponse& r);
void onPlaylistDetailLoaded(AppState* s, int32_t generation, const ApiResponse& r);
void onPlaylistInfoLoaded(AppState* s, int32_t generation, const ApiResponse& r);
void onVoteChecked(AppState* s, int32_t generation, const ApiResponse& r);
void onMyRatingLoaded(AppState* s, int32_t generation, const ApiResponse& r);
void onFavoriteChecked(AppState* s, int32_t generation, const ApiResponse& r);
void onEpisodeProgressLoaded(AppState* s, int32_t generation, const std::string& videoId,
                             const ApiResponse& r);
// No generation: the minimum survives page loads.
void onRequestConfigLoaded(AppState* s, const ApiResponse& r);
void onFilterOptionsLoaded(AppState* s, int32_t generation, const std::string& key,
                           const ApiResponse& r);
void onEnvLoaded(AppState* s, int32_t generation, const std::string& text);
// No generation: the history is shown wherever the user is.
void onSearchHistoryLoaded(AppState* s, const std::string& text);

}  // namespace qv::pages
