// The playlists page (placeholder until the real painter).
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

void paintPlaylistsPage(PagePainter& p) { p.drawPageTitle("片单", ""); }
}  // namespace qv::pages
