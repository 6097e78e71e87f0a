// The rich list page: a gold banner, a podium with the first three users and
// a row for each further one. It shows data only: nothing on it is clickable.
//
// Sections: rules | banner | podium | rows | page
#include "native/windows/app/pages/rich_list_page.h"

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

std::string formatCoins(int64_t coins) {
    std::string digits = std::to_string(std::max<int64_t>(coins, 0));
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits still to come, this one included, are a
        // multiple of three. For 1234567 that holds at i = 1 (6 left) and i = 4 (3 left), giving
        // 1,234,567. The test i > 0 keeps 123456 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

int32_t richRank(const JsonValue& user, std::size_t position) {
    int32_t rank = user.member("rank").asInt();
    return rank >= 1 ? rank : static_cast<int32_t>(position + 1);
}

// The values are indexes into the user list, not ranks. The number on a card comes from richRank,
// so a "rank" in the data can differ from the place the card takes here.
std::vector<std::size_t> podiumOrder(std::size_t users) {
    if (users >= 3) return {1, 0, 2};
    if (users == 2) return {1, 0};
    if (users == 1) return {0};
    return {};
}

namespace {

constexpr Color kAmberGlow = rgb(0xF59E0B);
constexpr Color kMutedGrey = rgb(0x6B7280);

// An empty result means there is no date to show; the card and the row then leave out the
// registration line.
std::string registerTime(const JsonValue& user) {
    return formatDate(user.member("register_time").asString());
}

// ---- banner ------------------------------------------------------------------------------

// An ellipse in amber, kept inside the banner (the points are clamped to it).
void drawGlow(PagePainter& p, const Rect& r, float cx, float cy, float rx, float ry,
              uint32_t alpha) {
    // cx and cy are offsets from the banner's top left corner, and they and the radii arrive
    // already scaled by dip. The outline is approximated by 48 points, one every 7.5 degrees.
    IconPart glow;
    glow.kind = IconPart::Kind::FilledPolygon;
    constexpr int kPoints = 48;
    for (int i = 0; i < kPoints; ++i) {
        float t = 6.2831853f * static_cast<float>(i) / kPoints;
        // Clamping flattens the ellipse against the banner's edges. The first glow has its centre
        // 40 below the top and a vertical radius of 130, so its upper points would lie as much as
        // 90 above the banner and land on its top edge instead.
        float x = std::clamp(r.x + cx + rx * std::cos(t), r.x, r.x + r.width);
        float y = std::clamp(r.y + cy + ry * std::sin(t), r.y, r.y + r.height);
        glow.polygon.push_back({x, y});
    }
    // The mask keeps the amber's red, green and blue and puts alpha in the top byte, so alpha must
    // stay within 0 to 255.
    p.canvas->drawIcon({glow}, (kAmberGlow & 0x00ffffffu) | (alpha << 24), 0.5f);
}

void paintBanner(PagePainter& p) {
    const char* subtitle =
        "按金币余额排名，展示全站最壕的前 100 位用户。充值、加鸡腿、互动都能积累金币。";
    // The subtitle is measured before anything is drawn because the banner's height depends on how
    // many lines it wraps to.
    float sw = std::min(p.width, p.dip(460));
    float sh = p.measureWrapped(subtitle, p.dip(14), sw);
    float bw = p.width + p.dip(56);
    // The banner reaches 28 beyond the content on both sides, hence the 56 added to its width. Its
    // height is the 84 above the title, 48 for the title, a gap of 14, the subtitle, and 34 left
    // below it.
    Rect banner{p.originX - p.dip(28), p.windowY(p.cursorY), bw, p.dip(180) + sh};
    p.fillGradientRoundRect(banner, rgb(0x1A1505), kPage, GradientMode::Vertical, 0);
    drawGlow(p, banner, 0.5f * bw, p.dip(40), p.dip(260), p.dip(130), 28);
    drawGlow(p, banner, 0.72f * bw, p.dip(70), p.dip(100), p.dip(100), 16);
    p.fillRoundRect(Rect{banner.x, banner.y + banner.height - 1, bw, 1}, rgb(0xFFFFFF, 15), 0);

    const char* pillText = "RICH LIST · TOP 100";
    // The 46 beyond the text covers the 28 before it (a 12 inset, the 12 wide icon and a gap of 4)
    // and 18 after it. A change to the icon or inset has to be made here too, or the text no
    // longer fits.
    float pw = p.measureText(pillText, p.dip(11), true) + p.dip(46);
    Rect pill{banner.x + (bw - pw) / 2, banner.y + p.dip(44), pw, p.dip(26)};
    p.fillRoundRect(pill, rgb(0xF59E0B, 38), p.dip(13));
    p.strokeRoundRect(pill, rgb(0xF59E0B, 77), p.dip(13), 1);
    p.drawNavIcon("crown", pill.x + p.dip(12), pill.y + p.dip(7), p.dip(12), rgb(0xFCD34D));
    p.drawText(Rect{pill.x + p.dip(28), pill.y, pw - p.dip(36), pill.height}, pillText,
               rgb(0xFCD34D), p.dip(11), true);

    // The title is two words in different colours, so each is measured and drawn by itself, and
    // the sum of both widths centres them as one line.
    float w1 = p.measureText("金币", p.dip(40), true) + p.dip(4);
    float w2 = p.measureText("富豪榜", p.dip(40), true) + p.dip(4);
    float tx = banner.x + (bw - w1 - w2) / 2;
    float ty = banner.y + p.dip(84);
    p.drawText(Rect{tx, ty, w1, p.dip(48)}, "金币", kWhite, p.dip(40), true);
    p.drawText(Rect{tx + w1, ty, w2, p.dip(48)}, "富豪榜", rgb(0xFDE047), p.dip(40), true);
    p.drawTextCentered(Rect{banner.x + (bw - sw) / 2, ty + p.dip(48 + 14), sw, sh + 1}, subtitle,
                       rgb(0x9CA3AF), p.dip(14), false, true);
    p.cursorY += banner.height + p.dip(28);
}

// ---- podium ------------------------------------------------------------------------------

struct RankLook {
    // top is the upper colour of the card's gradient and outline its border; medalFrom and medalTo
    // run left to right across the medal, and ring is handed to the avatar.
    Color top, outline, medalFrom, medalTo, medalText, ring;
};

// Every rank other than 1 and 2 gets the third look, also one above 3, which can occur because the
// rank may come from the data.
RankLook lookOf(int32_t rank) {
    if (rank == 1) {
        return {rgb(0xFBBF24, 64), rgb(0xFBBF24, 128), rgb(0xFCD34D),
                rgb(0xEAB308),     rgb(0x3A2800),      rgb(0xFBBF24)};
    }
    if (rank == 2) {
        return {rgb(0xCBD5E1, 38), rgb(0xCBD5E1, 64), rgb(0xE5E7EB),
                rgb(0x9CA3AF),     rgb(0x2A2A2A),     rgb(0xD1D5DB)};
    }
    return {rgb(0xC2410C, 51), rgb(0xEA580C, 77), rgb(0xFB923C),
            rgb(0xB45309),     rgb(0x2A1500),     rgb(0xB45309)};
}

void paintRegisterLine(PagePainter& p, float x, float y, const std::string& date, bool centredIn,
                       float width) {
    std::string text = "注册于 " + date;
    float tw = p.measureText(text, p.dip(11));
    // The icon slot of 16 and the text are centred as one group. With a width of 200 and text 84
    // wide the group is 100, so it starts 50 in. When centredIn is false, width is ignored and the
    // line starts at x.
    float gx = centredIn ? x + (width - (tw + p.dip(16))) / 2 : x;
    p.drawGlyph(u'\uE787', Rect{gx, y, p.dip(12), p.dip(16)}, kMutedGrey, p.dip(10));
    p.drawText(Rect{gx + p.dip(16), y, tw + p.dip(2), p.dip(16)}, text, kMutedGrey, p.dip(11));
}

void paintPodiumCard(PagePainter& p, const Rect& r, const JsonValue& user, int32_t rank) {
    RankLook look = lookOf(rank);
    // The first card's shadow must be painted before the card, so that it lies beneath it and
    // shows 10 below its lower edge.
    if (rank == 1) {
        p.fillRoundRect(Rect{r.x, r.y + p.dip(10), r.width, r.height}, rgb(0x78350F, 50),
                        p.dip(16));
    }
    p.fillGradientRoundRect(r, look.top, rgb(0x1A1E24), GradientMode::Vertical, p.dip(16));
    p.strokeRoundRect(r, look.outline, p.dip(16), 1);
    Rect medal{r.x + p.dip(12), r.y + p.dip(12), p.dip(28), p.dip(28)};
    p.fillGradientRoundRect(medal, look.medalFrom, look.medalTo, GradientMode::Horizontal,
                            p.dip(14));
    p.drawTextCentered(medal, std::to_string(rank), look.medalText, p.dip(12), true);

    float diameter = p.dip(rank == 1 ? 76 : 64);
    float outer = diameter + p.dip(6);
    std::string name = userDisplayName(user);
    p.drawAvatar(r.x + (r.width - outer) / 2, r.y + p.dip(36), diameter,
                 user.member("avatar").asString(), name, look.ring);
    bool vip = user.member("is_vip").asBool();
    float vipWidth = p.measureText("VIP", p.dip(8), true) + p.dip(10);
    // The name may use the card's width less 16 on each side and less the badge with its gap, but
    // is never given less than 40. In a card 300 wide with a badge of 26, room is 300 - 32 - 32 =
    // 236. A longer name is held to that width, and name and badge together then start 16 in.
    float room = std::max(p.dip(40), r.width - p.dip(32) - (vip ? p.dip(6) + vipWidth : 0));
    float nw = std::min(p.measureText(name, p.dip(15), true), room);
    float group = nw + (vip ? p.dip(6) + vipWidth : 0);
    float nx = r.x + (r.width - group) / 2;
    // The name is placed by outer, which is 6 more than the avatar's diameter, so the larger
    // avatar of rank 1 moves everything below it down.
    float ny = r.y + p.dip(36) + outer + p.dip(8);
    p.drawText(Rect{nx, ny, nw + p.dip(1), p.dip(22)}, name, kWhite, p.dip(15), true);
    if (vip) p.drawVipBadge(nx + nw + p.dip(6), ny + p.dip(4));
    float coinSize = p.dip(rank == 1 ? 20 : 18);
    float cy = ny + p.dip(22 + 8);
    p.drawCoinBadge(r.x + p.dip(8), cy, r.width - p.dip(16), coinSize + p.dip(4),
                    formatCoins(user.member("coin").asInt64()), coinSize);
    std::string date = registerTime(user);
    if (!date.empty()) paintRegisterLine(p, r.x, cy + coinSize + p.dip(4 + 8), date, true, r.width);
}

// users must not be empty: with no cards n would be 0 and the card width would divide by it.
// paintRichListPage returns before this call in that case.
void paintPodium(PagePainter& p, const std::vector<JsonValue>& users, float columnLeft, float cw) {
    std::vector<std::size_t> order = podiumOrder(users.size());
    auto n = static_cast<float>(order.size());
    float gap = p.dip(16);
    // With cw at 1024, three cards are (1024 - 32) / 3, about 330.7 wide. Two could be 504 each
    // but stop at 300, and the group is then centred below.
    float card =
        users.size() >= 3 ? (cw - 2 * gap) / 3 : std::min(p.dip(300), (cw - gap * (n - 1)) / n);
    float rowHeight = 0;
    for (std::size_t i : order) {
        // A first pass finds the tallest card, since the value returned here serves as the card's
        // height. The second pass needs that maximum to centre the shorter cards vertically.
        rowHeight = std::max(rowHeight, p.drawRegisteredSince(users[i], richRank(users[i], i)));
    }
    float x = columnLeft + (cw - (card * n + gap * (n - 1))) / 2;
    float top = p.windowY(p.cursorY);
    for (std::size_t i : order) {
        int32_t rank = richRank(users[i], i);
        float h = p.drawRegisteredSince(users[i], rank);
        Rect r{x, top + (rowHeight - h) / 2, card, h};
        // Hover is tested on the card's resting place and only then is the card lifted, so the
        // lift doesn't move the area being tested. The row's height is unaffected as well.
        if (p.hovered(r)) r.y -= p.dip(2);
        paintPodiumCard(p, r, users[i], rank);
        x += card + gap;
    }
    p.cursorY += rowHeight + p.dip(36);
}

// ---- rows --------------------------------------------------------------------------------

void paintRow(PagePainter& p, const JsonValue& user, std::size_t position, float left, float cw) {
    Rect row{left, p.windowY(p.cursorY), cw, p.dip(68)};
    if (p.hovered(row)) {
        p.fillRoundRect(row, rgb(0x23282F), p.dip(12));
        p.strokeRoundRect(row, rgb(0xFFFFFF, 13), p.dip(12), 1);
    } else {
        p.fillRoundRect(row, rgb(0x1A1E24), p.dip(12));
    }
    p.drawTextCentered(Rect{left + p.dip(16), row.y, p.dip(32), row.height},
                       std::to_string(richRank(user, position)), kMutedGrey, p.dip(18), true);
    std::string name = userDisplayName(user);
    p.drawAvatar(left + p.dip(64), row.y + p.dip(12), p.dip(44), user.member("avatar").asString(),
                 name, 0);
    std::string coins = formatCoins(user.member("coin").asInt64());
    float coinSize = p.dip(15);
    float coinWidth = p.dip(5) + 0.85f * coinSize + p.measureText(coins, coinSize, true) + p.dip(2);
    // The coins are aligned to the right edge and placed before the name is laid out, because the
    // name's room ends where they begin.
    float coinX = left + cw - p.dip(16) - coinWidth;
    p.drawCoinBadge(coinX, row.y, coinWidth, row.height, coins, coinSize);

    bool vip = user.member("is_vip").asBool();
    float vipWidth = p.measureText("VIP", p.dip(8), true) + p.dip(10);
    float nx = left + p.dip(124);
    float room = coinX - nx - (vip ? vipWidth + p.dip(6) : 0) - p.dip(8);
    // A long name is cut to the room left of the coins, but the minimum of 40 takes precedence
    // when the room is smaller than that.
    float nw = std::max(p.dip(40), std::min(p.measureText(name, p.dip(15), true), room));
    std::string date = registerTime(user);
    // The text block is 22 high with the name alone and 40 with the date below it, so in a row of
    // 68 it starts 23 or 14 down.
    float ny =
        date.empty() ? row.y + (row.height - p.dip(22)) / 2 : row.y + (row.height - p.dip(40)) / 2;
    p.drawText(Rect{nx, ny, nw + p.dip(1), p.dip(22)}, name, rgb(0xFFFFFF, 230), p.dip(15), true);
    if (vip) p.drawVipBadge(nx + nw + p.dip(6), ny + p.dip(4));
    if (!date.empty()) paintRegisterLine(p, nx, ny + p.dip(24), date, false, 0);
    // 68 for the row and a gap of 8.
    p.cursorY += p.dip(76);
}

}  // namespace

// ---- page --------------------------------------------------------------------------------

void paintRichListPage(PagePainter& p) {
    const UiState& page = p.app->page;
    p.cursorY = 0;
    paintBanner(p);
    // The list is limited to 1024 and centred, while the banner has already used the full width.
    float cw = std::min(p.width, p.dip(1024));
    float left = p.originX + (p.width - cw) / 2;
    std::vector<JsonValue> users = page.data1.items();
    // Placeholders appear only while there are no users yet; users already present stay on screen
    // during a load. The blocks repeat the podium's gap of 16 and the rows' step of 76.
    if (users.empty() && page.pageLoading) {
        float bw = (cw - p.dip(32)) / 3;
        for (int i = 0; i < 3; ++i) {
            p.fillRoundRect(Rect{left + static_cast<float>(i) * (bw + p.dip(16)),
                                 p.windowY(p.cursorY), bw, p.dip(220)},
                            kCard, p.dip(16));
        }
        p.cursorY += p.dip(248);
        for (int i = 0; i < 8; ++i) {
            p.fillRoundRect(Rect{left, p.windowY(p.cursorY), cw, p.dip(68)}, kCard, p.dip(12));
            p.cursorY += p.dip(76);
        }
        return;
    }
    // Reached only when no load is running, so the note about an empty list doesn't appear during
    // loading.
    if (users.empty()) {
        float top = p.windowY(p.cursorY);
        Rect tile{left + (cw - p.dip(80)) / 2, top + p.dip(72), p.dip(80), p.dip(80)};
        p.fillRoundRect(tile, rgb(0xF59E0B, 26), p.dip(16));
        p.strokeRoundRect(tile, rgb(0xF59E0B, 64), p.dip(16), 1);
        p.drawNavIcon("crown", tile.x + p.dip(24), tile.y + p.dip(24), p.dip(32),
                      rgb(0xFBBF24, 153));
        p.drawTextCentered(Rect{left, top + p.dip(164), cw, p.dip(26)}, "榜单暂时还是空的", kLight,
                           p.dip(18), true);
        p.drawTextCentered(Rect{left, top + p.dip(194), cw, p.dip(20)},
                           "等有用户拥有金币后就会出现在这里。", kGrey, p.dip(13));
        p.cursorY += p.dip(282);
        return;
    }
    // The podium receives the whole list but draws at most the first three, and the rows continue
    // from index 3. It has to come first because it moves cursorY to where the rows begin.
    paintPodium(p, users, left, cw);
    for (std::size_t i = 3; i < users.size(); ++i) paintRow(p, users[i], i, left, cw);
}

// ---- the page's load ----------------------------------------------------------------

void loadRichList(AppState& s) {
    fetchCached(&s, s.page.pageGeneration, "/richlist", {}, 1, 300, ReplyScope::Shared);
}

}  // namespace qv::pages
