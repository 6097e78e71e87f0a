// The filter page: the filter bar over the paged grid of matching titles.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/page_table.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

namespace {

void filterSkeleton(PagePainter& p) {
    float top = p.cursorY;
    Rect panel = p.contentRect(0, top, p.width, p.dip(292));
    p.fillRoundRect(panel, kCard, p.dip(12));
    p.strokeRoundRect(panel, kBorder, p.dip(12), 1);
    for (float offset : {22.0f, 66.0f, 110.0f, 154.0f, 198.0f, 242.0f}) {
        float rowY = panel.y + p.dip(offset);
        p.fillRoundRect(Rect{panel.x + p.dip(14), rowY + p.dip(7), p.dip(30), p.dip(14)}, kRaised,
                        p.dip(4));
        for (float x = 68; p.dip(x + 74) <= p.width; x += 66) {
            p.fillRoundRect(Rect{panel.x + p.dip(x), rowY, p.dip(60), p.dip(28)}, kRaised,
                            p.dip(14));
        }
    }
    p.cursorY += p.dip(292 + 28);
}

}  // namespace

void paintFilterPage(PagePainter& p) {
    UiState& page = p.app->page;
    std::size_t first = p.regions.size();
    if (!page.data3.isNull()) {
        bool noOptions = !page.data3.isObject() || page.data3.asObject().empty();
        if (noOptions && page.pageError.empty()) p.drawErrorRow("筛选条件加载失败");
        paintFilterBar(p);
    } else {
        filterSkeleton(p);
    }

    std::vector<MovieCard> cards = parseMovieCards(page.data1);
    int32_t total = page.data1.member("total").asInt();
    if (!page.pageError.empty()) {
        p.drawErrorRow(page.pageError);
    } else if (page.pageLoading) {
        p.drawTextAligned(p.contentRect(0, p.cursorY, p.width, p.dip(22)), "正在加载影片…", kGrey,
                          p.dip(13), 2);
        p.cursorY += p.dip(34);
        p.drawSkeletonGrid(p.dip(230));
    } else {
        int64_t shown = total > 0 ? total : static_cast<int64_t>(cards.size());
        p.drawText(p.contentRect(0, p.cursorY, p.width, p.dip(22)),
                   "共 " + std::to_string(shown) + " 部", kGrey, p.dip(13));
        p.cursorY += p.dip(34);
        if (cards.empty()) {
            p.drawEmptyNote("没有符合条件的影片");
        } else {
            paintMovieGrid(p, cards, false, nullptr, p.dip(230));
        }
        p.drawPager(page.pageNumber, total, 24, cards.size() >= 24);
    }
    p.clipRegionsToView(first);
}

}  // namespace qv::pages
