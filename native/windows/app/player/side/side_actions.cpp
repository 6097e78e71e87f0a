// Sections: helpers | actions | ratings | replies
#include "native/windows/app/player/side/side_actions.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/playback_controller.h"
#include "native/windows/app/player/player_state.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/player/side/side_dialogs.h"
#include "native/windows/app/player/side/side_window.h"
#include "native/windows/app/shell/base/link_opener.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv::player {

// ---- helpers ------------------------------------------------------------------------------

namespace {

// The service's message when it says something, else the fixed text (the
// request layer's general "请求失败" stands for a reply without one).
std::string messageOr(const ApiResponse& response, const char* fallback) {
    // Trimming serves only the test: a message of nothing but blanks gives the fallback, while any
    // other message is returned with its own spacing.
    const std::string said = response.root.member("message").asString();
    return trimCopy(said).empty() ? std::string(fallback) : said;
}

// The reply belongs to the dialog open now (not one closed or replaced since).
bool dialogCurrent(int32_t generation, int32_t dialog) {
    const PlayerState& ps = playerState();
    // Both tests count: openDialog raises the generation at each opening, so two openings of the
    // same dialog differ, and the dialog value shows which kind is open now, if any.
    return ps.sideDialogGeneration == generation && ps.sideDialog == dialog;
}

// Logged out: the login dialog of the main window, brought forward.
bool loginGate() {
    AppState& app = AppState::instance();
    // True only for a user already logged in. Otherwise the caller drops its action; nothing here
    // resumes it after the login, so the user has to choose it again.
    if (app.isLoggedIn()) return true;
    app.showLoginDialog();
    app.repaint();
    playerWindow().bringMainToFront();
    return false;
}

// Returns the new generation for the request's callback to carry. If the playlist dialog opens as
// generation 5 and is opened again as 6, the reply carrying 5 fails dialogCurrent and cannot touch
// the newer dialog.
int32_t openDialog(int32_t dialog) {
    PlayerState& ps = playerState();
    ps.sideDialog = dialog;
    ps.sideDialogGeneration += 1;
    return ps.sideDialogGeneration;
}

void openPlaylistDialog() {
    PlayerState& ps = playerState();
    const int32_t generation = openDialog(kPlaylistDialog);
    ps.playlistsLoading = true;
    // Frees the one-at-a-time guard of addToPlaylist. The reply to an add begun in an earlier
    // dialog carries an old generation and so would not clear it.
    ps.addingPlaylistId = 0;
    ps.playlistScroll = 0;
    ps.myPlaylists.clear();
    // Only the first 20 playlists are requested; playlistsLoading stays set until onMyPlaylists
    // gets the reply for this generation, failed or not.
    apiRequest("GET", "/playlists/my", {{"page", "1"}, {"per_page", "20"}}, "",
               [generation](ApiResponse r) { onMyPlaylists(generation, r); });
}

void openRatingDialog() {
    PlayerState& ps = playerState();
    const int32_t generation = openDialog(kRatingDialog);
    // Zero means that no stars are chosen yet, which lets onMyRatingReply fill in the stored
    // rating.
    ps.ratingStars = 0;
    ps.myRating = 0;
    // A submit or delete from an earlier dialog may still be under way, and its reply no longer
    // clears this flag.
    ps.ratingBusy = false;
    // The text must be empty before the request goes out, since onMyRatingReply writes the stored
    // comment only into an empty field.
    sideWindow().setCommentText("");
    const int32_t vodId = AppState::instance().playingVodId;
    apiRequest("GET", "/ratings/vod/" + std::to_string(vodId) + "/my-rating", {}, "",
               [vodId, generation](ApiResponse r) { onMyRatingReply(vodId, generation, r); });
}

void download() {
    // Unlike the other actions, a download asks for no login; an address that downloadAddress does
    // not yield ends in a toast.
    if (std::optional<std::string> address = downloadAddress(AppState::instance().playingVod)) {
        openLink(*address);
    } else {
        showPlayerToast(kNoDownload);
    }
}

void toggleFavorite() {
    const AppState& app = AppState::instance();
    const int32_t vodId = app.playingVodId;
    if (vodId <= 0) return;
    // The flag picks the request but is not changed here. onFavoriteChange sets it once the
    // service confirms, so a failed request leaves the state as it was.
    if (playerState().favorited) {
        apiRequest("DELETE", "/favorites/" + std::to_string(vodId), {}, "",
                   [vodId](ApiResponse r) { onSideFavoriteRemoved(vodId, r); });
    } else {
        JsonValue body = makeJsonObject();
        setJsonMember(body, "vod_id", makeJsonInteger(vodId));
        apiRequest("POST", "/favorites", {}, body.toJson(),
                   [vodId](ApiResponse r) { onSideFavoriteAdded(vodId, r); });
    }
}

void runAction(SideAction action) {
    switch (action) {
        case SideAction::AddToPlaylist:
            if (loginGate()) openPlaylistDialog();
            return;
        case SideAction::Download:
            download();
            return;
        case SideAction::Rate:
            if (loginGate()) openRatingDialog();
            return;
        case SideAction::Favorite:
            if (loginGate()) toggleFavorite();
            return;
    }
}

// The same episode on another line: the one with the playing number, else
// the nearest index; from the position reached unless that is the start.
void switchLine(int32_t index) {
    AppState& app = AppState::instance();
    // Choosing the line already playing does nothing, so playback is not restarted. The sign is
    // tested before the cast, which would turn a negative index into a huge one.
    if (index == app.lineIndex || index < 0 || static_cast<size_t>(index) >= app.playLines.size()) {
        return;
    }
    const PlayLine& line = app.playLines[static_cast<size_t>(index)];
    if (line.episodes.empty()) {
        showPlayerToast(kLineEmpty);
        return;
    }
    // Lines may hold different episodes, so the number is compared before the index. With episode
    // 3 playing at index 2 and a new line numbered 1, 3, 4, the match is index 1.
    int32_t episode = -1;
    for (size_t i = 0; i < line.episodes.size(); ++i) {
        if (line.episodes[i].num == app.episodeNumber) {
            episode = static_cast<int32_t>(i);
            break;
        }
    }
    if (episode < 0) {
        // Without a match the old index is cut to the new line's range: index 11 on a line of 8
        // episodes gives 7, the last. The list is not empty here, so the upper bound is at least
        // 0, and the next step lifts a negative index to 0.
        episode = std::min(app.episodeIndex, static_cast<int32_t>(line.episodes.size()) - 1);
        episode = std::max(episode, 0);
    }
    const double position = mpvProperties().timePos.load();
    // A position of 95.5 is carried over; one of 3 seconds or less, or one that is not finite,
    // becomes -1, the same value playEpisode passes for an episode chosen afresh.
    const double start = std::isfinite(position) && position > 3 ? position : -1;
    // A copy, so that playVod does not work from a reference into the app state's own playingVod.
    JsonValue vod = app.playingVod;
    app.playVod(vod, index, episode, "", start);
}

void playEpisode(int32_t index) {
    AppState& app = AppState::instance();
    if (index == app.episodeIndex) return;
    JsonValue vod = app.playingVod;
    app.playVod(vod, app.lineIndex, index, "", -1);
}

void flipSetting(const char* key) {
    AppState& app = AppState::instance();
    app.setSetting(key, makeJsonBool(!app.settingEnabled(key)));
}

// Turning node switching over drops any switch under way first.
void flipNodeSwitching() {
    PlayerState& ps = playerState();
    AppState& app = AppState::instance();
    ps.cancelSwitch();
    // What is remembered of earlier switches is cleared whichever way the setting turns, and
    // before it is flipped, so that switching turned on again does not start from old state.
    ps.abandonedNode.clear();
    ps.lastPlayableQualities = JsonValue();
    playerWindow().updateSpinner();
    app.cdnSwitchToken.clear();
    app.cdnSwitchUntil = 0;
    flipSetting("auto_switch_cdn");
}

void addToPlaylist(int32_t row) {
    PlayerState& ps = playerState();
    // A non-zero addingPlaylistId means an add is under way, so further clicks are ignored until
    // onAddedToPlaylist or a new opening of the dialog resets it.
    if (row < 0 || static_cast<size_t>(row) >= ps.myPlaylists.size() || ps.addingPlaylistId != 0) {
        return;
    }
    // Copied because the callback needs the row's title for its toast, and myPlaylists may be
    // cleared or replaced before the reply comes.
    const JsonValue entry = ps.myPlaylists[static_cast<size_t>(row)];
    const int32_t id = entry.member("id").asInt();
    // Zero marks "no add under way" in addingPlaylistId, so only a positive id can be used.
    if (id <= 0) return;
    ps.addingPlaylistId = id;
    JsonValue body = makeJsonObject();
    setJsonMember(body, "vod_id", makeJsonInteger(AppState::instance().playingVodId));
    const int32_t generation = ps.sideDialogGeneration;
    apiRequest("POST", "/playlists/" + std::to_string(id) + "/vods", {}, body.toJson(),
               [generation, entry](ApiResponse r) { onAddedToPlaylist(generation, entry, r); });
}

void deleteRating() {
    PlayerState& ps = playerState();
    // One change at a time: the flag is released by onRatingChange while this dialog is still
    // open, or by openRatingDialog.
    if (ps.ratingBusy) return;
    ps.ratingBusy = true;
    const int32_t vodId = AppState::instance().playingVodId;
    // The dialog is already open, so its generation is read and not raised; raising it would make
    // its own pending replies stale.
    const int32_t generation = ps.sideDialogGeneration;
    apiRequest("DELETE", "/ratings/vod/" + std::to_string(vodId), {}, "",
               [vodId, generation](ApiResponse r) { onRatingDeleted(vodId, generation, r); });
}

}  // namespace

std::optional<std::string> downloadAddress(const JsonValue& vod) {
    // download_url is preferred over download, and linkToOpen decides whether the text yields an
    // address at all.
    return linkToOpen(vod.firstPresent("download_url", "download").asString());
}

// ---- actions ------------------------------------------------------------------------------

void handleSidePanelAction(SideGroup group, int32_t index) {
    // Cases that break end in the repaint at the bottom; those that return skip it, so a new case
    // that changes what the panel shows should break.
    PlayerState& ps = playerState();
    AppState& app = AppState::instance();
    PlayerWindowOps& window = playerWindow();
    switch (group) {
        case SideGroup::Minimize:
            window.minimize();
            return;
        case SideGroup::Maximize:
            // Ignored in full screen, where the window's size is not the user's to toggle.
            if (!ps.fullscreen) window.toggleMaximize();
            return;
        case SideGroup::Close:
            window.postClose();
            return;
        case SideGroup::CloseWindow:
            window.hide();
            return;
        case SideGroup::DialogCancel:
            closeSideDialog();
            return;
        case SideGroup::CreatePlaylist:
            closeSideDialog();
            app.navigate(Route{PageKind::Playlists, "", 0});
            window.bringMainToFront();
            return;
        case SideGroup::Title:
            if (app.playingVodId >= 1) {
                app.navigate(Route{PageKind::Detail, "", app.playingVodId});
                window.bringMainToFront();
            }
            break;
        case SideGroup::IntroLink:
            ps.sideTab = ps.sideTab == 0 ? 1 : 0;
            // The ratings are fetched only when the list belongs to another title.
            // fetchRatingsPage records the title as it sends the request, so flipping between the
            // tabs during loading sends no second one.
            if (ps.sideTab == 1 && ps.ratingsVodId != app.playingVodId) fetchRatingsPage(true);
            break;
        case SideGroup::Action:
            // The range is checked before the cast to the enum. An action given a value above
            // Favorite would be ignored here until this bound is moved.
            if (index >= 0 && index <= static_cast<int32_t>(SideAction::Favorite)) {
                runAction(static_cast<SideAction>(index));
            }
            break;
        case SideGroup::Line:
            switchLine(index);
            break;
        case SideGroup::Range:
            ps.episodeRangePage = index;
            break;
        case SideGroup::Episode:
            playEpisode(index);
            break;
        case SideGroup::BackToEpisodes:
            ps.sideTab = 0;
            break;
        case SideGroup::AutoPlay:
            flipSetting("auto_play_next");
            break;
        case SideGroup::NodeSwitch:
            flipNodeSwitching();
            break;
        case SideGroup::LoadMore:
            fetchRatingsPage(false);
            break;
        case SideGroup::Star:
            // Kept within 1 to 10, so 0 gives 1 and 12 gives 10; zero stays reserved for "not
            // chosen".
            ps.ratingStars = std::clamp(index, 1, 10);
            break;
        case SideGroup::SubmitRating:
            submitRating();
            break;
        case SideGroup::DeleteRating:
            deleteRating();
            break;
        case SideGroup::AddToPlaylist:
            addToPlaylist(index);
            break;
        case SideGroup::None:
        case SideGroup::DialogBody:
            break;
    }
    invalidateSidePanel();
}

// ---- ratings ------------------------------------------------------------------------------

void fetchRatingsPage(bool reset) {
    PlayerState& ps = playerState();
    const int32_t vodId = AppState::instance().playingVodId;
    if (vodId < 1) return;
    if (reset) {
        // The old items stay in ps.ratings until the reply replaces them or, on failure, clears
        // them.
        ps.ratingsLoading = true;
        ps.ratingsFailed = false;
        // A further page still on its way belongs to the list being replaced.
        ps.ratingsLoadingMore = false;
        ps.ratingsPage = 1;
        ps.ratingsVodId = vodId;
    } else {
        // Only one further page may be under way; a second request would raise the page number
        // again before the first reply had settled it.
        if (ps.ratingsLoadingMore) return;
        ps.ratingsLoadingMore = true;
        // Raised before the request, which reads it: with page 2 loaded this asks for 3, and a
        // failed reply sets it back to 2.
        ps.ratingsPage += 1;
    }
    apiRequest("GET", "/ratings/vod/" + std::to_string(vodId),
               {{"page", std::to_string(ps.ratingsPage)}, {"page_size", "20"}}, "",
               [vodId, reset](ApiResponse r) { onRatingsPage(vodId, reset, r); });
    invalidateSidePanel();
}

// ---- replies ------------------------------------------------------------------------------

void onRatingsPage(int32_t vodId, bool reset, const ApiResponse& response) {
    PlayerState& ps = playerState();
    // A reply for a title no longer playing leaves the flags alone too, since they now describe
    // the current title's list.
    if (vodId != AppState::instance().playingVodId) return;
    // A further page of a list replaced since then.
    if (!reset && !ps.ratingsLoadingMore) return;
    if (!response.succeeded()) {
        if (reset) {
            ps.ratingsFailed = true;
            ps.ratings.clear();
        } else {
            // Steps back so that the next "load more" asks for the same page again and leaves no
            // gap; the items already loaded are kept.
            ps.ratingsPage = std::max(1, ps.ratingsPage - 1);
        }
    } else {
        ps.ratingsTotal = std::max(0, response.data.member("total").asInt());
        std::vector<JsonValue> items = response.data.items();
        if (reset) {
            ps.ratings = std::move(items);
        } else {
            ps.ratings.insert(ps.ratings.end(), items.begin(), items.end());
        }
    }
    ps.ratingsLoading = false;
    ps.ratingsLoadingMore = false;
    invalidateSidePanel();
}

void onMyRatingReply(int32_t vodId, int32_t generation, const ApiResponse& response) {
    PlayerState& ps = playerState();
    // A failed reply is dropped without a toast: the dialog simply stays unfilled and can still be
    // used.
    if (vodId != AppState::instance().playingVodId || !dialogCurrent(generation, kRatingDialog) ||
        !response.succeeded()) {
        return;
    }
    const double stored = starScale(response.data.firstPresent("rating", "score").asNumber());
    ps.myRating = static_cast<int32_t>(std::lround(stored));
    // Stars chosen before the reply came are kept: with 9 chosen and 6 stored, myRating becomes 6
    // and ratingStars stays 9. The comment text below follows the same rule.
    if (ps.ratingStars == 0) ps.ratingStars = ps.myRating;
    SideWindowOps& window = sideWindow();
    if (window.commentText().empty())
        window.setCommentText(response.data.member("comment").asString());
    invalidateSidePanel();
}

namespace {

// A rating of the playing video changed: its list is loaded again when shown.
void reloadRatingsOf(int32_t vodId) {
    const AppState& app = AppState::instance();
    // A list that was never loaded for this title is left alone, as the ratings tab fetches it
    // when first opened.
    if (vodId == app.playingVodId && playerState().ratingsVodId == app.playingVodId) {
        fetchRatingsPage(true);
    }
}

void onRatingChange(int32_t vodId, int32_t generation, const ApiResponse& response,
                    const char* done, const char* failed) {
    PlayerState& ps = playerState();
    // Taken before closeSideDialog changes the dialog state. When it is false, the busy flag
    // belongs to a newer dialog and must not be cleared.
    const bool current = dialogCurrent(generation, kRatingDialog);
    if (current) ps.ratingBusy = false;
    if (response.succeeded()) {
        // The toast and the reload do not depend on the dialog, because the rating has changed
        // even if the user closed it meanwhile.
        showPlayerToast(done);
        if (current) closeSideDialog();
        reloadRatingsOf(vodId);
    } else {
        showPlayerToast(messageOr(response, failed));
    }
    invalidateSidePanel();
}

}  // namespace

void onRatingSubmitted(int32_t vodId, int32_t generation, const ApiResponse& response) {
    onRatingChange(vodId, generation, response, "评分提交成功", "评分提交失败");
}

void onRatingDeleted(int32_t vodId, int32_t generation, const ApiResponse& response) {
    onRatingChange(vodId, generation, response, "评分已删除", "删除失败");
}

void onMyPlaylists(int32_t generation, const ApiResponse& response) {
    PlayerState& ps = playerState();
    if (!dialogCurrent(generation, kPlaylistDialog)) return;
    ps.playlistsLoading = false;
    // On failure the list stays empty, as openPlaylistDialog cleared it.
    if (response.succeeded()) ps.myPlaylists = response.data.items();
    invalidateSidePanel();
}

void onAddedToPlaylist(int32_t generation, const JsonValue& row, const ApiResponse& response) {
    const bool current = dialogCurrent(generation, kPlaylistDialog);
    // A late reply must not release the guard of an add begun in a newer dialog.
    if (current) playerState().addingPlaylistId = 0;
    if (response.succeeded()) {
        showPlayerToast("已加入片单「" + row.firstPresent("title", "name").asString() + "」");
        if (current) closeSideDialog();
    } else {
        showPlayerToast(messageOr(response, "加入失败"));
    }
    invalidateSidePanel();
}

namespace {

void onFavoriteChange(int32_t vodId, const ApiResponse& response, bool added) {
    PlayerState& ps = playerState();
    if (!response.succeeded()) {
        showPlayerToast(messageOr(response, "操作失败"));
        return;
    }
    // favorited and favoriteDelta describe the playing title, so a success for an earlier one
    // changes nothing and shows no toast, while a failure above is reported in either case.
    if (vodId != AppState::instance().playingVodId) return;
    // A running correction: adding and then removing brings it to +1 and back to 0.
    ps.favoriteDelta += added ? 1 : -1;
    ps.favorited = added;
    showPlayerToast(added ? "已收藏" : "已取消收藏");
    invalidateSidePanel();
}

}  // namespace

void onSideFavoriteAdded(int32_t vodId, const ApiResponse& response) {
    onFavoriteChange(vodId, response, true);
}

void onSideFavoriteRemoved(int32_t vodId, const ApiResponse& response) {
    onFavoriteChange(vodId, response, false);
}

}  // namespace qv::player
