// The search page. Without a query: the stored search history and the hot
// searches as chips; with one (the route's text): the result line, the grid
// of results and the pager. The search box and its suggestions belong to the
// window's header, not to this page.
//
// A query or a term is data all the way: it is drawn and put into the
// Search action as it stands; which request it becomes is the loader's
// business (it encodes the text as one path segment).
#include <algorithm>
#include <string>
#include <vector>
#include <cmath>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/page_loads.h"
#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/pages/search_page.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

float paintChipFlow(PagePainter& p, float top, const std::vector<ChipItem>& chips) {
    if (chips.empty()) return top;
    const float gap = p.dip(8);
    float x = 0;
    float lineY = top;
    int32_t index = 0;
    for (const ChipItem& c : chips) {
        float w = p.measureText(c.label, p.dip(13)) + p.dip(24);
        if (x > 0 && x + w > p.width) {
            x = 0;
            lineY += p.dip(36);
        }
        int32_t id = regions::kSearchChips[std::min(index++, regions::kSearchChips.count - 1)];
        p.drawChipAt(x, lineY, c.label, c.selected, c.action, id);
        x += w + gap;
    }
    return lineY + p.dip(28);
}

namespace {

constexpr std::size_t kMostHotSearches = 20;
constexpr std::size_t kHighlightedHotSearches = 3;

void paintSuggestions(PagePainter& p) {
    const UiState& page = p.app->page;
    if (!parseMovieCards(page.data1).empty()) return;  // an earlier search's titles

    const std::vector<std::string>& history = p.app->searchHistory;
    if (!history.empty()) {
        p.drawSectionHeader("搜索历史", "", "清空", Action(ActionKind::ClearSearch, 1));
        std::vector<ChipItem> chips;
        for (const std::string& term : history) {
            chips.push_back(ChipItem{Action(ActionKind::Search, 0, 0, term), false, term});
        }
        p.cursorY = paintChipFlow(p, p.cursorY, chips) + p.dip(20);
    }

    std::vector<JsonValue> hot = page.data2.items();
    if (!hot.empty()) {
        p.drawSectionHeader("热门搜索", "", "", Action());
        std::vector<ChipItem> chips;
        for (const JsonValue& element : hot) {
            if (chips.size() == kMostHotSearches) break;
            std::string keyword =
                element.isObject() ? element.member("keyword").asString() : element.asString();
            if (keyword.empty()) continue;
            bool highlighted = chips.size() < kHighlightedHotSearches;
            chips.push_back(
                ChipItem{Action(ActionKind::Search, 0, 0, keyword), highlighted, keyword});
        }
        p.cursorY = paintChipFlow(p, p.cursorY, chips) + p.dip(12);
    }
}

std::vector<MovieCard> searchResults(const JsonValue& data) {
    const JsonValue& results = data.member("results");
    std::vector<MovieCard> cards =
        parseMovieCards(results.isArray() ? results : data.member("list"));
    if (cards.empty() && data.isArray()) cards = parseMovieCards(data);
    return cards;
}

void paintResults(PagePainter& p, const std::string& query) {
    const UiState& page = p.app->page;
    std::vector<MovieCard> cards = searchResults(page.data1);

    std::string line = "「" + query + "」";
    if (page.pageTotal > 0) line += "共 " + std::to_string(page.pageTotal) + " 个结果";
    p.drawText(p.contentRect(0, p.cursorY, p.width, p.dip(24)), line, kGrey, p.dip(13));
    p.cursorY += p.dip(28);

    if (!cards.empty()) {
        paintMovieGrid(p, cards, false, nullptr, p.dip(230));
    } else if (page.pageLoading) {
        p.drawLoadingLine();
    } else {
        p.drawEmptyNote("没有找到「" + query + "」相关影片");
    }
    p.drawPager(page.pageNumber, page.pageTotal, 20, false);
}

}  // namespace

void paintSearchPage(PagePainter& p) {
    const std::string& query = p.app->route.param;
    if (query.empty()) {
        paintSuggestions(p);
    } else {
        paintResults(p, query);
    }
}

// ---- the page's load ----------------------------------------------------------------

namespace {

// No generation test: the history is shown wherever the user is.
void onSearchHistoryLoaded(AppState* state, const std::string& text) {
    state->searchHistory = parseJson(text).asStringList();
    state->repaint();
}

}  // namespace

void loadSearch(AppState& s) {
    AppState* state = &s;
    int32_t g = s.page.pageGeneration;
    runAsync([state] {
        std::string text = takeCoreString(coreApi().qv_search_history());
        postToUi([state, text] { onSearchHistoryLoaded(state, text); });
    });
    fetchCached(&s, s.page.pageGeneration, "/search-hot", {}, 2, 1800, ReplyScope::Shared);
    const std::string query = s.route.param;
    if (query.empty()) {
        s.page.pageLoading = false;
        return;
    }
    apiRequest("GET", "/search/" + percentEncode(query),
               {{"limit", "20"}, {"offset", std::to_string(int64_t{20} * (s.page.pageNumber - 1))}},
               {}, [state, g](ApiResponse r) { onListLoaded(state, g, r); });
    // On a further worker, so the history read above is never held up by it.
    runAsync([query] { runAsync([query] { coreApi().qv_add_search_history(query.c_str()); }); });
}

}  // namespace qv::pages
