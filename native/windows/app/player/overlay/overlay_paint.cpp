// Sections: helpers | the frame | toast | VIP prompt
#include "native/windows/app/player/overlay/overlay_paint.h"

#include <algorithm>
#include <string>

#include "native/windows/app/player/overlay/control_bar.h"
#include "native/windows/app/player/overlay/popup_menus.h"
#include "native/windows/app/player/player_state.h"

namespace qv::player {

using canvas::PageBrush;
using canvas::Rect;

// ---- helpers ------------------------------------------------------------------------------

void addRegion(const Rect& r, OverlayGroup group, int32_t index) {
    // The list's order is its paint order, and findHitRegion takes the last match, so a region
    // added later wins wherever two overlap.
    playerState().overlayRegions.push_back(
        {r.x, r.y, r.width, r.height, static_cast<int32_t>(group), index});
}

void addOverlayHitRegion(canvas::PageCanvas& c, const Rect& r, OverlayGroup group, bool enabled,
                         float s, float markRadiusDip) {
    // A disabled button leaves no region at all, so a point on it falls through to whatever was
    // recorded beneath it.
    if (!enabled) return;
    if (playerState().hoverId == regionId(group)) {
        c.fillRoundRect(r, PageBrush::solid(canvas::whiteWithAlpha(0.14)), markRadiusDip * s);
    }
    addRegion(r, group, 0);
}

// At scale 1 in an 800 pixel overlay, a 212 wide menu wanted at 700 lands at 800 - 212 - 4 = 584.
// In a 200 pixel overlay the right limit is -16, and the outer max lifts it to 4.
float menuLeft(float wanted, float menuWidth, float overlayWidth, float s) {
    return std::max(std::min(wanted, overlayWidth - menuWidth - 4 * s), 4 * s);
}

// ---- the frame ----------------------------------------------------------------------------

void paintOverlayFrame(canvas::PageCanvas& c, float w, float h, float s, bool maximized) {
    PlayerState& ps = playerState();
    // Cleared before any painter runs, since each of them only appends; otherwise regions of the
    // last frame would still take hits.
    ps.overlayRegions.clear();
    // An open prompt drops the control bar and the popup menu from the frame, and their regions
    // with them.
    const bool chrome = ps.chromeShown && !ps.vipPromptOpen;
    if (chrome) paintControlBar(c, w, h, s);
    // The borderless window's own buttons stay while the chrome is hidden.
    if (!ps.fullscreen && !ps.sidePanelShown) {
        paintWindowButtons(c, w, s, ps.hoverId, ps.overlayRegions, maximized);
    }
    // The toast adds no region, so a click on it reaches what lies under it. It comes before the
    // popup and the prompt, which may cover it.
    if (!ps.toastText.empty()) paintToast(c, w, s, ps.toastText);
    if (chrome && ps.popupKind != PopupKind::None) paintPopupMenu(c, w, h, s);
    if (ps.vipPromptOpen) paintVipPrompt(c, w, h, s);
}

// ---- toast --------------------------------------------------------------------------------

void paintToast(canvas::PageCanvas& c, float w, float s, std::string_view text) {
    // The pill is 62 DIP wider than its text: 40 on the left for the glyph and 22 on the right. At
    // scale 1 a text measuring 100 gives t = 114 and a pill of 176, which starts at 312 in an 800
    // pixel overlay.
    const float t = std::min(c.measureText(text, 13 * s, false) + 14 * s, 520 * s);
    const float pw = t + 62 * s;
    const float x = std::max((w - pw) / 2, 12 * s);
    const float y = 52 * s;
    const Rect pill{x, y, pw, 40 * s};
    c.fillRoundRect(pill, PageBrush::solid(rgb(0x161A23)), 20 * s);
    c.strokeRoundRect(pill, rgb(0x2A3142), 20 * s, 1 * s);
    c.drawGlyph(u'\uE946', {x + 16 * s, y + 12 * s, 16 * s, 16 * s}, rgb(0xA7ADBD), 14 * s);
    c.drawText({x + 40 * s, y, t, 40 * s}, text, PageBrush::solid(rgb(0xE6E8EE)), 13 * s, 0, false,
               false);
}

// ---- VIP prompt ---------------------------------------------------------------------------

namespace {

// The crown of the VIP marks as path data in pixels.
std::string crownPath(float x, float y, float w, float h) {
    // Points are fractions of the box, so the outline follows any size. With x = 100 and w = 42
    // the first point lies at 100 + 0.08 * 42 = 103.36.
    static constexpr float kPoints[7][2] = {{0.08f, 0.84f}, {0.04f, 0.28f}, {0.30f, 0.52f},
                                            {0.50f, 0.10f}, {0.70f, 0.52f}, {0.96f, 0.28f},
                                            {0.92f, 0.84f}};
    std::string d;
    for (int i = 0; i < 7; ++i) {
        d += i == 0 ? "M" : "L";
        d += std::to_string(x + kPoints[i][0] * w) + " " + std::to_string(y + kPoints[i][1] * h);
    }
    return d + "Z";
}

}  // namespace

void paintVipPrompt(canvas::PageCanvas& c, float w, float h, float s) {
    const PlayerState& ps = playerState();
    const Rect all{0, 0, w, h};
    c.fillRoundRect(all, PageBrush::solid(rgb(0x000000, 166)), 0);
    // Spans the whole overlay and is recorded after the window buttons, so while the prompt is
    // open it takes the hits that would have gone to them.
    addRegion(all, OverlayGroup::VipBackdrop, 0);

    const float cw = 300 * s, ch = 248 * s;
    // Centred when there is room, otherwise held to a 12 DIP margin, with the left bound winning.
    // At scale 1 a width of 800 gives 250; a width of 310 gives min(5, -2) = -2, raised to 12.
    const float x = std::max(std::min((w - cw) / 2, w - 312 * s), 12 * s);
    const float y = std::max(std::min((h - ch) / 2, h - 260 * s), 12 * s);
    const Rect card{x, y, cw, ch};
    c.fillRoundRect(card, PageBrush::solid(rgb(0x121218, 240)), 16 * s);
    c.strokeRoundRect(card, rgb(0xFFB700, 64), 16 * s, 1 * s);
    // Shares the backdrop's group and index, so a hit on the card beside its buttons has the same
    // id as one outside it.
    addRegion(card, OverlayGroup::VipBackdrop, 0);

    const float crownW = 42 * s, crownH = 36 * s;
    const float crownX = x + (cw - crownW) / 2, crownY = y + 28 * s;
    // The gradient's box starts a pixel above the crown and ends a pixel below it, which keeps the
    // whole shape inside the colour run.
    c.fillPath(crownPath(crownX, crownY, crownW, crownH), 1, 0, 0,
               PageBrush::linear({crownX, crownY - 1, crownW, crownH + 2}, rgb(0xFBBF24),
                                 rgb(0xD97706), canvas::GradientMode::Vertical));

    // "解锁 " and the label, centred together.
    const char* lead = "解锁 ";
    const float leadW = c.measureText(lead, 15 * s, true);
    const float labelW = std::min(c.measureText(ps.vipPromptLabel, 15 * s, true), 272 * s);
    // Two colours need two draws, so the pair is centred by its summed width: 40 and 100 in a 300
    // card start 80 from its edge.
    const float left = x + (cw - leadW - labelW) / 2;
    const float ty = y + 78 * s;
    c.drawText({left, ty, leadW + 1, 40 * s}, lead, PageBrush::solid(rgb(0xFFFFFF)), 15 * s, 0,
               true, false);
    c.drawText({left + leadW, ty, labelW + 1, 40 * s}, ps.vipPromptLabel,
               PageBrush::solid(rgb(0xFFB700)), 15 * s, 0, true, false);

    // selectQualityItem stores vipPromptLoggedIn as it opens the prompt. The message here and the
    // action button's label both read that stored value, so they agree with each other.
    const char* message = ps.vipPromptLoggedIn ? "该清晰度为 VIP 专享\n开通会员即可畅享高清画质"
                                               : "该清晰度为 VIP 专享\n登录并开通会员即可解锁";
    c.drawText({x + 28 * s, y + 122 * s, cw - 56 * s, 40 * s}, message,
               PageBrush::solid(canvas::whiteWithAlpha(0.5)), 13 * s, 1, false, true);

    // At scale 1 this is (300 - 56 - 10) / 2 = 117: two equal buttons, a gap of 10 and 28 on
    // either side.
    const float bw = (cw - 56 * s - 10 * s) / 2;
    const Rect later{x + 28 * s, y + 188 * s, bw, 36 * s};
    const Rect action{later.x + bw + 10 * s, later.y, bw, 36 * s};
    const bool laterHovered = ps.hoverId == regionId(OverlayGroup::VipLater);
    c.fillRoundRect(later, PageBrush::solid(canvas::whiteWithAlpha(laterHovered ? 0.12 : 0.06)),
                    8 * s);
    c.strokeRoundRect(later, canvas::whiteWithAlpha(0.12), 8 * s, 1 * s);
    c.drawText(later, "稍后再说", PageBrush::solid(canvas::whiteWithAlpha(0.7)), 13 * s, 1, true,
               false);
    // Both button regions must follow the card's, or the card would take their hits.
    addRegion(later, OverlayGroup::VipLater, 0);
    c.fillRoundRect(action,
                    PageBrush::linear(action, rgb(0xFFB700), rgb(0xFF6B00),
                                      canvas::GradientMode::ForwardDiagonal),
                    8 * s);
    c.drawText(action, ps.vipPromptLoggedIn ? "开通VIP" : "登录", PageBrush::solid(rgb(0x1A1000)),
               13 * s, 1, true, false);
    addRegion(action, OverlayGroup::VipAction, 0);
}

}  // namespace qv::player
