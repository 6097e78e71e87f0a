// The filter page: the filter bar over the paged grid of matching titles.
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

namespace {

// Stands in for the bar until its options arrive. Six rows start 44 dip apart, the last at 242;
// with 28 for its chips and 22 below, that gives the panel's 292.
void filterSkeleton(PagePainter& p) {
    float top = p.cursorY;
    Rect panel = p.contentRect(0, top, p.width, p.dip(292));
    p.fillRoundRect(panel, kCard, p.dip(12));
    p.strokeRoundRect(panel, kBorder, p.dip(12), 1);
    for (float offset : {22.0f, 66.0f, 110.0f, 154.0f, 198.0f, 242.0f}) {
        float rowY = panel.y + p.dip(offset);
        p.fillRoundRect(Rect{panel.x + p.dip(14), rowY + p.dip(7), p.dip(30), p.dip(14)}, kRaised,
                        p.dip(4));
        // x counts in dip: each chip is 60 wide with a gap of 6, and 14 stay free at the right. A
        // page 400 dip wide gets four chips, at 68, 134, 200 and 266.
        for (float x = 68; p.dip(x + 74) <= p.width; x += 66) {
            p.fillRoundRect(Rect{panel.x + p.dip(x), rowY, p.dip(60), p.dip(28)}, kRaised,
                            p.dip(14));
        }
    }
    p.cursorY += p.dip(292 + 28);
}

}  // namespace

void paintFilterPage(PagePainter& p) {
    UiState& page = p.app->page;
    // Remembers where this page's regions begin, so the clipping at the end covers the ones added
    // from here on and leaves earlier ones alone.
    std::size_t first = p.regions.size();
    // Null means the options are still awaited; an empty object means none came. In the second
    // case the bar is still painted, since its sort row needs no options.
    if (!page.data3.isNull()) {
        bool noOptions = !page.data3.isObject() || page.data3.asObject().empty();
        // Held back when the page has an error of its own, so two error rows do not stack up.
        if (noOptions && page.pageError.empty()) p.drawErrorRow("筛选条件加载失败");
        paintFilterBar(p);
    } else {
        filterSkeleton(p);
    }

    std::vector<MovieCard> cards = parseMovieCards(page.data1);
    int32_t total = page.data1.member("total").asInt();
    // The error comes first, then loading, so old cards are not shown while a changed filter is
    // being fetched.
    if (!page.pageError.empty()) {
        p.drawErrorRow(page.pageError);
    } else if (page.pageLoading) {
        p.drawTextAligned(p.contentRect(0, p.cursorY, p.width, p.dip(22)), "正在加载影片…", kGrey,
                          p.dip(13), 2);
        p.cursorY += p.dip(34);
        p.drawSkeletonGrid(p.dip(230));
    } else {
        int64_t shown = total > 0 ? total : static_cast<int64_t>(cards.size());
        p.drawText(p.contentRect(0, p.cursorY, p.width, p.dip(22)),
                   "共 " + std::to_string(shown) + " 部", kGrey, p.dip(13));
        p.cursorY += p.dip(34);
        if (cards.empty()) {
            p.drawEmptyNote("没有符合条件的影片");
        } else {
            paintMovieGrid(p, cards, false, nullptr, p.dip(230));
        }
        // The total is 0 when the reply names none, so a full page of 24 is passed along as a sign
        // that more may follow.
        p.drawPager(page.pageNumber, total, 24, cards.size() >= 24);
    }
    p.clipRegionsToView(first);
}

// ---- the page's load ----------------------------------------------------------------

namespace {

constexpr double kFilterOptionsFresh = 1800;
constexpr double kFilterOptionsKept = 21600;

void onFilterOptionsLoaded(AppState* state, int32_t generation, const std::string& key,
                           const ApiResponse& r) {
    AppState& s = *state;
    // A reply asked for under another page generation is dropped before it can touch the cache or
    // the current page.
    if (generation != s.page.pageGeneration) return;
    // Only a non-empty object is cached. After a failure, options already shown from the cache
    // stay as they are.
    if (r.succeeded() && r.data.isObject() && !r.data.asObject().empty()) {
        s.cacheResponse(key, r.data);
        s.page.data3 = r.data;
    } else if (s.page.data3.isNull()) {
        // No options will come: the filter bar must not wait for them.
        s.page.data3 = makeJsonObject();
    }
    s.repaint();
}

// The filter bar's options: shown from the cache while under six hours old,
// asked again once half an hour old.
void loadFilterOptions(AppState& s, int32_t generation) {
    AppState* state = &s;
    const std::string key = "/filter/options";
    bool request = true;
    if (const CacheEntry* entry = s.responseCache.find(key)) {
        // Age in seconds. At 600 the cached options are enough; at 3600 they are shown and asked
        // for again; at 30000 they are passed over and the reply has to bring them.
        double age = static_cast<double>(tickCount()) / 1000.0 - entry->storedAt;
        if (age < kFilterOptionsKept) {
            s.page.data3 = entry->data;
            request = age >= kFilterOptionsFresh;
        }
    }
    if (!request) return;
    // The reply arrives after this function has returned, so key and generation are captured by
    // value; the state is held by pointer and must outlive the request.
    apiRequest("GET", key, {}, {}, [state, generation, key](ApiResponse r) {
        onFilterOptionsLoaded(state, generation, key, r);
    });
}

}  // namespace

void loadFilter(AppState& s) {
    // Page numbers start at 1, so page 3 asks for offset 48.
    ApiParams params{{"limit", "24"},
                     {"offset", std::to_string(int64_t{24} * (s.page.pageNumber - 1))}};
    for (const auto& [key, value] : s.page.filters) {
        // A filter never replaces the paging parameters.
        if (!value.empty() && key != "limit" && key != "offset") params[key] = value;
    }
    fetchCached(&s, s.page.pageGeneration, "/filter", params, 1, 180, ReplyScope::Shared);
    // Fetched apart from the titles, so either can arrive or fail without the other.
    loadFilterOptions(s, s.page.pageGeneration);
}

}  // namespace qv::pages
