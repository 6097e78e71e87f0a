// The playback controller and the player's event handler (UI thread).
//
//   playVod ...                what to play: the VIP gate, the play-address
//                              request, the quality, the resume position,
//                              the play and watch-time reports (AppState's
//                              members of these names, through the
//                              player's Playback seam)
//   playAdjacentEpisode ...    previous and next episode, closing and showing
//   handlePlayerEvent          what each PlayerEvent does to the playback
//   requestNodeSwitch ...      a new delivery node when the CDN watch or a
//                              failure says so, and the fallback when it fails
//
// The player window's own operations go through playerWindow() (player_window.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "native/windows/app/player/player_state.h"
#include "native/windows/app/shell/base/json_value.h"

namespace qv {
class AppState;
struct PlayLine;
}  // namespace qv

namespace qv::player {

// Texts the user sees.
inline constexpr const char* kNothingToPlay = "没有可播放的资源";
inline constexpr const char* kVipOnly = "该影片为 VIP 专享，请先开通会员";
inline constexpr const char* kNoAddresses = "播放地址为空";
inline constexpr const char* kQualityNeedsVip = "当前清晰度需要 VIP，请切换清晰度或开通会员";
inline constexpr const char* kAddressFailed = "播放地址获取失败";
// Every address the service offered was refused by isPlayableAddress.
inline constexpr const char* kAddressInvalid = "播放地址无效";
inline constexpr const char* kStartFailed = "播放器启动失败";
// mpv went away by itself while its instance was current.
inline constexpr const char* kPlayerExited = "播放器意外退出";

// Plays episode `index` of play line `line` of vod: quality empty keeps the
// current one or takes the default; start >= 0 plays from there, start < 0
// from the resume position (or 0).
void playVod(AppState& app, const JsonValue& vod, int32_t line, int32_t index,
             const std::string& quality, double start);
// playVod of the detail page's title (else the playing one), no quality, start -1.
void playEpisodeAt(AppState& app, int32_t line, int32_t index);
// Sends the watch-time report when one is due.
void reportWatchTime(AppState& app);

// An absolute http:// or https:// address with a host: the only kind that is
// handed to mpv (which would also open local files and other protocols).
bool isPlayableAddress(std::string_view url);

// "4k" for "2160000" and "2160", else the quality unchanged.
std::string qualityQueryValue(const std::string& quality);

// A new playback's window comes up with its address, or after this long when
// the address is slow: until then the UI thread stays free for the reply,
// which under Wine would otherwise wait behind the window's first show.
inline constexpr uint64_t kPresentGraceMs = 150;
// The window of a playback still waiting for its address comes up now
// (timer 5); nothing when none waits.
void presentPendingPlayer(AppState& state);

// The player toast: shown for 2600 ms over the video.
void showPlayerToast(const std::string& text);

// The line being played; null when lineIndex is out of range.
const PlayLine* playingLine(const AppState& state);
bool hasNextEpisode(const AppState& state);
// mpv's duration when known, else the last one copied into the state.
double currentDuration(const AppState& state);
// Plays the episode offset places from the current one in its line; nothing
// when there is none.
void playAdjacentEpisode(AppState& state, int32_t offset);

void handlePlayerEvent(AppState& state, PlayerEvent code, int32_t generation,
                       const std::string& message);
// True when no node judgement and no switch may start now.
bool isSwitchBlocked(const AppState& state);
// Asks the service for the playing episode again, avoiding node key. Takes
// the core's text and releases it; a null key does nothing.
void requestNodeSwitch(AppState& state, char* key, bool segmentFailure);
void restoreLastPlayableUrl(AppState& state);
// A network log line of mpv for the CDN watch.
void onSegmentLogLine(AppState& state, int32_t generation, const std::string& text);

// The current instance generation (0 while no backend is installed).
int32_t currentMpvGeneration();

}  // namespace qv::player
