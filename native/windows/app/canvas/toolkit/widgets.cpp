// The page widgets: the shared vocabulary of every page and dialog.
//
//   buttons and chips    drawButton, drawButtonFrame, drawIconButton, drawChip,
//                        drawChipAt, drawTag
//   rows                 drawPageTitle ... drawPager, drawSkeletonGrid
//   avatars and badges   drawAvatar, drawVipBadge, drawCoinBadge, drawRegisteredSince
//   icons and pictures   navIconParts, drawNavIcon, coverFit, drawPoster
//   helpers              gridColumnCount, userDisplayName
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "native/windows/app/canvas/toolkit/painter.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/shell/base/text_helpers.h"

namespace qv::canvas {

using namespace colors;

namespace {

std::string decimal(int64_t n) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, res.ptr);
}

}  // namespace

// ---- buttons and chips -----------------------------------------------------------

void Painter::drawButton(float cx, float cy, float w, float h, std::string_view label,
                         ButtonStyle style, Action action, int32_t id) {
    Rect r = contentRect(cx, cy, w, h);
    bool hot = hovered(r);
    float radius = dip(8);
    Color text = kLight;
    switch (style) {
        case ButtonStyle::Primary: {
            Color c = hot ? kPinkHover : kPink;
            fillRoundRect(r, c, radius);
            strokeRoundRect(r, c, radius, 1);
            text = kWhite;
            break;
        }
        case ButtonStyle::Text:
            if (hot) fillRoundRect(r, kRaised, radius);
            break;
        default:
            fillRoundRect(r, hot ? kRaised : kCard, radius);
            strokeRoundRect(r, kBorder, radius, 1);
            break;
    }
    drawTextCentered(r, label, text, h >= dip(40) ? dip(15) : dip(13));
    addRegion(r, std::move(action), id);
}

void Painter::drawButtonFrame(const Rect& r, int kind, bool selected, bool enabled) {
    bool hot = enabled && hovered(r);
    Color fill = kind == 1 ? (hot ? kPinkHover : kPink) : (hot ? kRaised : kCard);
    Color border = (kind == 1 || selected) ? kPink : kBorder;
    if (!enabled) {
        fill = withAlpha(fill, 0x7f);
        border = withAlpha(border, 0x7f);
    }
    fillRoundRect(r, fill, dip(8));
    strokeRoundRect(r, border, dip(8), 1);
}

void Painter::drawIconButton(const Rect& r, std::string_view icon, bool enabled, Action action,
                             int32_t id) {
    fillRoundRect(r, kCard, r.height / 2);
    Color c = !enabled ? kGrey : (hovered(r) ? kLight : kSecondary);
    drawNavIcon(icon, r.x + 0.22f * r.width, r.y + 0.22f * r.height, 0.56f * r.width, c);
    if (enabled) appendRegion(r, std::move(action), id);
}

void Painter::drawChip(const Rect& r, std::string_view label, bool selected, Action action,
                       int32_t id) {
    float radius = r.height / 2;
    Color text;
    if (selected) {
        fillRoundRect(r, kPink, radius);
        strokeRoundRect(r, kPink, radius, 1);
        text = kWhite;
    } else {
        bool hot = hovered(r);
        fillRoundRect(r, hot ? kRaised : kCard, radius);
        strokeRoundRect(r, kBorder, radius, 1);
        text = hot ? kLight : kSecondary;
    }
    drawTextCentered(r, label, text, dip(13));
    addRegion(r, std::move(action), id);
}

float Painter::drawChipAt(float cx, float cy, std::string_view label, bool selected, Action action,
                          int32_t id) {
    float w = measureText(label, dip(13)) + dip(24);
    drawChip(contentRect(cx, cy, w, dip(28)), label, selected, std::move(action), id);
    return w;
}

void Painter::drawTag(const Rect& r, std::string_view text, Color c, bool solid) {
    Color rgb = c & 0x00ffffffu;
    fillRoundRect(r, solid ? opaqueColor(rgb) : withAlpha(rgb, 0x29), dip(4));
    drawTextCentered(r, text, solid ? kGoldText : opaqueColor(rgb), dip(11), true);
}

// ---- rows ---------------------------------------------------------------------

void Painter::drawPageTitle(std::string_view title, std::string_view subtitle) {
    float y = windowY(cursorY);
    float tw = measureText(title, dip(22), true);
    drawText(Rect{originX, y, tw + dip(2), dip(32)}, title, kLight, dip(22), true);
    if (!subtitle.empty()) {
        drawText(Rect{originX + tw + dip(2) + dip(8), y + dip(5), dip(160), dip(27)}, subtitle,
                 kGrey, dip(14));
    }
    cursorY += dip(60);
}

float Painter::drawInlineTitle(std::string_view title, std::string_view subtitle) {
    float y = windowY(cursorY);
    float tw = measureText(title, dip(18), true);
    drawText(Rect{originX, y, tw + dip(4), dip(32)}, title, kLight, dip(18), true);
    if (!subtitle.empty()) {
        drawText(Rect{originX + tw + dip(8), y + dip(2), dip(200), dip(32)}, subtitle, kGrey,
                 dip(13));
    }
    return dip(32);
}

float Painter::drawSectionHeader(std::string_view title, std::string_view subtitle,
                                 std::string_view linkText, const Action& linkAction) {
    float y = windowY(cursorY);
    drawText(Rect{originX, y, 0.72f * width, dip(32)}, title, kLight, dip(18), true);
    if (!subtitle.empty()) {
        float tw = measureText(title, dip(18), true);
        drawText(Rect{originX + tw + dip(10), y + dip(4), dip(220), dip(32)}, subtitle, kGrey,
                 dip(13));
    }
    if (!linkText.empty()) {
        float lw = measureText(linkText, dip(13)) + dip(4);
        Rect link{originX + width - lw, y, lw, dip(32)};
        drawTextAligned(link, linkText, hovered(link) ? kPink : kSecondary, dip(13), 2);
        addRegion(link, linkAction,
                  regions::kSectionLinks[actionNumber(linkAction.kind) * 100 + linkAction.arg1]);
    }
    cursorY += dip(38);
    return cursorY;
}

void Painter::drawEmptyNote(std::string_view text) {
    drawTextCentered(Rect{originX, windowY(cursorY), width, dip(72)}, text, kGrey, dip(14));
    cursorY += dip(72);
}

float Painter::drawLoadingLine() {
    drawTextCentered(Rect{originX, windowY(cursorY) + dip(24), width, dip(28)}, "加载中…", kGrey,
                     dip(14));
    cursorY += dip(70);
    return cursorY;
}

float Painter::drawErrorRow(std::string_view message) {
    drawText(Rect{originX, windowY(cursorY), width - dip(100), dip(28)}, message, kGrey, dip(13));
    drawButton(width - dip(80), cursorY, dip(72), dip(28), "重试", ButtonStyle::Normal,
               Action(ActionKind::Retry), regions::kErrorRetry);
    cursorY += dip(40);
    return cursorY;
}

void Painter::drawPager(int32_t page, int32_t total, int32_t pageSize, bool more) {
    // 64 bits: a total near the 32-bit limit must not wrap.
    int64_t pages = 0;
    if (total > 0 && pageSize > 0) pages = (int64_t{total} + pageSize - 1) / pageSize;
    if (pages > 0) more = page < pages;
    if (!(page > 1 || more)) return;

    cursorY += dip(8);
    float y = cursorY;
    float left = (width - dip(84 + 80 + 84)) / 2;
    if (page < 2) {
        drawTextCentered(contentRect(left, y, dip(84), dip(32)), "上一页", kGrey, dip(13));
    } else {
        drawButton(left, y, dip(84), dip(32), "上一页", ButtonStyle::Normal,
                   Action(ActionKind::Page, -1), regions::kPagerPrevious);
    }
    std::string label =
        pages > 0 ? decimal(page) + " / " + decimal(pages) : "第 " + decimal(page) + " 页";
    drawTextCentered(contentRect(left + dip(84), y, dip(80), dip(32)), label, kSecondary, dip(13));
    if (more) {
        drawButton(left + dip(164), y, dip(84), dip(32), "下一页", ButtonStyle::Normal,
                   Action(ActionKind::Page, 1), regions::kPagerNext);
    }
    cursorY = y + dip(48);
}

float Painter::drawSkeletonGrid(float largest) {
    constexpr int32_t kCards = 12;
    float gap = dip(18);
    int32_t c = gridColumnCount(width, dip(150), gap, kCards, largest);
    float cw = (width - static_cast<float>(c - 1) * gap) / static_cast<float>(c);
    // No largest width means no cap.
    if (largest > 0) cw = std::min(cw, largest);
    float ph = 1.5f * cw;
    float rh = ph + dip(46);
    for (int32_t i = 0; i < kCards; ++i) {
        float x = static_cast<float>(i % c) * (cw + gap);
        float y = cursorY + static_cast<float>(i / c) * (rh + dip(22));
        fillRoundRect(contentRect(x, y, cw, ph), kCard, dip(10));
        fillRoundRect(contentRect(x, y + ph + dip(8), 0.72f * cw, dip(12)), kCard, dip(4));
        fillRoundRect(contentRect(x, y + ph + dip(26), dip(60), dip(10)), kCard, dip(4));
    }
    int32_t rows = (kCards + c - 1) / c;
    cursorY += static_cast<float>(rows) * rh + static_cast<float>(rows - 1) * dip(22);
    return cursorY;
}

// ---- avatars and badges -----------------------------------------------------------------

void Painter::drawAvatar(float x, float y, float size, std::string_view image,
                         std::string_view name, Color ring) {
    float inset = ring != 0 ? dip(3) : 0;
    Rect square{x + inset, y + inset, size, size};
    if (!image.empty()) {
        drawPoster(image, square, size / 2);
    } else {
        fillGradientRoundRect(square, 0x590B9EF5, 0x4DF755A8, GradientMode::Horizontal, size / 2);
        drawTextCentered(square, initialOf(name), kWhite, 0.4f * size, true);
    }
    if (ring != 0) {
        float outer = size + 2 * inset;
        strokeRoundRect(Rect{x, y, outer, outer}, opaqueColor(ring), outer / 2, dip(2));
    }
}

void Painter::drawVipBadge(float x, float y) {
    float t = measureText("VIP", dip(8), true);
    Rect badge{x, y, t + dip(10), dip(14)};
    fillGradientRoundRect(badge, 0xff47e0fd, 0xff0c58ea, GradientMode::Horizontal, dip(3));
    drawTextCentered(badge, "VIP", kWhite, dip(8), true);
}

void Painter::drawCoinBadge(float x, float y, float w, float h, std::string_view text, float f) {
    float t = measureText(text, f, true);
    float d = 0.85f * f;
    float left = x + std::max(0.0f, (w - (dip(5) + d + t)) / 2);
    Rect coin{left, y + (h - d) / 2, d, d};
    fillRoundRect(coin, 0xff4dd3fc, d / 2);
    strokeRoundRect(coin, 0xff0762a1, d / 2, 1);
    drawText(Rect{left + d + dip(5), y, t + dip(2), h}, text, 0xff4dd3fc, f, true);
}

float Painter::drawRegisteredSince(const JsonValue& user, int32_t rank) {
    bool first = rank == 1;
    float h = 6 + (first ? 76 : 64) + 36 + 8 + 22 + 8 + (first ? 26 : 24) + 20;
    const JsonValue& since = user.member("register_time");
    if (since.isString() && !since.asString().empty()) h += 24;
    return dip(h);
}

// ---- icons and pictures ---------------------------------------------------------------

namespace {

struct IconSpec {
    const char* name;
    // Each stroke: kind, then up to six fractions.
    struct Stroke {
        IconPart::Kind kind;
        float v[6];
    };
    std::vector<Stroke> strokes;
};

using K = IconPart::Kind;

const std::vector<IconSpec>& iconTable() {
    static const std::vector<IconSpec>* table = new std::vector<IconSpec>{
        {"home",
         {{K::Line, {0.15f, 0.48f, 0.5f, 0.16f}},
          {K::Line, {0.5f, 0.16f, 0.85f, 0.48f}},
          {K::Line, {0.28f, 0.42f, 0.28f, 0.82f}},
          {K::Line, {0.28f, 0.82f, 0.72f, 0.82f}},
          {K::Line, {0.72f, 0.82f, 0.72f, 0.42f}}}},
        {"film",
         {{K::Ellipse, {0.12f, 0.22f, 0.76f, 0.56f}},
          {K::Line, {0.32f, 0.22f, 0.32f, 0.78f}},
          {K::Line, {0.68f, 0.22f, 0.68f, 0.78f}}}},
        {"tv",
         {{K::Rectangle, {0.14f, 0.2f, 0.72f, 0.48f}},
          {K::Line, {0.38f, 0.78f, 0.62f, 0.78f}},
          {K::Line, {0.5f, 0.68f, 0.5f, 0.78f}}}},
        {"spark",
         {{K::Line, {0.5f, 0.12f, 0.5f, 0.88f}},
          {K::Line, {0.12f, 0.5f, 0.88f, 0.5f}},
          {K::Line, {0.24f, 0.24f, 0.76f, 0.76f}},
          {K::Line, {0.76f, 0.24f, 0.24f, 0.76f}}}},
        {"mic",
         {{K::Ellipse, {0.35f, 0.12f, 0.3f, 0.42f}},
          {K::Arc, {0.22f, 0.28f, 0.56f, 0.4f, 0, 180}},
          {K::Line, {0.5f, 0.68f, 0.5f, 0.84f}},
          {K::Line, {0.34f, 0.84f, 0.66f, 0.84f}}}},
        {"filter",
         {{K::Line, {0.16f, 0.28f, 0.84f, 0.28f}},
          {K::Line, {0.28f, 0.5f, 0.72f, 0.5f}},
          {K::Line, {0.4f, 0.72f, 0.6f, 0.72f}}}},
        {"list",
         {{K::Line, {0.18f, 0.28f, 0.82f, 0.28f}},
          {K::Line, {0.18f, 0.5f, 0.82f, 0.5f}},
          {K::Line, {0.18f, 0.72f, 0.82f, 0.72f}}}},
        {"mail",
         {{K::Rectangle, {0.14f, 0.26f, 0.72f, 0.48f}},
          {K::Line, {0.14f, 0.26f, 0.5f, 0.52f}},
          {K::Line, {0.86f, 0.26f, 0.5f, 0.52f}}}},
        {"crown",
         {{K::Line, {0.16f, 0.68f, 0.84f, 0.68f}},
          {K::Line, {0.16f, 0.68f, 0.16f, 0.36f}},
          {K::Line, {0.16f, 0.36f, 0.38f, 0.52f}},
          {K::Line, {0.38f, 0.52f, 0.5f, 0.24f}},
          {K::Line, {0.5f, 0.24f, 0.62f, 0.52f}},
          {K::Line, {0.62f, 0.52f, 0.84f, 0.36f}},
          {K::Line, {0.84f, 0.36f, 0.84f, 0.68f}}}},
        {"clock",
         {{K::Ellipse, {0.14f, 0.14f, 0.72f, 0.72f}},
          {K::Line, {0.5f, 0.5f, 0.5f, 0.28f}},
          {K::Line, {0.5f, 0.5f, 0.68f, 0.58f}}}},
        {"heart",
         {{K::Ellipse, {0.16f, 0.2f, 0.3f, 0.28f}},
          {K::Ellipse, {0.5f, 0.2f, 0.3f, 0.28f}},
          {K::Line, {0.18f, 0.38f, 0.5f, 0.78f}},
          {K::Line, {0.82f, 0.38f, 0.5f, 0.78f}}}},
        {"person",
         {{K::Ellipse, {0.32f, 0.14f, 0.36f, 0.36f}},
          {K::Arc, {0.16f, 0.52f, 0.68f, 0.5f, 200, 140}}}},
        {"gear",
         {{K::Ellipse, {0.28f, 0.28f, 0.44f, 0.44f}},
          {K::Line, {0.5f, 0.08f, 0.5f, 0.22f}},
          {K::Line, {0.5f, 0.78f, 0.5f, 0.92f}},
          {K::Line, {0.08f, 0.5f, 0.22f, 0.5f}},
          {K::Line, {0.78f, 0.5f, 0.92f, 0.5f}}}},
        {"search",
         {{K::Ellipse, {0.16f, 0.16f, 0.46f, 0.46f}}, {K::Line, {0.58f, 0.58f, 0.84f, 0.84f}}}},
        {"back", {{K::Line, {0.62f, 0.28f, 0.34f, 0.5f}}, {K::Line, {0.34f, 0.5f, 0.62f, 0.72f}}}},
        {"forward",
         {{K::Line, {0.38f, 0.28f, 0.66f, 0.5f}}, {K::Line, {0.66f, 0.5f, 0.38f, 0.72f}}}},
        {"play", {{K::FilledPolygon, {0.32f, 0.2f, 0.32f, 0.8f, 0.78f, 0.5f}}}},
        {"pause",
         {{K::FilledRectangle, {0.28f, 0.22f, 0.14f, 0.56f}},
          {K::FilledRectangle, {0.58f, 0.22f, 0.14f, 0.56f}}}},
        {"close",
         {{K::Line, {0.28f, 0.28f, 0.72f, 0.72f}}, {K::Line, {0.72f, 0.28f, 0.28f, 0.72f}}}},
    };
    return *table;
}

}  // namespace

std::vector<IconPart> navIconParts(std::string_view name, float x, float y, float size) {
    std::vector<IconPart> parts;
    for (const IconSpec& icon : iconTable()) {
        if (name != icon.name) continue;
        auto pt = [&](float fx, float fy) { return PointF{x + fx * size, y + fy * size}; };
        for (const IconSpec::Stroke& s : icon.strokes) {
            IconPart p;
            p.kind = s.kind;
            const float* v = s.v;
            switch (s.kind) {
                case K::Line:
                    p.a = pt(v[0], v[1]);
                    p.b = pt(v[2], v[3]);
                    break;
                case K::FilledPolygon:
                    p.polygon = {pt(v[0], v[1]), pt(v[2], v[3]), pt(v[4], v[5])};
                    break;
                default:
                    p.box = Rect{x + v[0] * size, y + v[1] * size, v[2] * size, v[3] * size};
                    p.startAngle = v[4];
                    p.sweep = v[5];
                    break;
            }
            parts.push_back(std::move(p));
        }
        break;
    }
    return parts;
}

void Painter::drawNavIcon(std::string_view name, float x, float y, float size, Color c) {
    std::vector<IconPart> parts = navIconParts(name, x, y, size);
    if (parts.empty()) return;
    canvas->drawIcon(parts, c, std::max(1.3f, size / 12));
}

Rect coverFit(float iw, float ih, const Rect& r) {
    float a = iw / ih;
    if (a > r.width / std::max(1.0f, r.height)) {
        float w = a * r.height;
        return Rect{r.x - (w - r.width) / 2, r.y, w, r.height};
    }
    float h = r.width / a;
    return Rect{r.x, r.y - (h - r.height) / 2, r.width, h};
}

void Painter::drawPoster(std::string_view address, const Rect& r, float radius) {
    fillRoundRect(r, kRaised, radius);
    // While the picture loads, the cache fetches it and repaints when it arrives.
    std::optional<PageImage> image = canvas->image(address);
    if (!image) return;
    if (image->width < 1 || image->height < 1) return;
    Rect clip{r.x, r.y, std::max(0.0f, r.width), std::max(0.0f, r.height)};
    canvas->drawImage(*image, clip, radius, coverFit(image->width, image->height, r));
}

void Painter::restPoster(std::string_view address, const Rect& r, float radius) {
    canvas->restImage(address, Rect{r.x, r.y, std::max(0.0f, r.width), std::max(0.0f, r.height)},
                      radius);
}

void Painter::expectPosters(std::vector<ExpectedImage> next) {
    for (ExpectedImage& e : next) {
        e.clip =
            Rect{e.clip.x, e.clip.y, std::max(0.0f, e.clip.width), std::max(0.0f, e.clip.height)};
    }
    canvas->expectImages(std::move(next));
}

// ---- helpers ---------------------------------------------------------------------------

int32_t gridColumnCount(float available, float smallest, float gap, int32_t count, float largest) {
    auto cardWidth = [&](int32_t k) {
        return (available - static_cast<float>(k - 1) * gap) / static_cast<float>(k);
    };
    int32_t cap = largest > 0 ? 14 : std::min(8, std::max(1, count));
    int32_t k = 1;
    while (k < cap) {
        if (largest > 0 && cardWidth(k) <= largest) break;
        if (cardWidth(k + 1) < smallest) break;
        ++k;
    }
    return k;
}

std::string userDisplayName(const JsonValue& user) {
    std::string display = user.member("display_name").asString();
    std::string nickname = user.member("nickname").asString();
    std::string username = user.member("username").asString();
    std::string name = firstNonBlank({display, nickname, username});
    return name.empty() ? "用户" : name;
}

}  // namespace qv::canvas
