// Blocks that several pages draw: the movie grid, the advert block, the
// filter bar, the detail header and the comment section. Each draws at the
// painter's cursorY, advances it, records its regions and reads the page
// state of the painter's AppState itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/base/records.h"

namespace qv::pages {

// largestCardWidth 0: no cap; captions (may be null) go under the titles.
void paintMovieGrid(canvas::PagePainter& p, const std::vector<MovieCard>& cards, bool trim,
                    const std::vector<std::string>* captions, float largestCardWidth);
void paintAdBlock(canvas::PagePainter& p, const JsonValue& ads);
void paintFilterBar(canvas::PagePainter& p);
void paintDetailHeader(canvas::PagePainter& p, const JsonValue& vod, int32_t videoId);
void paintComments(canvas::PagePainter& p);

}  // namespace qv::pages
