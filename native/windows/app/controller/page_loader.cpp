// The page loader: turns the current route into service requests.
//
//   step 1  the page state: what survives the load, the rest starts fresh
//   step 2  a new page generation (replies of older ones are dropped)
//   step 3  page-kind preparation (filter category, settings draft)
//   step 4  the requests of the page kind, from the cache where allowed
#include <cstdint>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/controller/handlers.h"
#include "native/windows/app/controller/page_replies.h"
#include "native/windows/app/shell/request_layer.h"
#include "native/windows/app/shell/workers.h"

namespace qv::controller {

namespace {

// Set only around a reload that keeps the user's place in the page.
bool keepPageState = false;
// Never reset, so two loads never share a generation.
int32_t pageGenerationCounter = 0;

constexpr double kFilterOptionsFresh = 1800;
constexpr double kFilterOptionsKept = 21600;

// Step 1: rebuild the page state, keeping what must survive this load.
void rebuildPageState(AppState& s) {
    UiState& old = s.page;
    UiState fresh;
    // The settings draft and the recharge choices survive every load.
    fresh.draftHardwareDecode = old.draftHardwareDecode;
    fresh.draftAutoPlayNext = old.draftAutoPlayNext;
    fresh.draftResumePlayback = old.draftResumePlayback;
    fresh.draftDanmakuEnabled = old.draftDanmakuEnabled;
    fresh.draftDanmakuFontSize = old.draftDanmakuFontSize;
    fresh.draftDanmakuOpacity = old.draftDanmakuOpacity;
    fresh.draftDefaultQuality = old.draftDefaultQuality;
    fresh.rechargeAmount = old.rechargeAmount;
    fresh.orderId = old.orderId;
    fresh.payMethod = old.payMethod.empty() ? std::string("alipay") : old.payMethod;
    if (keepPageState) {
        fresh.pageNumber = std::max(1, old.pageNumber);
        fresh.filters = old.filters;
        fresh.expandedRows = old.expandedRows;
        fresh.tab = old.tab.empty() ? std::string("all") : old.tab;
        fresh.orderBy = old.orderBy.empty() ? std::string("create_time") : old.orderBy;
        fresh.statusFilter = old.statusFilter;
        fresh.mineOnly = old.mineOnly;
        fresh.detailLine = old.detailLine;
        fresh.episodeRange = old.episodeRange;
    }
    // A dialog that acts on this page's context (the request being edited or
    // boosted, the plan being bought, what a confirmation deletes) keeps it
    // through a reload of the same page; on another page it is closed, so a
    // reload can never turn an edit into a new paid request.
    if (dialogUsesPageContext(s.modal)) {
        if (old.pageKey == s.route.key()) {
            fresh.requestId = old.requestId;
            fresh.boostCoins = old.boostCoins;
            fresh.playlistPublic = old.playlistPublic;
            fresh.confirmText = old.confirmText;
            fresh.confirmAction = old.confirmAction;
            fresh.dialogPrefill = old.dialogPrefill;
            if (s.modal == ModalKind::MovieRequest || s.modal == ModalKind::CoinBoost) {
                fresh.data2 = old.data2;
            } else if (s.modal == ModalKind::VipPurchase) {
                fresh.data3 = old.data3;
            }
        } else {
            s.modal = ModalKind::None;
            s.formError.clear();
        }
    }
    s.page = std::move(fresh);
}

std::string decimal(int64_t n) { return std::to_string(n); }

void loadFilterOptions(AppState& s, int32_t generation) {
    AppState* state = &s;
    const std::string key = "/filter/options";
    bool request = true;
    if (const CacheEntry* entry = s.responseCache.find(key)) {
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

void searchHistoryTask(AppState* state) {
    std::string text = takeCoreString(coreApi().qv_search_history());
    postToUi([state, text] { onSearchHistoryLoaded(state, text); });
}

void recordSearch(const std::string& query) {
    // On a further worker, so the history read above is never held up by it.
    runAsync([query] { runAsync([query] { coreApi().qv_add_search_history(query.c_str()); }); });
}

void loadEnvTask(AppState* state, int32_t generation) {
    std::string text = takeCoreString(coreApi().qv_env());
    postToUi([state, generation, text] { onEnvLoaded(state, generation, text); });
}

// Step 4.
void sendRequests(AppState& s, int32_t g) {
    AppState* state = &s;
    const Route& route = s.route;
    const std::string page = decimal(s.page.pageNumber);
    auto cached = [&](const std::string& path, const ApiParams& params, int slot, double age) {
        fetchCached(state, g, path, params, slot, age);
    };
    switch (route.page) {
        case PageKind::Home:
            cached("/home", {}, 1, 300);
            if (s.isLoggedIn()) {
                cached("/watch-time/recent", {{"limit", "12"}}, 2, 120);
            } else {
                s.page.data2 = JsonValue();
            }
            break;
        case PageKind::Channel: {
            const std::string& p = route.param;
            const char* path = p == "movie"     ? "/movie-page"
                               : p == "tv"      ? "/tv-page"
                               : p == "anime"   ? "/anime-page"
                               : p == "variety" ? "/variety-page"
                                                : "/home";
            cached(path, {}, 1, 300);
            break;
        }
        case PageKind::Filter: {
            ApiParams params{{"limit", "24"},
                             {"offset", decimal(int64_t{24} * (s.page.pageNumber - 1))}};
            for (const auto& [key, value] : s.page.filters) {
                if (!value.empty() && key != "limit" && key != "offset") params[key] = value;
            }
            cached("/filter", params, 1, 180);
            loadFilterOptions(s, g);
            break;
        }
        case PageKind::Search:
            runAsync([state] { searchHistoryTask(state); });
            cached("/search-hot", {}, 2, 1800);
            if (route.param.empty()) {
                s.page.pageLoading = false;
                break;
            }
            apiRequest(
                "GET", "/search/" + percentEncode(route.param),
                {{"limit", "20"}, {"offset", decimal(int64_t{20} * (s.page.pageNumber - 1))}}, {},
                [state, g](ApiResponse r) { onListLoaded(state, g, r); });
            recordSearch(route.param);
            break;
        case PageKind::Detail: {
            const std::string id = decimal(route.extra);
            apiRequest("GET", "/movie/" + id, {}, {},
                       [state, g](ApiResponse r) { onMovieLoaded(state, g, r); });
            s.loadComments(g);
            if (s.isLoggedIn()) {
                apiRequest("GET", "/favorites/check/" + id, {}, {},
                           [state, g](ApiResponse r) { onFavoriteChecked(state, g, r); });
                apiRequest("GET", "/votes/check", {{"target_type", "vod"}, {"target_id", id}}, {},
                           [state, g](ApiResponse r) { onVoteChecked(state, g, r); });
                apiRequest("GET", "/ratings/vod/" + id + "/my-rating", {}, {},
                           [state, g](ApiResponse r) { onMyRatingLoaded(state, g, r); });
                JsonValue ids = makeJsonArray();
                appendJsonElement(ids, makeJsonInteger(route.extra));
                JsonValue body = makeJsonObject();
                setJsonMember(body, "vod_ids", ids);
                apiRequest(
                    "POST", "/watch-time/batch-progress", {}, body.toJson(),
                    [state, g, id](ApiResponse r) { onEpisodeProgressLoaded(state, g, id, r); });
            }
            break;
        }
        case PageKind::Playlists:
            apiRequest("GET", s.page.tab == "my" ? "/playlists/my" : "/playlists",
                       {{"page", page}, {"per_page", "24"}}, {},
                       [state, g](ApiResponse r) { onListLoaded(state, g, r); });
            break;
        case PageKind::PlaylistDetail:
            apiRequest("GET", "/playlists/" + decimal(route.extra) + "/detail",
                       {{"page", "1"}, {"per_page", "100"}}, {},
                       [state, g](ApiResponse r) { onPlaylistDetailLoaded(state, g, r); });
            break;
        case PageKind::Requests: {
            ApiParams params{{"page", page},
                             {"per_page", "18"},
                             {"order_by", s.page.orderBy},
                             {"order", "desc"}};
            if (s.page.statusFilter >= 0) params["status"] = decimal(s.page.statusFilter);
            apiRequest("GET", s.page.mineOnly ? "/requests/my" : "/requests", params, {},
                       [state, g](ApiResponse r) { onListLoaded(state, g, r); });
            apiRequest("GET", "/requests/config", {}, {},
                       [state](ApiResponse r) { onRequestConfigLoaded(state, r); });
            break;
        }
        case PageKind::RichList:
            cached("/richlist", {}, 1, 300);
            break;
        case PageKind::History:
            apiRequest("GET", "/watch-time/history", {{"page", page}, {"per_page", "24"}}, {},
                       [state, g](ApiResponse r) { onListLoaded(state, g, r); });
            break;
        case PageKind::Favorites:
            apiRequest("GET", "/favorites", {{"page", page}, {"per_page", "24"}}, {},
                       [state, g](ApiResponse r) { onListLoaded(state, g, r); });
            break;
        case PageKind::Account:
            s.reloadProfile({});
            cached("/users/me/profile-stats", {}, 1, 180);
            cached("/users/me/recent-activities", {{"limit", "10"}}, 2, 180);
            cached("/watch-time/recent", {{"limit", "12"}}, 3, 120);
            break;
        case PageKind::Vip:
            s.reloadProfile({});
            cached("/user-groups", {}, 1, 1800);
            cached("/orders/my", {{"page", "1"}, {"per_page", "10"}}, 2, 120);
            break;
        case PageKind::Recharge:
            s.reloadProfile({});
            cached("/site/info", {}, 1, 1800);
            break;
        case PageKind::Settings:
            s.page.pageLoading = false;
            runAsync([state, g] { loadEnvTask(state, g); });
            break;
        case PageKind::About:
            cached("/about", {}, 1, 21600);
            break;
    }
}

}  // namespace

void loadPage(AppState& s) {
    rebuildPageState(s);
    s.page.pageKey = s.route.key();
    int32_t generation = ++pageGenerationCounter;
    s.page.pageGeneration = generation;
    s.page.pageLoading = true;
    if (s.route.page == PageKind::Filter && !keepPageState && !s.route.param.empty()) {
        s.page.filters["classify"] = s.route.param;
    }
    if (s.route.page == PageKind::Settings) s.loadSettings();
    sendRequests(s, generation);
}

void reloadKeepingState(AppState& s) {
    keepPageState = true;
    s.loadPage();
    keepPageState = false;
}

}  // namespace qv::controller
