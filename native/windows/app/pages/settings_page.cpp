// The settings page (placeholder until the real painter).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/page_loads.h"
#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

void paintSettingsPage(PagePainter& p) { p.drawPageTitle("设置", ""); }

// ---- the page's load ----------------------------------------------------------------

namespace {

void onEnvLoaded(AppState* state, int32_t generation, const std::string& text) {
    if (generation != state->page.pageGeneration) return;
    state->env = parseJson(text);
    state->repaint();
}

}  // namespace

void loadSettingsPage(AppState& s) {
    s.page.pageLoading = false;
    AppState* state = &s;
    int32_t g = s.page.pageGeneration;
    runAsync([state, g] {
        std::string text = takeCoreString(coreApi().qv_env());
        postToUi([state, g, text] { onEnvLoaded(state, g, text); });
    });
}

}  // namespace qv::pages
