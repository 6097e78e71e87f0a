// What mpv's reports do to the playback, and the switch to another delivery
// node when the core's CDN watch (or a failure) says the current one is bad.
//
// Sections: events | node switching
#include <cmath>
#include <string>

#include "native/windows/app/player/danmaku/danmaku_play.h"
#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/playback.h"
#include "native/windows/app/player/playback_controller.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::player {

namespace {

// Added to the tick count once a replacement address plays: a switch confirmed at tick 1000 sets
// cdnSwitchUntil to 7201000.
constexpr uint64_t kAvoidNodeMs = 7200000;  // two hours

// Stops mpv but keeps the position and duration on show.
void stopKeepingClock(AppState& state) {
    PlayerState& ps = playerState();
    // The duration is read before stopMpv, because the properties are reset when an instance
    // stops. The position comes from restartPosition, so callers set that first.
    double d = currentDuration(state);
    stopMpv();
    mpvProperties().timePos.store(ps.restartPosition);
    mpvProperties().duration.store(d);
    ps.seekPending = false;
    ps.mpvActive = false;
    ps.loading = false;
}

// Runs after every event of the current instance, even one whose case broke out early, so the
// window follows the flags just changed.
void commonTail(AppState& state) {
    syncPlaybackState(state);
    renderDanmakuFrame();
    playerWindow().updateSpinner();
    playerWindow().requestOverlayRedraw();
    state.repaint();
}

// Ends in one of three ways: a switch is under way and playback waits for its reply, the last
// playable address is restored, or the error stays on show.
void onOpenError(AppState& state, const std::string& message) {
    PlayerState& ps = playerState();
    int switchable = 0;
    // A null reason falls back to mpv's own message; switchable tells whether another node may
    // help.
    char* reason = coreApi().qv_cdn_reason(message.c_str(), &switchable);
    std::string text = reason != nullptr ? takeCoreString(reason) : message;
    ps.errorText = "播放失败：" + text;
    // A failure while loading keeps the start position of that attempt.
    if (!ps.loading) {
        ps.restartPosition = mpvProperties().timePos.load();
        // This address played: it is where a failed switch falls back to
        // (mpv is stopped below, so the reply could not take it any more).
        if (ps.lastPlayableQualities.isNull()) {
            ps.lastPlayableQualities = state.playSources;
            ps.lastPlayableIndex = state.sourceIndex;
        }
    }

    // The checks and the request come before stopKeepingClock: isSwitchBlocked refuses once
    // mpvActive is false, and requestNodeSwitch copies the loading flag that the stop clears.
    if (switchable != 0 && !isSwitchBlocked(state)) {
        if (!ps.switching) {
            requestNodeSwitch(state, coreApi().qv_cdn_failure(message.c_str()), true);
        }
        stopKeepingClock(state);
        // Still false when requestNodeSwitch returned early, for a null key or an episode out of
        // range. No reply will come then, so the fallback runs now.
        if (!ps.switching) restoreLastPlayableUrl(state);
        return;
    }
    // Raises switchGen, so a reply still on its way cannot restart playback after this error.
    ps.cancelSwitch();
    stopKeepingClock(state);
    showPlayerToast(ps.errorText);
}

// Accepts a reply only when its current entry is unlocked, has the playing bitrate and carries a
// playable address other than the present one. A current_quality of 2 in a list of two entries is
// out of range and refused.
bool nodeSwitchUsable(const AppState& state, const ApiResponse& r) {
    if (!r.succeeded()) return false;
    const JsonValue& current = r.data.member("current_quality");
    if (current.isNull()) return false;
    const JsonValue& list = r.data.member("quality_urls");
    if (!list.isArray()) return false;
    int32_t index = current.asInt();
    if (index < 0 || static_cast<size_t>(index) >= list.asArray().size()) return false;
    const JsonValue& entry = list.at(index);
    if (entry.member("locked").asBool()) return false;
    const JsonValue& playing = state.playSources.at(state.sourceIndex);
    if (entry.member("bitrate").asInt() != playing.member("bitrate").asInt()) return false;
    std::string url = entry.member("url").asString();
    return isPlayableAddress(url) && url != state.playingUrl;
}

void onNodeSwitchReply(AppState& state, int32_t switchGen, int32_t playGen, const std::string& key,
                       const ApiResponse& r) {
    PlayerState& ps = playerState();
    // A reply numbered 4 is dropped once a cancel or a newer request has made switchGen 5. It
    // leaves the switching flag alone, which may belong to that newer request.
    if (switchGen != ps.switchGen) return;
    ps.switching = false;
    playerWindow().updateSpinner();
    // The user may have changed episode, closed the player or turned the setting off while the
    // request ran.
    if (playGen != state.playGeneration || !state.playbackOpen || ps.fetchingAddress ||
        !state.settingEnabled("auto_switch_cdn")) {
        return;
    }
    MpvProperties& props = mpvProperties();
    if (ps.mpvActive) {
        if (isSwitchBlocked(state)) return;
        // cacheTime is an absolute media time, so the difference is the seconds buffered ahead:
        // 106 - 100 = 6 keeps the current address, 104 - 100 = 4 goes on with the switch.
        if (props.cacheTime.load() - props.timePos.load() >= 5) return;  // the buffer refilled
    }
    if (!nodeSwitchUsable(state, r)) {
        // A running mpv simply plays on; a stopped one needs an address to start again.
        if (ps.mpvActive) {
            showPlayerToast("暂无可用的新节点，保留当前播放");
        } else {
            restoreLastPlayableUrl(state);
        }
        return;
    }
    // The fallback is gathered before playSources and sourceIndex are overwritten below. An
    // address that is playing becomes the fallback itself; one still loading or already stopped
    // has not proved good, so the earlier saved one is kept.
    JsonValue restoreList;
    int32_t restoreIndex = 0;
    double restorePosition = 0;
    if (ps.mpvActive && !ps.loading) {
        restoreList = state.playSources;
        restoreIndex = state.sourceIndex;
        restorePosition = props.timePos.load();
    } else {
        restoreList = ps.lastPlayableQualities;
        restoreIndex = ps.lastPlayableIndex;
        restorePosition = ps.restartPosition;
    }
    int32_t current = r.data.member("current_quality").asInt();
    state.position = restorePosition;
    state.playSources = r.data.member("quality_urls");
    state.sourceIndex = current;
    state.playingUrl = state.playSources.at(current).member("url").asString();
    startPlayback(state.playingUrl, state.position, state.playerTitle);
    // The switch is now on trial: PlaybackRestart confirms it and only then marks the abandoned
    // node to be avoided, while an open error can still return to the saved list.
    ps.switched = true;
    ps.abandonedNode = key;
    ps.lastPlayableQualities = restoreList;
    ps.lastPlayableIndex = restoreIndex;
}

}  // namespace

int32_t currentMpvGeneration() {
    MpvBackend* b = mpvBackend();
    return b != nullptr ? b->generation().load() : 0;
}

// ---- events ----

void handlePlayerEvent(AppState& state, PlayerEvent code, int32_t generation,
                       const std::string& message) {
    // Tested before mpvReportTaken, so a late event of a replaced instance cannot clear the
    // waiting bit of a report from the current one.
    if (generation != currentMpvGeneration()) return;
    // Off the queue: the next report of this kind is posted again.
    mpvReportTaken(mpvProperties(), code);
    PlayerState& ps = playerState();
    switch (code) {
        case PlayerEvent::Started:
            loadDanmakuList();
            break;
        case PlayerEvent::PlaybackRestart:
            if (!ps.mpvActive) break;
            // The address that was loading has started after all, so a switch requested for its
            // sake is dropped. One requested during playback goes on.
            if (ps.switching && ps.switchDuringLoading) {
                ps.cancelSwitch();
            }
            // Must read switched before it is cleared below.
            coreApi().qv_cdn_loaded(ps.switched ? 1 : 0);
            ps.loading = false;
            ps.seekPending = false;
            // A seek back from the end also arrives here, so the next end of file counts again.
            ps.ended = false;
            ps.errorText.clear();
            if (ps.switched) {
                ps.switched = false;
                ps.lastPlayableQualities = JsonValue();
                if (!ps.abandonedNode.empty() && state.settingEnabled("auto_switch_cdn")) {
                    state.cdnSwitchToken = ps.abandonedNode;
                    state.cdnSwitchUntil = tickCount() + kAvoidNodeMs;
                }
                showPlayerToast("已切换播放节点");
            }
            break;
        case PlayerEvent::EndOfFile:
            // Only the first end of file acts until a PlaybackRestart clears ended, which keeps
            // one ending from skipping two episodes.
            if (!ps.mpvActive || ps.ended) break;
            ps.ended = true;
            // Reported before the next episode replaces the finished one in the state.
            reportWatchTime(state);
            if (state.settingEnabled("auto_play_next") && hasNextEpisode(state)) {
                playAdjacentEpisode(state, 1);
            }
            break;
        case PlayerEvent::StartFailed:
            ps.mpvActive = false;
            ps.loading = false;
            ps.errorText = kStartFailed;
            ps.cancelSwitch();
            showPlayerToast(ps.errorText);
            break;
        case PlayerEvent::OpenError:
            if (ps.mpvActive) onOpenError(state, message);
            break;
        case PlayerEvent::Exited:
            // Without this the spinner would wait for a first frame forever.
            if (!ps.mpvActive) break;
            ps.restartPosition = mpvProperties().timePos.load();
            ps.mpvActive = false;
            ps.loading = false;
            ps.seekPending = false;
            ps.errorText = kPlayerExited;
            ps.cancelSwitch();
            showPlayerToast(ps.errorText);
            break;
        // The values are already in mpvProperties; the shared tail below brings them on screen.
        case PlayerEvent::PropertyChanged:
        default:
            break;
    }
    commonTail(state);
}

// ---- node switching ----

bool isSwitchBlocked(const AppState& state) {
    const PlayerState& ps = playerState();
    const MpvProperties& props = mpvProperties();
    if (!state.playbackOpen || !ps.mpvActive || ps.ended || ps.fetchingAddress) return true;
    // This is AppState's error, not ps.errorText: onOpenError fills the latter just before asking
    // here, and that must not block the switch.
    if (state.playbackLoading || !state.playerError.empty()) return true;
    if (!playerWindow().playerShown()) return true;
    if (!state.settingEnabled("auto_switch_cdn")) return true;
    if (props.paused.load() || ps.draggingSeek || ps.seekPending) return true;
    // While the address still loads, mpv's own seeking does not block.
    return !ps.loading && props.seeking.load();
}

void requestNodeSwitch(AppState& state, char* key, bool segmentFailure) {
    if (key == nullptr) return;
    // Taken before the episode checks, so the core's text is released on those early returns too.
    std::string node = takeCoreString(key);
    const PlayLine* line = playingLine(state);
    if (line == nullptr || state.episodeIndex < 0 ||
        static_cast<size_t>(state.episodeIndex) >= line->episodes.size()) {
        return;
    }
    const int32_t pid = line->episodes[static_cast<size_t>(state.episodeIndex)].pid;
    ApiParams query{{"vid", std::to_string(state.playingVodId)},
                    {"nid", std::to_string(state.episodeNumber)},
                    {"ep", std::to_string(state.episodeNumber)},
                    {"q", qualityQueryValue(state.quality)},
                    {"user_id", std::to_string(state.userId())}};
    // Without a node name the service is still asked, just with nothing to avoid.
    if (!node.empty()) query["ts"] = node;

    PlayerState& ps = playerState();
    // A new number makes the reply of any earlier request stale, so the latest request wins.
    ps.switchGen += 1;
    ps.switching = true;
    ps.switchDuringLoading = ps.loading;
    showPlayerToast(segmentFailure ? "分片加载失败，正在更换节点…"
                                   : "当前节点较慢，正在获取新地址…");
    const int32_t switchGen = ps.switchGen;
    const int32_t playGen = state.playGeneration;
    // The callback holds a plain pointer, so the state must still exist when the reply runs.
    AppState* self = &state;
    apiRequest("GET", "/play/" + std::to_string(pid), query, "",
               [self, switchGen, playGen, node](ApiResponse r) {
                   onNodeSwitchReply(*self, switchGen, playGen, node, r);
               });
}

// Goes back to the saved address only after a switch that has not been confirmed; otherwise it
// just shows the current error text.
void restoreLastPlayableUrl(AppState& state) {
    PlayerState& ps = playerState();
    std::string url = ps.lastPlayableQualities.at(ps.lastPlayableIndex).member("url").asString();
    if (!ps.lastPlayableQualities.isNull() && ps.switched && !ps.fetchingAddress &&
        state.playbackOpen && state.settingEnabled("auto_switch_cdn") && isPlayableAddress(url)) {
        state.playSources = ps.lastPlayableQualities;
        state.sourceIndex = ps.lastPlayableIndex;
        state.playingUrl = url;
        state.position = ps.restartPosition;
        startPlayback(state.playingUrl, ps.restartPosition, state.playerTitle);
        showPlayerToast("新节点不可用，恢复上次可播放的地址");
        return;
    }
    showPlayerToast(ps.errorText);
}

void onSegmentLogLine(AppState& state, int32_t generation, const std::string& text) {
    PlayerState& ps = playerState();
    if (generation != currentMpvGeneration() || !ps.mpvActive) return;
    // The core gets every line of the active instance, even when no switch may start. A failed
    // segment leads to a request here only while loading, and not while one is already under way.
    int failed = coreApi().qv_cdn_segment(text.c_str());
    if (failed != 0 && ps.loading && !ps.switching && !isSwitchBlocked(state)) {
        requestNodeSwitch(state, coreApi().qv_cdn_failure("segment failed"), true);
    }
}

}  // namespace qv::player
