// The playlist detail page's region ids (playlist_detail_page.cpp).
#pragma once

#include "native/windows/app/canvas/toolkit/region_ids.h"

namespace qv::regions {

// The like and delete buttons.
// clang-format off
#define QV_PLAYLIST_DETAIL_PAGE_REGIONS(ID, RANGE) \
    ID(kLikePlaylist, 38400) \
    ID(kDeletePlaylist, 38401)
// clang-format on
QV_REGION_IDS(QV_PLAYLIST_DETAIL_PAGE_REGIONS, kPlaylistDetailPageRegions)

}  // namespace qv::regions
