// The kinds that move between pages or change what the current page shows:
// the sidebar and history, search and its live suggestions, opening a title
// or a playlist, retry, paging, the filter rules, the detail page's line,
// range and order, the list tabs and the scrolling strips.
//
//   navigation            NavItem, Back, Forward, OpenVideo, OpenPlaylist, OpenAbout, Retry
//   search                Search, Suggest (and its delayed request), ClearSearch
//   paging and filters    Page, Filter, ToggleFilterRow
//   detail page           SelectLine, ToggleDescription, ReverseEpisodes
//   lists and strips      PlaylistsTab, RequestsStatus, RequestsSort, ToggleMyRequests, ScrollStrip
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/controller/fields.h"
#include "native/windows/app/controller/handlers.h"
#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/sidebar.h"
#include "native/windows/app/shell/model/request_layer.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/base/workers.h"

namespace qv::controller {

// ---- navigation ----------------------------------------------------------------------------

void onNavItem(AppState& s, const Action& a) {
    // The settings entry works before any bootstrap succeeded (network settings).
    if (!s.ready && a.arg1 == 13) s.ready = true;
    s.navigate(sidebarRoute(a.arg1));
}

void onBack(AppState& s, const Action&) {
    if (!s.backStack.empty()) s.goBack();
}

void onForward(AppState& s, const Action&) {
    if (!s.forwardStack.empty()) s.goForward();
}

void onOpenVideo(AppState& s, const Action& a) {
    if (a.arg1 > 0) {
        s.navigate(Route{PageKind::Detail, "", a.arg1});
    } else if (!a.text.empty()) {
        handleAction(s, Action(ActionKind::Search, 0, 0, a.text));
    }
}

void onOpenPlaylist(AppState& s, const Action& a) {
    s.navigate(Route{PageKind::PlaylistDetail, "", a.arg1});
}

void onOpenAbout(AppState& s, const Action&) { s.navigate(Route{PageKind::About, "", 0}); }

void onRetry(AppState& s, const Action&) {
    if (!s.ready) {
        s.startBootstrap(false);
    } else if (s.route.page == PageKind::Filter) {
        reloadKeepingState(s);
    } else {
        s.loadPage();
    }
}

// ---- search ------------------------------------------------------------------------------

namespace {

constexpr std::size_t kMaxSuggestions = 8;
constexpr auto kSuggestDelay = std::chrono::milliseconds(250);

void closeSuggestions(AppState& s) {
    s.suggestions.clear();
    s.suggestionsOpen = false;
}

void onSearchSuggestions(AppState* state, int32_t generation, const ApiResponse& r) {
    AppState& s = *state;
    if (generation != s.suggestionGeneration || !r.succeeded()) return;
    std::vector<std::string> related =
        r.data.isArray() ? r.data.asStringList() : r.data.member("related").asStringList();
    std::vector<std::string> candidates = r.data.member("corrected").asStringList();
    candidates.insert(candidates.end(), related.begin(), related.end());
    s.suggestions.clear();
    for (const std::string& c : candidates) {
        if (s.suggestions.size() >= kMaxSuggestions) break;
        if (trimCopy(c).empty()) continue;
        if (std::find(s.suggestions.begin(), s.suggestions.end(), c) != s.suggestions.end()) {
            continue;
        }
        s.suggestions.push_back(c);
    }
    s.suggestionsOpen = !s.suggestions.empty();
    s.repaint();
}

void requestSuggestions(AppState* state, int32_t generation, const std::string& query) {
    if (generation != state->suggestionGeneration) return;
    apiRequest("GET", "/search-related/" + pages::percentEncode(query), {}, {},
               [state, generation](ApiResponse r) { onSearchSuggestions(state, generation, r); });
}

}  // namespace

void onSearch(AppState& s, const Action& a) {
    std::string query = trimCopy(a.text.empty() ? fieldText(fields::kSearch) : a.text);
    if (query.empty()) {
        // Enter in an empty box opens the search page without a query: the
        // stored history and the hot searches, which nothing else leads to.
        closeSuggestions(s);
        if (s.route != Route{PageKind::Search, "", 0}) s.navigate(Route{PageKind::Search, "", 0});
        return;
    }
    closeSuggestions(s);
    if (fieldText(fields::kSearch) != query) {
        setFieldText(fields::kSearch, query);
        // The field reports the new text as a change, which schedules a
        // suggestion request for it: that one is not wanted after a search.
        ++s.suggestionGeneration;
        closeSuggestions(s);
    }
    if (s.route.page == PageKind::Search && s.route.param == query) {
        s.loadPage();
    } else {
        s.navigate(Route{PageKind::Search, query, 0});
    }
}

void onSuggest(AppState& s, const Action& a) {
    if (a.arg1 >= 0 && static_cast<std::size_t>(a.arg1) < s.suggestions.size()) {
        // A copy: the search below replaces the list.
        std::string chosen = s.suggestions[static_cast<std::size_t>(a.arg1)];
        handleAction(s, Action(ActionKind::Search, 0, 0, chosen));
        return;
    }
    int32_t generation = ++s.suggestionGeneration;
    std::string query = trimCopy(fieldText(fields::kSearch));
    if (query.empty()) {
        closeSuggestions(s);
        s.repaint();
        return;
    }
    AppState* state = &s;
    runAsync([state, generation, query] {
        std::this_thread::sleep_for(kSuggestDelay);
        postToUi([state, generation, query] { requestSuggestions(state, generation, query); });
    });
}

void onClearSearch(AppState& s, const Action& a) {
    if (a.arg1 == 1) {
        runAsync([] { coreApi().qv_clear_search_history(); });
        s.searchHistory.clear();
    } else {
        setFieldText(fields::kSearch, "");
        closeSuggestions(s);
    }
    s.repaint();
}

// ---- paging and filters ------------------------------------------------------------------

namespace {

constexpr int32_t kCommentsPerPage = 20;

// Pages of perPage items needed for total items; 1 for an empty list.
int32_t lastPageOf(int64_t total, int32_t perPage) {
    if (total <= perPage) return 1;
    int64_t pages = (total + perPage - 1) / perPage;
    return static_cast<int32_t>(std::min<int64_t>(pages, INT32_MAX));
}

// Items per page of the paged lists, 0 where the page has no pager.
int32_t perPageOf(PageKind page) {
    switch (page) {
        case PageKind::Filter:
        case PageKind::Playlists:
        case PageKind::History:
        case PageKind::Favorites:
            return 24;
        case PageKind::Search:
            return 20;
        case PageKind::Requests:
            return 18;
        default:
            return 0;
    }
}

// The list's total as far as the page knows it; 0 when unknown.
int64_t knownTotal(const AppState& s) {
    if (s.page.pageTotal > 0) return s.page.pageTotal;
    return std::max<int64_t>(0, s.page.data1.member("total").asInt64());
}

}  // namespace

void onPage(AppState& s, const Action& a) {
    UiState& p = s.page;
    if (a.arg2 == 1) {
        p.episodeRange = std::max(0, a.arg1);
        s.repaint();
        return;
    }
    // 64 bits: a large step must not wrap the page number.
    int64_t wanted = std::max<int64_t>(1, int64_t{p.pageNumber} + a.arg1);
    if (s.route.page == PageKind::Detail) {
        int32_t last = lastPageOf(std::max(0, p.pageTotal), kCommentsPerPage);
        auto next = static_cast<int32_t>(std::min<int64_t>(wanted, last));
        if (next == p.pageNumber) {
            s.repaint();
            return;
        }
        p.pageNumber = next;
        p.data2 = JsonValue();
        s.scrollOffsets[s.route.key()] = std::max(0, p.commentsTop);
        s.loadComments(p.pageGeneration);
        s.repaint();
        return;
    }
    // Never past the last page when the list's size is known.
    int32_t perPage = perPageOf(s.route.page);
    int64_t total = knownTotal(s);
    if (perPage > 0 && total > 0) wanted = std::min<int64_t>(wanted, lastPageOf(total, perPage));
    p.pageNumber = static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX));
    if (s.route.page == PageKind::Filter) s.scrollOffsets[s.route.key()] = 0;
    reloadKeepingState(s);
    s.repaint();
}

void onFilter(AppState& s, const Action& a) {
    if (s.route.page != PageKind::Filter) {
        s.navigate(Route{PageKind::Filter, a.text, 0});
        return;
    }
    std::map<std::string, std::string>& f = s.page.filters;
    if (a.text == "sort_by") {
        f["sort_by"] = a.text2;
        f["order"] = "desc";
    } else {
        std::string& value = f[a.text];
        value = value == a.text2 ? std::string() : a.text2;
    }
    if (a.text == "classify") f["tvclasses"] = "";
    s.page.pageNumber = 1;
    reloadKeepingState(s);
    s.repaint();
}

void onToggleFilterRow(AppState& s, const Action& a) {
    if (s.route.page != PageKind::Filter) return;
    std::set<std::string>& rows = s.page.expandedRows;
    if (!rows.erase(a.text)) rows.insert(a.text);
    s.repaint();
}

// ---- detail page --------------------------------------------------------------------------

void onSelectLine(AppState& s, const Action& a) {
    s.page.detailLine = a.arg1;
    s.page.episodesReversed = false;
    s.page.episodeRange = 0;
    s.page.rangeSyncedEpisode = -1;
    s.repaint();
}

void onToggleDescription(AppState& s, const Action&) {
    s.page.descriptionExpanded = !s.page.descriptionExpanded;
    s.repaint();
}

void onReverseEpisodes(AppState& s, const Action&) {
    s.page.episodesReversed = !s.page.episodesReversed;
    s.page.episodeRange = 0;
    s.repaint();
}

// ---- lists and strips ----------------------------------------------------------------------

void onPlaylistsTab(AppState& s, const Action& a) {
    if (a.text == "my" && !passLoginGate(s)) return;
    s.page.tab = a.text;
    s.page.pageNumber = 1;
    reloadKeepingState(s);
}

void onRequestsStatus(AppState& s, const Action& a) {
    s.page.statusFilter = a.arg1;
    s.page.pageNumber = 1;
    reloadKeepingState(s);
}

void onRequestsSort(AppState& s, const Action& a) {
    s.page.orderBy = a.text;
    s.page.pageNumber = 1;
    reloadKeepingState(s);
}

void onToggleMyRequests(AppState& s, const Action&) {
    if (!s.page.mineOnly && !passLoginGate(s)) return;
    s.page.mineOnly = !s.page.mineOnly;
    s.page.pageNumber = 1;
    reloadKeepingState(s);
}

void onScrollStrip(AppState& s, const Action& a) {
    UiState& p = s.page;
    // The painter keeps both at least 1; a strip not painted yet may not have.
    int64_t step = std::max(1, p.carouselStep);
    int64_t count = std::max(1, p.carouselCount);
    int64_t at = std::max(0, p.carouselOffset) / step;
    int64_t next = a.arg1 < 100 ? at + a.arg1 : int64_t{a.arg1} - 100;
    next = ((next % count) + count) % count;
    p.carouselOffset = static_cast<int32_t>(step * next);
    s.repaint();
}

}  // namespace qv::controller
