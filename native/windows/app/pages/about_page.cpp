// The about page (placeholder until the real painter).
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

void paintAboutPage(PagePainter& p) { p.drawPageTitle("关于", ""); }

// ---- the page's load ----------------------------------------------------------------

void loadAbout(AppState& s) { fetchForPage(s, "/about", {}, 1, 21600); }

}  // namespace qv::pages
