// Sections: options | opening | clicks | painting
#include "native/windows/app/player/overlay/popup_menus.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "internal/codec/text.h"
#include "native/windows/app/player/danmaku/danmaku_input.h"
#include "native/windows/app/player/danmaku/danmaku_play.h"
#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/overlay/control_bar.h"
#include "native/windows/app/player/overlay/overlay_paint.h"
#include "native/windows/app/player/overlay/overlay_regions.h"
#include "native/windows/app/player/playback_controller.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv::player {

// ---- options ------------------------------------------------------------------------------

std::vector<QualityOption> buildQualityOptions() {
    // Every entry yields exactly one option, in the order of playSources, so an option's index is
    // also its source index. openQualityMenu compares it with sourceIndex, and selectQualityItem
    // uses it to look the option up again; skipping an entry here would shift both.
    const AppState& app = AppState::instance();
    std::vector<QualityOption> out;
    if (!app.playSources.isArray()) return out;
    const bool vipUser = app.isVip();
    for (const JsonValue& e : app.playSources.asArray()) {
        QualityOption o;
        const std::string description = e.member("description").asString();
        const std::string name =
            firstNonBlank({e.member("title").asString(), e.member("bitrate").asString()});
        const std::string d = trimCopy(description);
        const std::string n = trimCopy(name);
        // The button shows the description, or the name when that is blank. The menu joins the two
        // if they differ: "高清" and "1080P" give "高清 1080P", while equal texts appear once.
        o.buttonLabel = d.empty() ? name : d;
        if (!d.empty() && !n.empty() && d != n) {
            o.menuLabel = d + " " + n;
        } else {
            o.menuLabel = d.empty() ? name : d;
        }
        o.vip = e.member("isvip").asBool();
        // Two separate reasons lock an option: the source says so, or it is a VIP one and the user
        // is not. The list is rebuilt on each call, so a change of membership shows the next time.
        o.locked = e.member("locked").asBool() || (o.vip && !vipUser);
        o.bitrate = e.member("bitrate").asInt();
        o.url = e.member("url").asString();
        out.push_back(std::move(o));
    }
    return out;
}

std::string formatSpeed(double speed) {
    char text[48];
    // Whole speeds keep one decimal, so 2 reads "2.0x". The others go through %g, which drops
    // trailing zeros: 1.25 reads "1.25x" and 0.5 reads "0.5x".
    if (std::fabs(speed - std::round(speed)) < 0.001) {
        std::snprintf(text, sizeof text, "%.1fx", speed);
    } else {
        std::snprintf(text, sizeof text, "%gx", speed);
    }
    return text;
}

bool isCurrentDanmakuColor(std::string_view colour) {
    // Case and outer blanks are ignored, so a stored " #FF4081 " still matches "#ff4081" and its
    // swatch is marked as current.
    return codec::lowerAscii(trimCopy(colour)) ==
           codec::lowerAscii(trimCopy(playerState().danmakuColorSpec));
}

// ---- opening ------------------------------------------------------------------------------

void closePopupMenu() {
    PlayerState& ps = playerState();
    ps.popupKind = PopupKind::None;
    // Destroys the rows' actions as well, which is why runPopupRow copies the one it needs before
    // it calls this.
    ps.popupItems.clear();
    playerWindow().requestOverlayRedraw();
}

void openSpeedMenu() {
    PlayerState& ps = playerState();
    // A second press on the same button closes the menu. A popup of another kind is simply
    // replaced below.
    if (ps.popupKind == PopupKind::Speed) {
        closePopupMenu();
        return;
    }
    ps.popupItems.clear();
    for (double t : kPlaybackSpeeds) {
        PopupMenuItem item;
        // Speeds are doubles, so they are compared with a tolerance, here for the label and below
        // for the selected mark.
        item.label = std::fabs(t - 1) < 0.01 ? "正常" : formatSpeed(t);
        item.selected = std::fabs(t - ps.speed) < 0.01;
        // Captures the speed by value because the action runs long after this loop has ended.
        item.action = [t] { setPlaybackSpeed(t); };
        ps.popupItems.push_back(std::move(item));
    }
    ps.popupKind = PopupKind::Speed;
    playerWindow().requestOverlayRedraw();
}

void openQualityMenu() {
    PlayerState& ps = playerState();
    if (ps.popupKind == PopupKind::Quality) {
        closePopupMenu();
        return;
    }
    ps.popupItems.clear();
    const std::vector<QualityOption> options = buildQualityOptions();
    const int32_t current = AppState::instance().sourceIndex;
    // The last option is the top row.
    for (size_t k = options.size(); k-- > 0;) {
        // The loop tests k before lowering it, so three options give 2, 1, 0 and an empty list
        // gives no pass. The index i stays the source index and is not the row number: with three
        // options row 0 carries i = 2.
        const auto i = static_cast<int32_t>(k);
        PopupMenuItem item;
        item.label = options[k].menuLabel;
        item.selected = i == current;
        item.vip = options[k].vip;
        item.locked = options[k].locked;
        // Switches paintListMenu to the taller rows, the wider minimum and the gold colours.
        item.detailed = true;
        item.action = [i] { selectQualityItem(i); };
        ps.popupItems.push_back(std::move(item));
    }
    if (!ps.popupItems.empty()) ps.popupKind = PopupKind::Quality;
    playerWindow().requestOverlayRedraw();
}

void toggleStylePanel() {
    PlayerState& ps = playerState();
    // The style panel draws from fixed tables rather than popupItems, so there are no rows to
    // fill.
    ps.popupKind = ps.popupKind == PopupKind::Style ? PopupKind::None : PopupKind::Style;
    playerWindow().requestOverlayRedraw();
}

// ---- clicks -------------------------------------------------------------------------------

void runPopupRow(int32_t row) {
    PlayerState& ps = playerState();
    // Row numbers come from regions recorded at the last paint, and the list may have changed
    // since then.
    if (row < 0 || static_cast<size_t>(row) >= ps.popupItems.size()) return;
    // A copy, not a reference: closing the menu clears popupItems and would destroy the function
    // about to run. Closing first also means the action starts with no popup open, so whatever it
    // opens is not closed afterwards.
    std::function<void()> action = ps.popupItems[static_cast<size_t>(row)].action;
    closePopupMenu();
    if (action) action();
}

void chooseFontSize(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= kDanmakuFontSizes.size()) return;
    PlayerState& ps = playerState();
    const int32_t size = kDanmakuFontSizes[static_cast<size_t>(index)];
    // Choosing the current size again neither redraws the danmaku nor writes the setting.
    if (size == ps.danmakuFontSize) return;
    ps.danmakuFontSize = size;
    renderDanmakuFrame();
    AppState::instance().setSetting("danmaku_font_size", makeJsonNumber(size));
    playerWindow().requestOverlayRedraw();
}

void chooseDanmakuColor(int32_t index) {
    // One index covers both tables: 0 to 7 are plain colours and 8 to 15 gradients, so 10 picks
    // kDanmakuGradients[2]. paintSwatchGrid numbers its regions the same way.
    if (index < 0 || index >= 16) return;
    const char* colour = index > 7 ? kDanmakuGradients[static_cast<size_t>(index - 8)]
                                   : kDanmakuColors[static_cast<size_t>(index)];
    if (isCurrentDanmakuColor(colour)) return;
    playerState().danmakuColorSpec = colour;
    AppState::instance().setSetting("danmaku_color", makeJsonString(colour));
    playerWindow().requestOverlayRedraw();
}

void selectQualityItem(int32_t index) {
    // Built again at the click, so the lock and the address are those of now and not of the moment
    // the menu opened. The index is checked for the same reason, and the source already playing is
    // left alone.
    const std::vector<QualityOption> options = buildQualityOptions();
    AppState& app = AppState::instance();
    if (index < 0 || static_cast<size_t>(index) >= options.size() || index == app.sourceIndex) {
        return;
    }
    PlayerState& ps = playerState();
    const QualityOption& o = options[static_cast<size_t>(index)];
    if (o.locked) {
        // A click through runPopupRow has closed the menu already; this covers a caller that comes
        // here directly.
        if (ps.popupKind != PopupKind::None) closePopupMenu();
        ps.vipPromptOpen = true;
        ps.vipPromptLabel = o.menuLabel;
        ps.vipPromptLoggedIn = app.isLoggedIn();
        ps.vipPromptAction = [] { openVipFromPrompt(); };
        playerWindow().requestOverlayRedraw();
        placeDanmakuInput();
        return;
    }
    // An entry whose address mpv must not open is not offered for a reload.
    if (!o.url.empty() && !isPlayableAddress(o.url)) {
        showPlayerToast(kAddressInvalid);
        return;
    }
    // playVod is handed the bitrate and not the address, so an option without a positive one has
    // nothing to ask for.
    if (o.bitrate < 1) return;
    // The position is carried over only when it is a finite number above 3: 125.4 is passed on,
    // while 2.5 or NaN becomes -1.
    const double pos = mpvProperties().timePos.load();
    playVod(app, app.playingVod, app.lineIndex, app.episodeIndex, std::to_string(o.bitrate),
            std::isfinite(pos) && pos > 3 ? pos : -1);
}

void openVipFromPrompt() {
    AppState& app = AppState::instance();
    // Asks for the login state afresh instead of reading vipPromptLoggedIn, so a login made while
    // the prompt was open leads to the VIP page.
    if (app.isLoggedIn()) {
        app.navigate(Route{PageKind::Vip, "", 0});
    } else {
        app.showLoginDialog();
    }
    playerWindow().bringMainToFront();
}

// ---- painting -----------------------------------------------------------------------------

namespace {

using canvas::PageBrush;
using canvas::Rect;

void paintListMenu(canvas::PageCanvas& c, float w, float s) {
    PlayerState& ps = playerState();
    const std::vector<PopupMenuItem>& rows = ps.popupItems;
    if (rows.empty()) return;
    const RectF& anchor = ps.popupKind == PopupKind::Speed ? ps.speedAnchor : ps.qualityAnchor;
    // The first row speaks for all of them, since each opener builds rows of a single kind.
    const bool detailed = rows.front().detailed;
    float widest = 0;
    bool anyVip = false;
    for (const PopupMenuItem& row : rows) {
        // Every label is measured with the flag drawText gets for a selected row, so the menu's
        // width does not change with the selection.
        widest = std::max(widest, c.measureText(row.label, 13 * s, true));
        anyVip = anyVip || row.vip;
    }
    const float r = (detailed ? 36 : 32) * s;
    const float minWidth = (detailed ? 150 : 96) * s;
    const float reserve = (anyVip ? 56 : 8) * s;
    // At scale 1, quality rows with a widest label of 100 and a VIP among them give 28 + 100 + 56
    // = 184. Speed rows with a widest label of 30 give 66, raised to the minimum of 96.
    const float mw = std::max(28 * s + widest + reserve, minWidth);
    const float mh = 8 * s + static_cast<float>(rows.size()) * r;
    // Lines up the menu's right edge with its button's: a button at 700, 40 wide, and a 96 wide
    // menu give 644, before menuLeft applies its bounds.
    const float x = menuLeft(anchor.x + anchor.width - mw, mw, w, s);
    // The menu sits 6 DIP above its button. Five speed rows are 8 + 5 * 32 = 168 high, so a button
    // at 400 puts the top at 226; the max stops it 4 DIP below the overlay's top.
    const float y = std::max(anchor.y - 6 * s - mh, 4 * s);
    const Rect panel{x, y, mw, mh};
    c.fillRoundRect(panel, PageBrush::solid(rgb(0x000000, 217)), 6 * s);
    // Recorded before the rows so that they win over it. The panel itself keeps the 4 DIP strips
    // above the first row and below the last.
    addRegion(panel, OverlayGroup::PopupPanel, 0);

    for (size_t i = 0; i < rows.size(); ++i) {
        const PopupMenuItem& row = rows[i];
        const auto index = static_cast<int32_t>(i);
        const Rect box{x, y + 4 * s + static_cast<float>(i) * r, mw, r};
        addRegion(box, OverlayGroup::PopupRow, index);
        const bool hovered = ps.hoverId == regionId(OverlayGroup::PopupRow, index);
        // Zero stands for no fill and is tested below. The order of the cases matters: a hovered
        // locked row beats the selected look, which in turn beats plain hover.
        canvas::Color fill = 0;
        if (row.detailed) {
            if (hovered && row.locked) {
                fill = rgb(0xFFB700, 153);
            } else if (row.selected) {
                fill = rgb(0xFFB700, 20);
            } else if (hovered) {
                fill = canvas::whiteWithAlpha(0.4);
            }
        } else if (row.selected) {
            fill = rgb(0xFFFFFF, 46);
        } else if (hovered) {
            fill = rgb(0xFFFFFF, 26);
        }
        if (fill != 0) c.fillRoundRect(box, PageBrush::solid(fill), 0);

        // Space kept free at the right for the badge or the dot. In the 184 wide menu a VIP row
        // leaves 184 - 26 - 52 = 106 for its text, enough for the widest label of 100.
        const float rowReserve = row.vip ? 52 * s : (row.detailed && row.selected ? 22 * s : 0);
        canvas::Color text = rgb(0xFFFFFF);
        if (row.detailed) {
            if (row.selected) {
                text = rgb(0xFFB700);
            } else if (row.locked && !hovered) {
                text = rgb(0xFFFFFF, 115);
            }
        } else if (row.selected) {
            text = rgb(0xFF4081);
        }
        c.drawText({x + 14 * s, box.y, std::max(mw - 26 * s - rowReserve, 12 * s), r}, row.label,
                   PageBrush::solid(text), 13 * s, 0, row.selected, false);

        const float mid = box.y + r / 2;
        // The badge takes the dot's place, so a selected VIP row is told apart by its text colour.
        if (row.vip) {
            const float bw = c.measureText("VIP", 10 * s, true) + 10 * s;
            const Rect badge{x + mw - 12 * s - bw, mid - 7.5f * s, bw, 15 * s};
            c.fillRoundRect(badge,
                            PageBrush::linear(badge, rgb(0xFFB700), rgb(0xFF8C00),
                                              canvas::GradientMode::ForwardDiagonal),
                            3 * s);
            c.drawText(badge, "VIP", PageBrush::solid(rgb(0xFFFFFF)), 10 * s, 1, true, false);
        } else if (row.detailed && row.selected) {
            const float cx = x + mw - 17 * s;
            c.fillRoundRect({cx - 3 * s, mid - 3 * s, 6 * s, 6 * s},
                            PageBrush::solid(rgb(0xFFB700)), 3 * s);
        }
    }
}

void heading(canvas::PageCanvas& c, float x, float y, float s, const char* text) {
    c.drawText({x + 14 * s, y, 184 * s, 16 * s}, text,
               PageBrush::solid(canvas::whiteWithAlpha(0.62)), 12 * s, 0, true, false);
}

// Eight swatches of one table in two rows of four; advances the cursor.
template <typename Table>
void paintSwatchGrid(canvas::PageCanvas& c, int32_t first, const Table& table, float x, float y,
                     float s, float& cursor) {
    const PlayerState& ps = playerState();
    for (int32_t k = 0; k < 8; ++k) {
        // k % 4 is the column and k / 4 the row: k = 6 lands in column 2 of row 1, 96 right of and
        // 32 below the first cell at scale 1.
        const Rect cell{x + 14 * s + static_cast<float>(k % 4) * 48 * s,
                        y + cursor + static_cast<float>(k / 4) * 32 * s, 40 * s, 24 * s};
        const Rect inner{cell.x + s, cell.y + s, cell.width - 2 * s, cell.height - 2 * s};
        const char* colour = table[static_cast<size_t>(k)];
        fillColorSpec(c, colour, inner, 5 * s, false);
        if (isCurrentDanmakuColor(colour)) {
            c.strokeRoundRect(inner, rgb(0xFF4081), 5 * s, 2 * s);
        } else {
            const bool hovered = ps.hoverId == regionId(OverlayGroup::ColorSwatch, first + k);
            c.strokeRoundRect(inner, rgb(0xFFFFFF, hovered ? 153 : 71), 5 * s, 1 * s);
        }
        // The offset makes the index unique across both grids. The third gradient is 8 + 2 = 10,
        // which chooseDanmakuColor maps back to the same entry.
        addRegion(cell, OverlayGroup::ColorSwatch, first + k);
    }
    // Two rows of 24 and the gap of 8 between them; the caller adds the space that follows.
    cursor += 2 * 24 * s + 8 * s;
}

void paintStylePanel(canvas::PageCanvas& c, float w, float s) {
    const PlayerState& ps = playerState();
    const RectF& anchor = ps.styleAnchor;
    // The height is fixed and must match the steps below: 12 + 22 + 40 + 22 + 56 + 14 + 22 + 56 =
    // 244, which leaves 12 at the bottom. A new section needs a taller panel.
    const float pw = 212 * s, ph = 256 * s;
    const float x = menuLeft(anchor.x + anchor.width - pw, pw, w, s);
    const float y = std::max(anchor.y - 6 * s - ph, 4 * s);
    const Rect panel{x, y, pw, ph};
    c.fillRoundRect(panel, PageBrush::solid(rgb(0x000000, 191)), 8 * s);
    addRegion(panel, OverlayGroup::PopupPanel, 0);
    float cursor = 12 * s;

    heading(c, x, y + cursor, s, "字号");
    cursor += 22 * s;
    // Five chips and four gaps of 6 fill the inner width: (184 - 24) / 5 = 32 at scale 1. The loop
    // follows the table's length but this divisor does not, so the two must change together.
    const float chipW = (184 * s - 4 * 6 * s) / 5;
    for (size_t i = 0; i < kDanmakuFontSizes.size(); ++i) {
        const auto index = static_cast<int32_t>(i);
        const Rect chip{x + 14 * s + static_cast<float>(i) * (chipW + 6 * s), y + cursor, chipW,
                        26 * s};
        const bool current = kDanmakuFontSizes[i] == ps.danmakuFontSize;
        if (current) {
            c.fillRoundRect(chip, PageBrush::solid(rgb(0xFF4081, 56)), 6 * s);
        } else if (ps.hoverId == regionId(OverlayGroup::FontChip, index)) {
            c.fillRoundRect(chip, PageBrush::solid(canvas::whiteWithAlpha(0.08)), 6 * s);
        }
        c.drawText(chip, std::to_string(kDanmakuFontSizes[i]),
                   PageBrush::solid(current ? rgb(0xFF4081) : rgb(0xFFFFFF)), 12 * s, 1, current,
                   false);
        addRegion(chip, OverlayGroup::FontChip, index);
    }
    // The chip's 26 and a space of 14 before the next heading.
    cursor += 40 * s;

    heading(c, x, y + cursor, s, "颜色");
    cursor += 22 * s;
    paintSwatchGrid(c, 0, kDanmakuColors, x, y, s, cursor);
    cursor += 14 * s;
    heading(c, x, y + cursor, s, "渐变");
    cursor += 22 * s;
    paintSwatchGrid(c, 8, kDanmakuGradients, x, y, s, cursor);
}

}  // namespace

void paintPopupMenu(canvas::PageCanvas& c, float w, float /*h*/, float s) {
    switch (playerState().popupKind) {
        case PopupKind::None:
            return;
        case PopupKind::Speed:
        case PopupKind::Quality:
            paintListMenu(c, w, s);
            return;
        case PopupKind::Style:
            paintStylePanel(c, w, s);
            return;
    }
}

}  // namespace qv::player
