// The home and channel pages' region ids (home_page.cpp).
#pragma once

#include "native/windows/app/canvas/toolkit/region_ids.h"

namespace qv::regions {

// The carousel, the hot list, the advert and the channel's filter button.
// clang-format off
#define QV_HOME_PAGE_REGIONS(ID, RANGE) \
    RANGE(kCarouselSlides, 5000, 100) \
    ID(kCarouselPrevious, 5100) \
    ID(kCarouselNext, 5101) \
    ID(kCarouselBand, 5102) \
    RANGE(kCarouselDots, 5200, 100) \
    RANGE(kHotList, 6000, 10) \
    ID(kAdvert, 6100) \
    ID(kMoreFilters, 6200)
// clang-format on
QV_REGION_IDS(QV_HOME_PAGE_REGIONS, kHomePageRegions)

}  // namespace qv::regions
