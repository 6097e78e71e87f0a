// The title detail page's region ids: its header (detail_header.cpp), its
// episodes (detail_page.cpp) and its comments (comments_section.cpp).
#pragma once

#include "native/windows/app/canvas/toolkit/region_ids.h"

namespace qv::regions {

// The header, the comment composer and votes, the lines and episodes.
// clang-format off
#define QV_DETAIL_PAGE_REGIONS(ID, RANGE) \
    ID(kDescription, 6300) \
    RANGE(kDetailButtons, 6301, 4) /* play, favourite, like, dislike */ \
    RANGE(kRatingStars, 6331, 5) /* stars 1 to 5 */ \
    ID(kCommentPost, 4300) \
    /* Vote pills of a comment: index = 2 x (comment id folded into the range) */ \
    /* + 1 for like, + 0 for dislike. */ \
    RANGE(kCommentVotes, 40000, 60000) \
    ID(kReverseEpisodes, 6390) \
    RANGE(kPlayLines, 6400, 100) \
    RANGE(kEpisodeRanges, 8000, 1000) \
    RANGE(kEpisodes, 20000, 10000)
// clang-format on
QV_REGION_IDS(QV_DETAIL_PAGE_REGIONS, kDetailPageRegions)

}  // namespace qv::regions
