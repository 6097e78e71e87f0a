// The rich list (placeholder until the real painter).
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

void paintRichListPage(PagePainter& p) { p.drawPageTitle("财富榜", ""); }

// ---- the page's load ----------------------------------------------------------------

void loadRichList(AppState& s) { fetchForPage(s, "/richlist", {}, 1, 300); }

}  // namespace qv::pages
