// What to play and what to tell the service about it.
//
// Sections: helpers | playVod and its replies | reports | moving, closing, showing
#include "native/windows/app/player/playback_controller.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/playback.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/player/side/side_dialogs.h"
#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::player {

namespace {

// Empty text counts as no digits, so callers test for emptiness themselves when it should be
// treated the same way.
bool allDigits(const std::string& text) {
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The second argument must already be lower case, since only the first is folded. The length test
// comes first, so indexing both strings with one counter stays in range.
bool lowerEquals(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
    }
    return true;
}

// The side panel's per-video state, for a different video.
void resetSidePanelForVideo(PlayerState& ps) {
    ps.favorited = false;
    ps.favoriteDelta = 0;
    ps.sideTab = 0;
    ps.episodesScroll = 0;
    ps.detailsScroll = 0;
    ps.episodeRangeKey = -1;  // re-centre on the playing episode
    ps.ratings.clear();
    ps.ratingsTotal = 0;
    ps.ratingsVodId = 0;
    ps.cancelSwitch();
    // closeSideDialog runs only when a dialog is open, which a nonzero sideDialog marks.
    if (ps.sideDialog != 0) closeSideDialog();
}

// The episode label is added only when the line has more than one episode. A name that is blank or
// just digits is replaced by one built from the number: title "X" with name "03" and number 3
// gives "X 第3集", while a line with a single episode gives plain "X".
std::string playerTitleFor(const JsonValue& vod, const PlayLine& line, const Episode& episode,
                           int32_t number) {
    std::string title = trimCopy(vod.member("title").asString());
    if (title.empty()) title = "影片";
    if (line.episodes.size() > 1) {
        std::string label = trimCopy(episode.name);
        if (label.empty() || allDigits(label)) label = "第" + std::to_string(number) + "集";
        title += " " + label;
    }
    return title;
}

// Declared ahead because playVod, which lies outside this unnamed namespace, hands its reply to
// onPlayUrlReply, and that one in turn hands over to onResumePosition. The bodies are in the
// second unnamed namespace below.
void onPlayUrlReply(AppState& app, int32_t g, int32_t number, const std::string& quality,
                    bool explicitQuality, double start, const ApiResponse& response);
void onResumePosition(AppState& app, int32_t g, const ApiResponse& response);

}  // namespace

// ---- helpers ----

bool isPlayableAddress(std::string_view url) {
    size_t colon = url.find("://");
    if (colon == std::string_view::npos) return false;
    std::string_view scheme = url.substr(0, colon);
    if (!lowerEquals(scheme, "http") && !lowerEquals(scheme, "https")) return false;
    // Control bytes are refused anywhere in the address, path and query included. Bytes from 0x80
    // up pass, which is why the char is made unsigned before the comparison.
    for (char c : url) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return false;
    }
    std::string_view rest = url.substr(colon + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // The last '@' ends the user part, so an '@' inside a password does not become part of the
    // host.
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority = authority.substr(at + 1);
    std::string_view host = authority;
    std::string_view port;
    // A bracketed host holds colons of its own, so the port is looked for only after the closing
    // bracket. Anything there other than a colon makes the address invalid.
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            port = after.substr(1);
        }
    } else {
        // The split is at the first colon. With "a:b:c" the port becomes "b:c" and fails the digit
        // test below.
        size_t portColon = authority.find(':');
        if (portColon != std::string_view::npos) {
            host = authority.substr(0, portColon);
            port = authority.substr(portColon + 1);
        }
    }
    if (host.empty()) return false;
    for (char c : host) {
        if (c == ' ' || c == '\\') return false;
    }
    // A missing port and an empty one, as in "host:", are both accepted.
    if (!port.empty()) {
        // Five digits at most and the digit test keep std::stoi from throwing: the largest value
        // it can meet is 99999, which the range test then refuses.
        if (port.size() > 5) return false;
        for (char c : port) {
            if (c < '0' || c > '9') return false;
        }
        if (std::stoi(std::string(port)) > 65535) return false;
    }
    return true;
}

// Both spellings of the 2160 quality are sent as "4k"; other values go out unchanged.
std::string qualityQueryValue(const std::string& quality) {
    if (quality == "2160000" || quality == "2160") return "4k";
    return quality;
}

// There is one toast at a time: a new text replaces the one showing and restarts its expiry.
void showPlayerToast(const std::string& text) {
    PlayerState& ps = playerState();
    ps.toastText = text;
    ps.toastExpiry = tickCount() + 2600;
    playerWindow().requestOverlayRedraw();
}

// mpv's own duration wins once it is above zero. Until then the value kept in the state is used.
double currentDuration(const AppState& state) {
    double d = mpvProperties().duration.load();
    return d > 0 ? d : state.duration;
}

// Returns null when lineIndex is outside playLines. The pointer refers into state.playLines, so it
// must not be used after playVod has replaced that list.
const PlayLine* playingLine(const AppState& state) {
    if (state.lineIndex < 0 || static_cast<size_t>(state.lineIndex) >= state.playLines.size()) {
        return nullptr;
    }
    return &state.playLines[static_cast<size_t>(state.lineIndex)];
}

// The index is tested for being negative before the cast to size_t. With 12 episodes, index 10 has
// a next one and index 11 has none.
bool hasNextEpisode(const AppState& state) {
    const PlayLine* line = playingLine(state);
    return line != nullptr && state.episodeIndex >= 0 &&
           static_cast<size_t>(state.episodeIndex) + 1 < line->episodes.size();
}

// ---- playVod and its replies ----

void playVod(AppState& app, const JsonValue& vod, int32_t line, int32_t index,
             const std::string& qualityArg, double start) {
    // playVod checks the choice and the VIP gate before it touches the playback state, so a
    // refused call leaves the current episode playing. Past those checks it takes a new
    // generation, fills the state, asks for the address and prepares the window; onPlayUrlReply
    // carries on from there.
    PlayerState& ps = playerState();
    PlayerWindowOps& window = player::playerWindow();
    const int32_t vodId = vod.member("id").asInt();

    std::vector<PlayLine> lines = parsePlayLines(vod);
    // A video object that carries no lines can still be played if it is the one last played,
    // because its parsed lines are kept in the state.
    if (lines.empty() && !app.playLines.empty() && app.playingVodId == vodId) lines = app.playLines;

    // The line is checked before it is used to reach its episodes, so the order of these
    // conditions matters.
    if (line < 0 || static_cast<size_t>(line) >= lines.size() || index < 0 ||
        static_cast<size_t>(index) >= lines[static_cast<size_t>(line)].episodes.size()) {
        app.showErrorToast(kNothingToPlay);
        if (ps.playerWindow != nullptr) showPlayerToast(kNothingToPlay);
        return;
    }
    const PlayLine& playLine = lines[static_cast<size_t>(line)];
    const Episode& episode = playLine.episodes[static_cast<size_t>(index)];
    // The service's episode number is used if it is at least 1, else the position counted from 1:
    // index 4 with num 0 gives 5. The VIP gate, the title, the query and the reports all use this
    // number, not the index.
    const int32_t number = episode.num >= 1 ? episode.num : index + 1;

    // VIP gate.
    if (!app.isVip() && vipLockOf(vod).locks(number)) {
        if (ps.playerWindow != nullptr) showPlayerToast(kVipOnly);
        if (!app.isLoggedIn()) {
            app.showLoginDialog();
        } else {
            app.showErrorToast(kVipOnly);
            app.navigate(Route{PageKind::Vip, "", 0});
        }
        // The login dialog and the VIP page belong to the main window, which a visible player
        // window may be covering.
        if (window.playerShown()) window.bringMainToFront();
        app.repaint();
        return;
    }

    // The episode being left is reported first, while the state still holds its video id, number
    // and position. The last reported position is cleared after that, or the new episode would be
    // measured against the old one's.
    reportWatchTime(app);
    app.lastReportedPosition = 0;

    // An explicit choice comes first, then the quality now in use while playback is open, then the
    // stored default. This must be settled before playbackOpen is set below, or a quality left
    // from a closed player would be carried over.
    std::string chosenQuality = qualityArg;
    if (chosenQuality.empty() && !app.quality.empty() && app.playbackOpen) {
        chosenQuality = app.quality;
    }
    if (chosenQuality.empty()) chosenQuality = app.settingString("default_quality", "1080");

    // Replies carry the generation they were asked under and are dropped if it has moved on, so a
    // slow reply for an earlier episode cannot replace a later choice.
    app.playGeneration += 1;
    const int32_t g = app.playGeneration;
    // Computed before playbackOpen and playingVodId are overwritten; afterwards it would be true
    // every time.
    const bool sameVideo = app.playbackOpen && app.playingVodId == vodId;

    app.playbackOpen = true;
    app.playbackLoading = true;
    app.playingVod = vod;
    app.playingVodId = vodId;
    app.playingPoster = vod.firstPresent("cover", "poster").asString();
    app.playerError.clear();
    app.lineIndex = line;
    app.episodeIndex = index;
    app.episodeNumber = number;
    app.playerTitle = playerTitleFor(vod, playLine, episode, number);
    // Copied out before lines is moved away, since episode and playLine are references into it. Do
    // not use either of them after the move.
    const int32_t pid = episode.pid;
    app.playLines = std::move(lines);

    if (!sameVideo) {
        resetSidePanelForVideo(ps);
        if (ps.viewerVodId != vodId) {
            ps.viewerVodId = vodId;
            ps.viewerCount = 0;
            ps.viewerHeartbeatTick = 0;
        }
        if (app.isLoggedIn() && vodId > 0) {
            apiRequest("GET", "/favorites/check/" + std::to_string(vodId), {}, "",
                       [vodId, self = &app](ApiResponse r) {
                           // Compared by video rather than by generation, so the answer still
                           // counts after a move to another episode of the same video.
                           if (self->playingVodId != vodId || !r.succeeded()) return;
                           const JsonValue& d = r.data;
                           JsonValue flag = d.firstPresent("is_favorite", "favorited", "exists");
                           playerState().favorited = flag.asBool();
                           player::playerWindow().repaintSidePanel();
                       });
        }
        window.repaintSidePanel();
    }

    // Repeated here because resetSidePanelForVideo, which also cancels a pending switch, is
    // skipped when the video stays the same.
    ps.cancelSwitch();
    ps.fetchingAddress = true;
    ps.switched = false;
    ps.lastPlayableQualities = JsonValue();
    ps.errorText.clear();
    if (ps.playerWindow != nullptr) {
        window.updateSpinner();
        window.requestOverlayRedraw();
        window.repaintSidePanel();
    }
    ApiParams query{{"vid", std::to_string(vodId)},
                    {"nid", std::to_string(number)},
                    {"ep", std::to_string(number)},
                    {"q", qualityQueryValue(chosenQuality)},
                    {"user_id", std::to_string(app.userId())}};
    // The token is sent only while the setting is on and its time limit has not passed; otherwise
    // the query goes without "ts".
    if (app.settingEnabled("auto_switch_cdn") && tickCount() < app.cdnSwitchUntil &&
        !app.cdnSwitchToken.empty()) {
        query["ts"] = app.cdnSwitchToken;
    }
    // Asked for before any window work: the reply is what the playback waits
    // for, and on the UI thread it would wait behind that work.
    const bool explicitQuality = !qualityArg.empty();
    apiRequest("GET", "/play/" + std::to_string(pid), query, "",
               [self = &app, g, number, chosenQuality, explicitQuality, start](ApiResponse r) {
                   onPlayUrlReply(*self, g, number, chosenQuality, explicitQuality, start, r);
               });
    if (window.playerShown()) {
        showPlayerWindow(app);
    } else {
        // mpv needs only the video window to start, and its start takes
        // longer than the address: it starts now, hidden, and gets the
        // address when it comes (startPlayback). Not while another episode
        // still plays (it plays on until its successor has an address), nor
        // when the start position is still to be asked for.
        const bool resumeLookup =
            start < 0 && app.settingEnabled("resume_playback") && app.isLoggedIn();
        if (!ps.mpvActive && !resumeLookup) {
            window.createVideo();
            // A negative start means that none was given. With the resume lookup ruled out above,
            // onPlayUrlReply will start such an episode at 0, so mpv is prepared for the same
            // position.
            prestartMpv(start >= 0 ? start : 0);
        }
        // Shown with the address (startAndShow), or by timer 5 if it is slow.
        window.create();
        // Marks a window that exists but is not yet shown. showPlayerWindow clears the mark and
        // stops the timer, whether the address, an error or the timer gets there first.
        ps.presentPending = true;
        window.setPresentTimer(kPresentGraceMs);
    }
    app.repaint();
}

// Takes the detail page's video while the main window shows that page, and falls back to the
// playing one when there is none or its id is 0. The start of -1 leaves the position to the resume
// setting.
void playEpisodeAt(AppState& app, int32_t line, int32_t index) {
    JsonValue vod;
    if (app.route.page == PageKind::Detail) vod = app.page.data1.member("vod_info");
    if (vod.isNull() || vod.member("id").asInt() == 0) vod = app.playingVod;
    playVod(app, vod, line, index, "", -1);
}

void reportWatchTime(AppState& app) {
    if (!app.playbackOpen || !app.isLoggedIn() || app.playingVodId <= 0) return;
    const double pos = app.position;
    // Only usable numbers reach the integer conversions below.
    if (!usableMediaSeconds(pos) || pos < 3 || std::fabs(pos - app.lastReportedPosition) < 3) {
        return;
    }
    JsonValue body = makeJsonObject();
    setJsonMember(body, "vod_id", makeJsonInteger(app.playingVodId));
    setJsonMember(body, "episode", makeJsonInteger(std::max(app.episodeNumber, 1)));
    setJsonMember(body, "position", makeJsonInteger(static_cast<int64_t>(pos)));
    if (usableMediaSeconds(app.duration) && app.duration > 0) {
        setJsonMember(body, "duration", makeJsonInteger(static_cast<int64_t>(app.duration)));
    }
    ApiParams query;
    if (app.lastReportedPosition > 0) {
        query["last_position"] = std::to_string(static_cast<int64_t>(app.lastReportedPosition));
    }
    // Updated after the query has taken the old value, and without waiting for the reply, so a
    // failed report is not repeated for the same position.
    app.lastReportedPosition = pos;
    apiRequest("POST", "/watch-time/update", query, body.toJson(), {});
}

// The object has no data and lives in a function static, so the returned reference stays valid
// until the program ends. The player:: prefix in its methods is needed: without it each would call
// itself.
Playback& playerPlayback() {
    struct PlayerPlayback final : Playback {
        void playVod(AppState& app, const JsonValue& vod, int32_t line, int32_t index,
                     const std::string& quality, double start) override {
            player::playVod(app, vod, line, index, quality, start);
        }
        void playEpisodeAt(AppState& app, int32_t line, int32_t index) override {
            player::playEpisodeAt(app, line, index);
        }
        void reportWatchTime(AppState& app) override { player::reportWatchTime(app); }
    };
    static PlayerPlayback playback;
    return playback;
}

namespace {

// The last step of a successful start, reached directly from onPlayUrlReply or after the resume
// lookup. The position is set at once, so the state does not show the previous episode's until mpv
// reports its own.
void startAndShow(AppState& app, double start) {
    app.position = start;
    startPlayback(app.playingUrl, start, app.playerTitle);
    showPlayerWindow(app);
    app.repaint();
}

void onPlayUrlReply(AppState& app, int32_t g, int32_t number, const std::string& quality,
                    bool explicitQuality, double start, const ApiResponse& response) {
    if (g != app.playGeneration) return;
    app.playbackLoading = false;
    PlayerState& ps = playerState();

    std::string error;
    if (!response.succeeded()) {
        // A message of blanks alone is replaced by the general text, so the user does not get an
        // empty error.
        error = trimCopy(response.message).empty() ? kAddressFailed : response.message;
    } else {
        app.playSources = response.data.member("quality_urls");
        const int32_t current = response.data.member("current_quality").asInt();
        const JsonElements& entries = app.playSources.asArray();
        bool refusedAddress = false;
        // Besides answering, this records whether an entry was turned down for a malformed
        // address. Empty and locked entries do not set the flag, which lets the error below tell a
        // bad address from a missing VIP right.
        auto playable = [&](const JsonValue& e) {
            std::string url = e.member("url").asString();
            if (url.empty() || e.member("locked").asBool()) return false;
            if (!isPlayableAddress(url)) {
                refusedAddress = true;
                return false;
            }
            return true;
        };
        // The service's suggested entry is tried first, then the list from the top. If current is
        // 0 and that entry is locked, the first playable one after it is taken; -1 means that none
        // was.
        int32_t chosen = -1;
        if (current >= 0 && static_cast<size_t>(current) < entries.size() &&
            playable(entries[static_cast<size_t>(current)])) {
            chosen = current;
        }
        for (size_t i = 0; chosen < 0 && i < entries.size(); ++i) {
            if (playable(entries[i])) chosen = static_cast<int32_t>(i);
        }
        if (chosen < 0) {
            error = entries.empty()  ? kNoAddresses
                    : refusedAddress ? kAddressInvalid
                                     : kQualityNeedsVip;
        } else {
            const JsonValue& entry = entries[static_cast<size_t>(chosen)];
            app.sourceIndex = chosen;
            app.playingUrl = entry.member("url").asString();
            const int32_t bitrate = entry.member("bitrate").asInt();
            // The quality actually obtained is kept, which may differ from the one asked for.
            // playVod carries it on to the next episode.
            app.quality = bitrate > 0 ? std::to_string(bitrate) : quality;
            // Only a quality the caller named becomes the stored default; one carried over or
            // taken from the settings does not overwrite it.
            if (explicitQuality) {
                app.setSetting("default_quality", makeJsonString(app.quality));
                if (ps.playerWindow != nullptr) {
                    std::string label = trimCopy(entry.member("title").asString());
                    showPlayerToast("已切换到 " + (label.empty() ? app.quality : label));
                }
            }
            if (start >= 0) {
                startAndShow(app, start);
            } else if (app.settingEnabled("resume_playback") && app.isLoggedIn()) {
                ApiParams query{{"vod_id", std::to_string(app.playingVodId)},
                                {"episode", std::to_string(std::max(number, 1))}};
                // The address is already in app.playingUrl, but playback waits for this second
                // reply. The generation goes along, so closing the player or choosing another
                // episode meanwhile also cancels this step.
                apiRequest("GET", "/watch-time", query, "",
                           [&app, g](ApiResponse r) { onResumePosition(app, g, r); });
            } else {
                startAndShow(app, 0);
            }
            apiRequest("POST", "/vods/" + std::to_string(app.playingVodId) + "/play", {}, "{}", {});
            return;
        }
    }

    app.playerError = error;
    ps.fetchingAddress = false;
    // An mpv started for this address has nothing to play.
    if (ps.prestartGeneration >= 0) stopMpv();
    // The error is the player's to show as well.
    presentPendingPlayer(app);
    if (ps.playerWindow != nullptr) {
        PlayerWindowOps& window = playerWindow();
        window.updateSpinner();
        window.requestOverlayRedraw();
        window.repaintSidePanel();
    }
    ps.errorText = app.playerError;
    app.showErrorToast(app.playerError);
    app.repaint();
}

// A failed lookup is no error: playback starts from 0. So does a stored position of 5 seconds or
// less, while 90 resumes at 90.
void onResumePosition(AppState& app, int32_t g, const ApiResponse& response) {
    double position = 0;
    if (response.succeeded()) {
        double p = response.data.member("position").asNumber();
        if (usableMediaSeconds(p) && p > 5) position = p;
    }
    if (g != app.playGeneration) return;
    startAndShow(app, position);
}

}  // namespace

// Does nothing if the window has already been presented, so callers need not check first.
void presentPendingPlayer(AppState& state) {
    if (playerState().presentPending) showPlayerWindow(state);
}

// ---- moving, closing, showing ----

void playAdjacentEpisode(AppState& state, int32_t offset) {
    const PlayLine* line = playingLine(state);
    if (line == nullptr) return;
    // Widened to 64 bits so that adding the offset cannot overflow. At index 0 an offset of -1
    // gives -1 and the call returns without effect.
    int64_t target = static_cast<int64_t>(state.episodeIndex) + offset;
    if (target < 0 || target >= static_cast<int64_t>(line->episodes.size())) return;
    // A separate object, because playVod assigns state.playingVod from its argument and goes on
    // reading the argument afterwards.
    JsonValue vod = state.playingVod;
    // The player cannot open a page of the main window: a next episode that
    // needs VIP leaves the toasts and the main window in front to say so.
    playVod(state, vod, state.lineIndex, static_cast<int32_t>(target), "", -1);
}

}  // namespace qv::player

namespace qv {

void togglePause(AppState&) { player::togglePause(); }

// Copies what mpv last reported into the state. A duration of 0 is not taken over, so a known
// length is not lost, and playing needs an open playback, an active mpv, no pause and no error.
void syncPlaybackState(AppState& state) {
    using namespace qv::player;
    MpvProperties& props = mpvProperties();
    state.position = props.timePos.load();
    double d = props.duration.load();
    if (d > 0) state.duration = d;
    state.playing = state.playbackOpen && playerState().mpvActive && !props.paused.load() &&
                    state.playerError.empty();
}

// Serves both the first showing and later calls for a window already open. The pending mark and
// its timer are cleared first, so the timer does not present the window a second time.
void showPlayerWindow(AppState& state) {
    using namespace qv::player;
    PlayerState& ps = playerState();
    PlayerWindowOps& window = playerWindow();
    if (ps.presentPending) {
        ps.presentPending = false;
        window.killPresentTimer();
    }
    window.create();
    if (ps.playerWindow != nullptr) {
        window.setTitle(state.playerTitle.empty() ? kPlayerDefaultTitle : state.playerTitle);
    }
    window.present();
    window.layout();
    showControls();
    window.updateSpinner();
    window.requestOverlayRedraw();
    if (window.playerShown()) window.repaintSidePanel();
}

void closePlayer(AppState& state) {
    using namespace qv::player;
    PlayerState& ps = playerState();
    PlayerWindowOps& window = playerWindow();
    // Must come first: the report needs playbackOpen and the position, and both are cleared
    // further down.
    player::reportWatchTime(state);

    if (ps.fullscreen) window.setFullscreen(false);
    // The VIP prompt and the popup menu are not built: only their flags close.
    ps.vipPromptOpen = false;
    ps.popupKind = PopupKind::None;
    if (ps.sideDialog != 0) closeSideDialog();

    ps.fetchingAddress = false;
    if (ps.presentPending) {
        ps.presentPending = false;
        window.killPresentTimer();
    }
    ps.viewerCount = 0;
    ps.viewerVodId = 0;
    ps.errorText.clear();

    // Makes address and resume replies still on their way stale, so they cannot start playback
    // again after the player is closed.
    state.playGeneration += 1;
    ps.danmaku.generation = -1;
    dm::clearDanmaku(ps.danmaku);

    ps.cancelSwitch();
    coreApi().qv_cdn_load("", "", "", 0);
    stopMpv();

    ps.seekPending = false;
    ps.mpvActive = false;
    ps.loading = false;
    ps.ended = false;

    if (ps.playerWindow != nullptr) {
        window.updateSpinner();
        window.requestOverlayRedraw();
    }
    state.playing = false;
    state.playbackOpen = false;
    state.playbackLoading = false;
    state.position = 0;
    state.duration = 0;
    // The window is hidden, not destroyed. The playing video and its lines also stay in the state,
    // so playEpisodeAt can still fall back on them.
    if (ps.playerWindow != nullptr) window.hide();
    state.repaint();
}

void applyPlayerVolume(AppState&, int32_t volume) {
    // The clamped value is stored even when mpv is not active, and sent on only when it is: 130 is
    // kept as 100.
    player::playerState().volume = std::clamp(volume, 0, 100);
    if (player::playerState().mpvActive) {
        player::setMpvProperty("volume", std::to_string(player::playerState().volume));
    }
}

}  // namespace qv
