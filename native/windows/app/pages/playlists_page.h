// The playlists page's pure parts: the numbered pager's entries and the
// reading of one playlist record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/shell/base/json_value.h"

namespace qv::regions {

// The playlists page.
// clang-format off
#define QV_PLAYLISTS_PAGE_REGIONS(ID, RANGE) \
    ID(kPlaylistsAll, 38200) \
    ID(kPlaylistsMine, 38201) \
    ID(kNewPlaylist, 38202) \
    RANGE(kPlaylistCards, 38300, 100)
// clang-format on
QV_REGION_IDS(QV_PLAYLISTS_PAGE_REGIONS, kPlaylistsPageRegions)

}  // namespace qv::regions

namespace qv::pages {

// The page numbers a numbered pager lists, in order; 0 is an ellipsis. Every
// page appears at most once.
std::vector<int32_t> pagerEntries(int32_t page, int32_t pages);

// ceil(total / 24) when "total" is 1 or more, else "total_pages".
int32_t playlistPages(const JsonValue& reply);

// The mosaic pictures of a playlist: from "cover_items" (else "vods") each
// element's "cover" (else "poster"), at most four; else its own "cover".
std::vector<std::string> playlistImages(const JsonValue& playlist);

}  // namespace qv::pages
