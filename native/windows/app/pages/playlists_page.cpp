// The playlists page: the "全部"/"我的" tabs, the new-playlist button, a grid
// of cards with a mosaic of up to four covers, and a numbered pager.
//
// Sections: rules | card | pager | page
#include "native/windows/app/pages/playlists_page.h"

#include <algorithm>
#include <cmath>
#include <string>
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

// ---- rules -----------------------------------------------------------------------------

std::vector<int32_t> pagerEntries(int32_t page, int32_t pages) {
    // Page numbers in rising order, with 0 standing for a gap. Page 5 of 10 gives 1 0 4 5 6 0 10,
    // page 2 of 10 gives 1 2 3 0 10, and page 10 of 10 gives 1 0 9 10.
    std::vector<int32_t> out;
    if (pages < 1) return out;
    // Comes after the check for no pages, since std::clamp requires the lower bound not to exceed
    // the upper one.
    page = std::clamp(page, 1, pages);
    // Never the same page twice, whatever the current page is.
    auto add = [&](int32_t n) {
        // Looks back past the 0 marks to the last real number and accepts only a larger one. On
        // the last page this drops the closing add(pages), whose number is already in the list.
        int32_t last = 0;
        for (auto it = out.rbegin(); it != out.rend(); ++it) {
            if (*it > 0) {
                last = *it;
                break;
            }
        }
        if (n > last && n <= pages) out.push_back(n);
    };
    if (pages <= 7) {
        for (int32_t n = 1; n <= pages; ++n) out.push_back(n);
        return out;
    }
    add(1);
    if (page >= 4) {
        out.push_back(0);
        add(page - 1);
        add(page);
        // When the next page is the last one, it is left to the closing add(pages).
        if (page + 1 < pages) add(page + 1);
    } else {
        for (int32_t n = 2; n <= page + 1; ++n) add(n);
    }
    // A gap mark is needed only if pages lie between the next page and the last: on page 7 of 10
    // it stands for page 9, on page 8 the numbers 9 and 10 already adjoin.
    if (page < pages - 2) out.push_back(0);
    add(pages);
    return out;
}

int32_t playlistPages(const JsonValue& reply) {
    int64_t total = reply.member("total").asInt();
    // Rounds up: 48 entries give 2 pages, 49 give 3. The 24 must equal the per_page value sent by
    // loadPlaylists. The sum is 64 bits wide, so adding 23 cannot overflow.
    if (total >= 1) return static_cast<int32_t>((total + 23) / 24);
    return reply.member("total_pages").asInt();
}

// Collects at most four images in the order of the elements. Elements without an image are passed
// over and do not use up one of the four places.
std::vector<std::string> playlistImages(const JsonValue& playlist) {
    std::vector<std::string> images;
    JsonValue elements = playlist.firstPresent("cover_items", "vods");
    for (const JsonValue& e : elements.asArray()) {
        if (images.size() == 4) break;
        std::string image;
        for (const char* key : {"cover", "poster"}) {
            const JsonValue& v = e.member(key);
            // A null or empty "cover" lets "poster" be tried; any other value ends the search for
            // this element.
            if (v.isNull() || (v.isString() && v.asString().empty())) continue;
            image = v.asString();
            break;
        }
        if (!image.empty()) images.push_back(image);
    }
    // The playlist's own cover is a substitute for the case that no element supplied an image; it
    // is not mixed with theirs.
    if (images.empty()) {
        std::string cover = playlist.member("cover").asString();
        if (!cover.empty()) images.push_back(cover);
    }
    return images;
}

// ---- card ------------------------------------------------------------------------------

namespace {

std::string firstPresentText(const JsonValue& v, const char* a, const char* b) {
    return v.firstPresent(a, b).asString();
}

// r spans the cover and the line under it: the caller's height is coverHeight plus 26 dip, here
// used as an 8 dip gap and an 18 dip row. Changing one side needs the other changed too.
void paintPlaylistCard(PagePainter& p, const Rect& r, float coverHeight, const JsonValue& pl,
                       int32_t index) {
    bool hot = p.hovered(r);
    Rect cover{r.x, r.y, r.width, coverHeight};
    p.fillRoundRect(cover, kCard, p.dip(12));
    std::vector<std::string> images = playlistImages(pl);
    if (images.empty()) {
        p.drawGlyph(u'\uE8FD', cover, kGrey, p.dip(34));
    } else {
        // One unit is kept free between the halves for the seam: a width of 201 gives quarters of
        // 100, the right one starting at 101.
        float qw = (r.width - 1) / 2, qh = (coverHeight - 1) / 2;
        for (std::size_t q = 0; q < 4; ++q) {
            // q % 2 picks the column and q / 2 the row, so image 0 is at the top left and image 3
            // at the bottom right.
            Rect quarter{cover.x + (q % 2 ? qw + 1 : 0), cover.y + (q / 2 ? qh + 1 : 0), qw, qh};
            p.fillRoundRect(quarter, kCard, 0);
            if (q < images.size()) p.drawPoster(images[q], quarter, 0);
        }
        if (images.size() >= 2) {
            p.fillRoundRect(Rect{cover.x + qw, cover.y, 1, coverHeight}, kPage, 0);
            p.fillRoundRect(Rect{cover.x, cover.y + qh, r.width, 1}, kPage, 0);
        }
    }
    // The fade behind the title is made of two gradients that meet at 38, so there is no visible
    // step between them; the lower one darkens much faster. On a low cover the band shrinks to the
    // cover's height.
    float band = std::min(p.dip(86), coverHeight);
    float bandTop = cover.y + coverHeight - band;
    p.fillGradientRoundRect(Rect{cover.x, bandTop, r.width, band / 2}, rgb(0x000000, 0),
                            rgb(0x000000, 38), GradientMode::Vertical, 0);
    p.fillGradientRoundRect(Rect{cover.x, bandTop + band / 2, r.width, band / 2}, rgb(0x000000, 38),
                            rgb(0x000000, 209), GradientMode::Vertical, 0);

    std::string title =
        firstNonBlank({pl.member("title").asString(), pl.member("name").asString()});
    if (title.empty()) title = "无标题";
    std::string description = pl.member("description").asString();
    bool described = !trimCopy(description).empty();
    // 30 dip leaves room for a 3 dip gap, the 15 dip description line and a 12 dip margin. Without
    // a description only the margin remains and the title moves down.
    float titleBottom = cover.y + coverHeight - p.dip(described ? 30 : 12);
    Rect titleBox{r.x + p.dip(12), titleBottom - p.dip(20), r.width - p.dip(24), p.dip(20)};
    p.drawText(titleBox, title, hot ? kPink : kWhite, p.dip(15), true);
    if (described) {
        p.drawText(Rect{titleBox.x, titleBottom + p.dip(3), titleBox.width, p.dip(15)}, description,
                   rgb(0xFFFFFF, 184), p.dip(11));
    }

    std::string count = std::to_string(pl.firstPresent("item_count", "vod_count").asInt()) + " 部";
    // 32 dip is 8 of padding, a 12 dip glyph, a 4 dip gap and 8 of padding after the text.
    float bw = p.dip(32) + p.measureText(count, p.dip(11), true);
    Rect badge{cover.x + r.width - p.dip(10) - bw, cover.y + p.dip(10), bw, p.dip(22)};
    p.fillRoundRect(badge, rgb(0x000000, 178), p.dip(8));
    p.drawGlyph(u'\uE714', Rect{badge.x + p.dip(8), badge.y, p.dip(12), badge.height}, kWhite,
                p.dip(11));
    p.drawText(Rect{badge.x + p.dip(24), badge.y, bw - p.dip(24), badge.height}, count, kWhite,
               p.dip(11), true);

    float my = cover.y + coverHeight + p.dip(8);
    std::string owner = firstPresentText(pl, "user_name", "username");
    if (trimCopy(owner).empty()) owner = "匿名";
    p.drawGlyph(u'\uE77B', Rect{r.x, my, p.dip(12), p.dip(18)}, kGrey, p.dip(11));
    // The name takes its measured width, capped at 45% of the card so the view count after it
    // keeps its place. On a card 200 wide at scale 1, a name of 60 gets 62 and one of 150 gets 90.
    float ow =
        std::min(std::max(0.45f * r.width, p.dip(30)), p.measureText(owner, p.dip(12)) + p.dip(2));
    p.drawText(Rect{r.x + p.dip(16), my, ow, p.dip(18)}, owner, kGrey, p.dip(12));
    float vx = r.x + p.dip(16) + ow + p.dip(10);
    p.drawGlyph(u'\uE7B3', Rect{vx, my, p.dip(12), p.dip(18)}, kGrey, p.dip(11));
    p.drawText(Rect{vx + p.dip(16), my, p.dip(60), p.dip(18)},
               formatCount(pl.firstPresent("view_count", "views").asInt()), kGrey, p.dip(12));
    std::string likes = formatCount(pl.firstPresent("like_count", "like").asInt());
    float lw = p.dip(19) + p.measureText(likes, p.dip(12));
    float lx = r.x + r.width - lw;
    Color pink = rgb(0xFF4081, 217);
    p.drawGlyph(u'\uE8E1', Rect{lx, my, p.dip(13), p.dip(18)}, pink, p.dip(12));
    p.drawText(Rect{lx + p.dip(17), my, lw - p.dip(17), p.dip(18)}, likes, pink, p.dip(12));

    // The index picks the region id, so the id range must cover what paintPlaylistsPage passes,
    // which is 0 to 99.
    p.addRegion(r, Action(ActionKind::OpenPlaylist, pl.member("id").asInt()),
                regions::kPlaylistCards[index]);
}

// ---- pager -----------------------------------------------------------------------------

struct PagerButton {
    // The label "…" also marks a gap: the width and paint code below compare against it.
    std::string label;
    bool active, enabled;
    Action action;
    // 0 for a gap, which is disabled and so gets no region.
    int32_t id;
};

// Gathers all buttons before drawing, because the total width must be known to centre the row.
void paintNumberedPager(PagePainter& p, int32_t page, int32_t pages) {
    std::vector<PagerButton> buttons;
    buttons.push_back(
        {"上一页", false, page > 1, Action(ActionKind::Page, -1), regions::kPagerPrevious});
    int32_t slot = 0;
    for (int32_t n : pagerEntries(page, pages)) {
        if (n == 0) {
            buttons.push_back({"…", false, false, Action(), 0});
        } else {
            // The action carries the distance from the current page, not the target: from page 5,
            // button 7 sends 2. slot counts numbers only, gaps excluded, and pagerEntries returns
            // at most seven of them.
            buttons.push_back({std::to_string(n), n == page, true,
                               Action(ActionKind::Page, n - page), regions::kPagerPages[slot++]});
        }
    }
    buttons.push_back(
        {"下一页", false, page < pages, Action(ActionKind::Page, 1), regions::kPagerNext});

    auto widthOf = [&](const PagerButton& b) {
        if (b.label == "…") return p.dip(28);
        return std::max(p.dip(32), p.measureText(b.label, p.dip(14)) + p.dip(32));
    };
    float total = 0;
    for (const PagerButton& b : buttons) total += widthOf(b);
    total += p.dip(8) * static_cast<float>(buttons.size() - 1);
    p.cursorY += p.dip(28 + 12);
    // A row wider than the page starts at the left edge instead of at a negative offset.
    float x = p.originX + std::max(0.0f, (p.width - total) / 2);
    float y = p.windowY(p.cursorY);
    for (const PagerButton& b : buttons) {
        float w = widthOf(b);
        Rect r{x, y, w, p.dip(32)};
        if (b.label == "…") {
            p.drawTextCentered(r, "…", kGrey, p.dip(13));
        } else {
            p.drawButtonFrame(r, 0, b.active, b.enabled);
            Color c = b.active ? kPink : kLight;
            // Replaces the top byte of the colour, its alpha: 255 for an enabled button, 127 for a
            // disabled one.
            p.drawTextCentered(r, b.label, (c & 0x00ffffffu) | ((b.enabled ? 255u : 127u) << 24),
                               p.dip(14));
            if (b.enabled) p.addRegion(r, b.action, b.id);
        }
        x += w + p.dip(8);
    }
    p.cursorY += p.dip(32);
}

}  // namespace

// ---- page ------------------------------------------------------------------------------

void paintPlaylistsPage(PagePainter& p) {
    const AppState& a = *p.app;
    std::size_t first = p.regions.size();
    float y = p.windowY(p.cursorY);
    float tw = p.measureText("片单", p.dip(22), true);
    p.drawText(Rect{p.originX, y, tw + p.dip(2), p.dip(30)}, "片单", kLight, p.dip(22), true);
    // Chip positions are content coordinates taken from cursorY, unlike the title's y, which
    // windowY has already converted.
    float chipY = p.cursorY + p.dip(1);
    float allX = tw + p.dip(2) + p.dip(12);
    float allW =
        p.drawChipAt(allX, chipY, "全部", a.page.tab != "my",
                     Action(ActionKind::PlaylistsTab, 0, 0, "all"), regions::kPlaylistsAll);
    p.drawChipAt(allX + allW + p.dip(12), chipY, "我的", a.page.tab == "my",
                 Action(ActionKind::PlaylistsTab, 0, 0, "my"), regions::kPlaylistsMine);
    float bw = p.measureText("+ 新建片单", p.dip(13)) + p.dip(24);
    Rect button{p.originX + p.width - bw, y, bw, p.dip(30)};
    p.drawButtonFrame(button, 1, false, true);
    p.drawTextCentered(button, "+ 新建片单", kWhite, p.dip(13));
    p.addRegion(button, Action(ActionKind::NewPlaylist), regions::kNewPlaylist);
    p.cursorY += p.dip(30 + 28);

    std::vector<JsonValue> list = a.page.data1.items();
    if (list.empty()) {
        if (a.page.pageLoading) {
            p.drawLoadingLine();
        } else {
            p.drawTextCentered(p.contentRect(0, p.cursorY + p.dip(48), p.width, p.dip(20)),
                               "暂无片单", kGrey, p.dip(14));
            p.cursorY += p.dip(116);
        }
        // The tabs and the new-playlist button have added regions by now, so this early return has
        // to clip them as well.
        p.clipRegionsToView(first);
        return;
    }

    // Keeps the largest count from 1 to 6 whose cards are at least 160 dip wide with 18 dip gaps.
    // A width of 900 at scale 1 allows 5 (165.6 each) but not 6 (135); a very narrow page stays at
    // 1.
    int32_t columns = 1;
    for (int32_t n = 1; n <= 6; ++n) {
        if ((p.width - p.dip(18) * static_cast<float>(n - 1)) / static_cast<float>(n) >=
            p.dip(160)) {
            columns = n;
        }
    }
    float cw =
        (p.width - p.dip(18) * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    float coverHeight = cw * 9 / 16;
    float ch = coverHeight + p.dip(26);
    auto count = static_cast<int32_t>(std::min<std::size_t>(list.size(), 100));
    // Rounds up, so a partly filled last row counts: 24 cards in 5 columns take 5 rows.
    int32_t rows = (count + columns - 1) / columns;
    for (int32_t i = 0; i < count; ++i) {
        Rect r =
            p.contentRect(static_cast<float>(i % columns) * (cw + p.dip(18)),
                          p.cursorY + static_cast<float>(i / columns) * (ch + p.dip(20)), cw, ch);
        // Cards outside the view are neither drawn nor given a region. The cursor still advances
        // by all rows below, so the page length does not depend on the scroll position.
        if (r.y > p.originY + p.viewHeight || r.y + r.height < p.originY) continue;
        paintPlaylistCard(p, r, coverHeight, list[static_cast<std::size_t>(i)], i);
    }
    p.cursorY += static_cast<float>(rows) * ch + static_cast<float>(rows - 1) * p.dip(20);

    int32_t pages = playlistPages(a.page.data1);
    // The page number is raised to at least 1 here, since the pager computes its steps from it.
    if (pages > 1) paintNumberedPager(p, std::max(1, a.page.pageNumber), pages);
    p.clipRegionsToView(first);
}

// ---- the page's load ----------------------------------------------------------------

void loadPlaylists(AppState& s) {
    // The page size is repeated as a number in playlistPages; changing one alone would give a
    // wrong page count.
    loadPagedList(s, s.page.tab == "my" ? "/playlists/my" : "/playlists", "24");
}

}  // namespace qv::pages
