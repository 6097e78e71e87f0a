// The about page: one centred card with the product's mark, name, version,
// a description the service may supply, and the player core. No regions.
#include <algorithm>
#include <string>
#include <cmath>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/account_ui.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/page_loads.h"
#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

namespace {

constexpr const char* kProductName = "Lumavo";
constexpr const char* kTagline = "发现好片，尽在掌中。";

}  // namespace

// The tagline stands in both when there is no reply yet and when the reply's content comes out
// empty as text.
std::string aboutDescription(const JsonValue& about) {
    if (about.isNull()) return kTagline;
    std::string text = htmlToText(about.member("content").asString());
    return text.empty() ? std::string(kTagline) : text;
}

void paintAboutPage(PagePainter& p) {
    const AppState& a = *p.app;
    // At most 560 dip wide, shrinking with the page and centred: at scale 1 a width of 1000 gives
    // x0 = 220.
    float width = std::min(p.dip(560), p.width);
    float x0 = (p.width - width) / 2;
    float y0 = p.cursorY + p.dip(12);
    Rect card = p.contentRect(x0, y0, width, p.dip(360));
    p.fillRoundRect(card, kCard, p.dip(16));
    p.strokeRoundRect(card, kBorder, p.dip(16), 1);
    Rect mark = p.contentRect(x0 + (width - p.dip(72)) / 2, y0 + p.dip(28), p.dip(72), p.dip(72));
    p.fillRoundRect(mark, kPink, p.dip(18));
    // substr counts bytes, so this takes two letters only while the name is ASCII. A Chinese
    // character is three bytes in UTF-8 and would be cut apart.
    p.drawTextCentered(mark, std::string(kProductName).substr(0, 2), kWhite, p.dip(28), true);
    p.drawTextCentered(p.contentRect(x0, y0 + p.dip(116), width, p.dip(28)),
                       std::string(kProductName) + " 桌面版", kLight, p.dip(20), true);
    p.drawTextCentered(
        p.contentRect(x0, y0 + p.dip(148), width, p.dip(20)),
        "v" + a.env.member("app_version").asString() + " · " + a.env.member("platform").asString(),
        kGrey, p.dip(13));
    // This box ends at 286 dip, which leaves 38 dip before the line about the player core at 324.
    // Raising its height means moving that line and the card's end.
    p.drawTextCentered(
        p.contentRect(x0 + p.dip(36), y0 + p.dip(186), width - p.dip(72), p.dip(100)),
        aboutDescription(a.page.data1), kSecondary, p.dip(14), false, true);
    p.drawTextCentered(p.contentRect(x0 + p.dip(20), y0 + p.dip(324), width - p.dip(40), p.dip(18)),
                       "播放内核：mpv（GPLv2+）· 界面：Win32", kGrey, p.dip(12));
    // 12 dip above the card, 360 for the card and 28 below. cursorY stays put until here because
    // y0 was derived from it.
    p.cursorY += p.dip(400);
}

// ---- the page's load ----------------------------------------------------------------

void loadAbout(AppState& s) {
    // The reply is read back as page.data1 by paintAboutPage.
    fetchCached(&s, s.page.pageGeneration, "/about", {}, 1, 21600, ReplyScope::Shared);
}

}  // namespace qv::pages
