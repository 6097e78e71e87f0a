// Home and the four channel pages (placeholder until the real painter).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/page_loads.h"
#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

void paintHomePage(PagePainter& p) { p.drawPageTitle("首页", ""); }
namespace {

std::string channelTitle(const std::string& channel) {
    if (channel == "movie") return "电影";
    if (channel == "tv") return "电视剧";
    if (channel == "anime") return "动漫";
    if (channel == "variety") return "综艺";
    return "频道";
}

}  // namespace

void paintChannelPage(PagePainter& p) { p.drawPageTitle(channelTitle(p.app->route.param), ""); }

// ---- the page's load ----------------------------------------------------------------

void loadHome(AppState& s) {
    fetchForPage(s, "/home", {}, 1, 300);
    if (s.isLoggedIn()) {
        fetchForPage(s, "/watch-time/recent", {{"limit", "12"}}, 2, 120);
    } else {
        s.page.data2 = JsonValue();
    }
}

void loadChannel(AppState& s) {
    const std::string& p = s.route.param;
    const char* path = p == "movie"     ? "/movie-page"
                       : p == "tv"      ? "/tv-page"
                       : p == "anime"   ? "/anime-page"
                       : p == "variety" ? "/variety-page"
                                        : "/home";
    fetchForPage(s, path, {}, 1, 300);
}

}  // namespace qv::pages
