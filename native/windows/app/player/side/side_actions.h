// What a click on a side-panel region does, the panel's service requests and
// their replies. Replies of the video or the dialog the user has left
// change nothing of the current one; outcomes are player toasts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "native/windows/app/player/side/side_regions.h"
#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::player {

inline constexpr const char* kNoDownload = "暂无下载资源";
inline constexpr const char* kLineEmpty = "该线路暂无选集";

// Runs the action of a region (group, index); every path that does not end
// otherwise repaints the panel.
void handleSidePanelAction(SideGroup group, int32_t index);

// The first page of the playing video's ratings (reset) or the next one.
void fetchRatingsPage(bool reset);

// The title's download address as the shell gets it: "download_url", else
// "download", only when it is an http(s) address with a host.
std::optional<std::string> downloadAddress(const JsonValue& vod);

// Replies (UI thread); vodId is the video and generation the dialog that
// sent the request.
void onRatingsPage(int32_t vodId, bool reset, const ApiResponse& response);
void onMyRatingReply(int32_t vodId, int32_t generation, const ApiResponse& response);
void onRatingSubmitted(int32_t vodId, int32_t generation, const ApiResponse& response);
void onRatingDeleted(int32_t vodId, int32_t generation, const ApiResponse& response);
void onMyPlaylists(int32_t generation, const ApiResponse& response);
void onAddedToPlaylist(int32_t generation, const JsonValue& row, const ApiResponse& response);
void onSideFavoriteAdded(int32_t vodId, const ApiResponse& response);
void onSideFavoriteRemoved(int32_t vodId, const ApiResponse& response);

}  // namespace qv::player
