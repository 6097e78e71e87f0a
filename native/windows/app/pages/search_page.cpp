// The search page (placeholder until the real painter).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/page_loads.h"
#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

void paintSearchPage(PagePainter& p) { p.drawPageTitle("搜索", p.app->route.param); }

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
    fetchForPage(s, "/search-hot", {}, 2, 1800);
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
