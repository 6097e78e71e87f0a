// The one poster-card grid of the program (home modules, channel rankings,
// search results, filter results, favourites, related titles, playlists):
// poster with corner badges, an episode and rating strip over the poster's
// foot, title and second line, hover outline, one region per card.
//
// Sections: badges | card parts | paintMovieGrid
#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/shell/base/text_helpers.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

namespace {

constexpr Color kAmber = 0xff20b0ff;  // #FFB020

// The service sends ratings as text; "8.5" shows as it is, "0", "" or
// anything that is not a number shows nothing.
bool ratingShown(const std::string& text) {
    double v = 0;
    const char* end = text.data() + text.size();
    auto res = std::from_chars(text.data(), end, v);
    return res.ec == std::errc() && v > 0;
}

// ---- card parts -------------------------------------------------------------------

bool isFilm(const MovieCard& c) {
    return c.classify_id == 1 || (c.classify_id == 0 && c.parent_id == 1);
}

bool isSeries(const MovieCard& c) { return !isFilm(c) && (c.classify_id > 1 || c.parent_id >= 2); }

void paintTopBadges(PagePainter& p, const MovieCard& card, float x, float y, float w) {
    float space = w - p.dip(16);
    if (card.is_vip) {
        paintCardBadge(p, Rect{x + p.dip(8), y + p.dip(10), p.dip(32), p.dip(16)}, "VIP", true,
                       p.dip(10));
        space -= p.dip(38);
    } else if (card.limit_free) {
        Rect r{x + p.dip(8), y + p.dip(8), p.dip(40), p.dip(20)};
        p.fillRoundRect(r, withAlpha(kPink, 230), p.dip(4));
        p.drawTextCentered(r, "限免", kWhite, p.dip(12), true);
        space -= p.dip(46);
    }
    if (card.tags.empty() || space < p.dip(24)) return;
    std::string tag = trimCopy(card.tags.front());
    if (tag.empty()) return;
    float right = x + w - p.dip(8);
    if (tag == "4K" || tag == "4k") {
        float bw = std::min(p.measureText(tag, p.dip(10), true) + p.dip(8), space);
        paintCardBadge(p, Rect{right - bw, y + p.dip(10), bw, p.dip(16)}, tag, false, p.dip(10));
        return;
    }
    float bw = std::min(p.measureText(tag, p.dip(12)) + p.dip(12), space);
    Rect r{right - bw, y + p.dip(8), bw, p.dip(20)};
    p.fillRoundRect(r, withAlpha(kBlack, 179), p.dip(4));
    p.drawTextCentered(Rect{r.x + p.dip(6), r.y, r.width - p.dip(12), r.height}, tag, kLight,
                       p.dip(12));
}

std::string episodeText(const MovieCard& c) {
    if (c.updated_episodes < 1) return {};
    if (c.vod_total > 0 && c.updated_episodes >= c.vod_total) {
        return "全" + std::to_string(c.vod_total) + "集";
    }
    return "更新至" + std::to_string(c.updated_episodes) + "集";
}

void paintBottomStrip(PagePainter& p, const MovieCard& card, float x, float bandTop, float w) {
    std::string episodes = episodeText(card);
    bool rated = ratingShown(card.rating);
    if (episodes.empty() && !rated) return;
    float band = p.dip(28);
    p.fillGradientRoundRect(Rect{x, bandTop, w, band}, withAlpha(kBlack, 0), withAlpha(kBlack, 200),
                            GradientMode::Vertical, 0);
    if (!episodes.empty()) {
        float boxW = 0.62f * w;
        if (isSeries(card)) {
            float pillW = std::min(p.measureText(episodes, p.dip(11), true) + p.dip(16), boxW);
            Rect pill{x + p.dip(6), bandTop + (band - p.dip(18)) / 2, pillW, p.dip(18)};
            p.fillRoundRect(pill, withAlpha(kBlack, 166), p.dip(9));
            p.strokeRoundRect(pill, kAmber, p.dip(9), std::max(p.scale, 1.0f));
            p.drawTextCentered(pill, episodes, kAmber, p.dip(11), true);
        } else {
            p.drawText(Rect{x + p.dip(6), bandTop, boxW, band}, episodes, withAlpha(kWhite, 230),
                       p.dip(11));
        }
    }
    if (rated) {
        p.drawTextAligned(Rect{x + 0.55f * w, bandTop, 0.4f * w, band}, card.rating, kGold,
                          p.dip(13), 2, true);
    }
}

std::string secondLine(const MovieCard& card, const std::vector<std::string>* labels,
                       size_t index) {
    if (labels && index < labels->size() && !(*labels)[index].empty()) return (*labels)[index];
    std::vector<std::string> parts;
    if (card.year >= 1) parts.push_back(std::to_string(card.year));
    int tags = 0;
    for (const std::string& tag : card.tags) {
        if (tags == 2) break;
        if (tag.empty()) continue;
        parts.push_back(tag);
        ++tags;
    }
    if (parts.empty()) return " ";
    return joined(parts, " · ");
}

}  // namespace

// ---- badges -----------------------------------------------------------------------

void paintCardBadge(PagePainter& p, const Rect& r, std::string_view text, bool vipStyle,
                    float fontSize) {
    Rect area{r.x, r.y, std::max(0.0f, r.width), std::max(0.0f, r.height)};
    float radius = p.dip(vipStyle ? 5 : 3);
    PageBrush brush = vipStyle ? PageBrush::linear(area, 0xff47e0fd, 0xff08b3ea,
                                                   0xff0c58ea,  // #FDE047 #EAB308 #EA580C
                                                   GradientMode::ForwardDiagonal)
                               : PageBrush::linear(area, 0xfff6823b, 0xffd4b606,
                                                   0xffeb6325,  // #3B82F6 #06B6D4 #2563EB
                                                   GradientMode::Horizontal);
    p.fillRoundRectBrush(area, brush, radius);
    p.strokeRoundRect(area, withAlpha(kWhite, 75), radius, 1);
    p.drawTextCentered(Rect{r.x, r.y + p.dip(1), r.width, r.height}, text, withAlpha(kBlack, 80),
                       fontSize, true);
    p.drawTextCentered(r, text, kWhite, fontSize, true);
}

// ---- paintMovieGrid ---------------------------------------------------------------

void paintMovieGrid(PagePainter& p, const std::vector<MovieCard>& cards, bool trim,
                    const std::vector<std::string>* captions, float largestCardWidth) {
    if (cards.empty()) {
        p.drawEmptyNote("暂无内容");
        return;
    }
    const float gap = p.dip(18);
    auto count = static_cast<int32_t>(cards.size());
    int32_t columns = gridColumnCount(p.width, p.dip(150), gap, count, largestCardWidth);
    float w = (p.width - static_cast<float>(columns - 1) * gap) / static_cast<float>(columns);
    if (largestCardWidth > 0) w = std::min(w, largestCardWidth);
    const float ph = 1.5f * w;
    const float pitch = ph + p.dip(68);

    // A row of one or two cards under full rows looks like a mistake in a
    // strip; those cards are left out where the caller asks.
    int32_t drawn = count;
    int32_t rest = count % columns;
    if (trim && columns != 1 && count >= columns && (rest == 1 || rest == 2)) drawn -= rest;

    const float viewTop = p.originY;
    const float viewBottom = p.originY + p.viewHeight;
    for (int32_t i = 0; i < drawn; ++i) {
        const MovieCard& card = cards[static_cast<size_t>(i)];
        float cx = static_cast<float>(i % columns) * (w + gap);
        float cy = p.cursorY + static_cast<float>(i / columns) * pitch;
        Rect poster = p.contentRect(cx, cy, w, ph);
        float x = poster.x;
        float y = poster.y;
        bool hot =
            p.mouseX >= x && p.mouseX < x + w && p.mouseY >= y && p.mouseY < y + ph + p.dip(40);

        // A card wholly outside the visible band draws nothing (its region
        // would be dropped too); long grids then cost what is on screen.
        if (y > viewBottom || y + ph + p.dip(46) < viewTop) continue;

        p.drawPoster(card.picture, poster, p.dip(10));
        bool bandVisible = y + p.dip(28) > viewTop && y + p.dip(8) < viewBottom;
        bool cardVisible = x + w > p.originX && x < p.originX + p.viewWidth;
        if (bandVisible && cardVisible) paintTopBadges(p, card, x, y, w);
        paintBottomStrip(p, card, x, y + ph - p.dip(28), w);
        if (hot) p.strokeRoundRect(poster, kPink, p.dip(10), 2);

        std::string title = card.title.empty() ? "影片 #" + std::to_string(card.id) : card.title;
        p.drawText(Rect{x, y + ph + p.dip(6), w, p.dip(20)}, title, hot ? kPink : kLight, p.dip(14),
                   true);
        p.drawText(Rect{x, y + ph + p.dip(26), w, p.dip(16)},
                   secondLine(card, captions, static_cast<size_t>(i)), kGrey, p.dip(12));
        p.addRegion(Rect{x, y, w, ph + p.dip(46)}, Action(ActionKind::OpenVideo, card.id),
                    regions::kMovieCards.folded(card.id));
    }

    int32_t rows = (drawn + columns - 1) / columns;
    float lastTop = p.cursorY + static_cast<float>(rows - 1) * pitch;
    bool fullLastRow = drawn % columns == 0;
    p.cursorY = lastTop + ph + p.dip(fullLastRow ? 68 : 54);
}

}  // namespace qv::pages
