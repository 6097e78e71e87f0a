// The account page: the profile header with the balance card, the VIP status
// card, the statistics tiles, the strip of recently watched titles, the
// recent activity and the quick actions.
//
// Sections: rules (expiry, texts) | header | VIP card | statistics | strip |
// activity and quick actions | page
#include "native/windows/app/pages/account_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/account_ui.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/page_loads.h"
#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/base/money.h"
#include "native/windows/app/shell/base/records.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

// ---- rules -----------------------------------------------------------------------------

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February count as months of the year before, which puts the leap day at the very
    // end of the counted year.
    y -= m <= 2;
    // Eras are blocks of 400 years. Subtracting 399 first makes the division round down for
    // negative years: -1 gives -400 / 400 = -1, where plain division would give 0.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // Months are numbered from March = 0, and (153 * month + 2) / 5 is the number of days before
    // that month: April gives 155 / 5 = 31, May 308 / 5 = 61.
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years. For 1970-01-01 the year becomes 1969, era 4, yoe
    // 369, doy 306 and doe 135080; 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// Fields aren't checked here and simply carry over: hour 24 gives midnight of the next day.
int64_t utcSeconds(int64_t y, int64_t mo, int64_t d, int64_t h, int64_t mi, int64_t s) {
    return daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

// The Unix time of local calendar fields, found through the clock's own
// conversion the other way (it knows the zone rules, we do not).
std::optional<int64_t> fromLocal(int64_t wallAsUtc, const LocalClock& clock) {
    int64_t guess = wallAsUtc;
    // Each round moves the guess by the error the clock shows. In a zone 8 hours ahead, wall time
    // 12:00 is first tried as 12:00 UTC, which shows 20:00; the guess drops 8 hours to 04:00 UTC,
    // and the second round matches. The third round is for a correction that crosses a change of
    // the zone's offset.
    for (int i = 0; i < 3; ++i) {
        std::tm local{};
        if (!clock.toLocal(guess, local)) return std::nullopt;
        int64_t shown = utcSeconds(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                   local.tm_hour, local.tm_min, local.tm_sec);
        if (shown == wallAsUtc) return guess;
        guess += wallAsUtc - shown;
    }
    // Reached when no round matched, as for a local time that a clock change skips. The nearest
    // guess is returned instead of a failure.
    return guess;
}

// Compares with '0' and '9' directly because std::isdigit is undefined for negative char values,
// which UTF-8 bytes can be. Empty text is not a number.
bool allDigits(std::string_view t) {
    return !t.empty() &&
           std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Blank values become "0", which the tiles show as it is and which watchTimeText tests for.
std::string textOrZero(const JsonValue& v) {
    std::string t = trimCopy(v.asString());
    return t.empty() ? std::string("0") : t;
}

}  // namespace

// Takes a Unix time in digits, or a date with an optional time and zone. nullopt means that no
// usable moment was found, and vipStatus then falls back to the account's flag.
std::optional<int64_t> parseVipExpiry(std::string_view raw, const LocalClock& clock) {
    std::string text = trimCopy(raw);
    if (text.empty()) return std::nullopt;
    if (allDigits(text)) {
        // An int64_t holds any number of 18 digits, so std::stoll can't throw for being out of
        // range.
        if (text.size() > 18) return std::nullopt;
        int64_t value = std::stoll(text);
        // Values above 10^12 are read as milliseconds: 1700000000000 becomes 1700000000.
        if (value > 1000000000000LL) value /= 1000;
        std::tm local{};
        // The converted fields aren't used; the call rejects values that the clock can't express
        // as a date.
        if (!clock.toLocal(value, local)) return std::nullopt;
        return value;
    }
    // The format below has a space at this place, and a 'T' would stop sscanf after the three date
    // fields.
    if (text.size() > 10 && text[10] == 'T') text[10] = ' ';
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    int n = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s);
    if (n < 3 || y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
    // n tells how far the text went. A date alone gives 3 and means midnight at its start; hours
    // and minutes without seconds give 5.
    if (n < 6) s = 0;
    if (n < 5) mi = 0;
    if (n < 4) h = 0;
    int64_t wall = utcSeconds(y, mo, d, h, mi, s);
    // The search starts at index 10, past the hyphens inside a ten-character date, so a '-' found
    // here is the sign of a zone offset.
    std::size_t zone = text.size() > 10 ? text.find_first_of("Z+-", 10) : std::string::npos;
    // Without a zone the text is taken as the viewer's local time.
    if (zone == std::string::npos) return fromLocal(wall, clock);
    if (text[zone] == 'Z') return wall;
    int zh = 0, zm = 0;
    std::sscanf(text.c_str() + zone + 1, "%2d:%2d", &zh, &zm);
    int64_t shift = zh * 3600 + zm * 60;
    // A zone ahead of UTC reaches a wall time earlier, so its offset is subtracted: 08:00 at
    // +08:00 is 00:00 UTC. An offset of hours alone leaves zm at 0.
    return text[zone] == '+' ? wall - shift : wall + shift;
}

// A readable expiry decides by itself, whatever isVip says; the flag counts only when no expiry
// can be read. In that case date stays empty, which paintVipStatusCard relies on to choose its
// texts.
VipStatus vipStatus(std::string_view expiry, bool isVip, const LocalClock& clock) {
    VipStatus out;
    std::optional<int64_t> at = parseVipExpiry(expiry, clock);
    if (!at) {
        out.active = isVip;
        return out;
    }
    int64_t now = clock.nowUnix();
    // The second of expiry itself already counts as expired.
    out.active = *at > now;
    // Not formatDate of the digits: it takes fewer than ten digits for text.
    std::tm local{};
    // If the conversion fails, the date stays empty while active still holds its answer.
    if (clock.toLocal(*at, local)) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday);
        out.date = buffer;
    }
    // Rounds up to whole days: 1 second left gives 86400 / 86400 = 1, and 86401 seconds give 2. An
    // active status with a known expiry therefore has at least 1.
    if (out.active) out.daysLeft = (*at - now + 86399) / 86400;
    return out;
}

// The service's hours win unless they are "0"; then the seconds give a finer answer. 3599 seconds
// show as 59 minutes and 5400 as 1 hour 30 minutes. Below one minute, but above zero, the text
// says 0 minutes.
std::string watchTimeText(const JsonValue& stats) {
    std::string hours = textOrZero(stats.member("watch_hours"));
    int64_t seconds = static_cast<int64_t>(stats.member("watch_seconds").asNumber());
    if (hours != "0" || seconds <= 0) return hours;
    int64_t minutes = seconds / 60;
    if (minutes < 60) return std::to_string(minutes) + "分钟";
    return std::to_string(minutes / 60) + "小时" + std::to_string(minutes % 60) + "分";
}

std::string activityLine(const JsonValue& entry) {
    std::string type = entry.member("type").asString();
    std::string title = entry.member("title").asString();
    if (type == "watch") return "观看了《" + title + "》";
    if (type == "favorite") return "收藏了《" + title + "》";
    if (type == "request") return "求片《" + title + "》";
    // The score is added only when the entry carries one, so a rating without it doesn't end in a
    // lone unit.
    if (type == "rating") {
        std::string extra = entry.member("extra").asString();
        return "评分了《" + title + "》" + (extra.empty() ? std::string() : extra + "分");
    }
    // An unknown type falls back to the bare title, and to a general word if that is blank.
    return firstNonBlank({title, "活动"});
}

// Tries the service's ready-made text first, then a written date and time, then formatDate for
// whatever else came, such as a Unix time.
std::string activityTime(const JsonValue& entry, const LocalClock& clock) {
    std::string timeText = entry.member("time_text").asString();
    if (!trimCopy(timeText).empty()) return timeText;
    std::string t = trimCopy(entry.member("time").asString());
    // More than 15 characters make the reads at 4 and 10 and the cut to 16 valid. The '-' tells a
    // written date from a long run of digits. The text is cut after the minutes and not converted
    // between zones.
    if (t.size() > 15 && t[4] == '-') {
        std::string shown = t.substr(0, 16);
        if (shown[10] == 'T') shown[10] = ' ';
        return shown;
    }
    return formatDate(t, clock);
}

// ---- painting helpers ------------------------------------------------------------------------

namespace {

struct Tint {
    char16_t glyph;  // 0: the crown icon
    // The two ends of the icon tile's gradient, from left to right. The first one alone also
    // colours a statistics tile's border under the pointer and the background of a quick action
    // row.
    uint32_t a, b;
};

void paintGradientTile(PagePainter& p, const Rect& r, const Tint& t) {
    p.fillGradientRoundRect(r, rgb(t.a), rgb(t.b), GradientMode::Horizontal, 0.28f * r.width);
    if (t.glyph) {
        p.drawGlyph(t.glyph, r, kWhite, 0.4f * r.width);
    } else {
        p.drawNavIcon("crown", r.x + 0.17f * r.width, r.y + 0.17f * r.height, 0.66f * r.width,
                      kWhite);
    }
}

// Shrinks the font by the ratio of room to measured width, but not below 55% of the wanted size.
// At size 28 with text twice as wide as the room, the ratio asks for 14 and the floor gives 15.4,
// so long text can still exceed the room. Testing w > 0 keeps the division defined.
float fitted(PagePainter& p, std::string_view text, float size, float room, bool bold = true) {
    float w = p.measureText(text, size, bold);
    if (w > room && w > 0) return std::max(size * room / w, 0.55f * size);
    return size;
}

// Samples a cubic Bézier curve from a to d, with b and c as control points, as 16 straight lines.
// Each line starts where the last one ended, so the curve has no gaps.
std::vector<IconPart> curveLines(PointF a, PointF b, PointF c, PointF d) {
    std::vector<IconPart> parts;
    PointF previous = a;
    for (int i = 1; i <= 16; ++i) {
        float t = static_cast<float>(i) / 16, u = 1 - t;
        PointF next{u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                    u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y};
        IconPart line;
        line.a = previous;
        line.b = next;
        parts.push_back(line);
        previous = next;
    }
    return parts;
}

void paintBalanceCard(PagePainter& p, const Rect& r) {
    const AppState& a = *p.app;
    p.fillGradientRoundRect(r, rgb(0x6A4BDB), rgb(0x3D3BA1), GradientMode::ForwardDiagonal,
                            p.dip(16));
    float right = r.x + r.width;
    std::vector<IconPart> curves;
    // Five nested curves, each running from the card's top edge to its right edge. The first pair
    // starts 152 dip left of the corner (2 * 84 - 16) and ends 84 dip below it; the last starts
    // 104 dip left and ends 60 below.
    for (auto [e, f] : {std::pair{108.0f, 84.0f}, {100, 78}, {92, 72}, {84, 66}, {76, 60}}) {
        std::vector<IconPart> one = curveLines(
            {right - p.dip(2 * f - 16), r.y + p.dip(0.5f)}, {right - p.dip(e), r.y + p.dip(18)},
            {right - p.dip(f + 4), r.y + p.dip(f + 8)}, {right - p.dip(0.5f), r.y + p.dip(f)});
        curves.insert(curves.end(), one.begin(), one.end());
    }
    p.canvas->drawIcon(curves, rgb(0xFFFFFF, 16), 1);
    p.strokeRoundRect(r, rgb(0xFFFFFF, 36), p.dip(16), 1);

    float g = r.x + p.dip(16), b = r.x + r.width - p.dip(16);
    Color soft = rgb(0xFFFFFF, 220);
    p.drawGlyph(u'\uE8C7', Rect{g, r.y + p.dip(12), p.dip(18), p.dip(34)}, soft, p.dip(16));
    p.drawText(Rect{g + p.dip(24), r.y + p.dip(12), p.dip(60), p.dip(34)}, "账户余额", soft,
               p.dip(13));
    std::string balance = "¥" + formatCents(a.balanceCents());
    // What remains after the 88 dip kept for the icon and label. A long amount gets a smaller font
    // instead of running into them.
    float room = b - g - p.dip(88);
    p.drawTextAligned(Rect{g + p.dip(88), r.y + p.dip(12), room, p.dip(34)}, balance, kWhite,
                      fitted(p, balance, p.dip(25), room), 2, true);

    Rect disc{g, r.y + p.dip(56), p.dip(18), p.dip(18)};
    p.fillRoundRect(disc, kGold, p.dip(9));
    p.drawTextCentered(disc, "B", rgb(0x5B3900), p.dip(12), true);
    p.drawText(Rect{g + p.dip(24), r.y + p.dip(52), p.dip(60), p.dip(26)}, "金币余额", soft,
               p.dip(13));
    std::string coin = firstNonBlank({a.profile.member("coin").asString(), "0"});
    // 20 dip less room than the balance above, because the unit sits in the last 18 dip of this
    // row.
    float coinRoom = b - g - p.dip(108);
    p.drawTextAligned(Rect{g + p.dip(88), r.y + p.dip(52), coinRoom, p.dip(26)}, coin, kWhite,
                      fitted(p, coin, p.dip(18), coinRoom), 2, true);
    p.drawTextAligned(Rect{b - p.dip(18), r.y + p.dip(53), p.dip(18), p.dip(26)}, "枚", soft,
                      p.dip(12), 2);

    Rect button{g, r.y + p.dip(92), b - g, p.dip(44)};
    bool hot = p.hovered(button);
    // The button's shadow: the same shape 3 dip lower, painted first so that only its lower edge
    // shows.
    p.fillRoundRect(Rect{g, r.y + p.dip(95), b - g, p.dip(44)}, rgb(0x1F115B, 80), p.dip(12));
    p.fillGradientRoundRect(button, hot ? rgb(0xFFF1B5) : rgb(0xFFE48E),
                            hot ? rgb(0xFFC458) : rgb(0xFFAB38), GradientMode::ForwardDiagonal,
                            p.dip(12));
    p.strokeRoundRect(button, rgb(0xFFFFFF, 95), p.dip(12), 1);
    Color ink = rgb(0x4A2703);
    float mid = g + (b - g) / 2;
    p.drawGlyph(u'\uE710', Rect{mid - p.dip(46), button.y, p.dip(18), p.dip(44)}, ink, p.dip(16));
    p.drawTextCentered(fitAround(p, Rect{mid - p.dip(24), button.y, p.dip(72), p.dip(44)},
                                 "立即充值", p.dip(16), true),
                       "立即充值", ink, p.dip(16), true);
    // The arrow moves 3 dip to the right while the pointer is over the button.
    p.drawNavIcon("forward", b - p.dip(hot ? 32 : 35), button.y + p.dip(12), p.dip(20), ink);
    p.addRegion(button, Action(ActionKind::OpenRecharge), regions::kAccountRecharge);
}

// Stacks three discs: the coloured ring, a card-coloured one 3 dip further in that leaves the gap,
// and the picture 6 dip in. Height is taken to equal width, so r has to be square.
void paintAvatarRing(PagePainter& p, const Rect& r, bool active) {
    const AppState& a = *p.app;
    float size = r.width;
    p.fillGradientRoundRect(r, active ? rgb(0xFFEB9E) : rgb(0xFF82B4),
                            active ? rgb(0xF79B2B) : rgb(0x8B6CFF), GradientMode::ForwardDiagonal,
                            size / 2);
    float in3 = p.dip(3), in6 = p.dip(6);
    p.fillRoundRect(Rect{r.x + in3, r.y + in3, size - 2 * in3, size - 2 * in3}, kCard,
                    (size - 2 * in3) / 2);
    Rect picture{r.x + in6, r.y + in6, size - 2 * in6, size - 2 * in6};
    std::string url = a.avatarUrl();
    if (!url.empty()) {
        p.drawPoster(url, picture, picture.width / 2);
    } else {
        p.fillGradientRoundRect(picture, rgb(0xFF6197), rgb(0x853DD4),
                                GradientMode::ForwardDiagonal, picture.width / 2);
        p.drawTextCentered(picture, a.avatarInitial(), kWhite, 0.42f * picture.width, true);
    }
    // 0.85 along both axes puts the dot on the ring: 0.35 of the size each way from the centre is
    // 0.495 along the diagonal, about the radius. The card-coloured disc under it leaves a 3 dip
    // rim around the green.
    float cx = r.x + 0.85f * size, cy = r.y + 0.85f * size;
    p.fillRoundRect(Rect{cx - p.dip(10), cy - p.dip(10), p.dip(20), p.dip(20)}, kCard, p.dip(10));
    p.fillRoundRect(Rect{cx - p.dip(7), cy - p.dip(7), p.dip(14), p.dip(14)}, kGreen, p.dip(7));
}

void paintProfileHeader(PagePainter& p, bool active) {
    const AppState& a = *p.app;
    float left = p.originX, w = p.width;
    float t = p.windowY(p.cursorY);
    Rect card{left, t, w, p.dip(192)};
    p.fillGradientRoundRect(card, rgb(0x312B50), rgb(0x1C2130), GradientMode::ForwardDiagonal,
                            p.dip(18));
    p.strokeRoundRect(card, rgb(0xFFFFFF, 28), p.dip(18), 1);

    // 34% of the card, held between 244 and 380 dip: at scale 1 a width of 1000 gives 340. The
    // balance card is placed first, from the right, and the name and badge share what is left.
    float bw = std::min(std::max(p.dip(244), 0.34f * w), p.dip(380));
    Rect balance{left + w - p.dip(20) - bw, t + p.dip(20), bw, p.dip(152)};
    paintBalanceCard(p, balance);

    bool narrow = w < p.dip(800);
    float size = p.dip(narrow ? 82 : 96), inset = p.dip(narrow ? 22 : 30);
    Rect avatar{left + inset, t + (p.dip(192) - size) / 2, size, size};
    paintAvatarRing(p, avatar, active);

    float l = avatar.x + size + p.dip(20);
    float avail = balance.x - p.dip(20) - l;
    float badgeWidth = p.dip(active ? 88 : 76);
    std::string name = a.displayName();
    // The badge and its gap are taken off first, so a long name can't push the badge into the
    // balance card.
    float nw = avail - badgeWidth - p.dip(10);
    // fitted may go down to 15.4 dip; the name stops at 22, and its box is limited to nw instead.
    float nameSize = std::max(fitted(p, name, p.dip(28), nw), p.dip(22));
    // 89 dip is the height of the three rows: the name, the mail address at 45 and the joining
    // date from 69 to 89. This centres them in the 192 dip card.
    float ny = t + p.dip((192 - 89) / 2.0f);
    Rect nameBox{l, ny,
                 std::max(0.0f, std::min(p.measureText(name, nameSize, true) + p.dip(2), nw)),
                 p.dip(38)};
    p.drawText(nameBox, name, kWhite, nameSize, true);
    Rect badge{nameBox.x + nameBox.width + p.dip(10), ny + p.dip(7), badgeWidth, p.dip(24)};
    if (active) {
        p.fillGradientRoundRect(badge, rgb(0xFFE89F), rgb(0xF7AD3C), GradientMode::ForwardDiagonal,
                                p.dip(12));
        p.drawNavIcon("crown", badge.x + p.dip(7), badge.y + p.dip(2), p.dip(20), rgb(0x4A2B03));
        p.drawTextCentered(fitAround(p, Rect{badge.x + p.dip(27), badge.y, p.dip(55), p.dip(24)},
                                     "VIP 会员", p.dip(12), true),
                           "VIP 会员", rgb(0x4A2B03), p.dip(12), true);
    } else {
        p.fillRoundRect(badge, rgb(0xFFFFFF, 24), p.dip(12));
        p.drawTextCentered(badge, "普通会员", kLight, p.dip(12));
    }
    Color muted = rgb(0xC1C4DA);
    p.drawGlyph(u'\uE715', Rect{l, ny + p.dip(45), p.dip(16), p.dip(20)}, muted, p.dip(13));
    p.drawText(Rect{l + p.dip(22), ny + p.dip(45), avail - p.dip(22), p.dip(20)},
               firstNonBlank({a.profile.member("email").asString(), "未绑定邮箱"}), muted,
               p.dip(13));
    p.drawGlyph(u'\uE787', Rect{l, ny + p.dip(69), p.dip(16), p.dip(20)}, muted, p.dip(13));
    p.drawText(
        Rect{l + p.dip(22), ny + p.dip(69), avail - p.dip(22), p.dip(20)},
        "加入于 " + firstNonBlank({formatDate(a.profile.member("register_time").asString()), "--"}),
        muted, p.dip(13));
    p.cursorY += p.dip(192 + 28);
}

// ---- VIP card ------------------------------------------------------------------------------

void paintVipStatusCard(PagePainter& p, const VipStatus& v) {
    std::string label, headline, note, button;
    bool warning = false;
    // A known date tells an expired membership from one that was not opened. Without a date, an
    // inactive account gets the second set of texts.
    if (!v.active && !v.date.empty()) {
        label = "VIP 已过期";
        headline = v.date + " 已到期";
        note = "续费后立即恢复高清清晰度等会员权益";
        button = "重新开通";
        warning = true;
    } else if (!v.active) {
        label = "尚未开通 VIP";
        headline = "解锁高清清晰度";
        note = "开通会员，畅享全部影片";
        button = "立即开通";
    } else {
        label = "VIP 会员 · 有效期";
        headline = v.date.empty() ? std::string("VIP 会员已开通") : v.date + " 到期";
        std::string days = std::to_string(v.daysLeft);
        // vipStatus rounds up, so an active status with a readable expiry has at least 1 day. The
        // last branch is left for memberships whose expiry is unknown.
        note = v.daysLeft > 7   ? "剩余 " + days + " 天"
               : v.daysLeft > 0 ? "仅剩 " + days + " 天，请及时续费"
                                : std::string("畅享全部会员权益");
        button = "续费";
        // The same 1 to 7 days that make the note urge renewal; change both limits together, or
        // text and colour will disagree.
        warning = v.daysLeft >= 1 && v.daysLeft <= 7;
    }
    float left = p.originX, w = p.width;
    float t = p.windowY(p.cursorY);
    Rect card{left, t, w, p.dip(102)};
    p.fillGradientRoundRect(card, v.active ? rgb(0x3A2A10) : rgb(0x242833), kCard,
                            GradientMode::Horizontal, p.dip(16));
    p.strokeRoundRect(card, v.active ? rgb(0xF5C451, 115) : kBorder, p.dip(16), 1);
    Rect icon{left + p.dip(18), t + p.dip(29), p.dip(44), p.dip(44)};
    if (v.active) {
        p.fillGradientRoundRect(icon, kGold, rgb(0xF97316), GradientMode::Horizontal, p.dip(12));
    } else {
        p.fillRoundRect(icon, rgb(0xFFFFFF, 31), p.dip(12));
    }
    p.drawNavIcon("crown", icon.x + p.dip(7), icon.y + p.dip(7), p.dip(30),
                  v.active ? rgb(0x3A2A00) : kWhite);
    // The button is as wide as its label needs, and the texts' width tw is then measured back from
    // its left edge.
    float bw = p.measureText(button, p.dip(14), true) + p.dip(32);
    Rect b{left + w - p.dip(18) - bw, t + p.dip(33), bw, p.dip(36)};
    uint32_t alpha = p.hovered(card) ? 225 : 255;
    p.fillRoundRect(b, v.active ? rgb(0xF5C451, alpha) : rgb(0xFFFFFF, alpha), p.dip(18));
    p.drawTextCentered(b, button, v.active ? rgb(0x7A5A12) : rgb(0x2B2D42), p.dip(14), true);
    float x = left + p.dip(78), tw = b.x - p.dip(12) - x;
    Color warm = rgb(0xFF7A59);
    p.drawText(Rect{x, t + p.dip(14), tw, p.dip(20)}, label, v.active ? kGold : kSecondary,
               p.dip(13), true);
    p.drawText(Rect{x, t + p.dip(36), tw, p.dip(28)}, headline, warning ? warm : kWhite, p.dip(20),
               true);
    p.drawText(Rect{x, t + p.dip(68), tw, p.dip(18)}, note, warning ? warm : kSecondary, p.dip(12));
    // The whole card is the click target, so the painted button above follows the card's hover and
    // not its own.
    p.addRegion(card, Action(ActionKind::NavItem, 12), regions::kAccountVipCard);
    p.cursorY += p.dip(102 + 28);
}

// ---- statistics ----------------------------------------------------------------------------

void paintStatistics(PagePainter& p) {
    const JsonValue& stats = p.app->page.data1;
    struct Stat {
        const char* label;
        std::string value;
        const char* corner;
        Tint tint;
        int32_t nav;  // 0: no click
    };
    // A tile's position picks its region id from kAccountStats, and the loop below runs to 4, so a
    // new tile needs both changed, as well as the width rule.
    const Stat tiles[] = {
        {"收藏影片",
         textOrZero(stats.member("favorite_count")),
         "全部",
         {u'\uEB52', 0xEC4899, 0xEF4444},
         10},
        {"观看时长", watchTimeText(stats), "累计", {u'\uE823', 0x3B82F6, 0x06B6D4}, 9},
        {"评分次数",
         textOrZero(stats.member("rating_count")),
         "全部",
         {u'\uE735', 0xEAB308, 0xF97316},
         0},
        {"求片申请",
         textOrZero(stats.member("request_count")),
         "全部",
         {u'\uE8B2', 0xA855F7, 0xEC4899},
         7},
    };
    float left = p.originX;
    float s = p.windowY(p.cursorY);
    // Four tiles with three gaps of 16 dip: a width of 1048 at scale 1 gives 250 each.
    float tw = (p.width - p.dip(48)) / 4;
    for (int j = 0; j < 4; ++j) {
        const Stat& st = tiles[j];
        Rect tile{left + static_cast<float>(j) * (tw + p.dip(16)), s, tw, p.dip(164)};
        p.fillRoundRect(tile, kCard, p.dip(16));
        p.strokeRoundRect(tile, p.hovered(tile) ? rgb(st.tint.a, 178) : kBorder, p.dip(16), 1);
        paintGradientTile(p, Rect{tile.x + p.dip(18), s + p.dip(18), p.dip(48), p.dip(48)},
                          st.tint);
        p.drawTextAligned(Rect{tile.x + tw - p.dip(58), s + p.dip(18), p.dip(40), p.dip(48)},
                          st.corner, kGrey, p.dip(12), 2);
        float room = tw - p.dip(36);
        p.drawText(Rect{tile.x + p.dip(18), s + p.dip(78), room, p.dip(38)}, st.value, kLight,
                   fitted(p, st.value, p.dip(28), room), true);
        p.drawText(Rect{tile.x + p.dip(18), s + p.dip(126), room, p.dip(20)}, st.label, kGrey,
                   p.dip(13));
        if (st.nav) {
            p.addRegion(tile, Action(ActionKind::NavItem, st.nav), regions::kAccountStats[j]);
        }
    }
    p.cursorY += p.dip(192);
}

// ---- strip ---------------------------------------------------------------------------------

void paintStripButton(PagePainter& p, const Rect& r, const char* icon, int32_t step, int32_t id) {
    p.fillRoundRect(r, p.hovered(r) ? kRaised : kDialogFill, p.dip(8));
    p.drawNavIcon(icon, r.x + p.dip(5), r.y + p.dip(5), p.dip(18), kLight);
    // The step, -1 or 1, travels with the action; clamping the offset is left to the next
    // paintWatchingStrip.
    p.addRegion(r, Action(ActionKind::ScrollStrip, step), id);
}

void paintWatchingStrip(PagePainter& p) {
    AppState& a = *p.app;
    std::vector<JsonValue> list = a.page.data3.items();
    // With nothing watched the section takes no space: cursorY stays, and the activity cards move
    // up.
    if (list.empty()) return;
    auto n = static_cast<int32_t>(std::min<std::size_t>(list.size(), 12));
    float left = p.originX, w = p.width;
    // Posters are 108 dip wide and stand 120 apart. The last one needs no gap after it, hence the
    // added 12: at scale 1 a width of 636 gives 612 / 120, so 5 fit.
    auto fit = static_cast<int32_t>(std::floor((w - p.dip(36) + p.dip(12)) / p.dip(120)));
    // std::clamp needs its upper bound not below the lower one; the return for an empty list
    // ensures that n is at least 1.
    int32_t visible = std::clamp(fit, 1, n);
    a.page.carouselStep = 1;
    // The number of positions the strip can stand at, not of titles: 12 titles with 5 visible give
    // 8, offsets 0 to 7.
    a.page.carouselCount = n - visible + 1;
    // Painting writes the offset back. A wider window or a shorter list can leave it past the end,
    // and the index offset + k below relies on this limit.
    a.page.carouselOffset = std::clamp(a.page.carouselOffset, 0, n - visible);

    float r = p.windowY(p.cursorY);
    Rect card{left, r, w, p.dip(272)};
    p.fillRoundRect(card, kCard, p.dip(16));
    p.strokeRoundRect(card, kBorder, p.dip(16), 1);
    p.drawText(Rect{left + p.dip(18), r + p.dip(18), p.dip(160), p.dip(28)}, "最近观看", kLight,
               p.dip(20), true);
    Rect more{left + w - p.dip(62), r + p.dip(18), p.dip(44), p.dip(28)};
    p.drawTextAligned(more, "更多", p.hovered(more) ? kPink : kSecondary, p.dip(13), 2);
    p.addRegion(more, Action(ActionKind::NavItem, 9), regions::kAccountStripArrows[0]);
    // The arrows appear only if there is more than one position to scroll to.
    if (a.page.carouselCount > 1) {
        paintStripButton(p, Rect{left + w - p.dip(62 + 64), r + p.dip(18), p.dip(28), p.dip(28)},
                         "back", -1, regions::kAccountStripArrows[1]);
        paintStripButton(p, Rect{left + w - p.dip(62 + 30), r + p.dip(18), p.dip(28), p.dip(28)},
                         "forward", 1, regions::kAccountStripArrows[2]);
    }
    for (int32_t k = 0; k < visible; ++k) {
        const JsonValue& entry = list[static_cast<std::size_t>(a.page.carouselOffset + k)];
        MovieCard movie = parseMovieCard(entry);
        int32_t episode = entry.member("episode").asInt();
        float x = left + p.dip(18) + static_cast<float>(k) * p.dip(120);
        Rect item{x, r + p.dip(58), p.dip(108), p.dip(196)};
        Rect poster{x, r + p.dip(58), p.dip(108), p.dip(152)};
        p.drawPoster(movie.picture, poster, p.dip(10));
        if (p.hovered(item)) p.strokeRoundRect(poster, kPink, p.dip(10), p.dip(2));
        p.drawText(Rect{x, r + p.dip(216), p.dip(108), p.dip(18)},
                   firstNonBlank({movie.title, "影片"}), kLight, p.dip(12));
        p.drawText(
            Rect{x, r + p.dip(238), p.dip(108), p.dip(16)},
            episode < 1 ? std::string("继续观看") : "看到第" + std::to_string(episode) + "集",
            kGrey, p.dip(11));
        // A title without a usable id is still drawn but can't be clicked.
        if (movie.id > 0) {
            p.addRegion(item, Action(ActionKind::OpenVideo, movie.id), regions::kAccountStrip[k]);
        }
    }
    p.cursorY += p.dip(272 + 28);
}

// ---- activity and quick actions ----------------------------------------------------------------

Rect paintAccountCard(PagePainter& p, float xOffset, float width, float contentHeight,
                      const char* title) {
    // 62 dip for the title and 20 below the content. cursorY isn't moved, because two of these
    // cards stand side by side; callers place their rows from the returned rectangle.
    Rect card{p.originX + xOffset, p.windowY(p.cursorY), width, contentHeight + p.dip(62 + 20)};
    p.fillRoundRect(card, kCard, p.dip(16));
    p.strokeRoundRect(card, kBorder, p.dip(16), 1);
    p.drawText(Rect{card.x + p.dip(20), card.y + p.dip(20), width - p.dip(40), p.dip(28)}, title,
               kLight, p.dip(20), true);
    return card;
}

// Favourite, rating and request use the glyphs and colours of their statistics tiles. The last
// line serves "watch" as well as unknown types.
Tint activityTint(const std::string& type) {
    if (type == "favorite") return {u'\uEB52', 0xEC4899, 0xEF4444};
    if (type == "rating") return {u'\uE735', 0xEAB308, 0xF97316};
    if (type == "request") return {u'\uE8B2', 0xA855F7, 0xEC4899};
    return {u'\uE768', 0xFF4081, 0x7C3AED};
}

void paintAccountActivity(PagePainter& p) {
    float w = p.width;
    float qw = std::min(0.42f * w, p.dip(300));
    // Eight rows of 56 dip, 70 apart, without a gap after the last. This 8, the loop's limit below
    // and the region ids go with the length of the actions table.
    Rect quick = paintAccountCard(p, w - qw, qw, p.dip(8 * 70 - 14), "快速操作");
    struct Quick {
        const char* label;
        Tint tint;
        Action action;
    };
    const Quick actions[] = {
        {"快速充值", {u'\uE8C7', 0xEAB308, 0xD97706}, Action(ActionKind::OpenRecharge)},
        {"我的收藏", {u'\uEB52', 0xEC4899, 0xEF4444}, Action(ActionKind::NavItem, 10)},
        {"我的片单", {u'\uE8FD', 0x3B82F6, 0x06B6D4}, Action(ActionKind::NavItem, 6)},
        {"求片申请", {u'\uE8B2', 0xA855F7, 0xEC4899}, Action(ActionKind::NavItem, 7)},
        {"VIP 中心", {0, 0xEAB308, 0xF97316}, Action(ActionKind::NavItem, 12)},
        {"观看记录", {u'\uE823', 0x8B5CF6, 0x6366F1}, Action(ActionKind::NavItem, 9)},
        {"账号设置", {u'\uE713', 0x3B82F6, 0x06B6D4}, Action(ActionKind::EditProfile)},
        {"修改密码", {u'\uE72E', 0x64748B, 0x475569}, Action(ActionKind::ChangePassword)},
    };
    float qr = qw - p.dip(40);
    for (int i = 0; i < 8; ++i) {
        const Quick& q = actions[i];
        Rect row{quick.x + p.dip(20), quick.y + p.dip(62) + static_cast<float>(i) * p.dip(70), qr,
                 p.dip(56)};
        p.fillRoundRect(row, rgb(q.tint.a, p.hovered(row) ? 51 : 26), p.dip(12));
        p.strokeRoundRect(row, rgb(q.tint.a, 71), p.dip(12), 1);
        paintGradientTile(p, Rect{row.x + p.dip(10), row.y + p.dip(10), p.dip(36), p.dip(36)},
                          q.tint);
        p.drawText(Rect{row.x + p.dip(58), row.y, qr - p.dip(90), p.dip(56)}, q.label, kLight,
                   p.dip(14));
        p.drawNavIcon("forward", row.x + qr - p.dip(30), row.y + p.dip(18), p.dip(20), kGrey);
        p.addRegion(row, q.action, regions::kAccountQuickActions[i]);
    }

    std::vector<JsonValue> entries = p.app->page.data2.items();
    auto m = static_cast<int32_t>(std::min<std::size_t>(entries.size(), 10));
    // Rows are 62 dip high and 76 apart, so ten need 760 - 14 = 746 dip. An empty list still gets
    // 140 dip for its message.
    float contentHeight = m > 0 ? static_cast<float>(m) * p.dip(76) - p.dip(14) : p.dip(140);
    Rect card = paintAccountCard(p, 0, w - qw - p.dip(16), contentHeight, "最近活动");
    if (m == 0) {
        p.drawGlyph(u'\uE81C', Rect{card.x, card.y + p.dip(86), card.width, p.dip(36)}, kGrey,
                    p.dip(28));
        p.drawTextCentered(Rect{card.x, card.y + p.dip(130), card.width, p.dip(20)}, "暂无活动记录",
                           kGrey, p.dip(13));
        p.drawTextCentered(Rect{card.x, card.y + p.dip(156), card.width, p.dip(18)},
                           "去浏览影片、收藏或评分吧", kGrey, p.dip(12));
    }
    for (int32_t l = 0; l < m; ++l) {
        const JsonValue& e = entries[static_cast<std::size_t>(l)];
        int32_t vod = e.member("vod_id").asInt();
        Rect row{card.x + p.dip(20), card.y + p.dip(62) + static_cast<float>(l) * p.dip(76),
                 card.width - p.dip(40), p.dip(62)};
        // Entries without a film don't light up under the pointer; the same test decides below
        // whether they get an arrow and a click region.
        p.fillRoundRect(row, vod >= 1 && p.hovered(row) ? kRaised : rgb(0x161A23, 166), p.dip(12));
        paintGradientTile(p, Rect{row.x + p.dip(10), row.y + p.dip(10), p.dip(42), p.dip(42)},
                          activityTint(e.member("type").asString()));
        p.drawText(Rect{row.x + p.dip(64), row.y + p.dip(10), row.width - p.dip(100), p.dip(22)},
                   activityLine(e), kLight, p.dip(14));
        p.drawText(Rect{row.x + p.dip(64), row.y + p.dip(34), row.width - p.dip(100), p.dip(18)},
                   activityTime(e, systemLocalClock()), kGrey, p.dip(12));
        if (vod >= 1) {
            p.drawNavIcon("forward", row.x + row.width - p.dip(30), row.y + p.dip(21), p.dip(20),
                          kGrey);
            p.addRegion(row, Action(ActionKind::OpenVideo, vod), regions::kAccountActivities[l]);
        }
    }
    // Both cards start at the same height, so the taller one decides where the page ends.
    p.cursorY += std::max(quick.height, card.height);
}

}  // namespace

// ---- page ----------------------------------------------------------------------------------

void paintAccountPage(PagePainter& p) {
    const AppState& a = *p.app;
    // Remembers how many regions existed before this page added its own, so that the clipping at
    // the end starts with the page's first one.
    std::size_t first = p.regions.size();
    std::string expiry = firstNonBlank({a.profile.member("vip_expire_time").asString(),
                                        a.auth.member("vip_expire_time").asString()});
    // Worked out once and passed on, so that the header's badge and the VIP card agree even if the
    // expiry falls within this paint. The sections then run in order, since each starts at the
    // cursorY the last one left.
    VipStatus vip = vipStatus(expiry, a.isVip(), systemLocalClock());
    paintProfileHeader(p, vip.active);
    paintVipStatusCard(p, vip);
    paintStatistics(p);
    paintWatchingStrip(p);
    paintAccountActivity(p);
    p.clipRegionsToView(first);
}

// ---- the page's load ----------------------------------------------------------------

void loadAccount(AppState& s) {
    s.reloadProfile({});
    // The numbers 1, 2 and 3 in these calls match page.data1, data2 and data3: statistics,
    // activities and the watched strip. The limits of 10 and 12 equal the caps in the painters, so
    // raising one means raising the other and the region ids.
    fetchCached(&s, s.page.pageGeneration, "/users/me/profile-stats", {}, 1, 180,
                ReplyScope::PerUser);
    fetchCached(&s, s.page.pageGeneration, "/users/me/recent-activities", {{"limit", "10"}}, 2, 180,
                ReplyScope::PerUser);
    fetchCached(&s, s.page.pageGeneration, "/watch-time/recent", {{"limit", "12"}}, 3, 120,
                ReplyScope::PerUser);
}

}  // namespace qv::pages
