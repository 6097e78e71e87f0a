// The recharge page: the balance, the amounts (with the missing amount first
// in pay-short mode), the two payment providers, the order summary with the
// pay and payment-query buttons, and the notes. While an order is being
// created or queried nothing but the back button reacts.
//
// Sections: column and tiles | header | amounts | methods | actions | notes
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
#include "native/windows/app/pages/recharge_page.h"
#include "native/windows/app/shell/base/money.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

namespace {

// Paints the page top to bottom in a single pass: each section draws at p.cursorY and then moves
// it down, so the order of calls in paintRechargePage is the layout. That function reads the
// amounts, the selection and the shortfall once and hands the same copy to the tiles and the
// summary, so the figure shown and the figure in the Pay action agree. Controls become clickable
// when a region carrying an Action is added; while paymentState is nonzero the sections leave
// those regions out, which is what locks the page. loadRecharge starts the requests for the page's
// data.
constexpr Color kViolet = rgb(0xA855F7);
constexpr Color kLilac = rgb(0xC084FC);

// The horizontal span shared by the sections, already scaled and offset to the page's origin.
struct Column {
    float x, width;
};

// Caps the width at 760 dip and centres it: on a page 1000 dip wide, x lies 120 dip from the left
// edge. On a narrower page the column fills the width and the margin becomes 0.
Column columnOf(const PagePainter& p) {
    float cw = std::min(p.dip(760), p.width);
    return {p.originX + (p.width - cw) / 2, cw};
}

// States 1 and 2 have labels of their own in paintPaymentActions, but any nonzero value locks the
// page.
bool paying(const PagePainter& p) { return p.app->paymentState != 0; }

// Zero and negative amounts read as a dash, so a page without a selection does not show a price of
// ¥0.
std::string amountText(int32_t amount) {
    return amount > 0 ? "¥" + std::to_string(amount) : std::string("—");
}

// Draws just the tile's background and border; the caller paints the content on top afterwards.
// The action does double duty: its kind picks the strength of the selected fill, and it becomes
// the click region.
void paintOptionTile(PagePainter& p, const Rect& r, bool selected, Action action, int32_t id) {
    bool inert = paying(p);
    if (selected) {
        p.fillRoundRect(
            r, action.kind == ActionKind::SelectAmount ? rgb(0xA855F7, 41) : rgb(0xA855F7, 31),
            p.dip(12));
        p.strokeRoundRect(r, kViolet, p.dip(12), 1);
    } else {
        // A locked tile does not light up under the pointer, since a click on it would do nothing.
        bool hot = !inert && p.hovered(r);
        p.strokeRoundRect(r, hot ? rgb(0xA855F7, 115) : kBorder, p.dip(12), 1);
    }
    // Must stay the last use of the action, because the move empties it and the fill above still
    // reads its kind.
    if (!inert) p.addRegion(r, std::move(action), id);
}

// A price filled with a gradient across the text's own width.
void paintPriceText(PagePainter& p, const Rect& r, const std::string& text, bool large) {
    float size = p.dip(large ? 28 : 22);
    float tw = p.measureText(text, size, true);
    // The brush has to start where the text starts, not at the edge of r. A text 60 wide centred
    // in a box 200 wide starts 70 in; a gradient over the whole box would show just its middle
    // part.
    float x = large ? r.x + r.width - tw : r.x + (r.width - tw) / 2;
    PageBrush brush = large ? PageBrush::linear(Rect{x, r.y, tw, r.height}, kLilac, rgb(0x818CF8),
                                                GradientMode::Horizontal)
                            : PageBrush::linear(Rect{x, r.y, tw, r.height}, kViolet, rgb(0x6366F1),
                                                GradientMode::Horizontal);
    // The alignment (2 right, 1 centred) has to match the x worked out above, or the gradient and
    // the letters drift apart.
    p.drawTextWithBrush(r, text, brush, size, large ? 2 : 1, true, false);
}

// The card of one section; returns the rectangle its content goes into.
Rect paintRechargeSection(PagePainter& p, float contentHeight, const char* title, char16_t glyph) {
    Column c = columnOf(p);
    // Distance from the card's top to its content: 56 dip leaves space for the icon and title row,
    // 20 is plain padding. A titled card with 72 dip of content is 56 + 72 + 20 = 148 dip high.
    float d = p.dip(title ? 56 : 20);
    float top = p.windowY(p.cursorY);
    Rect card{c.x, top, c.width, d + contentHeight + p.dip(20)};
    p.fillRoundRect(card, rgb(0x1C2130, 217), p.dip(16));
    p.strokeRoundRect(card, kBorder, p.dip(16), 1);
    if (title) {
        Rect icon{c.x + p.dip(20), top + p.dip(22), p.dip(18), p.dip(18)};
        // Glyph 0 asks for the yuan badge: a radius of 9 on an 18 dip square makes the outline a
        // circle.
        if (glyph) {
            p.drawGlyph(glyph, icon, kLilac, p.dip(18));
        } else {
            p.strokeRoundRect(icon, kLilac, p.dip(9), p.dip(1.4f));
            p.drawTextCentered(icon, "¥", kLilac, p.dip(12), true);
        }
        p.drawText(Rect{c.x + p.dip(46), top + p.dip(20), c.width - p.dip(66), p.dip(22)}, title,
                   kLilac, p.dip(15), true);
    }
    // The cursor already stands below the card and its 28 dip gap when the caller starts on the
    // content, so content is placed by the returned rectangle and not by the cursor.
    p.cursorY += card.height + p.dip(28);
    // The height comes back as the caller gave it. Nothing here clips, so content taller than that
    // runs over the card's edge.
    return Rect{c.x + p.dip(20), top + d, c.width - p.dip(40), contentHeight};
}

}  // namespace

// ---- header ----------------------------------------------------------------------------

void paintRechargeHeader(PagePainter& p, int32_t shortfall) {
    const AppState& a = *p.app;
    Column c = columnOf(p);
    float top = p.windowY(p.cursorY);
    // With no page to return to, the button is still drawn, in grey, but gets no region. The
    // payment state is deliberately absent from this test: going back stays possible during a
    // payment.
    bool canGoBack = !a.backStack.empty();
    Rect back{c.x, top, p.dip(36), p.dip(36)};
    p.fillRoundRect(back, canGoBack && p.hovered(back) ? kRaised : kCard, p.dip(10));
    p.strokeRoundRect(back, kBorder, p.dip(10), 1);
    p.drawNavIcon("back", c.x + p.dip(6), top + p.dip(6), p.dip(24), canGoBack ? kLight : kGrey);
    if (canGoBack) p.addRegion(back, Action(ActionKind::Back), regions::kRechargeBack);
    p.drawText(Rect{c.x + p.dip(46), top, c.width - p.dip(46), p.dip(36)}, "余额充值", kLight,
               p.dip(20), true);
    p.cursorY += p.dip(64);

    // Read again because the cursor has moved past the title row (36 dip plus a 28 dip gap).
    float b = p.windowY(p.cursorY);
    Rect card{c.x, b, c.width, p.dip(136)};
    p.fillGradientRoundRect(card, rgb(0x4F46E5), rgb(0x6D28D9), GradientMode::ForwardDiagonal,
                            p.dip(18));
    Rect tile{c.x + c.width - p.dip(84), b + p.dip(40), p.dip(56), p.dip(56)};
    p.fillRoundRect(tile, rgb(0xFFFFFF, 31), p.dip(16));
    p.strokeRoundRect(tile, rgb(0xFFFFFF, 31), p.dip(16), 1);
    p.drawGlyph(u'\uE8C7', tile, rgb(0xFFFFFF, 230), p.dip(26));
    p.drawText(Rect{c.x + p.dip(28), b + p.dip(28), c.width - p.dip(136), p.dip(18)},
               "当前余额  ACCOUNT BALANCE", rgb(0xFFFFFF, 166), p.dip(12));
    std::string balance = "¥" + formatCents(a.balanceCents());
    // The text starts 28 dip in and ends 108 dip before the card's right edge, which keeps 24 dip
    // clear of the icon tile.
    float room = c.width - p.dip(136);
    float size = p.dip(42);
    float bw = p.measureText(balance, size, true);
    // Text width grows in step with font size, so scaling by room / bw makes a long balance fit:
    // 600 wide in a room of 400 turns 42 dip into 28. The floor of 55 percent, about 23 dip, keeps
    // it readable, even if an extreme balance then exceeds the room.
    if (bw > room && bw > 0) size = std::max(size * room / bw, p.dip(42 * 0.55f));
    p.drawText(Rect{c.x + p.dip(28), b + p.dip(52), room, p.dip(56)}, balance, kWhite, size, true);
    p.cursorY += p.dip(164);

    // A shortfall of 0 means there is no pending purchase to announce, and the amounts section
    // moves up into this place.
    if (shortfall > 0) {
        Rect note{c.x, p.windowY(p.cursorY), c.width, p.dip(48)};
        p.fillRoundRect(note, rgb(0xF59E0B, 31), p.dip(12));
        p.strokeRoundRect(note, rgb(0xF59E0B, 89), p.dip(12), 1);
        p.drawText(Rect{note.x + p.dip(14), note.y, note.width - p.dip(28), note.height},
                   "充值 ¥" + std::to_string(shortfall) + " 后将自动开通 " + a.payShortGroupName +
                       " · " + a.payShortDurationName,
                   kAmberText, p.dip(13));
        p.cursorY += p.dip(76);
    }
}

// ---- amounts -----------------------------------------------------------------------------

void paintRechargeAmounts(PagePainter& p, const RechargeChoices& choices) {
    auto n = static_cast<int32_t>(choices.amounts.size());
    // Rows repeat every 84 dip (a 72 dip tile and a 12 dip gap), and the last row drops its gap.
    // Six amounts give (6 + 3) / 4 = 2 rows, so 168 - 12 = 156 dip. Up to four amounts take one
    // row, and so does an empty list, whose message needs the space.
    float h = n > 4 ? static_cast<float>((n + 3) / 4) * p.dip(84) - p.dip(12) : p.dip(72);
    Rect content = paintRechargeSection(p, h, "选择充值金额", 0);
    if (n == 0) {
        p.drawTextCentered(content, "所需差额超出单笔充值限额", kGold, p.dip(14));
        return;
    }
    // Four tiles share the width left after three gaps of 12 dip. Fewer amounts keep this tile
    // width and leave the rest of the row empty.
    float tw = (content.width - p.dip(36)) / 4;
    for (int32_t i = 0; i < n; ++i) {
        int32_t amount = choices.amounts[static_cast<std::size_t>(i)];
        // Tile 5 lands in column 5 % 4 = 1 of row 5 / 4 = 1.
        Rect tile{content.x + static_cast<float>(i % 4) * (tw + p.dip(12)),
                  content.y + static_cast<float>(i / 4) * p.dip(84), tw, p.dip(72)};
        bool selected = amount == choices.selected;
        // The region id follows the tile's position while the action carries the amount itself, so
        // the handler need not look the position up again.
        paintOptionTile(p, tile, selected, Action(ActionKind::SelectAmount, amount),
                        regions::kRechargeAmounts[i]);
        Rect label = tile;
        // The tile that covers the missing sum exactly gets a caption, and its amount moves into
        // the lower 54 of the 72 dip to make way for it.
        if (amount == choices.shortfall) {
            p.drawTextCentered(Rect{tile.x, tile.y + p.dip(12), tw, p.dip(16)}, "刚好开通",
                               kAmberText, p.dip(10), true);
            label = Rect{tile.x, tile.y + p.dip(18), tw, p.dip(54)};
        }
        if (selected) {
            paintPriceText(p, label, amountText(amount), false);
        } else {
            p.drawTextCentered(label, amountText(amount), kWhite, p.dip(22), true);
        }
    }
}

// ---- methods -----------------------------------------------------------------------------

void paintPaymentMethods(PagePainter& p) {
    const AppState& a = *p.app;
    Rect content = paintRechargeSection(p, p.dip(68), "支付方式", u'\uE8C7');
    float tw = (content.width - p.dip(12)) / 2;
    // The key is what a click stores through SelectPayMethod and what page.payMethod is compared
    // with, so it must keep its exact spelling, here and in the summary's test for "wxpay".
    struct Method {
        const char* key;
        const char* name;
        const char* latin;
        int32_t id;
    };
    const Method methods[] = {{"alipay", "支付宝", "Alipay", regions::kPayAlipay},
                              {"wxpay", "微信支付", "WeChat Pay", regions::kPayWxpay}};
    for (int i = 0; i < 2; ++i) {
        const Method& m = methods[i];
        Rect tile{content.x + static_cast<float>(i) * (tw + p.dip(12)), content.y, tw, p.dip(68)};
        bool selected = a.page.payMethod == m.key;
        paintOptionTile(p, tile, selected, Action(ActionKind::SelectPayMethod, 0, 0, m.key), m.id);
        Rect icon{tile.x + p.dip(14), tile.y + p.dip(14), p.dip(40), p.dip(40)};
        if (i == 0) {
            p.fillRoundRect(icon, rgb(0x1677FF, 38), p.dip(10));
            p.fillRoundRect(Rect{tile.x + p.dip(24), tile.y + p.dip(24), p.dip(20), p.dip(20)},
                            rgb(0x1677FF), p.dip(10));
            p.drawTextCentered(icon, "A", kWhite, p.dip(13), true);
        } else {
            p.fillRoundRect(icon, rgb(0x07C160, 38), p.dip(10));
            p.drawGlyph(u'\uE8F2', icon, rgb(0x07C160), p.dip(20));
        }
        // The text begins right of the icon and ends 42 dip before the tile's edge, 11 dip short
        // of the ring.
        p.drawText(Rect{tile.x + p.dip(66), tile.y + p.dip(14), tw - p.dip(108), p.dip(21)}, m.name,
                   kLight, p.dip(14), true);
        p.drawText(Rect{tile.x + p.dip(66), tile.y + p.dip(37), tw - p.dip(108), p.dip(17)},
                   m.latin, kGrey, p.dip(11));
        Rect ring{tile.x + tw - p.dip(31), tile.y + p.dip(26), p.dip(18), p.dip(18)};
        p.strokeRoundRect(ring, selected ? kViolet : kGrey, p.dip(9), p.dip(2));
        if (selected) {
            p.fillRoundRect(Rect{ring.x + p.dip(3), ring.y + p.dip(3), p.dip(10), p.dip(10)},
                            kViolet, p.dip(5));
        }
    }
}

// ---- actions -----------------------------------------------------------------------------

void paintPaymentActions(PagePainter& p, const RechargeChoices& choices) {
    const AppState& a = *p.app;
    bool hasOrder = !a.page.orderId.empty();
    // The content ends with its last button: the pay button at 137 + 48 = 185 dip, or the query
    // button at 199 + 40 = 239 once an order exists. Moving either button means changing these
    // figures too.
    Rect c = paintRechargeSection(p, p.dip(hasOrder ? 239 : 185), nullptr, 0);
    std::string amount = amountText(choices.selected);
    p.drawText(Rect{c.x, c.y, c.width, p.dip(20)}, "充值金额", kGrey, p.dip(13));
    p.drawTextAligned(Rect{c.x, c.y, c.width, p.dip(20)}, amount, kLight, p.dip(14), 2, true);
    Rect method{c.x, c.y + p.dip(34), c.width, p.dip(20)};
    p.drawText(method, "支付方式", kGrey, p.dip(13));
    p.drawTextAligned(method, a.page.payMethod == "wxpay" ? "微信支付" : "支付宝", kLight,
                      p.dip(14), 2, true);
    p.fillRoundRect(Rect{c.x, c.y + p.dip(68), c.width, p.dip(1)}, kBorder, 0);
    Rect due{c.x, c.y + p.dip(83), c.width, p.dip(40)};
    p.drawText(due, "应付金额", kLight, p.dip(14), true);
    paintPriceText(p, due, amount, true);

    Rect button{c.x, c.y + p.dip(137), c.width, p.dip(48)};
    p.fillGradientRoundRect(button, rgb(0x9333EA), rgb(0x4F46E5), GradientMode::Horizontal,
                            p.dip(12));
    std::string label = "确认支付 " + amount;
    // Two separate reasons lock the button: a payment step under way, or nothing to pay. The
    // gradient is dimmed by a dark layer and the region is left out.
    if (paying(p) || choices.selected <= 0) {
        p.fillRoundRect(button, rgb(0x0F1117, 100), p.dip(12));
        // Order creation wins over a missing amount. During a query (state 2) with a valid amount
        // neither branch applies, so the dimmed button keeps its usual label.
        if (a.paymentState == 1) {
            label = "处理中…";
        } else if (choices.selected <= 0) {
            label = "暂不可支付";
        }
    } else {
        if (p.hovered(button)) p.fillRoundRect(button, rgb(0xFFFFFF, 24), p.dip(12));
        // The action takes the amount, shortfall and method of this very paint, so a click pays
        // what the summary showed.
        p.addRegion(button,
                    Action(ActionKind::Pay, choices.selected, choices.shortfall, a.page.payMethod),
                    regions::kPay);
    }
    // Icon (18 dip) and gap (8) form a group with the label. Centring the label in a box that
    // starts 26 dip further right puts its left edge exactly 26 dip after the icon's.
    float lw = p.measureText(label, p.dip(16), true);
    p.drawGlyph(u'\uE72E',
                Rect{c.x + (c.width - lw - p.dip(26)) / 2, button.y, p.dip(18), button.height},
                kWhite, p.dip(18));
    p.drawTextCentered(Rect{c.x + p.dip(26), button.y, c.width - p.dip(26), button.height}, label,
                       kWhite, p.dip(16), true);

    // The query button depends on the order id, not on the selected amount, so a created order can
    // still be checked when nothing is selectable.
    if (hasOrder) {
        Rect query{c.x + (c.width - p.dip(160)) / 2, c.y + p.dip(199), p.dip(160), p.dip(40)};
        // Any payment state blocks the query button, including its own, so a second query cannot
        // be clicked while one is shown as running.
        bool idle = a.paymentState == 0;
        p.fillRoundRect(query, idle && p.hovered(query) ? kRaised : kCard, p.dip(10));
        p.strokeRoundRect(query, kBorder, p.dip(10), 1);
        p.drawTextCentered(query, a.paymentState == 2 ? "查询中…" : "我已完成支付", kLight,
                           p.dip(14), true);
        if (idle) p.addRegion(query, Action(ActionKind::QueryPayment), regions::kQueryPayment);
    }
}

// ---- notes -------------------------------------------------------------------------------

void paintRechargeNotes(PagePainter& p) {
    Column c = columnOf(p);
    float y = p.windowY(p.cursorY);
    // Has an outline but no fill, so it does not go through paintRechargeSection and moves the
    // cursor itself.
    p.strokeRoundRect(Rect{c.x, y, c.width, p.dip(148)}, kBorder, p.dip(12), 1);
    p.drawGlyph(u'\uEA18', Rect{c.x + p.dip(16), y + p.dip(18), p.dip(16), p.dip(18)}, kLilac,
                p.dip(16));
    p.drawText(Rect{c.x + p.dip(42), y + p.dip(16), c.width - p.dip(58), p.dip(20)}, "安全提示",
               kSecondary, p.dip(14), true);
    const char* lines[] = {"充值金额将即时到账，可用于购买 VIP 会员等服务。",
                           "所有交易均通过安全加密通道处理，请放心支付。",
                           "支付在系统浏览器中完成，成功后回到这里点「我已完成支付」。",
                           "如遇支付问题，请联系客服协助处理。"};
    // Lines are 24 dip apart from 42 dip down, so the fourth ends at 114 + 18 = 132 of the 148 dip
    // box. Another line needs this count, the box height and the final cursor step changed
    // together.
    for (int k = 0; k < 4; ++k) {
        p.drawText(Rect{c.x + p.dip(42), y + p.dip(42 + 24.0f * static_cast<float>(k)),
                        c.width - p.dip(58), p.dip(18)},
                   lines[k], kGrey, p.dip(12));
    }
    p.cursorY += p.dip(176);
}

void paintRechargePage(PagePainter& p) {
    RechargeChoices choices = p.app->rechargeAmounts();
    // Remembers where this page's regions begin, so that the clipping at the end leaves out those
    // added earlier.
    std::size_t first = p.regions.size();
    // Without any payable amount the header gets 0, because its note promises an activation that
    // no tile could then pay for.
    paintRechargeHeader(p, choices.amounts.empty() ? 0 : choices.shortfall);
    paintRechargeAmounts(p, choices);
    paintPaymentMethods(p);
    paintPaymentActions(p, choices);
    paintRechargeNotes(p);
    // Comes after the last section, since regions added later would miss the clipping.
    p.clipRegionsToView(first);
}

// ---- the page's load ----------------------------------------------------------------

void loadRecharge(AppState& s) {
    // The header reads balanceCents() from the state on every paint, so no result has to be passed
    // on from here.
    s.reloadProfile({});
    fetchCached(&s, s.page.pageGeneration, "/site/info", {}, 1, 1800, ReplyScope::Shared);
}

}  // namespace qv::pages
