// The watch history: one card per watched title (poster, name, the episode
// and position reached, the last watch time) with a "删除" button, in up to
// four columns of at least 380, and the pager. A card opens the title's
// detail page, where playback resumes; the button removes the record.
#include <algorithm>
#include <string>
#include <vector>
#include <cmath>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/history_page.h"
#include "native/windows/app/pages/page_loads.h"
#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

namespace {

constexpr float kCardHeight = 98;
constexpr float kGap = 10;
constexpr int32_t kRecordsPerPage = 24;

std::vector<JsonValue> historyRecords(const JsonValue& data) {
    const JsonValue& records = data.member("records");
    return records.isArray() ? records.asArray() : data.items();
}

// Columns: more while there are records for them, at most four, and the
// cards stay at least 380 wide.
int32_t historyColumns(PagePainter& p, int32_t records) {
    int32_t columns = 1;
    while (columns < records && columns < 4 &&
           (p.width - p.dip(kGap) * static_cast<float>(columns)) /
                   static_cast<float>(columns + 1) >=
               p.dip(380)) {
        ++columns;
    }
    return columns;
}

std::string progressText(const JsonValue& record) {
    std::string text;
    int32_t episode = record.member("episode").asInt();
    if (episode >= 2) text += "第" + std::to_string(episode) + "集 · ";
    text += "看到 " + formatDuration(record.member("position").asNumber());
    std::string when = record.member("update_time").asString();
    if (!when.empty()) text += " · " + formatDateTime(when);
    return text;
}

void paintRecord(PagePainter& p, const JsonValue& record, int32_t index, float x, float y, float w,
                 float buttonWidth) {
    const JsonValue& vod = record.member("vod");
    int32_t vodId = record.member("vod_id").asInt();
    Rect card = p.contentRect(x, y, w, p.dip(kCardHeight));
    p.fillRoundRect(card, kCard, p.dip(12));
    p.strokeRoundRect(card, kBorder, p.dip(12), 1);
    p.drawPoster(vod.member("vod_pic").asString(),
                 p.contentRect(x + p.dip(10), y + p.dip(10), p.dip(56), p.dip(78)), p.dip(6));

    std::string name = vod.member("vod_name").asString();
    if (trimCopy(name).empty()) name = "影片 #" + std::to_string(vodId);
    float textX = x + p.dip(78);
    float buttonX = x + w - p.dip(10) - buttonWidth;
    float textW = std::max(buttonX - p.dip(12) - textX, p.dip(40));
    p.drawText(p.contentRect(textX, y + p.dip(28), textW, p.dip(20)), name, kLight, p.dip(14),
               true);
    p.drawText(p.contentRect(textX, y + p.dip(54), textW, p.dip(16)), progressText(record), kGrey,
               p.dip(12));

    auto slot = [](const regions::Range& range, int32_t i) {
        return range[std::min(i, range.count - 1)];
    };
    p.addRegion(card, Action(ActionKind::OpenVideo, vodId), slot(regions::kHistoryCards, index));
    // Registered after the card, so it takes the click where the two overlap.
    int32_t episode = std::max(record.member("episode").asInt(), 1);
    p.drawButton(buttonX, y + p.dip(35), buttonWidth, p.dip(28), "删除", ButtonStyle::Text,
                 Action(ActionKind::DeleteHistory, vodId, episode),
                 slot(regions::kHistoryDelete, index));
}

}  // namespace

void paintHistoryPage(PagePainter& p) {
    const UiState& page = p.app->page;
    p.drawPageTitle("观看历史", "");
    std::vector<JsonValue> records = historyRecords(page.data1);
    if (records.empty()) {
        if (page.pageLoading) {
            p.drawLoadingLine();
        } else {
            p.drawTextCentered(p.contentRect(0, p.cursorY + p.dip(48), p.width, p.dip(20)),
                               "还没有观看记录", kGrey, p.dip(14));
            p.cursorY += p.dip(116);
        }
        return;
    }

    auto count = static_cast<int32_t>(records.size());
    int32_t columns = historyColumns(p, count);
    float w =
        (p.width - static_cast<float>(columns - 1) * p.dip(kGap)) / static_cast<float>(columns);
    float buttonWidth = p.measureText("删除", p.dip(13)) + p.dip(24);
    for (int32_t i = 0; i < count; ++i) {
        float x = static_cast<float>(i % columns) * (w + p.dip(kGap));
        float y = p.cursorY + static_cast<float>(i / columns) * p.dip(kCardHeight + kGap);
        paintRecord(p, records[static_cast<std::size_t>(i)], i, x, y, w, buttonWidth);
    }
    int32_t rows = (count + columns - 1) / columns;
    p.cursorY +=
        static_cast<float>(rows) * p.dip(kCardHeight) + static_cast<float>(rows - 1) * p.dip(kGap);
    p.drawPager(page.pageNumber, page.pageTotal, kRecordsPerPage, false);
}

// ---- the page's load ----------------------------------------------------------------

namespace {

void requestHistoryPage(AppState& s, int32_t generation);

// A later page that came back empty past the last page (its last record was
// deleted, or others were meanwhile) shows the last page instead, as the
// comment pager does; everything else is an ordinary list reply.
void onHistoryLoaded(AppState* state, int32_t generation, const ApiResponse& r) {
    AppState& s = *state;
    if (generation != s.page.pageGeneration) return;
    if (r.succeeded() && s.page.pageNumber > 1 && historyRecords(r.data).empty()) {
        int64_t total = std::max<int64_t>(0, r.data.member("total").asInt64());
        int64_t lastPage = std::max<int64_t>(1, (total + kRecordsPerPage - 1) / kRecordsPerPage);
        if (lastPage < s.page.pageNumber) {
            s.page.pageNumber = static_cast<int32_t>(lastPage);
            requestHistoryPage(s, generation);
            return;
        }
    }
    onListLoaded(state, generation, r);
}

void requestHistoryPage(AppState& s, int32_t generation) {
    AppState* state = &s;
    apiRequest("GET", "/watch-time/history",
               {{"page", std::to_string(s.page.pageNumber)},
                {"per_page", std::to_string(kRecordsPerPage)}},
               {}, [state, generation](ApiResponse r) { onHistoryLoaded(state, generation, r); });
}

}  // namespace

void loadHistory(AppState& s) { requestHistoryPage(s, s.page.pageGeneration); }

}  // namespace qv::pages
