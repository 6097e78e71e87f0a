// The requests of every page kind, in the order each page sends them.
// "Cached" requests go through the response cache with the page's maximum
// age; the others are sent directly and answered by page_replies.cpp.
#include "native/windows/app/pages/page_loads.h"

#include <cstdint>

#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::pages {

namespace {

// Both limits are in seconds, as is the age in loadFilterOptions. The second must stay the larger
// one, or the span in which old options are shown while new ones are asked for disappears.
constexpr double kFilterOptionsFresh = 1800;
constexpr double kFilterOptionsKept = 21600;

std::string decimal(int64_t n) { return std::to_string(n); }

// Reads the generation at the moment of the call, so a loader has to run after the new generation
// was taken; otherwise its request would count as one of the previous page.
void cached(AppState& s, const std::string& path, const ApiParams& params, int slot,
            double maxAge) {
    fetchCached(&s, s.page.pageGeneration, path, params, slot, maxAge);
}

// The filter bar's options: shown from the cache while under six hours old,
// asked again once half an hour old.
void loadFilterOptions(AppState& s, int32_t generation) {
    AppState* state = &s;
    const std::string key = "/filter/options";
    bool request = true;
    if (const CacheEntry* entry = s.responseCache.find(key)) {
        // tickCount is divided by 1000 to match storedAt, which is in seconds. An age of 1000
        // shows the entry and sends nothing, 2000 shows it and asks again, 22000 ignores it and
        // asks.
        double age = static_cast<double>(tickCount()) / 1000.0 - entry->storedAt;
        if (age < kFilterOptionsKept) {
            s.page.data3 = entry->data;
            request = age >= kFilterOptionsFresh;
        }
    }
    if (!request) return;
    apiRequest("GET", key, {}, {}, [state, generation, key](ApiResponse r) {
        onFilterOptionsLoaded(state, generation, key, r);
    });
}

void pagedList(AppState& s, const std::string& path, const char* perPage) {
    AppState* state = &s;
    // Captured by value at send time. onListLoaded compares it with the generation current when
    // the reply arrives, so the list of a page the user has left is not stored.
    int32_t g = s.page.pageGeneration;
    apiRequest("GET", path, {{"page", decimal(s.page.pageNumber)}, {"per_page", perPage}}, {},
               [state, g](ApiResponse r) { onListLoaded(state, g, r); });
}

}  // namespace

// Works byte by byte, so a character of two UTF-8 bytes becomes two escapes: é, stored as C3 A9,
// gives %C3%A9. An empty text gives an empty result.
std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // "." and ".." are path steps, not names: their dots go encoded.
    bool dotSegment = text == "." || text == "..";
    std::string out;
    // Three output characters per byte is the worst case, so the appends below need no further
    // allocation.
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // char may be signed; without the cast a byte such as 0xC3 would be negative and c >> 4
        // would index in front of kHex.
        auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '!' || c == '~' || c == '*' || c == '\'' ||
                    c == '(' || c == ')' || (c == '.' && !dotSegment);
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

void loadHome(AppState& s) {
    cached(s, "/home", {}, 1, 300);
    if (s.isLoggedIn()) {
        cached(s, "/watch-time/recent", {{"limit", "12"}}, 2, 120);
    } else {
        // Signed out, no request goes out for the second slot, so its data is set to null here.
        s.page.data2 = JsonValue();
    }
}

void loadChannel(AppState& s) {
    const std::string& p = s.route.param;
    // p is a std::string, so == compares the characters, not the pointers. An unknown parameter
    // ends at "/home", with the same slot and age that loadHome uses.
    const char* path = p == "movie"     ? "/movie-page"
                       : p == "tv"      ? "/tv-page"
                       : p == "anime"   ? "/anime-page"
                       : p == "variety" ? "/variety-page"
                                        : "/home";
    cached(s, path, {}, 1, 300);
}

void loadFilter(AppState& s) {
    // The endpoint pages by offset, not by page number: page 1 starts at 0, page 3 at 48.
    ApiParams params{{"limit", "24"}, {"offset", decimal(int64_t{24} * (s.page.pageNumber - 1))}};
    // An empty value means the filter is not set, so it is left out of the request instead of
    // being sent blank.
    for (const auto& [key, value] : s.page.filters) {
        // A filter never replaces the paging parameters.
        if (!value.empty() && key != "limit" && key != "offset") params[key] = value;
    }
    cached(s, "/filter", params, 1, 180);
    // Does not go through cached() because the options need two age limits, one for showing and
    // one for asking again, where cached() takes a single one.
    loadFilterOptions(s, s.page.pageGeneration);
}

void loadSearch(AppState& s) {
    AppState* state = &s;
    int32_t g = s.page.pageGeneration;
    // The core call runs on a worker and its text comes back through postToUi, so the worker
    // itself does not touch the app state. The lambdas hold a bare pointer, so the state must
    // outlive them.
    runAsync([state] {
        std::string text = takeCoreString(coreApi().qv_search_history());
        postToUi([state, text] { onSearchHistoryLoaded(state, text); });
    });
    cached(s, "/search-hot", {}, 2, 1800);
    // A copy, because the worker lambda at the end reads the query later, when the route may
    // already have changed.
    const std::string query = s.route.param;
    // No list request follows for an empty query, and onListLoaded is what would clear
    // pageLoading. It is cleared here so that pageAwaitsData does not go on reporting a wait.
    if (query.empty()) {
        s.page.pageLoading = false;
        return;
    }
    // The query is part of the path, so it is encoded into one segment: "a/b" is sent as
    // /search/a%2Fb. Page 2 starts at offset 20.
    apiRequest("GET", "/search/" + percentEncode(query),
               {{"limit", "20"}, {"offset", decimal(int64_t{20} * (s.page.pageNumber - 1))}}, {},
               [state, g](ApiResponse r) { onListLoaded(state, g, r); });
    // On a further worker, so the history read above is never held up by it.
    runAsync([query] { runAsync([query] { coreApi().qv_add_search_history(query.c_str()); }); });
}

void loadDetail(AppState& s) {
    AppState* state = &s;
    int32_t g = s.page.pageGeneration;
    const std::string id = decimal(s.route.extra);
    apiRequest("GET", "/movie/" + id, {}, {},
               [state, g](ApiResponse r) { onMovieLoaded(state, g, r); });
    // Sent before the login check, so comments load for signed-out visitors too. The requests
    // after the check concern the user's own favourite, vote, rating and progress.
    s.loadComments(g);
    if (!s.isLoggedIn()) return;
    apiRequest("GET", "/favorites/check/" + id, {}, {},
               [state, g](ApiResponse r) { onFavoriteChecked(state, g, r); });
    apiRequest("GET", "/votes/check", {{"target_type", "vod"}, {"target_id", id}}, {},
               [state, g](ApiResponse r) { onVoteChecked(state, g, r); });
    apiRequest("GET", "/ratings/vod/" + id + "/my-rating", {}, {},
               [state, g](ApiResponse r) { onMyRatingLoaded(state, g, r); });
    // The endpoint takes a list of ids, so the single one is wrapped: title 42 gives the body
    // {"vod_ids":[42]}.
    JsonValue ids = makeJsonArray();
    appendJsonElement(ids, makeJsonInteger(s.route.extra));
    JsonValue body = makeJsonObject();
    setJsonMember(body, "vod_ids", ids);
    apiRequest("POST", "/watch-time/batch-progress", {}, body.toJson(),
               [state, g, id](ApiResponse r) { onEpisodeProgressLoaded(state, g, id, r); });
}

void loadPlaylists(AppState& s) {
    pagedList(s, s.page.tab == "my" ? "/playlists/my" : "/playlists", "24");
}

void loadPlaylistDetail(AppState& s) {
    AppState* state = &s;
    int32_t g = s.page.pageGeneration;
    apiRequest("GET", "/playlists/" + decimal(s.route.extra) + "/detail",
               {{"page", "1"}, {"per_page", "100"}}, {},
               [state, g](ApiResponse r) { onPlaylistDetailLoaded(state, g, r); });
}

void loadRequests(AppState& s) {
    AppState* state = &s;
    int32_t g = s.page.pageGeneration;
    ApiParams params{{"page", decimal(s.page.pageNumber)},
                     {"per_page", "18"},
                     {"order_by", s.page.orderBy},
                     {"order", "desc"}};
    // A negative status means no filter and the parameter is left out; 0 is a status like the
    // others and is sent.
    if (s.page.statusFilter >= 0) params["status"] = decimal(s.page.statusFilter);
    apiRequest("GET", s.page.mineOnly ? "/requests/my" : "/requests", params, {},
               [state, g](ApiResponse r) { onListLoaded(state, g, r); });
    apiRequest("GET", "/requests/config", {}, {},
               [state](ApiResponse r) { onRequestConfigLoaded(state, r); });
}

void loadRichList(AppState& s) { cached(s, "/richlist", {}, 1, 300); }

void loadHistory(AppState& s) { pagedList(s, "/watch-time/history", "24"); }

void loadFavorites(AppState& s) { pagedList(s, "/favorites", "24"); }

void loadAccount(AppState& s) {
    s.reloadProfile({});
    cached(s, "/users/me/profile-stats", {}, 1, 180);
    cached(s, "/users/me/recent-activities", {{"limit", "10"}}, 2, 180);
    cached(s, "/watch-time/recent", {{"limit", "12"}}, 3, 120);
}

void loadVip(AppState& s) {
    s.reloadProfile({});
    cached(s, "/user-groups", {}, 1, 1800);
    cached(s, "/orders/my", {{"page", "1"}, {"per_page", "10"}}, 2, 120);
}

void loadRecharge(AppState& s) {
    s.reloadProfile({});
    cached(s, "/site/info", {}, 1, 1800);
}

void loadSettingsPage(AppState& s) {
    // No page request is sent here, so the loading flag is cleared at once and the page can paint.
    // The environment text follows from a worker, and the generation goes with it so that
    // onEnvLoaded can tell which page load it belongs to.
    s.page.pageLoading = false;
    AppState* state = &s;
    int32_t g = s.page.pageGeneration;
    runAsync([state, g] {
        std::string text = takeCoreString(coreApi().qv_env());
        postToUi([state, g, text] { onEnvLoaded(state, g, text); });
    });
}

void loadAbout(AppState& s) { cached(s, "/about", {}, 1, 21600); }

}  // namespace qv::pages
