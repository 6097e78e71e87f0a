// The kinds that act on one title, comment, playlist or history record:
// playback from the detail page, favourites, votes, ratings, comments and
// their votes, playlist likes, the new-playlist dialog, history deletes and
// outside links.
//
// The detail page's local mirror (isFavorite, myVote, myRating) is written
// only by a reply of the page load that sent it: a late reply after the user
// moved to another title still shows its toast, but changes nothing there.
#include <algorithm>
#include <cstdint>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/controller/fields.h"
#include "native/windows/app/controller/handlers.h"
#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/player/playback.h"
#include "native/windows/app/shell/base/link_opener.h"
#include "native/windows/app/shell/base/records.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/request_layer.h"
#include "native/windows/app/shell/base/text_helpers.h"

namespace qv::controller {

namespace {

std::string idText(int64_t id) { return std::to_string(id); }

// Whether a reply still belongs to the page load that sent its request.
bool isCurrent(const AppState& s, int32_t generation) {
    return generation == s.page.pageGeneration;
}

// An initializer_list gives only const access to its elements, so each value is copied into the
// object, not moved.
JsonValue objectOf(std::initializer_list<std::pair<const char*, JsonValue>> members) {
    JsonValue o = makeJsonObject();
    for (const auto& [key, value] : members) setJsonMember(o, key, value);
    return o;
}

}  // namespace

void onOpenUrl(AppState&, const Action& a) { openLink(a.text); }

// The action carries only the episode's position; the line is whichever one the detail page has
// selected at the time of the click.
void onPlayEpisode(AppState& s, const Action& a) { s.playEpisodeAt(s.page.detailLine, a.arg1); }

// Finds the line and episode to start, turning the resume episode from a number into a position in
// the line's list. With no play lines it does nothing.
void onPlay(AppState& s, const Action&) {
    std::vector<PlayLine> lines = parsePlayLines(s.page.data1.member("vod_info"));
    if (lines.empty()) return;
    // The selected line may lie outside the list just parsed: with 3 lines, a detailLine of 5
    // becomes 2. The empty check has to come first, because std::clamp is undefined when its upper
    // bound (here -1) is below its lower one.
    int32_t line = std::clamp(s.page.detailLine, 0, static_cast<int32_t>(lines.size()) - 1);
    int32_t resume = s.page.resumeEpisode;
    int32_t index = 0;
    // Below 1 there is no episode to resume. If the player is already open on this title, its
    // window is shown and playback is not started again; otherwise the first episode plays.
    if (resume < 1) {
        if (s.playbackOpen && s.playingVodId == s.route.extra) {
            showPlayerWindow(s);
            return;
        }
    } else {
        const std::vector<Episode>& episodes = lines[static_cast<size_t>(line)].episodes;
        for (size_t i = 0; i < episodes.size(); ++i) {
            // An episode without a number of its own counts by position, from 1. If none of them
            // has a number, a resume of 3 matches i = 2. The first match wins, and no match leaves
            // index at 0, the first episode.
            int32_t number = episodes[i].num >= 1 ? episodes[i].num : static_cast<int32_t>(i) + 1;
            if (number == resume) {
                index = static_cast<int32_t>(i);
                break;
            }
        }
    }
    s.playEpisodeAt(line, index);
}

// The mirror at the time of the click decides between adding and removing. It is not changed until
// the server has agreed, so a failed request needs nothing undone.
void onToggleFavorite(AppState& s, const Action&) {
    if (!passLoginGate(s)) return;
    int32_t id = s.route.extra;
    int32_t generation = s.page.pageGeneration;
    // The reply handler runs after this function has returned, so it takes the generation by value
    // and a plain pointer to the state. The AppState must outlive the request; the other handlers
    // here rely on the same.
    AppState* state = &s;
    if (s.page.isFavorite) {
        apiRequest("DELETE", "/favorites/" + idText(id), {}, {},
                   [state, generation](ApiResponse r) {
                       if (!r.succeeded()) return state->showErrorToast(r.message);
                       if (isCurrent(*state, generation)) state->page.isFavorite = false;
                       state->showSuccessToast("已取消收藏");
                   });
    } else {
        JsonValue body = objectOf({{"vod_id", makeJsonInteger(id)}});
        apiRequest("POST", "/favorites", {}, body.toJson(), [state, generation](ApiResponse r) {
            if (!r.succeeded()) return state->showErrorToast(r.message);
            if (isCurrent(*state, generation)) state->page.isFavorite = true;
            state->showSuccessToast("已收藏");
        });
    }
}

// Clicking the vote that is already set withdraws it with a DELETE; any other value is sent as a
// POST, with no separate withdrawal of the old vote first.
void onVote(AppState& s, const Action& a) {
    if (!passLoginGate(s)) return;
    int32_t id = s.route.extra;
    int32_t generation = s.page.pageGeneration;
    AppState* state = &s;
    if (s.page.myVote == a.text) {
        apiRequest("DELETE", "/votes/" + idText(id), {{"target_type", "vod"}}, {},
                   [state, generation](ApiResponse r) {
                       if (!r.succeeded()) return state->showErrorToast(r.message);
                       if (isCurrent(*state, generation)) state->page.myVote.clear();
                       state->repaint();
                   });
        return;
    }
    JsonValue body = objectOf({{"target_type", makeJsonString("vod")},
                               {"target_id", makeJsonInteger(id)},
                               {"vote_type", makeJsonString(a.text)}});
    apiRequest("POST", "/votes", {}, body.toJson(),
               [state, generation, vote = a.text](ApiResponse r) {
                   if (!r.succeeded()) return state->showErrorToast(r.message);
                   if (isCurrent(*state, generation)) state->page.myVote = vote;
                   state->repaint();
               });
}

void onRate(AppState& s, const Action& a) {
    if (!passLoginGate(s)) return;
    int32_t generation = s.page.pageGeneration;
    // Kept in a local so that the reply stores and announces the rating that was sent, whatever
    // the page holds by then.
    int32_t rating = a.arg1;
    AppState* state = &s;
    JsonValue body =
        objectOf({{"vod_id", makeJsonInteger(s.route.extra)}, {"rating", makeJsonInteger(rating)}});
    apiRequest("POST", "/ratings", {}, body.toJson(), [state, generation, rating](ApiResponse r) {
        if (!r.succeeded()) return state->showErrorToast(r.message);
        if (isCurrent(*state, generation)) state->page.myRating = rating;
        state->showSuccessToast("已评分 " + std::to_string(rating) + " 分");
    });
}

void onPostComment(AppState& s, const Action&) {
    if (!passLoginGate(s)) return;
    std::string content = trimCopy(fieldText(fields::kComment));
    // Text made only of whitespace is trimmed to nothing and is not sent. A click while an earlier
    // comment is still on its way is dropped.
    if (content.empty() || s.page.commentPosting) return;
    JsonValue body = objectOf({{"vod_id", makeJsonInteger(s.route.extra)},
                               {"content", makeJsonString(content)},
                               {"parent", makeJsonInteger(0)},
                               {"author", makeJsonString(s.displayName())},
                               {"avatar", makeJsonString(s.avatarUrl())},
                               {"user_id", makeJsonInteger(s.userId())}});
    // Set before the request goes out so that a second click cannot post the comment twice. The
    // reply clears it on success and failure alike, or the page could not post again.
    s.page.commentPosting = true;
    int32_t generation = s.page.pageGeneration;
    AppState* state = &s;
    apiRequest("POST", "/movie/" + idText(s.route.extra) + "/comments", {}, body.toJson(),
               [state, generation](ApiResponse r) {
                   AppState& st = *state;
                   // This check comes before everything else: a late reply must not clear the flag
                   // of a post that the present page has under way, nor empty the field the user
                   // is now typing in.
                   if (!isCurrent(st, generation)) return;
                   st.page.commentPosting = false;
                   if (!r.succeeded()) {
                       st.showErrorToast(r.message);
                       st.repaint();
                       return;
                   }
                   // The field is emptied only after success, so a failed post leaves the text
                   // there to be sent again.
                   setFieldText(fields::kComment, "");
                   st.showSuccessToast("评论成功");
                   // The list starts over from page 1 with the old replies dropped, and the scroll
                   // offset goes to the top of the comments, never below 0. All of this is set
                   // before loadComments starts the new load.
                   st.page.pageNumber = 1;
                   st.page.data2 = JsonValue();
                   st.scrollOffsets[st.route.key()] = std::max(0, st.page.commentsTop);
                   st.loadComments(generation);
               });
    s.repaint();
}

void onNewPlaylist(AppState& s, const Action&) {
    if (!passLoginGate(s)) return;
    s.openDialog(ModalKind::NewPlaylist);
    s.repaint();
}

void onLikePlaylist(AppState& s, const Action&) {
    if (!passLoginGate(s)) return;
    int32_t generation = s.page.pageGeneration;
    AppState* state = &s;
    apiRequest("POST", "/playlists/" + idText(s.route.extra) + "/like", {}, "{}",
               [state, generation](ApiResponse r) {
                   if (!r.succeeded()) return state->showErrorToast(r.message);
                   // Each successful reply adds one to a local difference; the page's loaded data
                   // is left as it is. There is no withdrawal here as there is for votes.
                   if (isCurrent(*state, generation)) ++state->page.playlistLikeDelta;
                   state->showSuccessToast("已点赞");
               });
}

void onDeleteHistory(AppState& s, const Action& a) {
    AppState* state = &s;
    // The episode is sent as at least 1, so a record whose arg2 is 0 is deleted as episode 1. The
    // list is reloaded only after the server confirms, which leaves the record in place on
    // failure.
    apiRequest(
        "DELETE", "/watch-time",
        {{"vod_id", std::to_string(a.arg1)}, {"episode", std::to_string(std::max(1, a.arg2))}}, {},
        [state](ApiResponse r) {
            if (!r.succeeded()) return state->showErrorToast(r.message);
            state->showSuccessToast("已删除");
            reloadKeepingState(*state);
        });
}

// Compares the clicked vote with the one held for the comment: the same vote is withdrawn, another
// one replaces it, and the like and dislike differences follow once the server has agreed.
void onVoteComment(AppState& s, const Action& a) {
    if (!passLoginGate(s)) return;
    int32_t commentId = a.arg1;
    // One vote at a time per comment: a second click (a double click) before
    // the reply would count the same vote twice.
    if (!s.page.commentVotesPending.insert(commentId).second) return;
    std::string vote = a.text;
    // The subscript adds an empty entry for a comment not voted on yet, so an empty previous means
    // no vote. The value stays right until the reply, since the pending set keeps out a second
    // vote on this comment.
    std::string previous = s.page.commentVotes[commentId];
    int32_t generation = s.page.pageGeneration;
    AppState* state = &s;
    std::string path = "/comments/" + std::to_string(commentId) + "/" + pages::percentEncode(vote);
    if (previous == vote) {
        apiRequest("DELETE", path, {}, {}, [state, generation, commentId, vote](ApiResponse r) {
            AppState& st = *state;
            // Checked before the erase, because an old reply could otherwise release an id that
            // the present page load has pending for the same comment.
            if (!isCurrent(st, generation)) return;
            // Released before the result is looked at, so that a failed vote can be tried again.
            st.page.commentVotesPending.erase(commentId);
            if (!r.succeeded()) return st.showErrorToast(r.message);
            // Any vote other than "like" is counted as a dislike, here and in the POST reply
            // below.
            if (vote == "like") {
                --st.page.commentLikeDelta[commentId];
            } else {
                --st.page.commentDislikeDelta[commentId];
            }
            st.page.commentVotes[commentId] = "";
            st.repaint();
        });
        return;
    }
    apiRequest("POST", path, {}, "{}",
               [state, generation, commentId, vote, previous](ApiResponse r) {
                   AppState& st = *state;
                   if (!isCurrent(st, generation)) return;
                   st.page.commentVotesPending.erase(commentId);
                   if (!r.succeeded()) return st.showErrorToast(r.message);
                   // A changed vote moves two counts: from "dislike" to "like" the dislike
                   // difference drops by 1 and the like difference rises by 1. A first vote has
                   // nothing to take back and only adds.
                   if (!previous.empty()) {
                       if (previous == "like") {
                           --st.page.commentLikeDelta[commentId];
                       } else {
                           --st.page.commentDislikeDelta[commentId];
                       }
                   }
                   if (vote == "like") {
                       ++st.page.commentLikeDelta[commentId];
                   } else {
                       ++st.page.commentDislikeDelta[commentId];
                   }
                   st.page.commentVotes[commentId] = vote;
                   st.repaint();
               });
}

}  // namespace qv::controller
