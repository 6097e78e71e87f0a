#include "native/windows/app/pages/page_replies.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::pages {

namespace {

bool stale(const AppState& s, int32_t generation) { return generation != s.page.pageGeneration; }

int32_t clampToInt(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The decimal integer at the start of a text (leading digits; 0 when none).
int32_t leadingDigits(const std::string& text) {
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        v = std::min<int64_t>(v * 10 + (c - '0'), std::numeric_limits<int32_t>::max());
    }
    return static_cast<int32_t>(v);
}

}  // namespace

std::string replyText(const JsonValue& value) {
    if (value.isNumber()) {
        const JsonNode* n = value.node();
        if (n && n->hasInteger) return std::to_string(n->integer);
        double d = value.asNumber();
        if (std::isfinite(d) && std::fabs(d) < 9.2e18 &&
            d == static_cast<double>(static_cast<int64_t>(d))) {
            return std::to_string(static_cast<int64_t>(d));
        }
        return value.toJson();
    }
    return value.asString();
}

void onListLoaded(AppState* state, int32_t generation, const ApiResponse& r) {
    AppState& s = *state;
    if (stale(s, generation)) return;
    if (!r.succeeded()) return handlePageResponse(s, generation, r);
    s.page.data1 = r.data;
    s.page.pageTotal = clampToInt(std::max<int64_t>(0, r.data.member("total").asInt64()));
    s.page.pageLoading = false;
    s.repaint();
}

void onMovieLoaded(AppState* state, int32_t generation, const ApiResponse& r) {
    AppState& s = *state;
    if (stale(s, generation)) return;
    if (!r.succeeded()) return handlePageResponse(s, generation, r);
    s.page.data1 = r.data;
    s.page.pageLoading = false;
    if (s.playbackOpen && s.playingVodId == s.route.extra) s.page.detailLine = s.lineIndex;
    s.repaint();
    apiRequest("POST", "/vods/" + std::to_string(s.route.extra) + "/hits", {}, "{}", {});
}

void onPlaylistDetailLoaded(AppState* state, int32_t generation, const ApiResponse& r) {
    AppState& s = *state;
    if (stale(s, generation)) return;
    if (r.succeeded()) {
        s.page.data1 = r.data;
        s.page.pageLoading = false;
        s.repaint();
        return;
    }
    // The detail list failed: the playlist's own record is shown instead.
    apiRequest(
        "GET", "/playlists/" + std::to_string(s.route.extra), {}, {},
        [state, generation](ApiResponse reply) { onPlaylistInfoLoaded(state, generation, reply); });
}

void onPlaylistInfoLoaded(AppState* state, int32_t generation, const ApiResponse& r) {
    AppState& s = *state;
    if (stale(s, generation)) return;
    if (!r.succeeded()) return handlePageResponse(s, generation, r);
    s.page.data1 = r.data;
    s.page.pageLoading = false;
    s.repaint();
}

void onVoteChecked(AppState* state, int32_t generation, const ApiResponse& r) {
    AppState& s = *state;
    if (stale(s, generation) || !r.succeeded()) return;
    std::string vote = replyText(r.data.firstPresent("vote_type", "type"));
    if (vote == "like" || vote == "1") {
        s.page.myVote = "like";
    } else if (vote == "dislike" || vote == "2" || vote == "-1") {
        s.page.myVote = "dislike";
    } else {
        s.page.myVote.clear();
    }
    s.repaint();
}

void onMyRatingLoaded(AppState* state, int32_t generation, const ApiResponse& r) {
    AppState& s = *state;
    if (stale(s, generation) || !r.succeeded()) return;
    double rating = r.data.firstPresent("rating", "score").asNumber();
    double rounded = std::round(rating);  // halves away from zero
    s.page.myRating =
        std::isfinite(rounded)
            ? clampToInt(static_cast<int64_t>(std::clamp(rounded, -2147483648.0, 2147483647.0)))
            : 0;
    s.repaint();
}

void onFavoriteChecked(AppState* state, int32_t generation, const ApiResponse& r) {
    AppState& s = *state;
    if (stale(s, generation) || !r.succeeded()) return;
    bool favorite = r.data.firstPresent("is_favorite", "favorited", "exists").asBool();
    if (!favorite) favorite = r.data.asBool();
    s.page.isFavorite = favorite;
    s.repaint();
}

void onEpisodeProgressLoaded(AppState* state, int32_t generation, const std::string& videoId,
                             const ApiResponse& r) {
    AppState& s = *state;
    if (stale(s, generation) || !r.succeeded()) return;
    int32_t bestEpisode = 0;
    std::string bestTime;
    double bestPosition = 0;
    for (const auto& [key, entry] : r.data.member(videoId).asObject()) {
        int32_t episode = leadingDigits(key);
        std::string time = entry.member("update_time").asString();
        bool better =
            bestEpisode == 0 || time > bestTime || (time == bestTime && episode > bestEpisode);
        if (!better) continue;
        bestEpisode = episode;
        bestTime = time;
        bestPosition = entry.member("position").asNumber();
    }
    if (bestEpisode >= 1 && bestPosition > 0) {
        s.page.resumeEpisode = bestEpisode;
        s.page.resumePosition = bestPosition;
        s.repaint();
    }
}

void onRequestConfigLoaded(AppState* state, const ApiResponse& r) {
    if (!r.succeeded()) return;
    int32_t minimum = 0;
    for (const char* key : {"min_coin_cost", "min_coin", "cost"}) {
        const JsonValue& v = r.data.member(key);
        if (v.isNull() || (v.isString() && v.asString().empty())) continue;
        minimum = v.asInt();
        break;
    }
    state->minRequestCoins = minimum;
}

void onFilterOptionsLoaded(AppState* state, int32_t generation, const std::string& key,
                           const ApiResponse& r) {
    AppState& s = *state;
    if (stale(s, generation)) return;
    if (r.succeeded() && r.data.isObject() && !r.data.asObject().empty()) {
        s.cacheResponse(key, r.data);
        s.page.data3 = r.data;
    } else if (s.page.data3.isNull()) {
        // No options will come: the filter bar must not wait for them.
        s.page.data3 = makeJsonObject();
    }
    s.repaint();
}

void onEnvLoaded(AppState* state, int32_t generation, const std::string& text) {
    AppState& s = *state;
    if (stale(s, generation)) return;
    s.env = parseJson(text);
    s.repaint();
}

void onSearchHistoryLoaded(AppState* state, const std::string& text) {
    state->searchHistory = parseJson(text).asStringList();
    state->repaint();
}

}  // namespace qv::pages
