// The control bar on the recording canvas: where the danmaku group fits,
// the layout in windowed and full-screen mode, the progress bar's parts for
// ordinary and broken durations, the button labels and glyphs, the error
// text, the toast pill, the window buttons and the danmaku colour fills.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/overlay/control_bar.h"
#include "native/windows/app/player/tests/overlay/overlay_env.h"

namespace qv::overlaytest {
namespace {

using canvas::DrawOp;
using canvas::rgb;

// The played part of the track is told from the buffered part, and from the track itself, by
// colour alone, since all of them lie on one line and start at the same x.
constexpr canvas::Color kPink = rgb(0xFF4081);

// Tests here set player state, call paint() and then read what landed in canvas.ops and in the
// overlay's hit regions. play() already paints once, so a test that changes state after it has to
// paint again before checking. The helpers hand back pointers to recorded ops, and paint() clears
// those ops first, so a pointer must be used before the next paint.
struct Bar : OverlayTest {
    // The fill ops on the progress track's line (its centre 52 DIP above the bottom).
    std::vector<const DrawOp*> trackFills() {
        // With the default height of 720 the line's centre is 668 whether the bar is 3 or 5 DIP
        // thick, so matching the centre finds both forms. The left edge of 16 keeps out round
        // fills on the same line that start elsewhere.
        std::vector<const DrawOp*> out;
        for (const DrawOp* op : canvas.ofKind(DrawOp::Kind::FillRoundRect)) {
            const float mid = op->rect.y + op->rect.height / 2;
            if (std::fabs(mid - (height - 52)) < 0.01f && op->rect.x == 16) out.push_back(op);
        }
        return out;
    }
    // Matches a glyph to its button by an exactly equal rectangle. The result is null both when
    // the button has no hit region and when no glyph was drawn over the whole of it.
    const DrawOp* glyphIn(OverlayGroup g) {
        const player::OverlayHitRegion* r = region(g);
        for (const DrawOp* op : canvas.ofKind(DrawOp::Kind::Glyph)) {
            if (r != nullptr && op->rect == canvas::Rect{r->x, r->y, r->width, r->height})
                return op;
        }
        return nullptr;
    }
    std::vector<char16_t> glyphs() {
        std::vector<char16_t> out;
        for (const DrawOp* op : canvas.ofKind(DrawOp::Kind::Glyph)) out.push_back(op->glyph);
        return out;
    }
    // Looks at the drawing alone, so it also finds a button that is painted but has no hit region,
    // such as a dimmed one.
    bool drew(char16_t g) {
        for (char16_t c : glyphs()) {
            if (c == g) return true;
        }
        return false;
    }
};

TEST_F(Bar, DanmakuInputNeedsAFreeAreaOf192Dip) {
    play();
    player::PlayerState& ps = player::playerState();
    // The time text and the speed button bound the free area, and both are measured in the paint
    // that play() did. l and r are taken as plain numbers here because the next paint() drops the
    // op behind the pointer.
    const DrawOp* time = canvas.findText(ps.paintedTimeText);
    ASSERT_NE(time, nullptr);
    const float l = time->rect.x + canvas::RecordingCanvas::textWidth(time->text, 12) + 12;
    // Changing the window width by the difference makes the free area exactly 192. If r - l were
    // 500, the width would become 1280 - 308 = 972.
    const float r = region(OverlayGroup::Speed)->x - 4;
    // Everything right of the time moves with the width.
    const float fits = width + (192 - (r - l));

    width = fits;
    paint();
    EXPECT_TRUE(ps.danmakuInputShown);
    ASSERT_NE(region(OverlayGroup::DanmakuInput), nullptr);
    EXPECT_NE(region(OverlayGroup::DanmakuStyle), nullptr);
    EXPECT_NE(region(OverlayGroup::DanmakuSend), nullptr);
    EXPECT_EQ(region(OverlayGroup::DanmakuInput)->width, 150);
    EXPECT_NE(canvas.findText(player::kDanmakuPlaceholder), nullptr);

    // One DIP less leaves 191: the input, style and send regions go together, while the danmaku
    // switch stays. The stored rectangles must go back to empty as well, so that nothing is placed
    // at a position from the earlier paint.
    width = fits - 1;
    paint();
    EXPECT_FALSE(ps.danmakuInputShown);
    EXPECT_EQ(region(OverlayGroup::DanmakuInput), nullptr);
    EXPECT_EQ(region(OverlayGroup::DanmakuStyle), nullptr);
    EXPECT_EQ(region(OverlayGroup::DanmakuSend), nullptr);
    EXPECT_NE(region(OverlayGroup::DanmakuToggle), nullptr);
    EXPECT_EQ(ps.styleAnchor, player::RectF{});
    EXPECT_EQ(ps.danmakuInputRect, player::RectF{});
}

TEST_F(Bar, LayoutInWindowedAndFullScreenMode) {
    struct Case {
        const char* name;
        float width;
        bool fullscreen, sidePanel;
        // The title starts at 16 and leaves 32 free in all; the three window buttons take another
        // 138. At 1280 that gives 1248 without the buttons and 1110 with them.
        float titleWidth;
        bool episodes, windowButtons, inputShown;
    };
    // Window buttons are expected only in windowed mode with the side panel hidden, and the
    // episodes button only in full screen. The narrow case keeps its window buttons but has no
    // room for the danmaku input.
    const Case cases[] = {
        {"windowed with side panel", 1280, false, true, 1280 - 32, false, false, true},
        {"windowed without", 1280, false, false, 1280 - 32 - 138, false, true, true},
        {"full screen", 1920, true, false, 1920 - 32, true, false, true},
        {"narrow", 560, false, false, 560 - 32 - 138, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        play();
        player::PlayerState& ps = player::playerState();
        // These are set after play(), whose own paint still used the earlier mode and width; the
        // paint() below lays the bar out again for this case.
        ps.fullscreen = c.fullscreen;
        ps.sidePanelShown = c.sidePanel;
        app.playerTitle = "星河 第2集";
        width = c.width;
        paint();
        const DrawOp* title = canvas.findText("星河 第2集");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->rect, (canvas::Rect{16, 0, c.titleWidth, 36}));
        EXPECT_EQ(region(OverlayGroup::Episodes) != nullptr, c.episodes);
        EXPECT_EQ(region(OverlayGroup::Close) != nullptr, c.windowButtons);
        EXPECT_EQ(ps.danmakuInputShown, c.inputShown);
        const player::OverlayHitRegion* full = region(OverlayGroup::Fullscreen);
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(full->x, c.width - 46);
        EXPECT_EQ(full->y, height - 42);
        EXPECT_EQ(glyphIn(OverlayGroup::Fullscreen)->glyph, c.fullscreen ? u'\uE73F' : u'\uE740');
        // The menus open over their buttons.
        EXPECT_EQ(ps.speedAnchor.x, region(OverlayGroup::Speed)->x);
        EXPECT_EQ(ps.qualityAnchor.x, region(OverlayGroup::Quality)->x);
    }
}

// Checks three results for each case: the pink width, the buffered width and the stored progress
// position. Broken numbers must give no parts and a position of -1, never a NaN or infinite
// rectangle.
TEST_F(Bar, ProgressPartsForEveryKindOfDuration) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const float tw = 1280 - 32;
    struct Case {
        const char* name;
        double position, cache, duration;
        float played;    // width of the pink part, 0 for none
        float buffered;  // width of the buffered part, 0 for none
        // Measured over the whole 1280 wide video, not over the 1248 wide track: 150 of 600 s
        // gives 1280 / 4 = 320, while the pink part is 312 wide. -1 stands for no usable progress.
        float progressX;
    };
    // A buffer beyond the end is cut to the track, so 900 of 600 s gives the full 1248. Once the
    // played part fills the track, no buffered part is expected.
    const Case cases[] = {
        {"a quarter played, half buffered", 150, 300, 600, tw / 4, tw / 2, 320},
        {"buffered past the end", 150, 900, 600, tw / 4, tw, 320},
        {"played to the end hides the buffer", 600, 600, 600, tw, 0, 1280},
        {"no duration", 150, 300, 0, 0, 0, -1},
        {"negative duration", 150, 300, -1, 0, 0, -1},
        {"NaN duration", 150, 300, nan, 0, 0, -1},
        {"infinite duration", 150, 300, inf, 0, 0, -1},
        {"NaN position", nan, nan, 600, 0, 0, -1},
        {"infinite position", inf, 0, 600, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        play();
        // Cleared so that the only length set is the mpv duration stored below.
        app.duration = 0;
        player::MpvProperties& props = player::mpvProperties();
        props.timePos.store(c.position);
        props.cacheTime.store(c.cache);
        props.duration.store(c.duration);
        paint();
        // Both start at 0 and change only when a fill of the matching colour is found, so a 0 in
        // the table also covers a part that was not drawn.
        float played = 0, buffered = 0;
        for (const DrawOp* op : trackFills()) {
            EXPECT_TRUE(std::isfinite(op->rect.width));
            if (op->brush.color == kPink) played = op->rect.width;
            if (op->brush.color == canvas::whiteWithAlpha(0.55)) buffered = op->rect.width;
        }
        EXPECT_FLOAT_EQ(played, c.played);
        EXPECT_FLOAT_EQ(buffered, c.buffered);
        EXPECT_EQ(player::playerState().paintedProgressX, c.progressX);
        for (const DrawOp& op : canvas.ops) {
            EXPECT_TRUE(std::isfinite(op.rect.x) && std::isfinite(op.rect.width));
        }
        // The tick's check agrees with what was painted: no repaint loop.
        EXPECT_EQ(player::playerProgressX(player::playerState().videoRectScreen,
                                          props.timePos.load(), player::shownDuration()),
                  player::playerState().paintedProgressX);
    }
}

TEST_F(Bar, HoveredBarIsThickWithKnobAndTimeTip) {
    play();
    const Point p = centre(OverlayGroup::Progress);
    // The move is matched against the regions of the last paint and draws nothing itself, hence
    // the paint() after it. The x of 400 is 384 into the track: 384 / 1248 * 600 is about 184.6 s,
    // which the tip cuts to 03:04.
    player::overlayMouseMove(400, p.y);
    paint();
    const auto fills = trackFills();
    ASSERT_FALSE(fills.empty());
    EXPECT_FLOAT_EQ(fills.front()->rect.height, 5);
    // (400 - 16) / 1248 of 600 s.
    const DrawOp* tip = canvas.findText("03:04");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->rect.y, height - 82);
    // Away from the bar: thin, no tip.
    player::overlayMouseMove(640, 300);
    paint();
    EXPECT_FLOAT_EQ(trackFills().front()->rect.height, 3);
    EXPECT_EQ(canvas.findText("03:04"), nullptr);
}

TEST_F(Bar, ButtonLabelsAndGlyphs) {
    struct Case {
        double speed;
        const char* label;
    };
    // Normal speed shows a word in place of a number. Other speeds keep at least one decimal, so 2
    // becomes 2.0x, and 1.25 keeps both of its decimals.
    for (const Case& c :
         {Case{1, "倍速"}, Case{1.25, "1.25x"}, Case{2, "2.0x"}, Case{0.5, "0.5x"}}) {
        restart();
        play();
        player::playerState().speed = c.speed;
        paint();
        EXPECT_NE(canvas.findText(c.label), nullptr) << c.speed;
    }
    struct Volume {
        int volume;
        char16_t glyph;
    };
    // 39 and 40 sit on either side of the step between two loudness glyphs, and 0 has a glyph of
    // its own. Only the volume changes here, so a repaint is enough without a restart.
    for (const Volume& v : {Volume{0, u'\uE74F'}, Volume{39, u'\uE993'}, Volume{40, u'\uE995'}}) {
        player::playerState().volume = v.volume;
        paint();
        EXPECT_EQ(glyphIn(OverlayGroup::Mute)->glyph, v.glyph) << v.volume;
    }
    // play() leaves the video unpaused, so this is the glyph for a running video; the one after
    // the pause must differ.
    EXPECT_EQ(glyphIn(OverlayGroup::PlayPause)->glyph, u'\uE769');
    player::mpvProperties().paused.store(true);
    paint();
    EXPECT_EQ(glyphIn(OverlayGroup::PlayPause)->glyph, u'\uE768');
    // The quality button names the current entry.
    EXPECT_NE(canvas.findText("高清"), nullptr);
}

TEST_F(Bar, EpisodeButtonsOnlyForTitlesWithSeveralEpisodes) {
    struct Case {
        const char* name;
        int32_t line, index;
        bool drawn, previous, next;
    };
    const Case cases[] = {
        {"first of three: previous dimmed", 0, 0, true, false, true},
        {"middle", 0, 1, true, true, true},
        {"last", 0, 2, true, true, false},
        {"single episode", 1, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        play();
        app.lineIndex = c.line;
        app.episodeIndex = c.index;
        paint();
        EXPECT_EQ(drew(u'\uE892'), c.drawn);
        EXPECT_EQ(region(OverlayGroup::Previous) != nullptr, c.previous);
        EXPECT_EQ(region(OverlayGroup::Next) != nullptr, c.next);
        for (const DrawOp* op : canvas.ofKind(DrawOp::Kind::Glyph)) {
            if (op->glyph == u'\uE892') {
                // White at 0.35 alpha marks the button that cannot be pressed; full white goes
                // with an existing hit region.
                EXPECT_EQ(op->color, c.previous ? rgb(0xFFFFFF) : canvas::whiteWithAlpha(0.35));
            }
        }
    }
}

TEST_F(Bar, NextButtonPlaysTheNextEpisode) {
    play();
    forget();
    // The answer must be in place before the click, because click() also settles the work it
    // starts. play() begins at index 1, so one request and index 2 show that exactly one step was
    // made.
    core.routes["GET /play/13"] = playbacktest::ok(playbacktest::kAddresses);
    click(OverlayGroup::Next);
    EXPECT_EQ(requestsTo("GET /play/").size(), 1u);
    EXPECT_EQ(app.episodeIndex, 2);
}

TEST_F(Bar, EveryFailureTextShowsInTheBarAndTheToast) {
    const char* texts[] = {"播放器启动失败", "播放失败：无法打开", "播放器意外退出",
                           "安装包里没有播放器。"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        play();
        // Set after play() so that the text is there for the paint below. The same string goes to
        // the bar and to the toast, which is why two text ops are expected.
        player::playerState().errorText = text;
        player::showPlayerToast(text);
        paint();
        int found = 0;
        for (const DrawOp* op : canvas.texts()) {
            if (op->text != text) continue;
            ++found;
            // The colour tells the two places apart: pink for the bar, light grey for the toast.
            // The width check below catches a text that is drawn but squeezed to nothing.
            const bool bar = op->brush.color == rgb(0xFF5991);
            const bool toast = op->brush.color == rgb(0xE6E8EE);
            EXPECT_TRUE(bar || toast);
            EXPECT_GT(op->rect.width, 0);
        }
        EXPECT_EQ(found, 2);
    }
}

TEST_F(Bar, ErrorTextGoesWhenThereIsNoRoom) {
    play();
    player::playerState().errorText = "播放器启动失败";
    paint();
    EXPECT_NE(canvas.findText("播放器启动失败"), nullptr);
    width = 520;  // the lone danmaku switch sits right after the time
    paint();
    EXPECT_EQ(canvas.findText("播放器启动失败"), nullptr);
}

// The pill is the text width plus 14 plus 62, up to 582. Ten characters give 65 + 76 = 141 and 77
// give 576.5, but 78 would give 583 and are held at 582.
TEST_F(Bar, ToastPillStopsGrowingAt582Dip) {
    struct Case {
        size_t ascii;  // characters of 6.5 DIP each at 13 DIP
        float pill;
    };
    for (const Case& c :
         {Case{10, 65 + 14 + 62}, Case{77, 500.5f + 14 + 62}, Case{78, 582}, Case{400, 582}}) {
        SCOPED_TRACE(c.ascii);
        // paintToast() is called directly, without the fixture's paint(), so the ops of the
        // previous case have to be cleared here; the pill is then the first op.
        canvas.ops.clear();
        player::paintToast(canvas, 1280, 1, std::string(c.ascii, 'x'));
        const DrawOp& pill = canvas.ops.front();
        EXPECT_FLOAT_EQ(pill.rect.width, c.pill);
        EXPECT_FLOAT_EQ(pill.rect.x, (1280 - c.pill) / 2);
        EXPECT_FLOAT_EQ(pill.rect.y, 52);
        // The text box gets the pill less 62, which leaves 14 beyond a short text's own width. At
        // the limit it is 520, less than the 2600 that 400 characters need.
        EXPECT_FLOAT_EQ(canvas.texts().front()->rect.width, c.pill - 62);
    }
}

// Paints the buttons alone, without an episode, for a maximised window 1000 wide with the close
// button hovered. Three buttons of 46 start at 862, and the last one starts at 954.
TEST_F(Bar, WindowButtons) {
    player::PlayerState& ps = player::playerState();
    std::vector<player::OverlayHitRegion> regions;
    player::paintWindowButtons(canvas, 1000, 1, player::regionId(OverlayGroup::Close), regions,
                               true);
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions[0].x, 1000 - 138);
    // Pins the close button's group number and its place as the last region; regions, glyphs and
    // buttons run in the same order from left to right.
    EXPECT_EQ(regions[2].group, 26);
    const auto glyphOps = canvas.ofKind(DrawOp::Kind::Glyph);
    EXPECT_EQ(glyphOps[1]->glyph, u'\uE923');  // restore while maximised
    EXPECT_EQ(glyphOps[2]->color, rgb(0xFFFFFF));
    const auto fills = canvas.ofKind(DrawOp::Kind::FillRoundRect);
    ASSERT_EQ(fills.size(), 1u);  // only the hovered button
    EXPECT_EQ(fills[0]->brush.color, rgb(0xC42B1C));
    EXPECT_EQ(fills[0]->rect.x, 1000 - 46);
    (void)ps;
}

TEST(ColorSpec, PlainColoursAndGradients) {
    player::FreshPlayer world;
    struct Case {
        const char* colour;
        canvas::PageBrush::Kind kind;
        canvas::Color first;
        size_t stops;
    };
    // Only the linear-gradient form gives a gradient. Two colours leave the stop list empty and
    // three fill it with 3 entries. Bare colours without that form use the first one, and text
    // without a colour falls back to white.
    const Case cases[] = {
        {"#FF0000", canvas::PageBrush::Kind::Solid, rgb(0xFF0000), 0},
        {"linear-gradient(90deg, #00ff00, #0000ff)", canvas::PageBrush::Kind::Linear, rgb(0x00FF00),
         0},
        {"linear-gradient(90deg, #ff0000, #ffff00, #00ff00)", canvas::PageBrush::Kind::Linear,
         rgb(0xFF0000), 3},
        {"#00ff00 #0000ff", canvas::PageBrush::Kind::Solid, rgb(0x00FF00), 0},
        {"no colour at all", canvas::PageBrush::Kind::Solid, rgb(0xFFFFFF), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        canvas::RecordingCanvas rec;
        player::fillColorSpec(rec, c.colour, {10, 20, 40, 24}, 5, false);
        ASSERT_EQ(rec.ops.size(), 1u);
        const canvas::PageBrush& b = rec.ops[0].brush;
        EXPECT_EQ(b.kind, c.kind);
        // A solid brush holds its colour in one field and a gradient its first colour in another,
        // so the brush kind picks which to compare.
        EXPECT_EQ(b.kind == canvas::PageBrush::Kind::Solid ? b.color : b.start, c.first);
        EXPECT_EQ(b.stops.size(), c.stops);
        if (b.kind == canvas::PageBrush::Kind::Linear) {
            // The gradient's area is 1 wider than the box on the left and on the right: x 10 and
            // width 40 become 9 and 42, while y and height stay.
            EXPECT_EQ(b.area, (canvas::Rect{9, 20, 42, 24}));
            EXPECT_TRUE(b.mirrored);
        }
    }
}

}  // namespace
}  // namespace qv::overlaytest
