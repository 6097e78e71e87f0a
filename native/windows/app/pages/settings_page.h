// The settings page's region ids (settings_page.cpp).
#pragma once

#include "native/windows/app/canvas/toolkit/region_ids.h"

namespace qv::regions {

// Switches, quality chips, the opacity slider, the buttons, font sizes.
// clang-format off
#define QV_SETTINGS_PAGE_REGIONS(ID, RANGE) \
    RANGE(kSettingSwitches, 9390, 4) \
    RANGE(kQualityChips, 9400, 3) \
    ID(kOpacitySlider, 9410) \
    ID(kCheckUpdate, 9419) \
    ID(kAboutUs, 9421) \
    ID(kSaveSettings, 9430) \
    ID(kResetSettings, 9431) \
    RANGE(kFontSizeChips, 9500, 100)
// clang-format on
QV_REGION_IDS(QV_SETTINGS_PAGE_REGIONS, kSettingsPageRegions)

}  // namespace qv::regions
