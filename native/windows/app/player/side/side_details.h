// The details tab: the back link, the poster beside the titles and the meta
// line, the facts card, the synopsis, the statistic tiles and the user
// ratings with their paging row; and the text rules it draws by.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "native/windows/app/canvas/toolkit/page_canvas.h"
#include "native/windows/app/shell/base/json_value.h"

namespace qv::player {

// An array's non-empty string elements; any other value as text, cut at
// every ",", "/" and "、", the pieces trimmed and empty ones dropped.
std::vector<std::string> splitList(const JsonValue& value);
// Joined with " / ".
std::string joinSlash(const std::vector<std::string>& texts);

struct TitleFact {
    std::string label;
    std::string value;
    bool operator==(const TitleFact&) const = default;
};
// The facts card's rows in order; a row whose value is blank is left out.
std::vector<TitleFact> titleFacts(const JsonValue& vod);

// The synopsis shown: the description as text, at most kSynopsisShownBytes
// of it (cut at a character, then "…"), or "暂无简介" when there is none.
inline constexpr size_t kSynopsisShownBytes = 6000;
std::string synopsisText(const JsonValue& vod);

// A rating row's name ("nickname", else "username", else "匿名用户") and
// its stars as the row shows them.
std::string raterName(const JsonValue& rating);
std::string ratingScoreText(const JsonValue& rating);

// Fills {x, y, width, inner + 24 DIP} as a card; returns that height.
float paintSectionCard(canvas::PageCanvas& c, float x, float y, float width, float inner, float s);

// Paints the tab from y0 (pixels) in a panel w pixels wide at scale s;
// returns the height used. Sets posterPending while a picture it shows is
// still on its way.
float paintDetailsTab(canvas::PageCanvas& c, float w, float y0, float s);

}  // namespace qv::player
