// The sidebar's entries: label, icon, group and the route each opens. The
// main window paints them; the navigation action opens their routes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "native/windows/app/shell/model/app_state.h"

namespace qv {

struct SidebarItem {
    const char* label;
    const char* icon;     // a drawNavIcon name
    const char* section;  // the header of the entry's group; "" for the first group
    PageKind page;
    const char* channel;  // text parameter of the channel entries
};

inline constexpr int32_t kSidebarEntries = 14;

const std::array<SidebarItem, kSidebarEntries>& sidebarItems();
// One route per entry, in the same order.
const std::vector<Route>& sidebarRoutes();
// Entry i's route; the home route for any index outside 0..13.
Route sidebarRoute(int32_t index);
// Whether entry i shows as the current page's.
bool sidebarEntrySelected(int32_t index, const Route& route);

}  // namespace qv
