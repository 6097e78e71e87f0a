// The movie requests page: the banner with the new-request button, the status
// tabs with the own-requests switch and the order chips, and the request
// cards with their rank, facts, reply, film link and boost box; a pager.
//
// Sections: rules | shared drawing | header | tabs | list | page
#include "native/windows/app/pages/requests_page.h"

#include <algorithm>
#include <string>
#include <vector>
#include <cmath>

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

namespace {

// Shows one page of request records as cards, with a banner, filters and a pager around them.
// Loading and painting meet in AppState: loadRequests turns the page number, status filter, sort
// order and own-requests switch into a query, and the painters read the same fields to mark the
// current choice and to number the cards. The painters change none of these fields themselves;
// they add regions whose actions ask for the change. Sections stack through p.cursorY, so they
// must be called in screen order. The rules at the top take a record or plain values and draw
// nothing.
constexpr int32_t kPerPage = 18;
constexpr Color kLavender = rgb(0xC0B1FF);
constexpr Color kDrumstick = rgb(0xFFBF55);

// Trimming makes a value of blanks count as empty, which the callers' empty() tests rely on to
// leave out a fact, a reply or a label.
std::string text(const JsonValue& r, const char* key) { return trimCopy(r.member(key).asString()); }
// For fields that may arrive under either of two names, such as admin_reply and adminReply.
std::string text(const JsonValue& r, const char* a, const char* b) {
    return trimCopy(r.firstPresent(a, b).asString());
}

}  // namespace

// Collects the facts that are present, in a fixed order, and joins them with three spaces. A
// record with year 2019, no region and a cost of 5 gives "年代 2019   5 金币". With no facts the
// result is empty, and the card then reserves no line for it.
std::string requestFacts(const JsonValue& r) {
    std::vector<std::string> facts;
    std::string year = text(r, "year");
    // A year of "0" stands for an unknown one and is left out like an empty one.
    if (!year.empty() && year != "0") facts.push_back("年代 " + year);
    // The first element spells out std::pair so that the list's type can be deduced; the bare
    // braces after it take on that type.
    for (auto [key, label] :
         {std::pair{"region", "地区 "}, {"director", "导演 "}, {"actors", "主演 "}}) {
        std::string v = text(r, key);
        if (!v.empty()) facts.push_back(label + v);
    }
    std::string user = text(r, "nickname", "username");
    if (!user.empty()) facts.push_back("用户 " + user);
    std::string date = formatDate(r.member("create_time").asString());
    if (!date.empty()) facts.push_back(date);
    int32_t coins = r.firstPresent("coin_cost", "coinCost").asInt();
    if (coins > 0) facts.push_back(std::to_string(coins) + " 金币");
    return joined(facts, "   ");
}

// Wording sent with the record wins; the numeric status is the fallback. The colour is chosen from
// the number alone, so a custom wording keeps the colour of its status.
std::string requestStatusText(const JsonValue& r) {
    std::string t = text(r, "status_text", "statusText");
    if (!t.empty()) return t;
    switch (r.member("status").asInt()) {
        case 0:
            return "待处理";
        case 1:
            return "处理中";
        case 2:
            return "已完成";
        case 3:
            return "已拒绝";
        default:
            return "未知";
    }
}

// Used for the card's tag as well as for the selected tab, which keeps a tab and the cards it
// filters in the same colour. Unlisted values get a neutral grey.
Color requestStatusColor(int32_t status) {
    switch (status) {
        case 0:
            return rgb(0xFBBF24);
        case 1:
            return rgb(0x38BDF8);
        case 2:
            return rgb(0x3CCF91);
        case 3:
            return rgb(0xFF5A5F);
        default:
            return rgb(0xA7ADBD);
    }
}

// The first three places have colours of their own when the list is sorted by votes. In time order
// the number is a mere position, so rank 1 is as grey as rank 10.
Color requestRankColor(int32_t rank, bool byVotes) {
    if (byVotes && rank == 1) return kDrumstick;
    if (byVotes && rank == 2) return rgb(0xBCCFEB);
    if (byVotes && rank == 3) return rgb(0xF4986F);
    return rgb(0xA7ADBD);
}

// Display only: the service decides who may change or delete a request.
bool ownRequest(const AppState& a, const JsonValue& r) {
    if (!a.isLoggedIn()) return false;
    // This view is loaded from the signed-in user's own list, so its records count as own without
    // comparing ids.
    if (a.page.mineOnly) return true;
    int64_t owner = r.firstPresent("user_id", "userId").asInt64();
    // An owner of 0 means the record names none. Without this test it would match a user id that
    // is itself 0.
    return owner != 0 && owner == a.userId();
}

// ---- shared drawing ----------------------------------------------------------------------

namespace {

// Traces the flame as six cubic Bézier curves in a 16 by 16 grid and fills the resulting polygon.
// Each curve starts at the point where the one before it ended, and the last returns to the first
// point, (8, 16), so the outline is closed.
void drawFlameIcon(PagePainter& p, float x, float y, Color c) {
    struct Curve {
        PointF a, b, c, d;
    };
    const Curve curves[] = {
        {{8, 16}, {0, 16}, {0, 9}, {4, 5}},     {{4, 5}, {4, 7}, {5, 8}, {6, 8}},
        {{6, 8}, {8, 6}, {8, 3}, {7, 0}},       {{7, 0}, {17, 6}, {16, 16}, {8, 16}},
        {{8, 16}, {11, 15}, {11, 12}, {8, 10}}, {{8, 10}, {8, 12}, {4, 14}, {8, 16}}};
    IconPart flame;
    flame.kind = IconPart::Kind::FilledPolygon;
    for (const Curve& k : curves) {
        // Stops at t = 7/8, because the end point is the next curve's start and would otherwise
        // appear twice. Six curves of eight points make 48.
        for (int i = 0; i < 8; ++i) {
            float t = static_cast<float>(i) / 8, u = 1 - t;
            // Weighs the four control points by the cubic Bernstein terms. At t = 0.5 the weights
            // are 1/8, 3/8, 3/8 and 1/8, which puts the first curve's middle at (1.5, 12).
            float px = u * u * u * k.a.x + 3 * u * u * t * k.b.x + 3 * u * t * t * k.c.x +
                       t * t * t * k.d.x;
            float py = u * u * u * k.a.y + 3 * u * u * t * k.b.y + 3 * u * t * t * k.c.y +
                       t * t * t * k.d.y;
            flame.polygon.push_back({x + p.dip(px), y + p.dip(py)});
        }
    }
    p.canvas->drawIcon({flame}, c, 0.5f);
}

// An icon (glyph 0: the flame) and a label, centred together in r.
void paintRequestChip(PagePainter& p, const Rect& r, char16_t glyph, const std::string& label,
                      Color c, bool bold) {
    float lw = p.measureText(label, p.dip(14), bold) + p.dip(2);
    // The icon, a 6 dip gap and the label are centred as one block: in a chip 90 dip wide, a block
    // of 66 starts 12 dip in. A block wider than the chip would start left of it, so the fixed
    // widths in paintRequestTabs have to suit their labels.
    float group = p.dip(16 + 6) + lw;
    float x = r.x + (r.width - group) / 2;
    if (glyph) {
        p.drawGlyph(glyph, Rect{x, r.y, p.dip(16), r.height}, c, p.dip(15));
    } else {
        drawFlameIcon(p, x, r.y + (r.height - p.dip(16)) / 2, c);
    }
    p.drawText(Rect{x + p.dip(22), r.y, lw, r.height}, label, c, p.dip(14), bold);
}

// Returns the font size at which the text fits the room: 60 wide at size 18 in a room of 48 gives
// 14.4. It stops at 55 percent of the size, so very long text can still exceed the room. The
// measuring is done in bold, so the caller should draw in bold too.
float fitted(PagePainter& p, std::string_view t, float size, float room) {
    float w = p.measureText(t, size, true);
    if (w > room && w > 0) return std::max(size * room / w, 0.55f * size);
    return size;
}

}  // namespace

// ---- header ------------------------------------------------------------------------------

void paintRequestsHeader(PagePainter& p) {
    float x = p.originX, y = p.windowY(p.cursorY), w = p.width;
    Rect banner{x, y, w, p.dip(96)};
    p.fillGradientRoundRect(banner, rgb(0x342A52), kCard, GradientMode::ForwardDiagonal, p.dip(16));
    p.strokeRoundRect(banner, rgb(0xFFFFFF, 25), p.dip(16), 1);
    Rect tile{x + p.dip(20), y + p.dip(22), p.dip(52), p.dip(52)};
    p.fillGradientRoundRect(tile, rgb(0xA564FF), kPink, GradientMode::ForwardDiagonal, p.dip(15));
    p.drawGlyph(u'\uE8F2', tile, kWhite, p.dip(26));
    float tx = tile.x + tile.width + p.dip(16);
    // The box is as wide as the measured title, so that the count can sit directly behind it
    // whatever the font scale.
    Rect title{tx, y + p.dip(18), p.measureText("求片广场", p.dip(26), true) + p.dip(4), p.dip(34)};
    p.drawText(title, "求片广场", kWhite, p.dip(26), true);
    std::string count = "共 " + std::to_string(p.app->page.pageTotal) + " 条";
    Rect pill{title.x + title.width + p.dip(4), y + p.dip(24),
              p.measureText(count, p.dip(12)) + p.dip(18), p.dip(22)};
    p.fillRoundRect(pill, rgb(0xC0B1FF, 32), p.dip(11));
    p.drawTextCentered(pill, count, rgb(0xD9CFFF), p.dip(12));
    // Placed before the subtitle is drawn, because the subtitle's width ends 12 dip before this
    // button.
    Rect button{x + w - p.dip(148), y + p.dip(27), p.dip(126), p.dip(42)};
    // In a narrow window the button can reach past tx; the lower bound keeps the width from going
    // negative.
    p.drawText(Rect{tx, y + p.dip(57), std::max(0.0f, button.x - p.dip(12) - tx), p.dip(20)},
               "为心仪的影片投金币加鸡腿，金币越多排名越靠前。", rgb(0xC0BED4), p.dip(13));
    p.fillGradientRoundRect(button, kPinkHover, rgb(0xDF2D79), GradientMode::ForwardDiagonal,
                            p.dip(12));
    if (p.hovered(button)) p.fillRoundRect(button, rgb(0xFFFFFF, 32), p.dip(12));
    p.strokeRoundRect(button, rgb(0xFFFFFF, 46), p.dip(12), 1);
    p.drawGlyph(u'\uE710', Rect{button.x + p.dip(21), button.y, p.dip(16), button.height}, kWhite,
                p.dip(15));
    p.drawText(Rect{button.x + p.dip(42), button.y, p.dip(80), button.height}, "我要求片", kWhite,
               p.dip(15), true);
    p.addRegion(button, Action(ActionKind::NewRequest), regions::kNewRequest);
    p.cursorY += p.dip(112);
}

// ---- tabs --------------------------------------------------------------------------------

namespace {

// The key serves three purposes: it is compared with page.orderBy, carried by the click action,
// and sent by loadRequests as "order_by". Its spelling must therefore be one the service accepts.
void paintRequestSortChip(PagePainter& p, const Rect& r, bool byVotes) {
    const char* key = byVotes ? "upvote_count" : "create_time";
    bool selected = p.app->page.orderBy == key;
    bool hot = p.hovered(r);
    Color c = byVotes ? kDrumstick : kLavender;
    if (selected) {
        p.fillRoundRect(r, withAlpha(c, hot ? 64 : 45), p.dip(9));
        p.strokeRoundRect(r, withAlpha(c, 75), p.dip(9), 1);
    } else if (hot) {
        p.fillRoundRect(r, kRaised, p.dip(9));
    }
    // The selected colour takes precedence over hover; hovering a selected chip shows in its
    // stronger fill instead.
    Color label = selected ? c : hot ? kWhite : kSecondary;
    // Glyph 0 makes paintRequestChip draw the flame.
    paintRequestChip(p, r, byVotes ? 0 : u'\uE823', byVotes ? "鸡腿多" : "最新", label, selected);
    p.addRegion(r, Action(ActionKind::RequestsSort, 0, 0, key),
                byVotes ? regions::kRequestsByVotes : regions::kRequestsByTime);
}

}  // namespace

void paintRequestTabs(PagePainter& p) {
    const UiState& page = p.app->page;
    float y = p.windowY(p.cursorY);
    float x = p.originX;
    struct Tab {
        const char* label;
        char16_t glyph;
        int32_t status;
        float width;
    };
    // Status -1 means no filter, and loadRequests then sends no status at all. Pending requests
    // (status 0) have no tab of their own and are reached through the first one.
    const Tab tabs[] = {{"全部", u'\uE80A', -1, 76},
                        {"处理中", u'\uE895', 1, 90},
                        {"已完成", u'\uE930', 2, 90},
                        {"已拒绝", u'\uE711', 3, 90}};
    for (const Tab& t : tabs) {
        Rect r{x, y, p.dip(t.width), p.dip(40)};
        bool hot = p.hovered(r);
        if (hot) p.fillRoundRect(r, kRaised, p.dip(10));
        if (page.statusFilter == t.status) {
            Color c = t.status < 0 ? rgb(0xFF6FA1) : requestStatusColor(t.status);
            paintRequestChip(p, r, t.glyph, t.label, c, true);
            p.fillRoundRect(Rect{r.x + (r.width - p.dip(32)) / 2, y + p.dip(39) - p.dip(1.5f),
                                 p.dip(32), p.dip(3)},
                            c, p.dip(1.5f));
        } else {
            paintRequestChip(p, r, t.glyph, t.label, hot ? kWhite : kSecondary, false);
        }
        // The unfiltered tab takes region slot 0 and the others the slot of their status. A tab
        // for status 0 would collide with the first one here and need another slot.
        p.addRegion(r, Action(ActionKind::RequestsStatus, t.status),
                    regions::kRequestStatusTabs[t.status < 0 ? 0 : t.status]);
        x += r.width + p.dip(4);
    }
    // x already includes the 4 dip gap after the last tab, so the divider stands 10 dip behind it.
    p.fillRoundRect(Rect{x + p.dip(6), y + p.dip(11), p.dip(1), p.dip(18)}, kBorder, 0);
    Rect mine{x + p.dip(17), y + p.dip(3), p.dip(76), p.dip(34)};
    bool hot = p.hovered(mine);
    if (page.mineOnly) {
        p.fillRoundRect(mine, rgb(0xC0B1FF, hot ? 55 : 35), p.dip(17));
        p.strokeRoundRect(mine, rgb(0xC0B1FF, 106), p.dip(17), 1);
        paintRequestChip(p, mine, u'\uE77B', "我的", kLavender, true);
    } else {
        if (hot) p.fillRoundRect(mine, kRaised, p.dip(17));
        paintRequestChip(p, mine, u'\uE77B', "我的", hot ? kWhite : kSecondary, false);
    }
    p.addRegion(mine, Action(ActionKind::ToggleMyRequests), regions::kMyRequests);

    float boxX = p.originX + p.width - p.dip(180);
    float boxY = y;
    // The sort box sits at the right edge unless that leaves less than 16 dip after the switch.
    // Tabs and switch end 455 dip in, so below a page width of 455 + 16 + 180 = 651 dip the box
    // moves to a row of its own, aligned left.
    if (boxX - (mine.x + mine.width) < p.dip(16)) {
        p.cursorY += p.dip(50);
        boxX = p.originX;
        boxY = p.windowY(p.cursorY);
    }
    Rect box{boxX, boxY, p.dip(180), p.dip(40)};
    p.fillRoundRect(box, kDialogFill, p.dip(12));
    p.strokeRoundRect(box, kBorder, p.dip(12), 1);
    paintRequestSortChip(p, Rect{box.x + p.dip(4), box.y + p.dip(4), p.dip(78), p.dip(32)}, false);
    paintRequestSortChip(p, Rect{box.x + p.dip(84), box.y + p.dip(4), p.dip(92), p.dip(32)}, true);
    // Counts from the row the sort box ended up in, so both layouts leave 16 dip before the list.
    p.cursorY += p.dip(56);
}

// ---- list --------------------------------------------------------------------------------

namespace {

// Works in two passes: it first measures the text blocks to get the card's height, since the
// background must be painted before the text, and then draws the blocks with the same heights.
// lh12 and lh13 are the heights of a single line at 12 and 13 dip.
void paintRequestCard(PagePainter& p, const JsonValue& r, int32_t i, float lh12, float lh13) {
    const AppState& a = *p.app;
    bool own = ownRequest(a, r);
    float w = p.width;
    // The text column starts 66 dip in and ends 14 dip before the boost box. On an own request
    // both give up 42 dip on the right to the edit and delete icons. The minimum of 80 dip keeps
    // wrapping possible in a very narrow window.
    float tw = std::max(p.dip(80), w - p.dip(174) - (own ? p.dip(42) : 0));
    std::string facts = requestFacts(r);
    std::string description = r.member("description").asString();
    std::string reply = text(r, "admin_reply", "adminReply");
    int32_t vod = r.firstPresent("vod_id", "vodId").asInt();
    // Facts and description are held to two lines, with 1 extra unit against rounding. The reply
    // below has no such limit and is given its full height.
    float fh = facts.empty() ? 0 : std::min(2 * lh12 + 1, p.measureWrapped(facts, p.dip(12), tw));
    float dh = trimCopy(description).empty()
                   ? 0
                   : std::min(2 * lh13 + 1, p.measureWrapped(description, p.dip(13), tw));
    std::string replyText = "站务回复：" + reply;
    // Wraps at 20 dip less than the column and adds 16 to the height, for the padding of 10 at
    // each side and 8 above and below that the drawing applies to the box.
    float rh =
        reply.empty() ? 0 : p.measureWrapped(replyText, p.dip(13), tw - p.dip(20)) + p.dip(16);
    // Adds up the title line and each block present with its 8 dip gap; the film link counts 8 +
    // 20. The drawing below steps y by the same amounts, so a change to one side must be made on
    // the other.
    float content = p.dip(22);
    if (fh > 0) content += p.dip(8) + fh;
    if (dh > 0) content += p.dip(8) + dh;
    if (rh > 0) content += p.dip(8) + rh;
    if (vod > 0) content += p.dip(28);
    // The boost box is 58 dip high, so a card with nothing but a title still holds it: 58 + 32 of
    // padding makes 90 dip.
    content = std::max(content, p.dip(58));
    float cardHeight = content + p.dip(32);

    Rect card = p.contentRect(0, p.cursorY, w, cardHeight);
    p.fillRoundRect(card, kCard, p.dip(12));
    p.strokeRoundRect(card, kBorder, p.dip(12), 1);

    // Numbering runs on across pages: the first card of page 3 is 2 * 18 + 0 + 1 = 37. A page
    // number below 1 counts as page 1.
    int32_t rank = (std::max(1, a.page.pageNumber) - 1) * kPerPage + i + 1;
    bool byVotes = a.page.orderBy == "upvote_count";
    Color rc = requestRankColor(rank, byVotes);
    // The top three get a stronger badge fill under the same condition that gives them their
    // colours.
    bool medal = byVotes && rank <= 3;
    Rect badge{card.x + p.dip(16), card.y + p.dip(16), p.dip(36), p.dip(32)};
    p.fillRoundRect(badge, withAlpha(rc, medal ? 39 : 18), p.dip(10));
    std::string rankText = std::to_string(rank);
    p.drawTextCentered(badge, rankText, rc, fitted(p, rankText, p.dip(16), p.dip(34)), true);

    float x = card.x + p.dip(66);
    float y = card.y + p.dip(16);
    int32_t status = r.member("status").asInt();
    std::string tag = requestStatusText(r);
    float tagW = p.measureText(tag, p.dip(11), true) + p.dip(12);
    std::string title = r.member("title").asString();
    // The tag keeps its full width and the title gives way: with a column of 400 and a tag of 50
    // the title gets at most 342. It keeps at least 40 dip even when the column is too narrow for
    // both.
    float titleW = std::min(p.measureText(title, p.dip(16), true) + p.dip(2),
                            std::max(p.dip(40), tw - tagW - p.dip(8)));
    p.drawText(Rect{x, y, titleW, p.dip(22)}, title, kLight, p.dip(16), true);
    p.drawTag(Rect{x + titleW + p.dip(8), y + p.dip(2), tagW, p.dip(18)}, tag,
              requestStatusColor(status), false);
    y += p.dip(22);
    if (fh > 0) {
        y += p.dip(8);
        p.drawText(Rect{x, y, tw, fh}, facts, rgb(0x919AB2), p.dip(12), false, true);
        y += fh;
    }
    if (dh > 0) {
        y += p.dip(8);
        p.drawText(Rect{x, y, tw, dh}, description, kSecondary, p.dip(13), false, true);
        y += dh;
    }
    if (rh > 0) {
        y += p.dip(8);
        Rect box{x, y, tw, rh};
        p.fillRoundRect(box, rgb(0x8B5CF6, 31), p.dip(8));
        p.drawText(Rect{x + p.dip(10), y + p.dip(8), tw - p.dip(20), rh - p.dip(16)}, replyText,
                   rgb(0xC4B5FD), p.dip(13), false, true);
        y += rh;
    }
    // A record without a film id gets no link, even if it carries a film title.
    if (vod > 0) {
        y += p.dip(8);
        std::string film = text(r, "vod_title", "vodTitle");
        std::string link = film.empty() ? std::string("去观看") : "已添加影片 " + film;
        // Limited to the text column, so a long film title cannot put the link or its click area
        // under the boost box.
        float lw = std::min(p.measureText(link, p.dip(13), true) + p.dip(20), tw);
        Color green = rgb(0x3CCF91);
        p.drawGlyph(u'\uE768', Rect{x, y, p.dip(16), p.dip(20)}, green, p.dip(13));
        p.drawText(Rect{x + p.dip(20), y, lw - p.dip(20), p.dip(20)}, link, green, p.dip(13), true);
        p.addRegion(Rect{x, y, lw, p.dip(20)}, Action(ActionKind::OpenVideo, vod),
                    regions::kRequestFilms[i]);
    }

    int32_t id = r.member("id").asInt();
    Rect boost{card.x + w - p.dip(16) - (own ? p.dip(42) : 0) - p.dip(78), card.y + p.dip(16),
               p.dip(78), p.dip(58)};
    bool hot = p.hovered(boost);
    p.fillRoundRect(boost, rgb(0xF59E0B, hot ? 56 : 31), p.dip(12));
    p.strokeRoundRect(boost, rgb(0xF59E0B, 89), p.dip(12), 1);
    std::string votes = std::to_string(r.firstPresent("upvote_count", "upvoteCount").asInt());
    // First shrinks the number to fit 48 dip, then caps the measured width, because the shrinking
    // stops at a minimum size. With the flame's 20 dip the group is at most 68 wide and stays
    // inside the 78 dip box.
    float vs = fitted(p, votes, p.dip(18), p.dip(48));
    float vw = std::min(p.measureText(votes, vs, true), p.dip(48));
    float gx = boost.x + (boost.width - (vw + p.dip(20))) / 2;
    drawFlameIcon(p, gx, boost.y + p.dip(10), kDrumstick);
    p.drawText(Rect{gx + p.dip(20), boost.y + p.dip(6), vw + p.dip(2), p.dip(24)}, votes,
               kDrumstick, vs, true);
    p.drawTextCentered(Rect{boost.x, boost.y + p.dip(32), p.dip(78), p.dip(18)}, "加个鸡腿",
                       kDrumstick, p.dip(12), true);
    // The region slot is the card's position in the list, while the action carries the request's
    // own id, so the click names the record and not its place.
    p.addRegion(boost, Action(ActionKind::BoostRequest, id), regions::kRequestBoosts[i]);

    // Edit and delete share the 42 dip reserved above: a 14 dip gap and icons 28 dip wide.
    if (own) {
        Rect edit{boost.x + boost.width + p.dip(14), boost.y, p.dip(28), p.dip(28)};
        p.drawGlyph(u'\uE70F', edit, p.hovered(edit) ? kLight : kSecondary, p.dip(14));
        p.addRegion(edit, Action(ActionKind::EditRequest, id), regions::kRequestEdits[i]);
        Rect del{edit.x, edit.y + p.dip(34), p.dip(28), p.dip(28)};
        p.drawGlyph(u'\uE74D', del, kErrorRed, p.dip(14));
        p.addRegion(del, Action(ActionKind::DeleteRequest, id), regions::kRequestDeletes[i]);
    }
    p.cursorY += cardHeight + p.dip(10);
}

}  // namespace

void paintRequestList(PagePainter& p) {
    const UiState& page = p.app->page;
    std::vector<JsonValue> list = page.data1.items();
    // While a load is running an empty list says nothing about the result, so a loading line
    // stands in for the message. Both cases return before the pager is drawn.
    if (list.empty()) {
        if (page.pageLoading) {
            p.drawLoadingLine();
        } else {
            p.drawTextCentered(p.contentRect(0, p.cursorY + p.dip(48), p.width, p.dip(20)),
                               page.mineOnly ? "你还没有求片申请" : "这里暂时没有求片", kGrey,
                               p.dip(14));
            p.cursorY += p.dip(116);
        }
        return;
    }
    // One character in a box far wider than itself gives the height of a single line. Measured
    // once here, since it is the same for every card.
    float lh12 = p.measureWrapped("字", p.dip(12), p.dip(80));
    float lh13 = p.measureWrapped("字", p.dip(13), p.dip(80));
    // At most 100 cards are painted, which also bounds the index that selects each card's region
    // slots.
    auto count = static_cast<int32_t>(std::min<std::size_t>(list.size(), 100));
    for (int32_t i = 0; i < count; ++i) {
        paintRequestCard(p, list[static_cast<std::size_t>(i)], i, lh12, lh13);
    }
    // Needs the same page size as the request, or the pager's page count would not match what the
    // service returns.
    p.drawPager(std::max(1, page.pageNumber), page.pageTotal, kPerPage, false);
}

// ---- page --------------------------------------------------------------------------------

void paintRequestsPage(PagePainter& p) {
    std::size_t first = p.regions.size();
    paintRequestsHeader(p);
    paintRequestTabs(p);
    paintRequestList(p);
    // Applies to the regions added since "first", so it has to follow the last section.
    p.clipRegionsToView(first);
}

// ---- the page's load ----------------------------------------------------------------

namespace {

// No generation test: the minimum survives page loads.
void onRequestConfigLoaded(AppState* state, const ApiResponse& r) {
    // A failed reply leaves the minimum from an earlier one in place.
    if (!r.succeeded()) return;
    int32_t minimum = 0;
    // The first key holding a value decides. Null and empty strings are passed over, but a 0
    // counts: with min_coin_cost "", min_coin 0 and cost 5 the result is 0. A successful reply
    // with none of the keys also sets 0.
    for (const char* key : {"min_coin_cost", "min_coin", "cost"}) {
        const JsonValue& v = r.data.member(key);
        if (v.isNull() || (v.isString() && v.asString().empty())) continue;
        minimum = v.asInt();
        break;
    }
    state->minRequestCoins = minimum;
}

}  // namespace

void loadRequests(AppState& s) {
    AppState* state = &s;
    // Taken when the request is sent and handed over with the reply, so a reply can be told apart
    // from the page that is current when it arrives.
    int32_t g = s.page.pageGeneration;
    // The page size is written out here and must stay equal to kPerPage, on which the card ranks
    // and the pager are based.
    ApiParams params{{"page", std::to_string(s.page.pageNumber)},
                     {"per_page", "18"},
                     {"order_by", s.page.orderBy},
                     {"order", "desc"}};
    // The negative value of the unfiltered tab must not reach the service as a status.
    if (s.page.statusFilter >= 0) params["status"] = std::to_string(s.page.statusFilter);
    // The two requests are independent and may finish in either order. Their callbacks keep a bare
    // pointer to the state, which therefore has to outlive both.
    apiRequest("GET", s.page.mineOnly ? "/requests/my" : "/requests", params, {},
               [state, g](ApiResponse r) { onListLoaded(state, g, r); });
    apiRequest("GET", "/requests/config", {}, {},
               [state](ApiResponse r) { onRequestConfigLoaded(state, r); });
}

}  // namespace qv::pages
