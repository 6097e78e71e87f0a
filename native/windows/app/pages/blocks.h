// Blocks that several pages draw: the movie grid, the advert block, the
// filter bar, the detail header and the comment section. Each draws at the
// painter's cursorY, advances it, records its regions and reads the page
// state of the painter's AppState itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/base/records.h"

namespace qv::regions {

// The movie grid's cards: index = the title id, folded.
// clang-format off
#define QV_MOVIE_GRID_REGIONS(ID, RANGE) \
    RANGE(kMovieCards, 100000, 1 << 30)
// clang-format on
QV_REGION_IDS(QV_MOVIE_GRID_REGIONS, kMovieGridRegions)

}  // namespace qv::regions

namespace qv::pages {

// The poster-card grid (movie_grid.cpp). trim leaves out a last row of one
// or two cards under full rows; captions (may be null), one per card, replace
// the second line; largestCardWidth 0: no cap. No cards: the note "暂无内容".
void paintMovieGrid(canvas::PagePainter& p, const std::vector<MovieCard>& cards, bool trim,
                    const std::vector<std::string>* captions, float largestCardWidth);
// A gradient badge on a poster (window rect): "VIP" style or tag style.
void paintCardBadge(canvas::PagePainter& p, const canvas::Rect& r, std::string_view text,
                    bool vipStyle, float fontSize);
// The first advert with an image, full width, opening its link (home_page.cpp).
void paintAdBlock(canvas::PagePainter& p, const JsonValue& ads);
void paintFilterBar(canvas::PagePainter& p);
// The detail page's header card for the title's "vod_info" (detail_header.cpp).
void paintDetailHeader(canvas::PagePainter& p, const JsonValue& vod, int32_t videoId);
// The parts that are not empty, with separator between them.
std::string joined(const std::vector<std::string>& parts, const char* separator);
// Appends "label count" (the count through formatCount) to text, after " · "
// when text is not empty; nothing for a count of 0 or below.
void joinFacts(std::string& text, std::string_view label, int32_t count);
void paintComments(canvas::PagePainter& p);

}  // namespace qv::pages
