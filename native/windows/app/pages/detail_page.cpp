// The title detail page: the header card, the episodes of the chosen line
// (line chips, ranges of 50, the cell grid), adverts, related titles and the
// comment section.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/detail_page.h"
#include "native/windows/app/pages/page_loads.h"
#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

namespace {

// Paints a title's page from the page state and sends the requests that fill it. loadDetail
// captures the page generation, and each reply handler compares it with the current one before it
// touches the state, then asks for a repaint. Painting runs top to bottom along cursorY, so each
// block must advance it before the next one starts. For the episodes, the selected line, the
// playing episode and the range are settled first, because the cells depend on all three.
constexpr int32_t kEpisodesPerRange = 50;

// Uses the episode's own number when it is at least 1, otherwise its position plus one: index 4
// with num 0 gives 5. An index outside the list takes the same fallback instead of reading past
// the vector.
int32_t episodeNumber(const PlayLine& line, int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(line.episodes.size())) return index + 1;
    int32_t num = line.episodes[static_cast<size_t>(index)].num;
    return num >= 1 ? num : index + 1;
}

// True for an empty text as well, since all_of has nothing to reject. The plain range test does
// not depend on the locale and works on the bytes of UTF-8 names.
bool allAsciiDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Here e is the index in the line, not the place on screen, so the action and region id stay with
// the same episode when the order is reversed. It must be a valid index, because the name is read
// without a check.
void paintEpisodeCell(PagePainter& p, const PlayLine& line, const Rect& cell, int32_t e,
                      int32_t playingIndex, const VipLock& lock) {
    auto n = static_cast<int32_t>(line.episodes.size());
    bool playing = e == playingIndex;
    bool hot = p.hovered(cell);
    int32_t number = episodeNumber(line, e);
    // The lock is asked about the shown number, which can differ from the index.
    bool locked = lock.locks(number);

    p.fillRoundRect(cell, playing ? kPink : kCard, p.dip(4));
    p.strokeRoundRect(cell, (playing || hot) ? kPink : kBorder, p.dip(4), 1);
    const std::string& name = line.episodes[static_cast<size_t>(e)].name;
    std::string label = name;
    // Empty or purely numeric names give way to the resolved number, so "01" with num 1 shows as
    // "1". A line with a single such episode shows the feature label instead of a number.
    if (name.empty() || allAsciiDigits(name)) label = n < 2 ? "正片" : std::to_string(number);
    p.drawTextCentered(Rect{cell.x + p.dip(4), cell.y, cell.width - p.dip(8), cell.height}, label,
                       playing ? kWhite : (hot ? kPink : kLight), p.dip(13), playing);
    if (locked && !playing) {
        float w = p.measureText("VIP", p.dip(8), true) + p.dip(6);
        // The tag overlaps the cell's corner: it starts 4 dip above the top edge and ends 2 dip
        // past the right edge.
        Rect tag{cell.x + cell.width - w + p.dip(2), cell.y - p.dip(4), w, p.dip(12)};
        p.fillRoundRect(tag, kGold, p.dip(3));
        p.drawTextCentered(tag, "VIP", kGoldText, p.dip(8), true);
    }
    p.addRegion(cell, Action(ActionKind::PlayEpisode, e), regions::kEpisodes[e]);
}

// Needs at least one line, because the clamp below would otherwise get an upper bound of -1. The
// caller handles the empty case itself.
void paintEpisodes(PagePainter& p, const JsonValue& vod, int32_t videoId,
                   const std::vector<PlayLine>& lines) {
    UiState& page = p.app->page;
    AppState& app = *p.app;
    auto lineCount = static_cast<int32_t>(lines.size());
    // Clamps a local copy, so a detailLine beyond this title's lines still selects an existing
    // one.
    int32_t sel = std::clamp(page.detailLine, 0, lineCount - 1);
    const PlayLine& line = lines[static_cast<size_t>(sel)];
    auto n = static_cast<int32_t>(line.episodes.size());

    float t = p.drawInlineTitle("选集", std::to_string(n) + " 集");
    if (lineCount > 1) {
        float gap = p.dip(6);
        float sum = 0;
        for (const PlayLine& l : lines) sum += p.measureText(l.name, p.dip(13)) + p.dip(24);
        sum += gap * static_cast<float>(lineCount - 1);
        // The chips are right-aligned but never start left of 30% of the width. At width 1000, a
        // sum of 400 starts at 600, while a sum of 900 starts at 300 instead of 100.
        float x = std::max(p.width - sum, 0.3f * p.width);
        float y = p.cursorY + (t - p.dip(28)) / 2;
        for (int32_t i = 0; i < lineCount; ++i) {
            x += p.drawChipAt(x, y, lines[static_cast<size_t>(i)].name, i == sel,
                              Action(ActionKind::SelectLine, i), regions::kPlayLines[i]) +
                 gap;
        }
    }
    // The cursor moves only now because the line chips share the title's row and are centred on
    // its height.
    p.cursorY += t + p.dip(12);

    // Stays -1 unless this very title and line are playing; no cell has that index, so none is
    // highlighted.
    int32_t playingIndex = -1;
    if (app.playbackOpen && app.playingVodId == videoId && app.lineIndex == sel) {
        playingIndex = app.episodeIndex;
    }
    // Show the range holding the playing episode, once per newly playing episode.
    if (playingIndex >= 0 && playingIndex != page.rangeSyncedEpisode) {
        // Remembering the episode keeps later repaints from overriding a range the user picks
        // while it plays.
        page.rangeSyncedEpisode = playingIndex;
        // Ranges count display positions, so a reversed list mirrors the index first. With 120
        // episodes, index 70 lies in range 1, but reversed it is position 49 and lies in range 0.
        page.episodeRange =
            (page.episodesReversed ? n - playingIndex - 1 : playingIndex) / kEpisodesPerRange;
    }
    // Rounds up, so 120 episodes give 169 / 50 = 3 ranges. An empty line still gives 1, which
    // keeps the clamp below valid.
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
            // Range chips share the row with the order toggle and must end 12 dip before it; the
            // first one that would not fit ends the row.
            float limit = p.width - tw - p.dip(12);
            for (int32_t j = 0; j < ranges; ++j) {
                int32_t lo = kEpisodesPerRange * j;
                int32_t hi = std::min(n, lo + kEpisodesPerRange);
                // Labels run in display order. For 120 episodes numbered by position, the first
                // range reads 1-50, or 120-71 when reversed, and the last reversed range reads
                // 20-1.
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

    const VipLock lock = vipLockOf(vod);

    // These bounds are display positions, not episode indices. Range 2 of 120 episodes covers
    // positions 100 to 119, so count is 20.
    int32_t firstPos = kEpisodesPerRange * range;
    int32_t endPos = std::min(n, firstPos + kEpisodesPerRange);
    int32_t count = std::max(0, endPos - firstPos);
    float gap = p.dip(8);
    // Each column takes 56 dip plus an 8 dip gap, and the added gap makes up for the last column
    // having none. A width of 632 dip gives 640 / 64 = 10 columns; any remainder widens the cells.
    auto columns = std::max(1, static_cast<int32_t>(std::floor((p.width + gap) / p.dip(64))));
    float cw = (p.width - static_cast<float>(columns - 1) * gap) / static_cast<float>(columns);
    float ch = p.dip(36);
    for (int32_t s = firstPos; s < endPos; ++s) {
        int32_t k = s - firstPos;
        // The row step of 44 dip is the 36 dip cell height plus the 8 dip gap, and must match the
        // height added after the loop.
        Rect cell = p.contentRect(static_cast<float>(k % columns) * (cw + gap),
                                  p.cursorY + static_cast<float>(k / columns) * p.dip(44), cw, ch);
        // Only cells in the visible page area are drawn and recorded.
        bool visible = p.originX < cell.x + cell.width && cell.x < p.originX + p.viewWidth &&
                       p.originY < cell.y + cell.height && cell.y < p.originY + p.viewHeight;
        if (!visible) continue;
        // Turns the display position into the episode index; with 120 episodes reversed, position
        // 0 is index 119.
        int32_t e = reversed ? n - 1 - s : s;
        paintEpisodeCell(p, line, cell, e, playingIndex, lock);
    }
    // Rows come from the full count, not from the cells drawn, so the page height stays the same
    // while scrolling. Twenty cells in 10 columns take 2 rows, or 2 x 36 + 8 = 80 dip.
    int32_t rows = (count + columns - 1) / columns;
    if (rows > 0) p.cursorY += static_cast<float>(rows) * ch + static_cast<float>(rows - 1) * gap;
}

// Lets the caller leave out the advert block when no entry has a non-empty image text.
bool hasImageAd(const JsonValue& ads) {
    for (const JsonValue& ad : ads.asArray()) {
        const JsonValue& image = ad.member("image");
        if (image.isString() && !image.asString().empty()) return true;
    }
    return false;
}

}  // namespace

// A title already in data1 keeps being painted during a load or after an error. The loading line,
// error row and empty note appear only when there is no vod_info to show.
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
    // Falls back to the id in the route when the reply has no positive one. The episode block
    // compares this id with the playing title.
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

// ---- the page's load ----------------------------------------------------------------

namespace {

// The generation was captured when the request was sent, so a difference means the page state now
// belongs to another load.
bool stale(const AppState& s, int32_t generation) { return generation != s.page.pageGeneration; }

// The decimal integer at the start of a text (leading digits; 0 when none).
int32_t leadingDigits(const std::string& text) {
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        // Capping at every step keeps v * 10 within 64 bits however long the digit run is. "12abc"
        // gives 12 and "-3" gives 0.
        v = std::min<int64_t>(v * 10 + (c - '0'), INT32_MAX);
    }
    return static_cast<int32_t>(v);
}

// Unlike the other handlers here, this one passes a failure on to handlePageResponse, since the
// page depends on this reply.
void onMovieLoaded(AppState* state, int32_t generation, const ApiResponse& r) {
    AppState& s = *state;
    if (stale(s, generation)) return;
    if (!r.succeeded()) return handlePageResponse(s, generation, r);
    s.page.data1 = r.data;
    s.page.pageLoading = false;
    // The page opens on the line being played.
    if (s.playbackOpen && s.playingVodId == s.route.extra) s.page.detailLine = s.lineIndex;
    s.repaint();
    // Sent only after a current, successful load, and without a reply handler.
    apiRequest("POST", "/vods/" + std::to_string(s.route.extra) + "/hits", {}, "{}", {});
}

// Accepts the vote as a word or as a number. Any other value clears it, while a failed request
// leaves it as it was.
void onVoteChecked(AppState* state, int32_t generation, const ApiResponse& r) {
    AppState& s = *state;
    if (stale(s, generation) || !r.succeeded()) return;
    std::string vote = replyText(r.data.firstPresent("vote_type", "type"));
    if (vote == "like" || vote == "1") {
        s.page.myVote = "like";
    } else if (vote == "dislike" || vote == "2" || vote == "-1") {
        s.page.myVote = "dislike";
    } else {
        s.page.myVote.clear();
    }
    s.repaint();
}

void onMyRatingLoaded(AppState* state, int32_t generation, const ApiResponse& r) {
    AppState& s = *state;
    if (stale(s, generation) || !r.succeeded()) return;
    double rounded = std::round(r.data.firstPresent("rating", "score").asNumber());
    // The finite check must come before the clamp, which would let NaN through to an undefined
    // integer cast. A score of 4.5 rounds to 5.
    s.page.myRating = std::isfinite(rounded)
                          ? static_cast<int32_t>(std::clamp(rounded, -2147483648.0, 2147483647.0))
                          : 0;
    s.repaint();
}

void onFavoriteChecked(AppState* state, int32_t generation, const ApiResponse& r) {
    AppState& s = *state;
    if (stale(s, generation) || !r.succeeded()) return;
    bool favorite = r.data.firstPresent("is_favorite", "favorited", "exists").asBool();
    // A bare true counts as well.
    if (!favorite) favorite = r.data.asBool();
    s.page.isFavorite = favorite;
    s.repaint();
}

// The episode watched last with a position; on equal times the higher one.
void onEpisodeProgressLoaded(AppState* state, int32_t generation, const std::string& videoId,
                             const ApiResponse& r) {
    AppState& s = *state;
    if (stale(s, generation) || !r.succeeded()) return;
    int32_t bestEpisode = 0;
    std::string bestTime;
    double bestPosition = 0;
    for (const auto& [key, entry] : r.data.member(videoId).asObject()) {
        int32_t episode = leadingDigits(key);
        std::string time = entry.member("update_time").asString();
        // Times are compared as text, character by character. A best of 0 means nothing usable was
        // found yet, so the next entry replaces it.
        bool better =
            bestEpisode == 0 || time > bestTime || (time == bestTime && episode > bestEpisode);
        if (!better) continue;
        bestEpisode = episode;
        bestTime = time;
        bestPosition = entry.member("position").asNumber();
    }
    if (bestEpisode >= 1 && bestPosition > 0) {
        s.page.resumeEpisode = bestEpisode;
        s.page.resumePosition = bestPosition;
        s.repaint();
    }
}

}  // namespace

// The callbacks keep a raw pointer to the state, so it must outlive the requests. The generation
// is read once and shared by them all.
void loadDetail(AppState& s) {
    AppState* state = &s;
    int32_t g = s.page.pageGeneration;
    const std::string id = std::to_string(s.route.extra);
    apiRequest("GET", "/movie/" + id, {}, {},
               [state, g](ApiResponse r) { onMovieLoaded(state, g, r); });
    s.loadComments(g);
    // The requests below concern the user's own favourite, vote, rating and progress, so a guest's
    // page stops at the title and comments.
    if (!s.isLoggedIn()) return;
    apiRequest("GET", "/favorites/check/" + id, {}, {},
               [state, g](ApiResponse r) { onFavoriteChecked(state, g, r); });
    apiRequest("GET", "/votes/check", {{"target_type", "vod"}, {"target_id", id}}, {},
               [state, g](ApiResponse r) { onVoteChecked(state, g, r); });
    apiRequest("GET", "/ratings/vod/" + id + "/my-rating", {}, {},
               [state, g](ApiResponse r) { onMyRatingLoaded(state, g, r); });
    // For title 12 the body is {"vod_ids":[12]}. The reply is keyed by the id as text, which is
    // why the callback also captures id.
    JsonValue ids = makeJsonArray();
    appendJsonElement(ids, makeJsonInteger(s.route.extra));
    JsonValue body = makeJsonObject();
    setJsonMember(body, "vod_ids", ids);
    apiRequest("POST", "/watch-time/batch-progress", {}, body.toJson(),
               [state, g, id](ApiResponse r) { onEpisodeProgressLoaded(state, g, id, r); });
}

}  // namespace qv::pages
