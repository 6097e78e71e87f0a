// The title detail page: the header card, the episodes of the chosen line
// (line chips, ranges of 50, the cell grid), adverts, related titles and the
// comment section.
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

namespace {

constexpr int32_t kEpisodesPerRange = 50;

int32_t episodeNumber(const PlayLine& line, int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(line.episodes.size())) return index + 1;
    int32_t num = line.episodes[static_cast<size_t>(index)].num;
    return num >= 1 ? num : index + 1;
}

bool allAsciiDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void paintEpisodeCell(PagePainter& p, const PlayLine& line, const Rect& cell, int32_t e,
                      int32_t playingIndex, bool vipTitle, int32_t freeEpisodes) {
    auto n = static_cast<int32_t>(line.episodes.size());
    bool playing = e == playingIndex;
    bool hot = p.hovered(cell);
    int32_t number = episodeNumber(line, e);
    bool locked = vipTitle && (freeEpisodes < 1 || freeEpisodes < number);

    p.fillRoundRect(cell, playing ? kPink : kCard, p.dip(4));
    p.strokeRoundRect(cell, (playing || hot) ? kPink : kBorder, p.dip(4), 1);
    const std::string& name = line.episodes[static_cast<size_t>(e)].name;
    std::string label = name;
    if (name.empty() || allAsciiDigits(name)) label = n < 2 ? "正片" : std::to_string(number);
    p.drawTextCentered(Rect{cell.x + p.dip(4), cell.y, cell.width - p.dip(8), cell.height}, label,
                       playing ? kWhite : (hot ? kPink : kLight), p.dip(13), playing);
    if (locked && !playing) {
        float w = p.measureText("VIP", p.dip(8), true) + p.dip(6);
        Rect tag{cell.x + cell.width - w + p.dip(2), cell.y - p.dip(4), w, p.dip(12)};
        p.fillRoundRect(tag, kGold, p.dip(3));
        p.drawTextCentered(tag, "VIP", kGoldText, p.dip(8), true);
    }
    p.addRegion(cell, Action(ActionKind::PlayEpisode, e), regions::kEpisodes[e]);
}

void paintEpisodes(PagePainter& p, const JsonValue& vod, int32_t videoId,
                   const std::vector<PlayLine>& lines) {
    UiState& page = p.app->page;
    AppState& app = *p.app;
    auto lineCount = static_cast<int32_t>(lines.size());
    int32_t sel = std::clamp(page.detailLine, 0, lineCount - 1);
    const PlayLine& line = lines[static_cast<size_t>(sel)];
    auto n = static_cast<int32_t>(line.episodes.size());

    float t = p.drawInlineTitle("选集", std::to_string(n) + " 集");
    if (lineCount > 1) {
        float gap = p.dip(6);
        float sum = 0;
        for (const PlayLine& l : lines) sum += p.measureText(l.name, p.dip(13)) + p.dip(24);
        sum += gap * static_cast<float>(lineCount - 1);
        float x = std::max(p.width - sum, 0.3f * p.width);
        float y = p.cursorY + (t - p.dip(28)) / 2;
        for (int32_t i = 0; i < lineCount; ++i) {
            x += p.drawChipAt(x, y, lines[static_cast<size_t>(i)].name, i == sel,
                              Action(ActionKind::SelectLine, i), regions::kPlayLines[i]) +
                 gap;
        }
    }
    p.cursorY += t + p.dip(12);

    int32_t playingIndex = -1;
    if (app.playbackOpen && app.playingVodId == videoId && app.lineIndex == sel) {
        playingIndex = app.episodeIndex;
    }
    // Show the range holding the playing episode, once per newly playing episode.
    if (playingIndex >= 0 && playingIndex != page.rangeSyncedEpisode) {
        page.rangeSyncedEpisode = playingIndex;
        page.episodeRange =
            (page.episodesReversed ? n - playingIndex - 1 : playingIndex) / kEpisodesPerRange;
    }
    int32_t ranges = n <= kEpisodesPerRange ? 1 : (n + kEpisodesPerRange - 1) / kEpisodesPerRange;
    int32_t range = std::clamp(page.episodeRange, 0, ranges - 1);
    bool reversed = page.episodesReversed;

    if (n >= 2) {
        const char* toggleText = reversed ? "↑ 正序" : "↓ 倒序";
        float tw = p.measureText(toggleText, p.dip(13)) + p.dip(4);
        Rect toggle = p.contentRect(p.width - tw, p.cursorY, tw, p.dip(28));
        p.drawTextAligned(toggle, toggleText, p.hovered(toggle) ? kPink : kSecondary, p.dip(13), 2);
        p.addRegion(toggle, Action(ActionKind::ReverseEpisodes), regions::kReverseEpisodes);
        if (ranges > 1) {
            float x = 0;
            float limit = p.width - tw - p.dip(12);
            for (int32_t j = 0; j < ranges; ++j) {
                int32_t lo = kEpisodesPerRange * j;
                int32_t hi = std::min(n, lo + kEpisodesPerRange);
                int32_t a = reversed ? episodeNumber(line, n - 1 - lo) : episodeNumber(line, lo);
                int32_t b = reversed ? episodeNumber(line, n - hi) : episodeNumber(line, hi - 1);
                std::string label = std::to_string(a) + "-" + std::to_string(b);
                float w = p.measureText(label, p.dip(13)) + p.dip(24);
                if (x + w > limit) break;
                p.drawChipAt(x, p.cursorY, label, j == range, Action(ActionKind::Page, j, 1),
                             regions::kEpisodeRanges[j]);
                x += w + p.dip(6);
            }
        }
        p.cursorY += p.dip(28 + 10);
    }

    bool vipTitle = vod.firstPresent("is_vip", "isvip").asBool() &&
                    !vod.firstPresent("limit_free", "limitfree").asBool();
    int32_t freeEpisodes = vod.member("play_rule").member("free_episodes").asInt();

    int32_t firstPos = kEpisodesPerRange * range;
    int32_t endPos = std::min(n, firstPos + kEpisodesPerRange);
    int32_t count = std::max(0, endPos - firstPos);
    float gap = p.dip(8);
    auto columns = std::max(1, static_cast<int32_t>(std::floor((p.width + gap) / p.dip(64))));
    float cw = (p.width - static_cast<float>(columns - 1) * gap) / static_cast<float>(columns);
    float ch = p.dip(36);
    for (int32_t s = firstPos; s < endPos; ++s) {
        int32_t k = s - firstPos;
        Rect cell = p.contentRect(static_cast<float>(k % columns) * (cw + gap),
                                  p.cursorY + static_cast<float>(k / columns) * p.dip(44), cw, ch);
        // Only cells in the visible page area are drawn and recorded.
        bool visible = p.originX < cell.x + cell.width && cell.x < p.originX + p.viewWidth &&
                       p.originY < cell.y + cell.height && cell.y < p.originY + p.viewHeight;
        if (!visible) continue;
        int32_t e = reversed ? n - 1 - s : s;
        paintEpisodeCell(p, line, cell, e, playingIndex, vipTitle, freeEpisodes);
    }
    int32_t rows = (count + columns - 1) / columns;
    if (rows > 0) p.cursorY += static_cast<float>(rows) * ch + static_cast<float>(rows - 1) * gap;
}

bool hasImageAd(const JsonValue& ads) {
    for (const JsonValue& ad : ads.asArray()) {
        const JsonValue& image = ad.member("image");
        if (image.isString() && !image.asString().empty()) return true;
    }
    return false;
}

}  // namespace

void paintDetailPage(PagePainter& p) {
    UiState& page = p.app->page;
    const JsonValue& data = page.data1;
    const JsonValue& vod = data.member("vod_info");
    if (page.pageLoading) {
        if (vod.isNull()) {
            p.drawLoadingLine();
            return;
        }
    } else if (!page.pageError.empty()) {
        if (vod.isNull()) {
            p.drawErrorRow(page.pageError);
            return;
        }
    } else if (vod.isNull()) {
        p.drawEmptyNote("影片不存在");
        return;
    }

    int32_t ownId = vod.member("id").asInt();
    int32_t id = ownId > 0 ? ownId : p.app->route.extra;
    p.cursorY += p.dip(8);
    paintDetailHeader(p, vod, id);
    p.cursorY += p.dip(28);

    std::vector<PlayLine> lines = parsePlayLines(vod);
    if (lines.empty()) {
        p.drawTextCentered(p.contentRect(0, p.cursorY + p.dip(48), p.width, p.dip(20)),
                           "暂无播放资源", kGrey, p.dip(14));
        p.cursorY += p.dip(116);
    } else {
        paintEpisodes(p, vod, id, lines);
    }
    p.cursorY += p.dip(28);

    const JsonValue& ads = data.member("ads");
    if (hasImageAd(ads)) paintAdBlock(p, ads);

    std::vector<MovieCard> related = parseMovieCards(data.member("related_vods"));
    if (related.size() > 12) related.resize(12);
    if (!related.empty()) {
        p.drawInlineTitle("相关推荐", "");
        p.cursorY += p.dip(32 + 12);
        paintMovieGrid(p, related, false, nullptr, 0);
        p.cursorY += p.dip(20);
    }
    paintComments(p);
}

}  // namespace qv::pages
