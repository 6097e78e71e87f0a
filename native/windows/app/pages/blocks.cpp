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

void paintFilterBar(PagePainter& p) {
    p.drawInlineTitle("筛选", "");
    p.cursorY += p.dip(44);
}

void paintComments(PagePainter& p) {
    float top = p.cursorY - p.dip(8);
    p.app->page.commentsTop = std::max(0, static_cast<int32_t>(top));
    p.drawInlineTitle("评论", std::to_string(p.app->page.pageTotal));
    p.cursorY += p.dip(44);
}

}  // namespace qv::pages
