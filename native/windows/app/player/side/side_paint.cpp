// Sections: regions | flow | buttons | texts | header | bottom bar | the frame
#include "native/windows/app/player/side/side_paint.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "native/windows/app/player/overlay/control_bar.h"
#include "native/windows/app/player/player_state.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/player/side/side_details.h"
#include "native/windows/app/player/side/side_dialogs.h"
#include "native/windows/app/player/side/side_episodes.h"
#include "native/windows/app/player/side/side_window.h"
#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/records.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv::player {

using canvas::PageBrush;
using canvas::Rect;

// ---- regions ------------------------------------------------------------------------------

void addSideHitRegion(const Rect& r, SideGroup group, int32_t index, bool clipToView) {
    PlayerState& ps = playerState();
    float top = r.y, bottom = r.y + r.height;
    if (clipToView) {
        // Needs this frame's sideViewRect, which paintSidePanelFrame sets before it paints a tab.
        // Only the top and bottom are cut, since the tabs scroll vertically.
        const RectF& v = ps.sideViewRect;
        top = std::max(top, v.y);
        bottom = std::min(bottom, v.y + v.height);
        // An item wholly outside the view gets no region. One that merely touches the edge has
        // zero height and is dropped as well.
        if (!(bottom > top)) return;
    }
    ps.sideRegions.push_back({r.x, top, r.width, bottom - top, static_cast<int32_t>(group), index});
}

void addSideHitRegionWithin(const Rect& r, SideGroup group, int32_t index, const Rect& within) {
    // Unlike the view clipping above, this cuts on all four sides, to whatever box the caller
    // passes.
    const float left = std::max(r.x, within.x),
                right = std::min(r.x + r.width, within.x + within.width);
    const float top = std::max(r.y, within.y),
                bottom = std::min(r.y + r.height, within.y + within.height);
    if (!(right > left) || !(bottom > top)) return;
    playerState().sideRegions.push_back(
        {left, top, right - left, bottom - top, static_cast<int32_t>(group), index});
}

bool sideHovered(SideGroup group, int32_t index) {
    // Compares with the id found at the last mouse move or leave, so group and index must be the
    // same pair the region was added with.
    return playerState().sideHoverId == sideRegionId(group, index);
}

// ---- flow ---------------------------------------------------------------------------------

float layoutFlow(float x, float y, float maxWidth, float itemHeight, float gapX, float gapY,
                 const std::vector<FlowItem>& items) {
    // No items take no height at all, not even one row; gaps around the flow are the caller's to
    // add.
    if (items.empty()) return 0;
    float cx = x, cy = y;
    bool rowStart = true;
    for (const FlowItem& item : items) {
        // An item that starts a row stays there even if it is wider than the row; otherwise it
        // would leave an empty row above it. With a width of 100 and gaps of 8, three items of 40
        // start at 0, 48 and, as 96 + 40 is too wide, at 0 on the next row.
        if (!rowStart && cx + item.width > x + maxWidth) {
            cx = x;
            cy += itemHeight + gapY;
        }
        // Painters run at once, so what they capture by reference has to live only until
        // layoutFlow returns. An item without a painter still takes up its space.
        if (item.paint) item.paint({cx, cy, item.width, itemHeight});
        cx += item.width + gapX;
        rowStart = false;
    }
    // The gap after the last row is not counted: two rows of 18 with a gap of 6 return 42.
    return cy + itemHeight - y;
}

// ---- buttons ------------------------------------------------------------------------------

namespace {

// A height of 30 gives size 13, 36 gives 14 and 40 gives 15. Measuring and drawing both take the
// size from here, so the text fits the width worked out for it.
float buttonFont(float heightDip) { return heightDip >= 40 ? 15 : heightDip <= 30 ? 13 : 14; }

// Half the alpha of a colour (127 for an opaque one).
canvas::Color halfAlpha(canvas::Color c) { return canvas::withAlpha(c, (c >> 24) / 2); }

}  // namespace

// paintPlayerButton takes its width from here, so a caller can place a button before painting it,
// as paintNothingPlaying does to centre one. The padding is 12 a side up to a height of 30 and 16
// above.
float playerButtonWidth(canvas::PageCanvas& c, std::string_view text, float heightDip, float s) {
    const float space = heightDip <= 30 ? 24 : 32;
    return c.measureText(text, buttonFont(heightDip) * s, false) + space * s;
}

Rect paintPlayerButton(canvas::PageCanvas& c, float x, float y, std::string_view text,
                       PlayerButtonKind kind, float heightDip, SideGroup group, int32_t index,
                       bool enabled, float s, const Rect* regionWithin) {
    const Rect r{x, y, playerButtonWidth(c, text, heightDip, s), heightDip * s};
    // A disabled button does not light up, even if the hover id still names it from before it was
    // disabled.
    const bool hovered = enabled && sideHovered(group, index);
    constexpr canvas::Color kBase = rgb(0x1C2130), kBaseHover = rgb(0x242A3A);
    canvas::Color fill = hovered ? kBaseHover : kBase;
    canvas::Color border = side::kBorder;
    canvas::Color textColor = side::kText;
    switch (kind) {
        case PlayerButtonKind::Primary:
            fill = hovered ? side::kAccentHover : side::kAccent;
            border = side::kAccent;
            textColor = side::kWhite;
            break;
        case PlayerButtonKind::Plain:
            // A fill of 0 has no alpha and is skipped below, so a plain button is bare text until
            // it is hovered.
            fill = hovered ? kBaseHover : 0;
            border = 0;
            break;
        case PlayerButtonKind::Danger:
            border = rgb(0xFF5A5F);
            textColor = rgb(0xFF5A5F);
            break;
        case PlayerButtonKind::Default:
            break;
    }
    // Applied after the kind has set its colours, so it dims every kind alike. A zero alpha stays
    // zero, and a plain button gains no border from it.
    if (!enabled) {
        fill = halfAlpha(fill);
        border = halfAlpha(border);
        textColor = halfAlpha(textColor);
    }
    if ((fill >> 24) != 0) c.fillRoundRect(r, PageBrush::solid(fill), 8 * s);
    if ((border >> 24) != 0) c.strokeRoundRect(r, border, 8 * s, 1 * s);
    c.drawText(r, text, PageBrush::solid(textColor), buttonFont(heightDip) * s, 1, false, false);
    // A disabled button adds no region, so it can be neither hovered nor pressed.
    if (enabled) {
        // A button that can be partly scrolled out passes its visible box, and only the part
        // inside that box reacts. Without one the whole button does.
        if (regionWithin != nullptr) {
            addSideHitRegionWithin(r, group, index, *regionWithin);
        } else {
            addSideHitRegion(r, group, index, false);
        }
    }
    return r;
}

// ---- texts --------------------------------------------------------------------------------

std::string oneDecimal(double v) {
    // Infinities and NaN would otherwise be written out as words.
    if (!std::isfinite(v)) v = 0;
    // The largest double has 309 digits before the point; with a sign, the point and one decimal
    // it still fits.
    char buf[400];
    // to_chars ignores the locale, so the separator is a point on every system.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    if (r.ec != std::errc()) return "0.0";
    std::string text(buf, r.ptr);
    // A small negative such as -0.04 rounds to "-0.0"; the sign is dropped.
    return text == "-0.0" ? "0.0" : text;
}

double starScale(double v) {
    // NaN fails every comparison and needs the explicit test. Positive infinity gives 0 here, not
    // 10.
    if (!std::isfinite(v) || v < 0) return 0;
    return std::min(v, 10.0);
}

std::string formatScore(const JsonValue& vod) {
    for (const char* key : {"rating", "vod_score", "score"}) {
        const JsonValue& m = vod.member(key);
        // Null and empty text move on to the next key, but a numeric 0 counts as present: a rating
        // of 0 gives "0.0" even when vod_score is 8.
        if (m.isNull() || (m.isString() && m.asString().empty())) continue;
        return oneDecimal(starScale(m.asNumber()));
    }
    return oneDecimal(0);
}

std::string viewerText(int32_t count) {
    // 9999 is written in full, while 12345 becomes "1.2 万".
    if (count <= 9999) return std::to_string(count) + " 人正在观看";
    return oneDecimal(count / 10000.0) + " 万人正在观看";
}

std::string favoriteCountText(const JsonValue& vod, int32_t delta) {
    // Added in 64 bits, so a count near the int32_t limit cannot overflow. A count of 0 with a
    // delta of -1 is then held at 0 by the clamp.
    const int64_t n =
        static_cast<int64_t>(vod.firstPresent("favorite", "fav_count").asInt()) + delta;
    return formatCount(
        static_cast<int32_t>(std::clamp<int64_t>(n, 0, std::numeric_limits<int32_t>::max())));
}

int32_t shownCount(const JsonValue& value) { return std::max(0, value.asInt()); }

// ---- header -------------------------------------------------------------------------------

namespace {

// The flame of the heat chip on a 10 x 12 grid.
constexpr const char* kFlamePath =
    "M5 0.24C7.8 3.6 9.6 6 8.6 9.12C7.8 11.52 6.2 12 5 12C3.6 12 2 11.4 1.4 9.12"
    "C0.6 6.24 2.6 5.04 3.4 2.88C4 4.32 4.4 5.04 5 0.24Z";

std::vector<std::string> tagsOf(const JsonValue& vod) {
    const JsonValue& tags = vod.member("tags");
    // The types are used only when tags is not an array. An empty tags array is still an array and
    // yields no chips.
    return splitList(tags.isArray() ? tags : vod.member("types"));
}

// Title row, chips and the action row; returns the action row's bottom.
float paintHeader(canvas::PageCanvas& c, float w, float s) {
    const PlayerState& ps = playerState();
    const AppState& app = AppState::instance();
    const JsonValue& vod = app.playingVod;
    const float pad = kSidePadDip * s;

    std::string title = firstNonBlank({vod.member("title").asString()});
    if (title.empty()) title = "影片";
    const float intro = 12 * s + c.measureText("简介", 13 * s, false) + 8 * s;
    // The title takes its own width plus two pixels, or what the link and a gap of 8 leave when
    // that is less. On a very narrow panel the width stops at 0.
    const float titleW = std::max(
        0.0f, std::min(c.measureText(title, 20 * s, true) + 2, w - 2 * pad - intro - 8 * s));
    // The hit region uses this same box, so the empty stretch between a short title and the link
    // does not react.
    const Rect titleBox{pad, 40 * s, titleW, 28 * s};
    c.drawText(titleBox, title,
               PageBrush::solid(sideHovered(SideGroup::Title) ? side::kAccent : side::kText),
               20 * s, 0, true, false);
    addSideHitRegion(titleBox, SideGroup::Title, 0, false);
    const Rect link{w - pad - intro, 40 * s, intro, 28 * s};
    const canvas::Color linkColor =
        sideHovered(SideGroup::IntroLink) ? side::kSecondary : side::kMuted;
    // Starting 4 in and 18 narrower than the link, the text box leaves the link's last 14 units
    // for the arrow.
    c.drawText({link.x + 4 * s, link.y, std::max(0.0f, intro - 18 * s), 28 * s}, "简介",
               PageBrush::solid(linkColor), 13 * s, 2, false, false);
    c.drawGlyph(u'\uE76C', {w - 30 * s, 40 * s, 10 * s, 28 * s}, linkColor, 9 * s);
    addSideHitRegion(link, SideGroup::IntroLink, 0, false);

    std::vector<FlowItem> chips;
    const int32_t heat = vod.firstPresent("hot_score", "hot").asInt();
    if (heat > 0) {
        const std::string text = formatCount(heat);
        // The width and the painter must agree: a flame of 12 and a gap of 3 put the text at 15.
        chips.push_back(
            {12 * s + 3 * s + c.measureText(text, 12 * s, false), [&c, text, s](const Rect& r) {
                 c.fillPath(kFlamePath, s, r.x, r.y + (r.height - 12 * s) / 2,
                            PageBrush::solid(rgb(0xF97316)));
                 c.drawText({r.x + 15 * s, r.y, r.width - 15 * s, r.height}, text,
                            PageBrush::solid(side::kMuted), 12 * s, 0, false, false);
             }});
    }
    if (starScale(vod.firstPresent("rating", "vod_score").asNumber()) > 0) {
        const std::string text = formatScore(vod);
        // Padding of 6, a star of 11 and a gap of 3 put the text at 20; the other 6 of the 26 are
        // the padding on the right.
        chips.push_back(
            {12 * s + 11 * s + 3 * s + c.measureText(text, 11 * s, true),
             [&c, text, s](const Rect& r) {
                 c.fillRoundRect(r, PageBrush::solid(rgb(0xFF4081, 51)), 4 * s);
                 c.drawGlyph(u'\uE735', {r.x + 6 * s, r.y, 11 * s, r.height}, side::kAmber, 10 * s);
                 c.drawText({r.x + 20 * s, r.y, r.width - 20 * s, r.height}, text,
                            PageBrush::solid(side::kAccent), 11 * s, 0, true, false);
             }});
    }
    for (const std::string& tag : tagsOf(vod)) {
        chips.push_back({c.measureText(tag, 11 * s, false) + 12 * s, [&c, tag, s](const Rect& r) {
                             c.fillRoundRect(r, PageBrush::solid(side::kChip), 4 * s);
                             c.drawText(r, tag, PageBrush::solid(side::kSecondary), 11 * s, 1,
                                        false, false);
                         }});
    }
    const float flow = layoutFlow(pad, 86 * s, w - 2 * pad, 18 * s, 6 * s, 6 * s, chips);

    // Without chips the flow is 0 and the buttons start at 86 + 18 = 104; a single row of chips 18
    // high moves them to 122.
    const float top = 86 * s + flow + 18 * s;
    // Four buttons share what three gaps of 8 leave: an inner width of 344 at scale 1 gives 80
    // each.
    const float bw = (w - 2 * pad - 3 * 8 * s) / 4;
    for (int32_t i = 0; i < 4; ++i) {
        const Rect b{pad + static_cast<float>(i) * (bw + 8 * s), top, bw, 58 * s};
        c.fillRoundRect(
            b, PageBrush::solid(sideHovered(SideGroup::Action, i) ? side::kChipHover : side::kChip),
            8 * s);
        const Rect icon{b.x, top + 10 * s, bw, 20 * s};
        std::string label;
        // The loop counter doubles as the SideAction value and as the region's index, so the four
        // actions have to keep the values 0 to 3. Their order is also the order on screen.
        switch (static_cast<SideAction>(i)) {
            case SideAction::AddToPlaylist:
                c.drawGlyph(u'\uE710', icon, side::kWhite, 15 * s);
                label = "加入片单";
                break;
            case SideAction::Download:
                c.drawGlyph(u'\uE896', icon, side::kWhite, 15 * s);
                label = "下载";
                break;
            case SideAction::Rate:
                // The score itself stands where the other buttons have a glyph, so a changed score
                // shows at the next paint.
                c.drawText(icon, formatScore(vod), PageBrush::solid(side::kAmber), 13 * s, 1, true,
                           false);
                label = "评分";
                break;
            case SideAction::Favorite:
                c.drawGlyph(ps.favorited ? u'\uEB52' : u'\uEB51', icon,
                            ps.favorited ? side::kAccent : side::kWhite, 15 * s);
                // The delta is added to the count stored in the film's record, which stays as it
                // is.
                label = "收藏 (" + favoriteCountText(vod, ps.favoriteDelta) + ")";
                break;
        }
        c.drawText({b.x + 2 * s, top + 34 * s, std::max(0.0f, bw - 4 * s), 14 * s}, label,
                   PageBrush::solid(side::kSecondary), 11 * s, 1, false, false);
        addSideHitRegion(b, SideGroup::Action, i, false);
    }
    // paintSidePanelFrame starts the scrolling view below this value, so a title with more rows of
    // chips leaves less room for the tab.
    return top + 58 * s;
}

// ---- bottom bar ---------------------------------------------------------------------------

// A switch whose track starts at x; on moves the knob right.
void paintSwitch(canvas::PageCanvas& c, float x, float barTop, bool on, float s) {
    const Rect track{x, barTop + 17 * s, 28 * s, 16 * s};
    c.fillRoundRect(track, PageBrush::solid(on ? side::kAccent : rgb(0x3A4050)), 8 * s);
    // The knob's centre is at 8 or 20 on a track 28 long. With a radius of 6 that leaves 2 units
    // to the nearer end either way.
    const float cx = x + (on ? 20 : 8) * s, cy = track.y + 8 * s, r = 6 * s;
    c.fillRoundRect({cx - r, cy - r, 2 * r, 2 * r}, PageBrush::solid(side::kWhite), r);
}

// The left switch is laid out from the left edge and the right one from the right edge, and the
// viewer count gets what remains between them. The order of the steps follows from this: both
// sides must be placed before the count's width is known.
void paintBottomBar(canvas::PageCanvas& c, float w, float h, float s) {
    const PlayerState& ps = playerState();
    const AppState& app = AppState::instance();
    const float pad = kSidePadDip * s;
    const float bar = kSideBottomBarDip * s;
    const float top = h - bar;

    const char* autoPlay = "自动连播";
    const float lw = c.measureText(autoPlay, 13 * s, false) + 2;
    c.drawText({pad, top, lw, bar}, autoPlay, PageBrush::solid(side::kText), 13 * s, 0, false,
               false);
    const float leftSwitch = pad + lw + 8 * s;
    paintSwitch(c, leftSwitch, top, app.settingEnabled("auto_play_next"), s);
    // The region covers the label, the gap and the switch over the bar's full height, so clicking
    // the text toggles as well.
    addSideHitRegion({pad, top, leftSwitch + 28 * s - pad, bar}, SideGroup::AutoPlay, 0, false);

    const char* nodes = "节点切换";
    const float rw = c.measureText(nodes, 13 * s, false) + 2;
    const float rightSwitch = w - pad - 28 * s;
    // Worked out from right to left: the switch ends at the padding, and the label ends 8 before
    // the switch.
    const float rightLabel = rightSwitch - 8 * s - rw;
    c.drawText({rightLabel, top, rw, bar}, nodes, PageBrush::solid(side::kText), 13 * s, 0, false,
               false);
    paintSwitch(c, rightSwitch, top, app.settingEnabled("auto_switch_cdn"), s);
    addSideHitRegion({rightLabel, top, w - pad - rightLabel, bar}, SideGroup::NodeSwitch, 0, false);

    if (ps.viewerCount > 0) {
        const float x = leftSwitch + 28 * s + 10 * s;
        const float cy = top + bar / 2, r = 3 * s;
        c.fillRoundRect({x + 3 * s - r, cy - r, 2 * r, 2 * r}, PageBrush::solid(rgb(0x22C55E)), r);
        const float tx = x + 12 * s;
        // The text stops 8 short of the right label. When the two sides leave no room the width is
        // 0 instead of negative.
        c.drawText({tx, top, std::max(0.0f, rightLabel - 8 * s - tx), bar},
                   viewerText(ps.viewerCount), PageBrush::solid(rgb(0xA7ADBD)), 12 * s, 0, false,
                   false);
    }
}

void paintNothingPlaying(canvas::PageCanvas& c, float w, float h, float s) {
    const AppState& app = AppState::instance();
    const std::string text = app.playerError.empty() ? "没有正在播放的内容" : app.playerError;
    c.drawText({16 * s, h / 2 - 40 * s, std::max(0.0f, w - 32 * s), 24 * s}, text,
               PageBrush::solid(side::kHint), 14 * s, 1, false, false);
    const char* close = "关闭窗口";
    // Measured with the same text, height and scale as the call below, otherwise the button would
    // sit off centre.
    const float bw = playerButtonWidth(c, close, 30, s);
    paintPlayerButton(c, (w - bw) / 2, h / 2, close, PlayerButtonKind::Default, 30,
                      SideGroup::CloseWindow, 0, true, s);
}

}  // namespace

// ---- the frame ----------------------------------------------------------------------------

void paintSidePanelFrame(canvas::PageCanvas& c, canvas::CanvasClip& clip, float w, float h, float s,
                         bool maximized) {
    PlayerState& ps = playerState();
    const AppState& app = AppState::instance();
    c.fillRoundRect({0, 0, w, h}, PageBrush::solid(side::kBackground), 0);
    // Both are rebuilt by each full paint: whatever should react to the mouse adds its region
    // again, and whatever still waits for a picture has to set the flag again.
    ps.sideRegions.clear();
    ps.posterPending = false;

    const bool playing = app.playbackOpen;
    if (!playing) {
        // With nothing playing, empty rectangles keep the tick from animating a cell that is no
        // longer there.
        ps.liveChipRect = {};
        ps.sideViewRect = {};
        paintNothingPlaying(c, w, h, s);
    } else {
        const float rowBottom = paintHeader(c, w, s);
        const float viewTop = rowBottom + 16 * s;
        // Must be set before the tab is painted, because the tab's hit regions are clipped to it.
        // A window too short for any content gets a height of 0.
        ps.sideViewRect = {0, viewTop, w, std::max(0.0f, h - kSideBottomBarDip * s - viewTop)};
        // A reference, so the correction further down is written back to the scroll of the tab on
        // show; the other tab keeps its own.
        int32_t& scroll = ps.sideTab == 0 ? ps.episodesScroll : ps.detailsScroll;
        const RectF& v = ps.sideViewRect;
        clip.clipTo({v.x, v.y, v.width, v.height});
        // The content starts 16 below the view's top and moves up by the scroll.
        const float start = viewTop - static_cast<float>(scroll) + 16 * s;
        float used = 0;
        if (ps.sideTab == 0) {
            used = paintEpisodeList(c, w, start, s);
        } else {
            // The details tab has no playing cell, so the rectangle left by the episodes tab must
            // not stay behind.
            ps.liveChipRect = {};
            used = paintDetailsTab(c, w, start, s);
        }
        // Lifted before the bottom bar is painted, since the bar lies outside the view.
        clip.restore();
        // The 32 units are the 16 above the content and another 16 below it.
        ps.sideContentHeight = used + 32 * s;
        // Content of 900 in a view of 600.5 can scroll by 299, the fraction being dropped.
        const auto most = static_cast<int32_t>(
            std::max(0.0f, std::trunc(ps.sideContentHeight - ps.sideViewRect.height)));
        // The content can shrink between paints, for example when a shorter range is chosen. This
        // frame was already drawn with the old offset, so another paint is requested to show the
        // corrected one.
        if (scroll > most) {
            scroll = most;
            invalidateSidePanel();
        }
        paintBottomBar(c, w, h, s);
    }

    if (!ps.fullscreen) {
        // These regions go into the same list and are hovered through the same id as the panel's
        // own. In full screen the buttons are left out.
        paintWindowButtons(c, w, s, ps.sideHoverId, ps.sideRegions, maximized);
    }
    // Painted last so that the dialog covers the header, the tab and the bottom bar.
    if (playing && ps.sideDialog != 0) paintPlayerDialog(c, clip, w, h, s);
}

void paintLiveChip(canvas::PageCanvas& c, canvas::CanvasClip& clip, float s) {
    const PlayerState& ps = playerState();
    const AppState& app = AppState::instance();
    const RectF& chip = ps.liveChipRect;
    // The rectangle comes from the last full paint; without a playing cell on show there is
    // nothing to do. Hit regions are left alone here, as the cell does not move.
    if (!(chip.width > 0)) return;
    const RectF& v = ps.sideViewRect;
    clip.clipTo({v.x, v.y, v.width, v.height});
    const Rect cell{chip.x, chip.y, chip.width, chip.height};
    // The playing fill is translucent, so painting it over the previous frame would darken it each
    // time and leave old bars visible. The background wipes both first.
    c.fillRoundRect(cell, PageBrush::solid(side::kBackground), 0);
    const PlayLine* line = nullptr;
    if (app.lineIndex >= 0 && static_cast<size_t>(app.lineIndex) < app.playLines.size()) {
        line = &app.playLines[static_cast<size_t>(app.lineIndex)];
    }
    // The fallback when the line or episode index is out of range or the episode has no number
    // above 0, matching the rule in paintEpisodeList.
    int32_t number = app.episodeIndex + 1;
    if (line != nullptr && app.episodeIndex >= 0 &&
        static_cast<size_t>(app.episodeIndex) < line->episodes.size() &&
        line->episodes[static_cast<size_t>(app.episodeIndex)].num > 0) {
        number = line->episodes[static_cast<size_t>(app.episodeIndex)].num;
    }
    paintPlayingCell(c, cell, s, tickCount(), vipLockOf(app.playingVod).locks(number));
    clip.restore();
}

bool repaintsLiveChipOnly(const PixelBox& box) {
    const PlayerState& ps = playerState();
    const RectF& chip = ps.liveChipRect;
    // The shortcut paints the cell and nothing over it, so an open dialog, the other tab or a
    // closed playback needs the full paint.
    if (!(chip.width > 0) || ps.sideTab != 0 || ps.sideDialog != 0 ||
        !AppState::instance().playbackOpen) {
        return false;
    }
    const float left = std::floor(chip.x), top = std::floor(chip.y);
    const float right = std::ceil(chip.x + chip.width) + 1;
    const float bottom = std::ceil(chip.y + chip.height) + 1;
    // The box must lie wholly inside the area tickSidePanel invalidates. If it reaches further,
    // something else needs painting too and the answer is false; an empty box is refused as well.
    return static_cast<float>(box.left) >= left && static_cast<float>(box.top) >= top &&
           static_cast<float>(box.right) <= right && static_cast<float>(box.bottom) <= bottom &&
           box.right > box.left && box.bottom > box.top;
}

}  // namespace qv::player
