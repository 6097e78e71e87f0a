/*
 * One fixed table drives the sidebar. The route list is built from it once, in table order, so an
 * index means the same entry in both. Lookups by index check the range first, and the selection
 * test compares the table's entry with the current route.
 */
#include "native/windows/app/shell/model/sidebar.h"

namespace qv {

const std::array<SidebarItem, kSidebarEntries>& sidebarItems() {
    static constexpr std::array<SidebarItem, kSidebarEntries> items{{
        {"首页", "home", "", PageKind::Home, ""},
        {"电影", "film", "", PageKind::Channel, "movie"},
        {"电视剧", "tv", "", PageKind::Channel, "tv"},
        {"动漫", "spark", "", PageKind::Channel, "anime"},
        {"综艺", "mic", "", PageKind::Channel, "variety"},
        {"筛选", "filter", "", PageKind::Filter, ""},
        {"片单", "list", "社区", PageKind::Playlists, ""},
        {"求片", "mail", "社区", PageKind::Requests, ""},
        {"富豪榜", "crown", "社区", PageKind::RichList, ""},
        {"观看历史", "clock", "我的", PageKind::History, ""},
        {"我的收藏", "heart", "我的", PageKind::Favorites, ""},
        {"个人中心", "person", "我的", PageKind::Account, ""},
        {"会员中心", "crown", "我的", PageKind::Vip, ""},
        {"设置", "gear", "我的", PageKind::Settings, ""},
    }};
    return items;
}

const std::vector<Route>& sidebarRoutes() {
    static const std::vector<Route> routes = [] {
        std::vector<Route> out;
        for (const SidebarItem& item : sidebarItems())
            out.push_back(Route{item.page, item.channel, 0});
        return out;
    }();
    return routes;
}

Route sidebarRoute(int32_t index) {
    // The cast folds both bounds into one test: -1 becomes 4294967295, which is not below 14, so
    // negative indexes are refused along with 14 and above.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kSidebarEntries)) return Route{};
    return sidebarRoutes()[static_cast<std::size_t>(index)];
}

bool sidebarEntrySelected(int32_t index, const Route& route) {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kSidebarEntries)) return false;
    const SidebarItem& item = sidebarItems()[static_cast<std::size_t>(index)];
    switch (route.page) {
        case PageKind::Channel:
            // Channel entries share one page kind, so the parameter must match too: a route with
            // "tv" selects only the entry whose channel is "tv".
            return item.page == PageKind::Channel && route.param == item.channel;
        case PageKind::PlaylistDetail:
            // A page without its own entry lights up a related one.
            return item.page == PageKind::Playlists;
        case PageKind::Recharge:
            return item.page == PageKind::Vip;
        default:
            return item.page == route.page;
    }
}

}  // namespace qv
