// The favourites page: the paged grid of the titles the user keeps.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/page_loads.h"
#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

void paintFavoritesPage(PagePainter& p) {
    UiState& page = p.app->page;
    std::vector<MovieCard> cards = parseMovieCards(page.data1);
    // Until a positive total is known, the title counts the cards of the current page.
    int64_t count = page.pageTotal > 0 ? page.pageTotal : static_cast<int64_t>(cards.size());
    p.drawPageTitle("我的收藏", std::to_string(count));
    // Cards are tested before the loading flag, so a reload keeps the old grid on screen; the
    // skeleton appears only when there is nothing to show.
    if (!cards.empty()) {
        paintMovieGrid(p, cards, false, nullptr, p.dip(230));
    } else if (page.pageLoading) {
        p.drawSkeletonGrid(p.dip(230));
    } else {
        p.drawTextCentered(p.contentRect(0, p.cursorY + p.dip(48), p.width, p.dip(20)),
                           "还没有收藏任何影片", kGrey, p.dip(14));
        // 48 above the text, 20 for it and 48 below make 116.
        p.cursorY += p.dip(116);
    }
    // The page size of 24 must match the limit loadFavorites sends, or the page count would be
    // wrong.
    p.drawPager(page.pageNumber, page.pageTotal, 24, false);
}

// ---- the page's load ----------------------------------------------------------------

void loadFavorites(AppState& s) { loadPagedList(s, "/favorites", "24"); }

}  // namespace qv::pages
