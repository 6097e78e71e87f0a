// Sections: helpers | bands and progress | buttons row | danmaku group |
// handle | window buttons | colours
#include "native/windows/app/player/overlay/control_bar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "native/windows/app/player/overlay/overlay_paint.h"
#include "native/windows/app/player/overlay/popup_menus.h"
#include "native/windows/app/player/playback_controller.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv::player {

using canvas::PageBrush;
using canvas::Rect;

// ---- helpers ------------------------------------------------------------------------------

namespace {

using G = OverlayGroup;

constexpr canvas::Color kWhite = rgb(0xFFFFFF);
constexpr canvas::Color kPink = rgb(0xFF4081);

// The sign on the danmaku switch, on the 28-unit grid of its icon.
constexpr const char* kDanmakuSignPath =
    "M6.5 7H10.3V8.2H6.5Z M9.1 7H10.3V11.3H9.1Z M6.5 10.1H10.3V11.3H6.5Z "
    "M6.5 10.1H7.7V13.5H6.5Z M6.5 12.3H10.3V13.5H6.5Z M9.1 12.3H10.3V16.6H8.3V15.4H9.1Z "
    "M11.8 7H13V8.2H11.8Z M15 7H16.2V8.2H15Z M11.3 8.8H16.6V9.8H11.3Z "
    "M11.3 10.6H16.6V11.6H11.3Z M11.3 12.4H16.6V13.4H11.3Z M11.3 8.8H12.3V13.4H11.3Z "
    "M15.6 8.8H16.6V13.4H15.6Z M10.9 14.2H16.9V15.2H10.9Z M13.45 8.8H14.45V16.6H13.45Z";
constexpr const char* kSwitchTrackPath =
    "M17.8763 16.4209H22.7763C24.5804 16.4209 26.043 17.8834 26.043 19.6876C26.043 21.4917 "
    "24.5804 22.9542 22.7763 22.9542H17.8763C16.0722 22.9542 14.6096 21.4917 14.6096 "
    "19.6876C14.6096 17.8834 16.0722 16.4209 17.8763 16.4209Z";
constexpr const char* kScreenOutlinePath =
    "M11.375 21H4.375C2.92525 21 1.75 19.8247 1.75 18.375V5.25C1.75 3.80025 2.92525 2.625 "
    "4.375 2.625H19.125C20.5747 2.625 21.75 3.80025 21.75 5.25V13.125";

void circle(canvas::PageCanvas& c, float cx, float cy, float r, canvas::Color color) {
    c.fillRoundRect({cx - r, cy - r, 2 * r, 2 * r}, PageBrush::solid(color), r);
}

void glyph(canvas::PageCanvas& c, char16_t ch, const Rect& r, float size,
           canvas::Color color = kWhite) {
    c.drawGlyph(ch, r, color, size);
}

// A text button of the row: at least minDip wide, its rectangle returned.
Rect textButton(canvas::PageCanvas& c, float right, float top, float s, std::string_view text,
                float minDip, G group, canvas::Color color = kWhite) {
    // The right edge is fixed and the width grows leftwards: the text plus 8 DIP on either side,
    // but at least minDip. At scale 1 a text 30 pixels wide needs 46, so minDip 48 wins. Callers
    // place the next button from the returned x.
    const float bw = std::max(c.measureText(text, 13 * s, true) + 16 * s, minDip * s);
    const Rect r{right - bw, top, bw, 34 * s};
    addOverlayHitRegion(c, r, group, true, s);
    c.drawText(r, text, PageBrush::solid(color), 13 * s, 1, true, false);
    return r;
}

RectF rectF(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// ---- bands and progress ---------------------------------------------------------------------

void paintBands(canvas::PageCanvas& c, float w, float h, float s) {
    const PlayerState& ps = playerState();
    const AppState& app = AppState::instance();
    const Rect top{0, 0, w, std::min(h, 88 * s)};
    c.fillRoundRect(top,
                    PageBrush::linear(top, rgb(0x000000, 209), rgb(0x000000, 0),
                                      canvas::GradientMode::Vertical),
                    0);
    // 138 DIP is three window buttons of 46 DIP, as paintWindowButtons lays them out; the title
    // ends before them. In full screen or beside the side panel the title gets that room as well.
    const bool buttons = !ps.fullscreen && !ps.sidePanelShown;
    const float reserve = buttons ? 138 * s : 0;
    const std::string title = app.playerTitle.empty() ? kPlayerDefaultTitle : app.playerTitle;
    c.drawText({16 * s, 0, std::max(w - 32 * s - reserve, 0.0f), 36 * s}, title,
               PageBrush::solid(canvas::whiteWithAlpha(0.92)), 13 * s, 0, true, false);

    // A window lower than the band gets a band of its own height, so the rectangle never starts
    // above the top edge.
    const float bh = std::min(h, 96 * s);
    const Rect bottom{0, h - bh, w, bh};
    c.fillRoundRect(bottom,
                    PageBrush::linear(bottom, rgb(0x000000, 0), rgb(0x000000, 209),
                                      canvas::GradientMode::Vertical),
                    0);
    // A press on the band itself, between the buttons, runs no command in dispatchPress, whereas a
    // press on the video would pause. The band is registered before the controls that lie on it.
    addRegion(bottom, G::BottomBand, 0);
}

// Turns NaN and the infinities into 0. std::clamp alone would let a NaN through, and it would end
// up in the rectangles below.
double finiteOr0(double v) { return std::isfinite(v) ? v : 0; }

void paintProgress(canvas::PageCanvas& c, float w, float h, float s) {
    const PlayerState& ps = playerState();
    const MpvProperties& props = mpvProperties();
    // The region is 44 DIP high although the bar is 3 or 5 DIP thick, which makes it easy to hit.
    // The track itself starts 16 DIP from each side; seekFractionFromX uses the same margins, so a
    // change here must be made there too.
    const Rect region{10 * s, h - 88 * s, w - 20 * s, 44 * s};
    addRegion(region, G::Progress, 0);
    const float left = 16 * s;
    const float tw = std::max(w - 32 * s, 1.0f);
    const float centre = h - 52 * s;
    // hoverId dates from the last mouse move, so the mouse is also tested against the rectangle of
    // this paint, which a resize may have moved.
    const bool hovering =
        ps.hoverId == regionId(G::Progress) && region.contains(ps.mouseX, ps.mouseY);
    const bool thick = ps.draggingSeek || hovering;
    const float t = (thick ? 5 : 3) * s;

    const double d = shownDuration();
    // f is the played share and b the buffered share of the duration. At 30 of 120 seconds with
    // the cache at 60, f is 0.25 and b is 0.5: on a 400 pixel track, 100 pixels are pink and the
    // lighter bar reaches 200. While dragging, f follows the mouse instead of mpv's position.
    double f = 0, b = 0;
    if (d > 0) {
        f = ps.draggingSeek ? ps.seekDragFraction
                            : std::min(finiteOr0(props.timePos.load()) / d, 1.0);
        b = finiteOr0(props.cacheTime.load()) / d;
    }
    f = std::clamp(finiteOr0(f), 0.0, 1.0);
    const Rect track{left, centre - t / 2, tw, t};
    c.fillRoundRect(track, PageBrush::solid(rgb(0xFFFFFF, 64)), t / 2);
    // The buffered bar starts at the left edge too and is painted first, so the pink one covers
    // its beginning. It is left out when it would not reach past the played part. b may exceed 1
    // and is capped only for the width.
    if (b > f) {
        c.fillRoundRect({left, track.y, tw * static_cast<float>(std::min(b, 1.0)), t},
                        PageBrush::solid(canvas::whiteWithAlpha(0.55)), t / 2);
    }
    if (f > 0) {
        c.fillRoundRect({left, track.y, tw * static_cast<float>(f), t}, PageBrush::solid(kPink),
                        t / 2);
    }
    // Written as a negation so that a NaN duration also stops here. Without a duration only the
    // empty track shows, with no knob and no time tip.
    if (!(d > 0)) return;
    if (thick) circle(c, left + tw * static_cast<float>(f), centre, 6 * s, kWhite);
    if (!thick) return;
    // During a drag the tip stands over the knob, which stays on the track even when the mouse has
    // left it; when hovering it follows the mouse.
    const float x =
        ps.draggingSeek ? left + tw * static_cast<float>(ps.seekDragFraction) : ps.mouseX;
    if (!(x >= 0)) return;
    // The hit region reaches 6 DIP past both ends of the track, hence the clamp. With a 400 pixel
    // track starting at 16 and a duration of 120 seconds, x 116 gives 0.25 and the tip names
    // second 30.
    const double at = std::clamp(static_cast<double>((x - left) / tw), 0.0, 1.0) * d;
    const std::string tip = formatDuration(at);
    const float bw = c.measureText(tip, 11 * s, false) + 12 * s;
    // Centred on x but kept 10 DIP away from both sides. The left limit is applied last, so it
    // wins when the window is too narrow for both.
    const float bx = std::max(std::min(x - bw / 2, w - 10 * s - bw), 10 * s);
    const Rect box{bx, h - 82 * s, bw, 20 * s};
    c.fillRoundRect(box, PageBrush::solid(rgb(0x000000, 191)), 4 * s);
    c.drawText(box, tip, PageBrush::solid(kWhite), 11 * s, 1, false, false);
}

// ---- danmaku group --------------------------------------------------------------------------

void paintDanmakuToggle(canvas::PageCanvas& c, float left, float top, float s) {
    const PlayerState& ps = playerState();
    const Rect r{left, top, 34 * s, 34 * s};
    addOverlayHitRegion(c, r, G::DanmakuToggle, true, s);
    // The icon's 28 units take 22 DIP, which leaves 6 DIP around it in the 34 DIP button. The
    // three paths and the knob share this unit and the origin below, so they stay aligned at any
    // scale.
    const float unit = 22 * s / 28;
    const float ox = left + 6 * s + 2 * unit, oy = top + 6 * s + 2 * unit;
    c.fillPath(kDanmakuSignPath, unit, ox, oy, PageBrush::solid(kWhite));
    c.fillPath(kSwitchTrackPath, unit, ox, oy,
               PageBrush::solid(ps.danmakuEnabled ? rgb(0x14A3FF) : rgb(0x707070)));
    // The two positions lie at the centres of the track's round ends. At scale 1 the knob of a
    // switched-on toggle is centred about 25.5 pixels from the button's left edge.
    const float knobX = ps.danmakuEnabled ? 22.7784f : 17.8819f;
    circle(c, ox + knobX * unit, oy + 19.6874f * unit, 2.8583f * unit, kWhite);
    c.strokePath(kScreenOutlinePath, unit, ox, oy, kWhite, 2 * unit);
}

// The input box, style button, send button and switch between l and r;
// returns the group's left edge.
float paintDanmakuGroup(canvas::PageCanvas& c, float w, float h, float l, float r, float s) {
    // Besides painting, this records in the player state whether the input box fits and where its
    // text and style button lie. Both rectangles are emptied when it does not fit, so no old place
    // survives a resize.
    PlayerState& ps = playerState();
    const float top = h - 42 * s;
    // The switch (34 DIP) and its gap (8 DIP) are taken off first, and the box gets at most 260
    // DIP of the rest. At scale 1 with l at 300, r at 600 leaves 258 and the box shows; r at 480
    // leaves 138, below 150, and only the switch is painted.
    const float inputW = std::min(r - l - 34 * s - 8 * s, 260 * s);
    ps.danmakuInputShown = inputW >= 150 * s;
    if (!ps.danmakuInputShown) {
        ps.styleAnchor = {};
        ps.danmakuInputRect = {};
        const float left = std::min(std::max(r - 34 * s, l), std::max(l, (w - 34 * s) / 2));
        paintDanmakuToggle(c, left, top, s);
        return left;
    }
    const float gw = inputW + 8 * s + 34 * s;
    // The group is centred in the window, moved left if it would pass r, and never starts left of
    // l. At scale 1, with w 1000, l 250 and a group 302 wide, the centred place is 349; r at 700
    // allows it, while r at 600 pulls the group back to 298.
    const float x = std::min(std::max(r - gw, l), std::max(l, (w - gw) / 2));
    const Rect box{x, h - 40 * s, inputW, 30 * s};
    c.fillRoundRect(box, PageBrush::solid(rgb(0x2C2C30, 240)), 15 * s);
    addRegion(box, G::DanmakuInput, 0);

    const Rect style{x + 6 * s, h - 36 * s, 22 * s, 22 * s};
    ps.styleAnchor = rectF(style);
    addOverlayHitRegion(c, style, G::DanmakuStyle, true, s);
    const Rect dot{style.x + 2 * s, style.y + 2 * s, 18 * s, 18 * s};
    // The style button is a dot in the current danmaku colour. The ring drawn next has the same
    // radius as the inscribed circle, so it follows its edge.
    fillColorSpec(c, ps.danmakuColorSpec, dot, 9 * s, true);
    c.strokeRoundRect(dot, canvas::whiteWithAlpha(0.9), 9 * s, 1.5f * s);

    const Rect text{x + 32 * s, h - 34 * s, std::max(inputW - 64 * s, 20 * s), 18 * s};
    ps.danmakuInputRect = rectF(text);
    // While the host shows, its edit covers this place.
    PlayerWindowOps& window = playerWindow();
    if (ps.danmakuHost == nullptr || !window.danmakuHostShown()) {
        // Text typed but not sent stays readable in the box after the edit is hidden; the
        // placeholder appears only when there is none.
        const std::string typed = window.danmakuInputText();
        if (typed.empty()) {
            c.drawText(text, kDanmakuPlaceholder, PageBrush::solid(canvas::whiteWithAlpha(0.45)),
                       13 * s, 0, false, false);
        } else {
            c.drawText(text, typed, PageBrush::solid(kWhite), 13 * s, 0, false, false);
        }
    }

    const Rect send{x + inputW - 28 * s, h - 37 * s, 24 * s, 24 * s};
    addOverlayHitRegion(c, send, G::DanmakuSend, true, s, 12);
    glyph(c, u'\uE724', send, 13 * s);

    paintDanmakuToggle(c, x + inputW + 8 * s, top, s);
    return x;
}

// ---- buttons row ----------------------------------------------------------------------------

void paintButtonsRow(canvas::PageCanvas& c, float w, float h, float s) {
    // The row is laid out from both ends: x grows from the left up to the time text, right shrinks
    // from the full-screen button. What remains between l and r goes to the danmaku group, and the
    // error text takes what that group leaves free on its left.
    PlayerState& ps = playerState();
    const AppState& app = AppState::instance();
    const MpvProperties& props = mpvProperties();
    const float top = h - 42 * s;
    float x = 12 * s;

    // Previous and Next appear together as soon as one of them is possible, the other one greyed
    // and disabled. With neither, both are left out and the play button moves to the left edge.
    const bool hasPrevious = app.episodeIndex >= 1;
    const bool hasNext = hasNextEpisode(app);
    const bool episodes = hasPrevious || hasNext;
    auto button = [&](G group, char16_t ch, float size, bool enabled) {
        const Rect r{x, top, 34 * s, 34 * s};
        addOverlayHitRegion(c, r, group, enabled, s);
        glyph(c, ch, r, size * s, enabled ? kWhite : canvas::whiteWithAlpha(0.35));
        // 34 DIP of button and a 2 DIP gap; x is captured by reference, so the calls must stand in
        // the order the buttons appear.
        x += 36 * s;
    };
    if (episodes) button(G::Previous, u'\uE892', 15, hasPrevious);
    // The paused flag counts only while an mpv instance is active; without one the button shows
    // the play sign.
    const bool playing = ps.mpvActive && !props.paused.load();
    button(G::PlayPause, playing ? u'\uE769' : u'\uE768', 17, true);
    if (episodes) button(G::Next, u'\uE893', 15, hasNext);

    x += 4 * s;
    const Rect mute{x, top, 32 * s, 34 * s};
    addOverlayHitRegion(c, mute, G::Mute, true, s);
    // Three signs: 0 or less is muted, 1 to 39 is low, and 40 upwards is loud.
    const char16_t volumeGlyph = ps.volume <= 0   ? u'\uE74F'
                                 : ps.volume < 40 ? u'\uE993'
                                                  : u'\uE995';
    glyph(c, volumeGlyph, mute, 15 * s);
    x += 34 * s;

    // The track is inset 5 DIP at both ends of this 80 DIP region, and volumeFromSlider takes off
    // the same insets. At scale 1 volume 40 fills 28 of the 70 pixels, and a press at that point
    // gives 40 again.
    const Rect slider{x, h - 33 * s, 80 * s, 16 * s};
    addRegion(slider, G::Volume, 0);
    const float trackW = std::max(70 * s, 1.0f);
    const float trackY = slider.y + (slider.height - 3 * s) / 2;
    c.fillRoundRect({x + 5 * s, trackY, trackW, 3 * s},
                    PageBrush::solid(canvas::whiteWithAlpha(0.28)), 1.5f * s);
    const float filled = trackW * static_cast<float>(std::clamp(ps.volume, 0, 100)) / 100;
    if (filled > 0) {
        c.fillRoundRect({x + 5 * s, trackY, filled, 3 * s}, PageBrush::solid(kPink), 1.5f * s);
    }
    circle(c, x + 5 * s + filled, trackY + 1.5f * s, 4 * s, kWhite);
    x += 80 * s + 14 * s;

    const double d = shownDuration();
    ps.paintedTimeText = playerTimeText(props.timePos.load(), d);
    const float timeW = c.measureText(ps.paintedTimeText, 12 * s, false);
    c.drawText({x, top, timeW + 4 * s, 34 * s}, ps.paintedTimeText, PageBrush::solid(kWhite),
               12 * s, 0, false, false);
    // The left limit of the danmaku group moves with the measured time text, so a longer time
    // takes room from the group instead of running into it.
    const float l = x + timeW + 12 * s;

    // Right side, leftwards from the full-screen button.
    const Rect full{w - 46 * s, top, 34 * s, 34 * s};
    addOverlayHitRegion(c, full, G::Fullscreen, true, s);
    glyph(c, ps.fullscreen ? u'\uE73F' : u'\uE740', full, 15 * s);
    float right = full.x - 4 * s;
    // The episodes button exists only in full screen and turns pink while the side panel is open.
    // In a window the handle at the right edge does the same job.
    if (ps.fullscreen) {
        const Rect r = textButton(c, right, top, s, "选集", 48, G::Episodes,
                                  ps.sidePanelShown ? kPink : kWhite);
        right = r.x - 4 * s;
    }
    const std::vector<QualityOption> options = buildQualityOptions();
    // Emptied first, so that no anchor of an earlier paint remains when there are no quality
    // options and the button is left out.
    ps.qualityAnchor = {};
    if (!options.empty()) {
        // sourceIndex may lie outside the options just built: with three of them, 5 shows the last
        // and -1 the first. The check for an empty list keeps the upper bound from falling below
        // 0.
        const auto last = static_cast<int32_t>(options.size()) - 1;
        const size_t i = static_cast<size_t>(std::clamp(app.sourceIndex, 0, last));
        const Rect r = textButton(c, right, top, s, options[i].buttonLabel, 56, G::Quality);
        ps.qualityAnchor = rectF(r);
        right = r.x - 4 * s;
    }
    // Compared with a tolerance because the speed is a floating-point number. Near normal speed
    // the button shows its name, otherwise the speed itself.
    const std::string speed = std::fabs(ps.speed - 1) < 0.01 ? "倍速" : formatSpeed(ps.speed);
    const Rect speedRect = textButton(c, right, top, s, speed, 48, G::Speed);
    ps.speedAnchor = rectF(speedRect);
    const float r = speedRect.x - 4 * s;

    const float groupLeft = paintDanmakuGroup(c, w, h, l, r, s);
    if (!ps.errorText.empty()) {
        // With l at 250 and the group starting at 349, scale 1 leaves 91 pixels for the error
        // text. With no room left it is not drawn at all.
        const float room = std::max(groupLeft - 8 * s - l, 0.0f);
        if (room > 0) {
            c.drawText({l, top, room, 34 * s}, ps.errorText, PageBrush::solid(rgb(0xFF5991)),
                       12 * s, 0, false, false);
        }
    }
}

// ---- handle ---------------------------------------------------------------------------------

void paintSideHandle(canvas::PageCanvas& c, float w, float h, float s) {
    const PlayerState& ps = playerState();
    // isInControlZone in overlay_input.cpp tests for this same rectangle with its own copy of the
    // numbers, so both must be changed together.
    const Rect r{w - 36 * s, h / 2 - 28 * s, 26 * s, 56 * s};
    const bool hovered = ps.hoverId == regionId(G::SideHandle);
    c.fillRoundRect(r, PageBrush::solid(rgb(0x000000, hovered ? 199 : 128)), 8 * s);
    glyph(c, ps.sidePanelShown ? u'\uE76C' : u'\uE76B', r, 13 * s);
    addRegion(r, G::SideHandle, 0);
}

}  // namespace

// Paints from back to front: the gradients of paintBands come first, since they would darken the
// controls if drawn over them. Hit regions are added in the same pass, so their places match what
// was just painted.
void paintControlBar(canvas::PageCanvas& c, float w, float h, float s) {
    PlayerState& ps = playerState();
    paintBands(c, w, h, s);
    paintProgress(c, w, h, s);
    paintButtonsRow(c, w, h, s);
    paintSideHandle(c, w, h, s);
    ps.paintedProgressX =
        playerProgressX(ps.videoRectScreen, mpvProperties().timePos.load(), shownDuration());
}

// ---- window buttons -------------------------------------------------------------------------

void paintWindowButtons(canvas::PageCanvas& c, float w, float s, int32_t hoverId,
                        std::vector<OverlayHitRegion>& regions, bool maximized) {
    static constexpr G kGroups[3] = {G::Minimize, G::Maximize, G::Close};
    for (int i = 0; i < 3; ++i) {
        // Counted from the right edge: at scale 1 in a window 1000 wide the buttons start at 862,
        // 908 and 954. The three take 138 DIP, the width paintBands keeps free of the title.
        const Rect r{w - static_cast<float>(3 - i) * 46 * s, 0, 46 * s, 32 * s};
        const bool close = i == 2;
        const bool hovered = hoverId == regionId(kGroups[i]);
        if (hovered) {
            c.fillRoundRect(r, PageBrush::solid(close ? rgb(0xC42B1C) : rgb(0xFFFFFF, 26)), 0);
        }
        const char16_t ch = i == 0   ? u'\uE921'
                            : i == 1 ? (maximized ? u'\uE923' : u'\uE922')
                                     : u'\uE8BB';
        glyph(c, ch, r, 10 * s, close && hovered ? kWhite : rgb(0xE6E8EE));
        // The region goes to the caller's list and the hover id comes from the caller as well, so
        // the overlay and the side panel each track their own buttons.
        regions.push_back({r.x, r.y, r.width, r.height, static_cast<int32_t>(kGroups[i]), 0});
    }
}

// ---- colours --------------------------------------------------------------------------------

void fillColorSpec(canvas::PageCanvas& c, std::string_view colour, const Rect& r, float radius,
                   bool ellipse) {
    std::vector<canvas::Color> colours;
    for (const GradientStop& stop : parseGradient(colour)) {
        // The channel order is reversed, from red in the highest byte to alpha in the highest
        // byte: 0xFF4081FF becomes 0xFF8140FF.
        const uint32_t v = stop.colour;  // 0xRRGGBBAA
        colours.push_back(((v & 0xffu) << 24) | (((v >> 8) & 0xffu) << 16) |
                          (((v >> 16) & 0xffu) << 8) | (v >> 24));
    }
    // A text without a readable colour is painted white. This also keeps front() and back() below
    // from being called on an empty vector, which is undefined.
    if (colours.empty()) colours.push_back(kWhite);
    // Half the shorter side gives a circle only for a square r; a longer rectangle gets round ends
    // instead.
    const float shapeRadius = ellipse ? std::min(r.width, r.height) / 2 : radius;
    PageBrush brush = PageBrush::solid(colours.front());
    // Both conditions are needed for a gradient. Several colours in a text that does not say
    // "gradient", or a gradient with a single colour, give a plain fill in the first colour.
    if (colour.find("gradient") != std::string_view::npos && colours.size() >= 2) {
        brush = PageBrush::linear({r.x - 1, r.y, r.width + 2, r.height}, colours.front(),
                                  colours.back(), canvas::GradientMode::Horizontal);
        brush.mirrored = true;
        // Two colours are fully described by the brush's ends; the list is needed only when there
        // are colours between them.
        if (colours.size() > 2) brush.stops = colours;
    }
    c.fillRoundRect(r, brush, shapeRadius);
}

}  // namespace qv::player
