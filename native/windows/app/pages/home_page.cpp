// Home and the four channel pages (placeholder until the real painter).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/page_table.h"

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

}  // namespace qv::pages
