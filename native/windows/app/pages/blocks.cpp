// Placeholders of the shared blocks until their real painters are written:
// the movie grid lays out its cards and opens them; the others show a
// heading or nothing.
#include "native/windows/app/pages/blocks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

void paintMovieGrid(PagePainter& p, const std::vector<MovieCard>& cards, bool,
                    const std::vector<std::string>*, float largest) {
    if (cards.empty()) return;
    float gap = p.dip(18);
    auto count = static_cast<int32_t>(cards.size());
    int32_t columns = gridColumnCount(p.width, p.dip(150), gap, count, largest);
    float cw = (p.width - static_cast<float>(columns - 1) * gap) / static_cast<float>(columns);
    if (largest > 0) cw = std::min(cw, largest);
    float ph = 1.5f * cw;
    float rh = ph + p.dip(46);
    for (int32_t i = 0; i < count; ++i) {
        const MovieCard& card = cards[static_cast<size_t>(i)];
        float x = static_cast<float>(i % columns) * (cw + gap);
        float y = p.cursorY + static_cast<float>(i / columns) * (rh + p.dip(22));
        Rect poster = p.contentRect(x, y, cw, ph);
        p.drawPoster(card.picture, poster, p.dip(10));
        p.drawText(p.contentRect(x, y + ph + p.dip(4), cw, p.dip(22)), card.title, kLight,
                   p.dip(13));
        p.addRegion(p.contentRect(x, y, cw, rh), Action(ActionKind::OpenVideo, card.id),
                    regions::kMovieCards[card.id]);
    }
    int32_t rows = (count + columns - 1) / columns;
    p.cursorY += static_cast<float>(rows) * rh + static_cast<float>(rows - 1) * p.dip(22);
}

void paintAdBlock(PagePainter&, const JsonValue&) {}

void paintFilterBar(PagePainter& p) {
    p.drawInlineTitle("筛选", "");
    p.cursorY += p.dip(44);
}

void paintDetailHeader(PagePainter& p, const JsonValue& vod, int32_t) {
    p.drawPageTitle(parseMovieCard(vod).title, "");
}

void paintComments(PagePainter& p) {
    float top = p.cursorY - p.dip(8);
    p.app->page.commentsTop = std::max(0, static_cast<int32_t>(top));
    p.drawInlineTitle("评论", std::to_string(p.app->page.pageTotal));
    p.cursorY += p.dip(44);
}

}  // namespace qv::pages
