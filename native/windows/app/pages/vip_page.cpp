// The VIP centre: the membership header with the balance and a link to the
// recharge page, one card per purchasable plan (numbered the way the purchase
// action looks plans up), the benefit tiles and the recent orders.
//
// Sections: plan cards (rules, card) | benefits | orders | page
#include <algorithm>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/account_ui.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/page_loads.h"
#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/pages/vip_page.h"
#include "native/windows/app/shell/base/money.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

// ---- plan cards: rules -----------------------------------------------------------------

std::vector<PlanCard> planCards(const JsonValue& groups) {
    // Kept so that a year plan can look up the month price of its own group by groupPosition.
    std::vector<JsonValue> list = groups.items();
    std::vector<PlanCard> cards;
    // A card is added for each plan, in the order vipPlans gives. The card's index is later used
    // as the plan number, so skipping or sorting cards here would make a click select another
    // plan.
    for (const VipPlan& plan : vipPlans(groups)) {
        PlanCard card;
        card.plan = plan;
        const PlanDuration& d = *plan.duration;
        std::string key = d.key;
        // The default badge is the number of months; a forever plan, the first group's quarter and
        // a year that saves money replace it below.
        card.badge = std::to_string(d.months) + " 个月";
        if (key == "forever") {
            card.badge = "终身会员";
            card.subtitle = "一次购买，终身享受";
        }
        if (key == "quarter" && plan.groupPosition == 0) card.badge = "最受欢迎";
        int64_t cents = centsOf(plan.price);
        // A forever plan relies on its months being below 2, or this branch would overwrite the
        // subtitle set above. Adding half the divisor rounds the share: 5000 cents over 3 months
        // is (5000 + 1) / 3 = 1667, shown as 16.67.
        if (d.months >= 2) {
            // A month's share to the nearest cent (prices are never negative).
            card.subtitle = "平均 ¥" + formatCents((cents + d.months / 2) / d.months) + " / 月";
        } else if (key == "month") {
            card.subtitle = "灵活选择，随时续费";
        }
        if (key == "year") {
            // The first entry of kPlanDurations has to stay the month, since the saving is
            // measured against twelve of it.
            double month =
                vipPlanPrice(list[static_cast<std::size_t>(plan.groupPosition)], kPlanDurations[0]);
            // A group that sells no month has nothing to compare with and keeps the months badge.
            if (month > 0) {
                // Whole units, half a unit up.
                int64_t saving = (centsOf(month) * 12 - cents + 50) / 100;
                // With 30 a month and 300 a year: (36000 - 30000 + 50) / 100 = 60. A saving below
                // half a unit rounds to 0 and, like a dearer year, leaves the badge alone.
                if (saving > 0) card.badge = "省¥" + std::to_string(saving);
            }
        }
        cards.push_back(std::move(card));
    }
    return cards;
}

// Returns the largest column count whose columns, after the gaps, are still at least the smallest
// width. innerWidth is in scaled units, so the width limits and the gap are scaled as well.
int32_t planColumns(float innerWidth, std::size_t plans, float scale) {
    bool five = plans == 5;
    float smallest = (five ? 176.0f : 220.0f) * scale;
    int32_t most = five ? 5 : 8;
    float gap = 16 * scale;
    // One column is the floor even when it is narrower than the minimum, so callers can divide by
    // the result.
    int32_t columns = 1;
    for (int32_t c = 1; c <= most; ++c) {
        // Columns get narrower as c grows, so the last c that passes is the largest. At 900 and
        // scale 1, three give (900 - 32) / 3 = 289.3, and four give 213, below 220.
        if ((innerWidth - static_cast<float>(c - 1) * gap) / static_cast<float>(c) >= smallest) {
            columns = c;
        }
    }
    // Five plans in four columns would leave one alone in the second row; three columns split them
    // 3 and 2.
    if (five && columns == 4) columns = 3;
    return columns;
}

std::string orderStatusText(const JsonValue& status) {
    std::string text = status.asString();
    if (text == "1") return "已支付";
    if (text == "0") return "待支付";
    return text;
}

namespace {

// The look of one plan card. text colours the title and the price and also fills the button, whose
// label takes accent; badge gives both the badge's text and its faint fill. styleOf fills these by
// position, so the field order must match its lists.
struct CardStyle {
    Color from, to;
    GradientMode mode;
    Color accent, text, secondary, badge;
    bool decorations;
    const char* button;
};

// Picks the style by the duration's key. The month, and a key not named here, get the blue style
// at the end.
CardStyle styleOf(std::string_view duration) {
    if (duration == "quarter") {
        return {rgb(0xE83475), rgb(0x8B30CA), GradientMode::ForwardDiagonal,
                rgb(0xB91D68), kWhite,        rgb(0xFFFFFF, 222),
                kWhite,        true,          "选择此套餐"};
    }
    if (duration == "halfyear") {
        return {rgb(0x0A9790), rgb(0x095771), GradientMode::ForwardDiagonal,
                rgb(0x066B6C), kWhite,        rgb(0xFFFFFF, 222),
                kWhite,        true,          "选择此套餐"};
    }
    if (duration == "year") {
        return {rgb(0x8F4FEC), rgb(0x4430A4), GradientMode::ForwardDiagonal,
                rgb(0x6434BB), kWhite,        rgb(0xFFFFFF, 222),
                kWhite,        true,          "选择此套餐"};
    }
    // The one light card: dark text on gold, a horizontal gradient, no decorations and its own
    // button label.
    if (duration == "forever") {
        return {rgb(0xFCD34D), rgb(0xF59E0B), GradientMode::Horizontal,
                rgb(0xFCD34D), rgb(0x3A2A00), rgb(0x3A2A00, 178),
                rgb(0x92400E), false,         "立即开通"};
    }
    return {rgb(0x2E86E2), rgb(0x273FA8), GradientMode::ForwardDiagonal,
            rgb(0x2252B8), kWhite,        rgb(0xFFFFFF, 222),
            kWhite,        true,          "选择此套餐"};
}

// The point at t on a cubic Bézier. The four weights add up to 1; t = 0 gives a and t = 1 gives d.
PointF cubic(PointF a, PointF b, PointF c, PointF d, float t) {
    float u = 1 - t;
    float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    return {w0 * a.x + w1 * b.x + w2 * c.x + w3 * d.x, w0 * a.y + w1 * b.y + w2 * c.y + w3 * d.y};
}

// A cubic Bézier as short line strokes (the canvas strokes lines, not curves).
void appendCurve(std::vector<IconPart>& parts, PointF a, PointF b, PointF c, PointF d) {
    constexpr int kSteps = 16;
    PointF previous = a;
    // Starts at 1 because a is already the first line's start. Each line begins where the last one
    // ended, so 16 steps make 16 joined lines ending at d.
    for (int i = 1; i <= kSteps; ++i) {
        PointF next = cubic(a, b, c, d, static_cast<float>(i) / kSteps);
        IconPart line;
        line.kind = IconPart::Kind::Line;
        line.a = previous;
        line.b = next;
        parts.push_back(line);
        previous = next;
    }
}

// A four-pointed sparkle as a filled outline of its four curves.
void drawSparkle(PagePainter& p, float right, float top, float dx, float dy, float size) {
    // dx is measured leftwards from the card's right edge and dy downwards from its top.
    float cx = right - p.dip(dx), cy = top + p.dip(dy);
    // The control points lie close to the centre, at 0.22 of the radius, which bends the sides
    // inwards between the tips.
    float r = p.dip(size), g = 0.22f * r;
    // Tips run clockwise from the top, and ctrl[k] lies between tip k and the next one. The loop
    // below pairs them by index, so both lists must keep this order.
    PointF tip[4] = {{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}};
    PointF ctrl[4] = {{cx + g, cy - g}, {cx + g, cy + g}, {cx - g, cy + g}, {cx - g, cy - g}};
    IconPart star;
    star.kind = IconPart::Kind::FilledPolygon;
    for (int k = 0; k < 4; ++k) {
        // Six points per side, from t = 0 to 5/6. The end of a side is left out because the next
        // side starts there, which gives 24 points without repeats.
        for (int i = 0; i < 6; ++i) {
            star.polygon.push_back(
                cubic(tip[k], ctrl[k], ctrl[k], tip[(k + 1) % 4], static_cast<float>(i) / 6));
        }
    }
    p.canvas->drawIcon({star}, rgb(0xFFFFFF, 180), 0.5f);
}

// Text shrunk to fit the room, not below 0.55 of its size.
float fittedSize(PagePainter& p, std::string_view text, float size, float room) {
    // Measured in bold, so the result fits text that is drawn bold.
    float w = p.measureText(text, size, true);
    // At size 32, a text 200 wide in a room of 100 would need 16 but is held at 17.6, so a very
    // long text can still be wider than the room. The second test keeps an empty text from being
    // divided by zero.
    if (w > room && w > 0) return std::max(size * room / w, size * 0.55f);
    return size;
}

}  // namespace

// ---- plan cards: the card ------------------------------------------------------------------

void paintVipPlanCard(PagePainter& p, const Rect& r, const PlanCard& card, int32_t index) {
    std::string duration = card.plan.duration->key;
    CardStyle s = styleOf(duration);
    p.fillGradientRoundRect(r, s.from, s.to, s.mode, p.dip(16));
    if (s.decorations) {
        // The four curves are gathered into one icon, so a single call strokes them with the same
        // colour and pen.
        std::vector<IconPart> curves;
        float right = r.x + r.width;
        for (int k = 0; k < 4; ++k) {
            // Gives 68, 63, 58 and 53, so the curves start ever closer to the right edge: 104 from
            // it for the first, 74 for the last.
            float l = 68.0f - 5.0f * static_cast<float>(k);
            float fk = static_cast<float>(k);
            appendCurve(curves, {right - p.dip(2 * l - 32), r.y + p.dip(0.5f)},
                        {right - p.dip(l), r.y + p.dip(10)},
                        {right - p.dip(82 - 8 * fk), r.y + p.dip(72 - 6 * fk)},
                        {right - p.dip(0.5f), r.y + p.dip(80 - 7 * fk)});
        }
        p.canvas->drawIcon(curves, rgb(0xFFFFFF, 36), 1);
        drawSparkle(p, right, r.y, 33, 30, 12);
        drawSparkle(p, right, r.y, 19, 18, 5);
        drawSparkle(p, right, r.y, 47, 20, 3);
    }
    // The highlight goes over the gradient and under the badge and texts drawn next, so these are
    // not tinted by it.
    if (p.hovered(r)) {
        p.fillRoundRect(r, rgb(0xFFFFFF, 15), p.dip(16));
        p.strokeRoundRect(r, rgb(0xFFFFFF, 165), p.dip(16), p.dip(1.5f));
    }
    float bw = p.measureText(card.badge, p.dip(11), true) + p.dip(16);
    Rect badge{r.x + p.dip(16), r.y + p.dip(16), bw, p.dip(20)};
    // Clears the colour's top byte and puts an alpha of 41 there, so the pill is a faint version
    // of the colour its text has.
    p.fillRoundRect(badge, (s.badge & 0x00ffffffu) | (41u << 24), p.dip(10));
    p.drawTextCentered(badge, card.badge, s.badge, p.dip(11), true);

    std::string title = card.plan.name();
    float room = r.width - p.dip(32);
    p.drawText(Rect{r.x + p.dip(16), r.y + p.dip(46), room, p.dip(22)}, title, s.text,
               fittedSize(p, title, p.dip(16), room), true);

    bool month = duration == "month";
    float f = r.y + p.dip(78);
    std::string price = formatCents(centsOf(card.plan.price));
    // The price starts 32 in. A month also needs room for "/月": 2 before it, 28 for its box and 16
    // of margin, hence 46; other plans need just the margin of 16.
    float priceSize = fittedSize(p, price, p.dip(32), r.width - p.dip(32) - p.dip(month ? 46 : 16));
    // Measured at the fitted size, since the "/月" box is placed by this width.
    float pw = p.measureText(price, priceSize, true);
    float yen = std::max(p.dip(16), p.measureText("¥", p.dip(16), true) + p.dip(2));
    p.drawText(Rect{r.x + p.dip(16), f + p.dip(14), yen, p.dip(20)}, "¥", s.text, p.dip(16), true);
    p.drawText(Rect{r.x + p.dip(32), f, pw + p.dip(4), p.dip(40)}, price, s.text, priceSize, true);
    if (month) {
        p.drawText(Rect{r.x + p.dip(34) + pw, f + p.dip(16), p.dip(28), p.dip(18)}, "/月",
                   s.secondary, p.dip(13));
    }
    p.drawText(Rect{r.x + p.dip(16), f + p.dip(46), room, p.dip(32)},
               card.subtitle.empty() ? std::string(" ") : card.subtitle, s.secondary, p.dip(12),
               false, true);
    // Anchored to the card's bottom: 52 up and 36 high leaves a margin of 16.
    Rect button{r.x + p.dip(16), r.y + r.height - p.dip(52), room, p.dip(36)};
    p.fillRoundRect(button, s.text, p.dip(10));
    p.drawTextCentered(button, s.button, s.accent, p.dip(13), true);
    // The whole card is clickable, not just the drawn button. index has to be the plan's number in
    // the list and a valid position in kVipPlans.
    p.addRegion(r, Action(ActionKind::SelectVipPlan, index), regions::kVipPlans[index]);
}

// ---- benefits ------------------------------------------------------------------------------

namespace {

struct Benefit {
    const char* title;
    const char* description;
    uint32_t a, b;
};

// The order is part of the meaning: paintBenefitIcon chooses its drawing by position, and the
// layout counts on six entries. Moving a row means moving its case too.
constexpr Benefit kBenefits[] = {
    {"4K 超高清", "畅享 4K、1080P 画质", 0x42BEFF, 0x2959E2},
    {"极速播放", "专属加速，秒速加载", 0x2FE0B5, 0x049087},
    {"离线缓存", "随时随地，离线畅享", 0xC17EFF, 0x703ADC},
    {"无广告打扰", "纯净观影体验", 0xFF7B92, 0xD72860},
    {"海量片库", "VIP 专属内容抢先看", 0xFFC550, 0xE76714},
    {"专属客服", "优先响应", 0x8597FF, 0x4D47D7},
};

IconPart line(PointF a, PointF b) {
    IconPart part;
    part.kind = IconPart::Kind::Line;
    part.a = a;
    part.b = b;
    return part;
}

// The plates are drawn upright: the canvas has no rotation.
void paintBenefitIcon(PagePainter& p, int i, float cx, float cy) {
    const Benefit& b = kBenefits[i];
    // Icon shapes are given as unscaled offsets from the icon's centre; at and box scale them and
    // move them into place.
    auto at = [&](float x, float y) { return PointF{cx + p.dip(x), cy + p.dip(y)}; };
    auto box = [&](float x, float y, float w, float h) {
        return Rect{cx + p.dip(x), cy + p.dip(y), p.dip(w), p.dip(h)};
    };
    // The back plate has the front plate's size but sits 5 further right and 1 lower, so a strip
    // of it shows on the right.
    Rect back = box(-21, -25, 52, 52);
    p.fillRoundRect(back, rgb(b.a, 48), p.dip(14));
    p.strokeRoundRect(back, rgb(b.a, 84), p.dip(14), 1);
    Rect front = box(-26, -26, 52, 52);
    p.fillGradientRoundRect(front, rgb(b.a), rgb(b.b), GradientMode::ForwardDiagonal, p.dip(14));
    p.strokeRoundRect(front, rgb(0xFFFFFF, 85), p.dip(14), 1);
    float pen = p.dip(2.3f);
    // The cases follow the rows of kBenefits; the last row, the sixth, falls to the default.
    switch (i) {
        case 0:
            p.strokeRoundRect(box(-15, -11, 32, 22), kWhite, p.dip(5), p.dip(2));
            p.drawTextCentered(box(-15, -11, 30, 20), "4K", kWhite, p.dip(12), true);
            p.canvas->drawIcon({line(at(-6, 13), at(6, 13))}, kWhite, pen);
            break;
        case 1: {
            IconPart bolt;
            bolt.kind = IconPart::Kind::FilledPolygon;
            bolt.polygon = {at(3, -14), at(-10, 2), at(-2, 2), at(-4, 14), at(10, -3), at(2, -3)};
            p.canvas->drawIcon({bolt}, kWhite, pen);
            break;
        }
        case 2:
            p.drawGlyph(u'\uE896', front, kWhite, p.dip(25));
            break;
        case 3:
            p.drawGlyph(u'\uEA18', front, kWhite, p.dip(27));
            // Two strokes that meet at (-1, 4) draw a tick on top of the glyph.
            p.canvas->drawIcon({line(at(-5, 0), at(-1, 4)), line(at(-1, 4), at(5, -3))}, kWhite,
                               pen);
            break;
        case 4:
            p.strokeRoundRect(box(-14, -10, 30, 22), kWhite, p.dip(5), p.dip(2));
            p.drawNavIcon("play", cx - p.dip(10), cy - p.dip(10), p.dip(20), kWhite);
            break;
        default:
            p.drawGlyph(u'\uE7F6', front, kWhite, p.dip(26));
            break;
    }
}

}  // namespace

// Paints the benefits section at the cursor and moves the cursor past it. The section sets its own
// height from the column count, which depends on the painter's width alone.
void paintVipBenefits(PagePainter& p) {
    float left = p.originX;
    float w = p.width;
    float iw = w - p.dip(44);
    // Three columns need 3 * 272 + 2 * 14 = 844 inside the paddings. Both possible counts divide
    // six evenly, so the rows below come out whole.
    int32_t columns = iw >= p.dip(3 * 272 + 2 * 14) ? 3 : 2;
    int32_t rows = 6 / columns;
    float tw = (iw - static_cast<float>(columns - 1) * p.dip(14)) / static_cast<float>(columns);
    float s = p.windowY(p.cursorY);
    // The 96 is the room around the tiles: they start 74 down and leave 22 below the last row.
    float height = p.dip(52 + 44) + static_cast<float>(rows) * p.dip(108) +
                   static_cast<float>(rows - 1) * p.dip(14);
    Rect section{left, s, w, height};
    p.fillRoundRect(section, kCard, p.dip(16));
    p.strokeRoundRect(section, kBorder, p.dip(16), 1);
    p.drawText(Rect{left + p.dip(22), s + p.dip(22), p.dip(100), p.dip(32)}, "会员权益", kLight,
               p.dip(22), true);
    Rect pill{left + p.dip(124), s + p.dip(27), p.dip(56), p.dip(22)};
    p.fillRoundRect(pill, rgb(0xF5C451, 29), p.dip(11));
    p.drawNavIcon("crown", pill.x + p.dip(6), pill.y + p.dip(2), p.dip(18), kGold);
    p.drawTextCentered(Rect{pill.x + p.dip(24), pill.y, p.dip(26), p.dip(22)}, "VIP", kGold,
                       p.dip(11), true);
    for (int i = 0; i < 6; ++i) {
        const Benefit& b = kBenefits[i];
        // Tiles fill row by row. The row step of 122 is a tile's 108 plus the gap of 14 and has to
        // change with them.
        Rect tile{left + p.dip(22) + static_cast<float>(i % columns) * (tw + p.dip(14)),
                  s + p.dip(74) + static_cast<float>(i / columns) * p.dip(122), tw, p.dip(108)};
        p.fillGradientRoundRect(tile, rgb(b.a, 12), rgb(b.a, 48), GradientMode::Horizontal,
                                p.dip(16));
        p.strokeRoundRect(tile, rgb(b.a, 55), p.dip(16), 1);
        paintBenefitIcon(p, i, tile.x + tile.width - p.dip(55), tile.y + p.dip(54));
        // The text starts 18 in and ends 96 before the tile's right edge. The icon's front plate
        // begins 81 before that edge, so the two do not touch.
        p.drawText(Rect{tile.x + p.dip(18), tile.y + p.dip(28), tw - p.dip(114), p.dip(24)},
                   b.title, kWhite, p.dip(17), true);
        p.drawText(Rect{tile.x + p.dip(18), tile.y + p.dip(57), tw - p.dip(114), p.dip(24)},
                   b.description, rgb(0xE6E8EE, 198), p.dip(13));
    }
    // The 28 is the gap to whatever is painted next.
    p.cursorY += p.dip(28) + height;
}

// ---- orders --------------------------------------------------------------------------------

namespace {

// Paints one row of the orders table, 40 high. Amount, status and time are placed from the right
// edge, and the order number takes what is left: it starts at 16 and ends 344 before the right
// edge, 4 short of the amount.
void paintOrderTableRow(PagePainter& p, const Rect& table, float y, const std::string& order,
                        const std::string& amount, const std::string& status,
                        const std::string& time, bool header) {
    Color c = header ? kGrey : kLight;
    float tx = table.x, tw = table.width, rh = p.dip(40);
    p.drawText(Rect{tx + p.dip(16), y, tw - p.dip(360), rh}, order, c, p.dip(13), header);
    p.drawText(Rect{tx + tw - p.dip(340), y, p.dip(100), rh}, amount, c, p.dip(13), header);
    p.drawText(Rect{tx + tw - p.dip(230), y, p.dip(80), rh}, status, c, p.dip(13), header);
    p.drawText(Rect{tx + tw - p.dip(150), y, p.dip(134), rh}, time, kGrey, p.dip(13));
    p.fillRoundRect(Rect{tx, y + rh - 1, tw, 1}, kBorder, 0);
}

void paintOrders(PagePainter& p) {
    std::vector<JsonValue> orders = p.app->page.data2.items();
    // Returns before the cursor moves, so a user without orders gets no heading and no gap.
    if (orders.empty()) return;
    p.drawText(Rect{p.originX, p.windowY(p.cursorY), p.width, p.dip(32)}, "最近订单", kLight,
               p.dip(18), true);
    p.cursorY += p.dip(44);
    float q = p.windowY(p.cursorY);
    // One more than the orders, for the header row.
    float rows = static_cast<float>(orders.size() + 1);
    Rect table{p.originX, q, p.width, rows * p.dip(40)};
    p.fillRoundRect(table, kCard, p.dip(12));
    p.strokeRoundRect(table, kBorder, p.dip(12), 1);
    paintOrderTableRow(p, table, q, "订单号", "金额", "状态", "时间", true);
    for (std::size_t k = 0; k < orders.size(); ++k) {
        const JsonValue& o = orders[k];
        // A blank order number counts as missing: an order_id of "" with an id of 77 is shown as
        // 77.
        std::string number = firstNonBlank(
            {o.firstPresent("order_id", "orderId").asString(), o.member("id").asString()});
        std::string amount = "¥" + formatMoney(o.firstPresent("amount", "payAmount").asNumber());
        std::string time = formatDateTime(
            firstNonBlank({o.member("create_time").asString(), o.member("createTime").asString()}));
        // Row 0 is the header, so order k goes to row k + 1.
        paintOrderTableRow(p, table, q + static_cast<float>(k + 1) * p.dip(40), number, amount,
                           orderStatusText(o.member("status")), time, false);
    }
    p.cursorY += rows * p.dip(40);
}

}  // namespace

// ---- page ----------------------------------------------------------------------------------

void paintVipPage(PagePainter& p) {
    const AppState& a = *p.app;
    // Remembers how many regions exist before this page adds its own; the clip at the end starts
    // from there.
    std::size_t first = p.regions.size();
    float left = p.originX, w = p.width;
    float t = p.windowY(p.cursorY);
    p.fillGradientRoundRect(Rect{left, t, w, p.dip(184)}, rgb(0x667EEA), rgb(0x764BA2),
                            GradientMode::Horizontal, p.dip(22));
    bool vip = a.isVip();
    const char* status = vip ? "VIP 会员" : "标准用户";
    // 30 before the text for the crown and 16 after it make the 46 added to the measured text.
    Rect pill{left + p.dip(32), t + p.dip(32), p.dip(46) + p.measureText(status, p.dip(13), true),
              p.dip(30)};
    p.fillRoundRect(pill, rgb(0xFFFFFF, 46), p.dip(15));
    p.drawNavIcon("crown", pill.x + p.dip(12), pill.y + p.dip(8), p.dip(14), rgb(0xFDE047));
    p.drawText(Rect{pill.x + p.dip(30), pill.y, pill.width - p.dip(36), p.dip(30)}, status, kWhite,
               p.dip(13), true);
    p.drawText(Rect{left + p.dip(32), t + p.dip(74), 0.62f * w, p.dip(42)},
               vip ? "尊享 VIP 特权" : "升级 VIP，解锁更多特权", kWhite, p.dip(32), true);
    // The profile's expiry comes first; the stored login's fills in when that one is blank.
    std::string subtitle =
        vip ? "会员至 " + formatDate(firstNonBlank({a.profile.member("vip_expire_time").asString(),
                                                    a.auth.member("vip_expire_time").asString()}))
            : std::string("高清画质 · 极速播放 · 会员片库");
    p.drawText(Rect{left + p.dip(32), t + p.dip(130), 0.58f * w, p.dip(22)}, subtitle,
               rgb(0xFFFFFF, 209), p.dip(16));
    p.drawTextAligned(Rect{left + w - p.dip(240), t + p.dip(36), p.dip(208), p.dip(18)}, "账户余额",
                      rgb(0xFFFFFF, 191), p.dip(13), 2);
    p.drawTextAligned(Rect{left + w - p.dip(280), t + p.dip(58), p.dip(248), p.dip(36)},
                      "¥" + formatCents(a.balanceCents()), kWhite, p.dip(28), 2, true);
    float bw = p.dip(32) + p.measureText("去充值", p.dip(13), true);
    Rect recharge{left + w - p.dip(32) - bw, t + p.dip(108), bw, p.dip(34)};
    p.fillRoundRect(recharge, kWhite, p.dip(17));
    p.drawTextCentered(recharge, "去充值", rgb(0x6D28D9), p.dip(13), true);
    p.addRegion(recharge, Action(ActionKind::OpenRecharge), regions::kVipRecharge);
    // The header's height plus the gap of 28 before the plans.
    p.cursorY += p.dip(184 + 28);

    std::vector<PlanCard> cards = planCards(a.page.data1);
    float iw = w - p.dip(44);
    // Gives at least 1 even without cards, so the division below is sound.
    int32_t columns = planColumns(iw, cards.size(), p.scale);
    // Division rounded up: five cards in three columns give (5 + 3 - 1) / 3 = 2 rows.
    auto rows = static_cast<int32_t>((cards.size() + static_cast<std::size_t>(columns) - 1) /
                                     static_cast<std::size_t>(columns));
    // Without cards there are no rows, and the formula for rows would count a negative gap, so a
    // fixed height makes room for the notice instead.
    float ch = cards.empty() ? p.dip(88)
                             : static_cast<float>(rows) * p.dip(210) +
                                   static_cast<float>(rows - 1) * p.dip(16);
    float panelTop = p.windowY(p.cursorY);
    Rect panel{left, panelTop, w, p.dip(96) + ch};
    p.fillRoundRect(panel, kCard, p.dip(16));
    p.strokeRoundRect(panel, kBorder, p.dip(16), 1);
    p.drawText(Rect{left + p.dip(22), panelTop + p.dip(22), iw, p.dip(32)}, "选择套餐", kLight,
               p.dip(22), true);
    if (cards.empty()) {
        p.drawTextCentered(Rect{left, panelTop + p.dip(86), w, p.dip(24)}, "暂无可用套餐", kGrey,
                           p.dip(14));
    } else {
        float cw = (iw - static_cast<float>(columns - 1) * p.dip(16)) / static_cast<float>(columns);
        for (std::size_t i = 0; i < cards.size(); ++i) {
            auto n = static_cast<int32_t>(i);
            // The row step of 226 is a card's 210 plus the gap of 16.
            Rect r{left + p.dip(22) + static_cast<float>(n % columns) * (cw + p.dip(16)),
                   panelTop + p.dip(74) + static_cast<float>(n / columns) * p.dip(226), cw,
                   p.dip(210)};
            // n is both the grid position and the plan number that a click on the card sends.
            paintVipPlanCard(p, r, cards[i], n);
        }
    }
    // The panel is 96 plus the cards, and 28 is the gap below it. The benefits start from this
    // cursor, so it must move before they are painted.
    p.cursorY += p.dip(28 + 96) + ch;

    paintVipBenefits(p);
    paintOrders(p);
    // Comes last, because it has to cover the regions of the recharge button and the plan cards
    // added above.
    p.clipRegionsToView(first);
}

// ---- the page's load ----------------------------------------------------------------

void loadVip(AppState& s) {
    // The header takes the balance and the expiry from the profile, so it is reloaded along with
    // the page's own data.
    s.reloadProfile({});
    // The plan list is requested as shared, while the orders after it are requested per user, as
    // they belong to one account. Both requests carry the page generation current at this moment.
    fetchCached(&s, s.page.pageGeneration, "/user-groups", {}, 1, 1800, ReplyScope::Shared);
    fetchCached(&s, s.page.pageGeneration, "/orders/my", {{"page", "1"}, {"per_page", "10"}}, 2,
                120, ReplyScope::PerUser);
}

}  // namespace qv::pages
