// The renderer against the recording backend: what is drawn, where and
// when, how it moves, when it commits, and how a platform failure ends the
// frame. The fixed measurer makes "hello" at 22 px 55 x 28.6, so its sprite
// is 63 x 37 with a 4 px pad.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "internal/codec/text.h"
#include "native/windows/app/danmaku/danmaku_recording.h"
#include "native/windows/app/danmaku/danmaku_renderer.h"
#include "native/windows/app/danmaku/danmaku_schedule.h"
#include "native/windows/app/danmaku/tests/support/danmaku_test_items.h"

namespace qv::dm {
namespace {

using test::item;

// About 134.7 px per second. The width divided by 9.5 lies between the limits of 76 and 200 here,
// so neither applies.
constexpr float kSpeed720 = 1280 / 9.5f;  // 1280 x 720 at scale 1

// Holds one schedule, one recording and one frame input for a test. Comments go in through add,
// frame runs the renderer at chosen times, and the helpers read the outcome from the recording.
// GoogleTest builds a new fixture for each test, so nothing carries over between them.
class RendererTest : public ::testing::Test {
  protected:
    // Starts from an input that lets the layer show. The schedule and the playback must carry the
    // same generation, or the frame is hidden.
    RendererTest() {
        schedule.generation = 3;
        in.enabled = in.mpvActive = in.windowShown = true;
        in.playGeneration = 3;
        in.width = 1280;
        in.height = 720;
    }

    // Goes through addDanmaku even after the first frame, so the cursor of a renderer that is
    // already running is adjusted as well.
    void add(double time, const char* text, int32_t mode = 0, const char* color = "#FFFFFF") {
        addDanmaku(schedule, item(time, text, mode, color));
    }
    // A frame at media time `media`, the wall clock at `wall`.
    DanmakuFrameResult frame(double media, double wall) {
        // The two times are set apart so that a test can model a pause, a jump or another speed.
        // The renderer predicts the media time from the wall clock and compares it with timePos.
        in.timePos = media;
        in.now = wall;
        return renderDanmakuFrame(schedule, in, factory);
    }
    // Media and wall time are equal, so successive frames describe playback at rate 1 without
    // drift.
    DanmakuFrameResult frame(double t) { return frame(t, t); }

    // Returns the first sprite on the layer with this text. It is a reference into the recording,
    // so a value to be compared across frames has to be copied first.
    const RecordedSprite& shown(const char* text) {
        for (int32_t id : log.layer) {
            if (log.sprites.at(id).text == codec::utf8ToUtf16(text)) return log.sprites.at(id);
        }
        ADD_FAILURE() << "not on screen: " << text;
        // Static because it is returned by reference. The test is already marked as failed and can
        // carry on with an empty sprite.
        static const RecordedSprite none;
        return none;
    }
    std::vector<std::string> shownTexts() const {
        std::vector<std::string> out;
        for (const std::u16string& t : log.shownTexts()) out.push_back(test::utf8(t));
        return out;
    }
    // Counts every sprite ever made with this text, including those gone from the screen. A count
    // that stays at 1 over several frames shows that the comment was not rebuilt.
    size_t made(const char* text) const {
        return static_cast<size_t>(std::count_if(
            log.made.begin(), log.made.end(),
            [&](const RecordedSprite& s) { return s.text == codec::utf8ToUtf16(text); }));
    }

    // The log outlives the schedule, whose renderer reports to it.
    DanmakuRecording log;
    // Members are built in declaration order and destroyed in reverse. Moving the log below the
    // factory or the schedule would break both ends.
    RecordingDanmakuFactory factory{log};
    DanmakuSchedule schedule;
    DanmakuFrameInput in;
};

// ---- layout -------------------------------------------------------------------

TEST(DanmakuLayoutTest, SizesLanesAndSpeed) {
    // Expected values for one drawing area. Font pixels are the font size times the scale, and the
    // top margin is 42 times the scale.
    struct Case {
        const char* name;
        int32_t w, h, fontSize;
        double scale;
        // Speed is the width divided by 9.5, held between 76 and 200 times the scale. A width of
        // 500 would give 52.6 and is raised to 76; 3840 would give 404 and is lowered to 200, or
        // to 400 at scale 2.
        float fontPx, lineHeight, topMargin, speed;
        // The rows fit (height - 126 x scale) / line height, rounded down and at least 1. 720
        // gives 594 / 41 = 14, and 413 and 454 are the exact edges: 287 / 41 = 7 and 328 / 41 = 8.
        size_t lanes;
    };
    const Case cases[] = {
        {"1280 x 720", 1280, 720, 22, 1, 22, 41, 42, 1280 / 9.5f, 14},
        {"tiny area keeps one lane", 320, 150, 22, 1, 22, 41, 42, 76, 1},
        {"seven lanes", 1280, 413, 22, 1, 22, 41, 42, 1280 / 9.5f, 7},
        {"eight lanes", 1280, 454, 22, 1, 22, 41, 42, 1280 / 9.5f, 8},
        {"font size 20", 1280, 720, 20, 1, 20, 37, 42, 1280 / 9.5f, 16},
        {"scale 1.5", 1920, 1080, 22, 1.5, 33, 58, 63, 1920 / 9.5f, 15},
        {"slow floor", 500, 720, 22, 1, 22, 41, 42, 76, 14},
        {"fast ceiling", 3840, 720, 22, 1, 22, 41, 42, 200, 14},
        {"scaled ceiling", 3840, 2160, 40, 2, 80, 130, 84, 400, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DanmakuLayout l = danmakuLayout(c.w, c.h, c.fontSize, c.scale);
        EXPECT_FLOAT_EQ(l.fontPx, c.fontPx);
        EXPECT_FLOAT_EQ(l.lineHeight, c.lineHeight);
        EXPECT_FLOAT_EQ(l.topMargin, c.topMargin);
        EXPECT_FLOAT_EQ(l.speed, c.speed);
        EXPECT_EQ(l.lanes, c.lanes);
    }
}

// Lane k lies at 42 + 41k. With 14 lanes, scrolling and top comments may use the upper 7, from 42
// to 288. Bottom comments use a quarter of the lanes, rounded down to 3 and filled upwards from
// lane 13 at 42 + 13 x 41 = 575.
TEST_F(RendererTest, LanesByMode) {
    struct Case {
        const char* name;
        int32_t height;
        int32_t mode;
        // Mostly one more than there are lanes for, which shows that a comment without a free lane
        // is left out rather than drawn over another.
        int count;
        std::vector<float> ys;  // of the comments shown, in order
    };
    const Case cases[] = {
        {"scrolling: upper half", 720, 0, 8, {42, 83, 124, 165, 206, 247, 288}},
        {"top: upper half", 720, 1, 8, {42, 83, 124, 165, 206, 247, 288}},
        {"bottom: a quarter from the bottom", 720, 2, 4, {575, 534, 493}},
        {"other modes scroll", 720, 7, 1, {42}},
        {"bottom with one lane", 150, 2, 2, {42}},
        {"bottom with seven lanes", 413, 2, 2, {288}},
        {"bottom with eight lanes", 454, 2, 3, {329, 288}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DanmakuSchedule fresh;
        fresh.generation = 3;
        // Replacing the schedule also destroys its renderer. The log is shared by all cases, so
        // the old sprites have to leave it before the next case reads the layer.
        schedule = std::move(fresh);
        in.height = c.height;
        // All comments are due at the same moment, so no lane can become free again between two of
        // them.
        for (int i = 0; i < c.count; ++i) add(10, test::numbered("c", i).c_str(), c.mode);
        ASSERT_EQ(frame(10), DanmakuFrameResult::Shown);
        std::vector<float> ys;
        for (int32_t id : log.layer) ys.push_back(log.sprites.at(id).y);
        EXPECT_EQ(ys, c.ys);
    }
}

TEST_F(RendererTest, ScrollingLanesFreeOnceTheTailHasEntered) {
    // "hello" needs (63 + 22) / speed = 0.631 s before the next may follow.
    add(10, "hello");
    // Due together with "hello", which holds lane 0, so it moves down to lane 1.
    add(10, "world");
    add(10.6, "early");   // lanes 0 and 1 are still busy
    add(10.64, "after");  // lane 0 again
    add(11, "top", 1);    // top comments wait for the lane to be clear
    // A single frame places all five. Lanes are still given out by each comment's own time, as if
    // a frame had run at 10, at 10.6 and so on.
    frame(11);
    EXPECT_FLOAT_EQ(shown("hello").y, 42);
    EXPECT_FLOAT_EQ(shown("world").y, 83);
    EXPECT_FLOAT_EQ(shown("early").y, 124);
    EXPECT_FLOAT_EQ(shown("after").y, 42);
    // A top comment takes the first lane with nothing left on screen.
    EXPECT_FLOAT_EQ(shown("top").y, 165);
}

// ---- when the layer shows -----------------------------------------------------

TEST_F(RendererTest, HiddenUnlessEverythingAllowsIt) {
    // Each change is applied twice: before the first frame, where no renderer may be created, and
    // with a comment on screen, where the layer must be cleared.
    struct Case {
        const char* name;
        // Gets the input and the schedule, because some of the conditions live in the schedule.
        // Lambdas without captures convert to this plain pointer.
        void (*change)(DanmakuFrameInput&, DanmakuSchedule&);
    };
    const Case cases[] = {
        {"switched off", [](DanmakuFrameInput& i, DanmakuSchedule&) { i.enabled = false; }},
        {"no mpv", [](DanmakuFrameInput& i, DanmakuSchedule&) { i.mpvActive = false; }},
        {"loading", [](DanmakuFrameInput& i, DanmakuSchedule&) { i.loading = true; }},
        {"fetching an address",
         [](DanmakuFrameInput& i, DanmakuSchedule&) { i.fetchingAddress = true; }},
        {"ended", [](DanmakuFrameInput& i, DanmakuSchedule&) { i.ended = true; }},
        {"seek pending", [](DanmakuFrameInput& i, DanmakuSchedule&) { i.seekPending = true; }},
        {"mpv seeking", [](DanmakuFrameInput& i, DanmakuSchedule&) { i.seeking = true; }},
        {"window hidden", [](DanmakuFrameInput& i, DanmakuSchedule&) { i.windowShown = false; }},
        {"failed before", [](DanmakuFrameInput& i, DanmakuSchedule&) { i.renderFailed = true; }},
        {"other playback", [](DanmakuFrameInput& i, DanmakuSchedule&) { i.playGeneration = 4; }},
        {"player closed", [](DanmakuFrameInput&, DanmakuSchedule& s) { s.generation = -1; }},
        {"nothing scheduled", [](DanmakuFrameInput&, DanmakuSchedule& s) { s.items.clear(); }},
        {"too narrow", [](DanmakuFrameInput& i, DanmakuSchedule&) { i.width = 15; }},
        {"too low", [](DanmakuFrameInput& i, DanmakuSchedule&) { i.height = 15; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A recording of its own for each case, so that an empty call list really means that
        // nothing was touched.
        DanmakuRecording fresh;
        RecordingDanmakuFactory freshFactory(fresh);
        DanmakuSchedule s;
        s.generation = 3;
        addDanmaku(s, item(1, "x"));
        // Copied from the fixture, so that one case's change cannot leak into the next.
        DanmakuFrameInput i = in;
        i.timePos = i.now = 1;
        c.change(i, s);
        EXPECT_EQ(renderDanmakuFrame(s, i, freshFactory), DanmakuFrameResult::Hidden);
        EXPECT_TRUE(fresh.calls.empty());  // no renderer was made

        // With comments on screen the same change takes them all off at once.
        DanmakuSchedule on;
        on.generation = 3;
        addDanmaku(on, item(1, "x"));
        DanmakuFrameInput j = in;
        j.timePos = j.now = 1;
        ASSERT_EQ(renderDanmakuFrame(on, j, freshFactory), DanmakuFrameResult::Shown);
        // Without a comment on screen, the removal checked below would prove nothing.
        ASSERT_EQ(fresh.layer.size(), 1u);
        const size_t before = fresh.calls.size();
        c.change(j, on);
        EXPECT_EQ(renderDanmakuFrame(on, j, freshFactory), DanmakuFrameResult::Hidden);
        EXPECT_TRUE(fresh.layer.empty());
        // Exactly two calls: one removal for the whole layer, then the commit that makes it take
        // effect.
        ASSERT_EQ(fresh.calls.size(), before + 2);
        EXPECT_EQ(fresh.calls[before].kind, DanmakuCallKind::RemoveAll);
        EXPECT_EQ(fresh.calls[before + 1].kind, DanmakuCallKind::Commit);
        // A hidden layer stays quiet.
        EXPECT_EQ(renderDanmakuFrame(on, j, freshFactory), DanmakuFrameResult::Hidden);
        EXPECT_EQ(fresh.calls.size(), before + 2);
    }
}

// ---- media clock --------------------------------------------------------------

TEST_F(RendererTest, DriftBeyondTheThresholdResynchronises) {
    // The tolerated drift grows with the rate. It lies between 0.6 and 0.8 s at rate 1, between
    // 0.9 and 1.1 s at rate 2 and between 1.9 and 2.1 s at rate 4. At rate 0.25 a drift of 0.7 s
    // is still accepted.
    struct Case {
        const char* name;
        double speed;
        double drift;
        bool resync;
    };
    const Case cases[] = {
        {"rate 1, 0.6 s", 1, 0.6, false},
        {"rate 1, 0.8 s", 1, 0.8, true},
        {"rate 1, 0.8 s behind", 1, -0.8, true},
        {"rate 2, 0.9 s", 2, 0.9, false},
        {"rate 2, 1.1 s", 2, 1.1, true},
        {"speed 8 runs at 4: 1.9 s", 8, 1.9, false},
        {"speed 8 runs at 4: 2.1 s", 8, 2.1, true},
        {"speed 0.1 runs at 0.25: 0.7 s", 0.1, 0.7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DanmakuRecording fresh;
        RecordingDanmakuFactory freshFactory(fresh);
        DanmakuSchedule s;
        s.generation = 3;
        addDanmaku(s, item(10, "hello"));
        DanmakuFrameInput i = in;
        i.speed = c.speed;
        i.timePos = i.now = 10;
        ASSERT_EQ(renderDanmakuFrame(s, i, freshFactory), DanmakuFrameResult::Shown);
        // Repeats the renderer's own limits on the speed, so that c.drift is the whole difference
        // between prediction and position.
        const double rate = std::clamp(c.speed, 0.25, 4.0);
        i.now = 10.5;
        // Half a wall second passes. At speed 8 the rate is 4, so the renderer expects 12; a drift
        // of 1.9 reports 13.9.
        i.timePos = 10 + 0.5 * rate + c.drift;
        const size_t before = fresh.calls.size();
        ASSERT_EQ(renderDanmakuFrame(s, i, freshFactory), DanmakuFrameResult::Shown);
        // A resync is recognised by its RemoveAll, since the layer is cleared before it is filled
        // again.
        EXPECT_EQ(fresh.count(DanmakuCallKind::RemoveAll), c.resync ? 1u : 0u);
        if (!c.resync) {
            EXPECT_EQ(fresh.calls.size(), before);  // nothing to do at all
        }
    }
}

TEST_F(RendererTest, ScrollingMotionFromTheRightEdgeToPastTheLeft) {
    struct Case {
        const char* name;
        double speed;
        double rate;
    };
    const Case cases[] = {
        {"normal", 1, 1}, {"double", 2, 2}, {"above 4", 8, 4}, {"below 0.25", 0.1, 0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DanmakuRecording fresh;
        RecordingDanmakuFactory freshFactory(fresh);
        DanmakuSchedule s;
        s.generation = 3;
        addDanmaku(s, item(10, "hello"));
        DanmakuFrameInput i = in;
        i.speed = c.speed;
        i.timePos = 10.05;
        // Far from the media time on purpose, so that wallStart can only match if it was taken
        // from the wall clock.
        i.now = 500;
        ASSERT_EQ(renderDanmakuFrame(s, i, freshFactory), DanmakuFrameResult::Shown);
        ASSERT_EQ(fresh.layer.size(), 1u);
        const RecordedSprite& sp = fresh.sprites.at(fresh.layer[0]);
        ASSERT_TRUE(sp.motion.has_value());
        // The sprite travels the width of the area plus its own 63 px: 1343 / 134.7 = 9.97 s, so
        // it is gone at about 19.97.
        const double end = 10 + (63.0 + 1280) / kSpeed720;
        EXPECT_NEAR(sp.motion->startX, 1280 - 0.05 * kSpeed720, 1e-3);
        // The slope is in px per wall second. Double speed doubles it and halves the seconds.
        EXPECT_NEAR(sp.motion->slope, -kSpeed720 * c.rate, 1e-3);
        EXPECT_NEAR(sp.motion->seconds, (end - 10.05) / c.rate, 1e-6);
        EXPECT_FLOAT_EQ(sp.motion->endX, -63);
        EXPECT_EQ(sp.motion->wallStart, 500);
        // Start, slope and duration are set separately and must agree on the end point, or the
        // comment would stop short of the edge or jump.
        EXPECT_NEAR(sp.motion->startX + sp.motion->slope * sp.motion->seconds, -63, 1e-2);
        // The sprite's end is kept in media time, so it is the same for every rate.
        EXPECT_DOUBLE_EQ(s.renderer->sprites()[0].end, end);
    }
}

TEST_F(RendererTest, PauseHoldsScrollingCommentsWhereTheyAreResumeMovesThemOn) {
    add(10, "hello");
    add(10, "world");
    add(10, "top", 1);
    frame(10);
    ASSERT_EQ(log.layer.size(), 3u);
    // Copied by value, because shown returns a reference that would follow later changes.
    const float topX = shown("top").x;

    in.paused = true;
    const size_t before = log.calls.size();
    // The clock ran at rate 1 up to this frame, so 11 is the expected position and no resync
    // happens.
    frame(11, 11);
    std::vector<DanmakuCall> paused(log.calls.begin() + static_cast<long>(before), log.calls.end());
    // The top comment has no motion to stop, so only the two scrolling ones get a call.
    ASSERT_EQ(paused.size(), 3u);  // two still offsets and the commit
    EXPECT_EQ(paused[0].kind, DanmakuCallKind::SetOffsetX);
    EXPECT_EQ(paused[1].kind, DanmakuCallKind::SetOffsetX);
    EXPECT_EQ(paused[2].kind, DanmakuCallKind::Commit);
    EXPECT_FALSE(shown("hello").motion.has_value());
    // One second of travel, about 134.7 px, is behind it when it stops.
    EXPECT_NEAR(shown("hello").x, 1280 - kSpeed720, 1e-3);
    EXPECT_FLOAT_EQ(shown("top").x, topX);

    // The clock stands still while paused: mpv's position stays, nothing happens.
    const size_t still = log.calls.size();
    // Nine wall seconds pass while the media time stays. If the clock ran on during the pause,
    // this would look like drift and clear the layer.
    frame(11, 20);
    EXPECT_EQ(log.calls.size(), still);

    in.paused = false;
    frame(11, 21);
    ASSERT_TRUE(shown("hello").motion.has_value());
    // The new animation begins where the comment was held, so resuming causes no visible jump.
    EXPECT_NEAR(shown("hello").motion->startX, 1280 - kSpeed720, 1e-3);
    EXPECT_EQ(shown("hello").motion->wallStart, 21);
    EXPECT_TRUE(shown("world").motion.has_value());
    EXPECT_FALSE(shown("top").motion.has_value());
    EXPECT_EQ(log.count(DanmakuCallKind::Animate), 4u);  // two spawns, two resumes
}

// An animation carries a fixed slope, so a new speed needs a new one. It must begin where the old
// one had got to, or the comment would jump.
TEST_F(RendererTest, SpeedChangeReanimatesFromTheSamePlace) {
    add(10, "hello");
    frame(10);
    in.speed = 2;
    frame(10.5, 10.5);
    ASSERT_TRUE(shown("hello").motion.has_value());
    // The half second before the change ran at rate 1 and moved the comment by about 67.4 px.
    EXPECT_NEAR(shown("hello").motion->startX, 1280 - 0.5 * kSpeed720, 1e-3);
    EXPECT_NEAR(shown("hello").motion->slope, -2 * kSpeed720, 1e-3);
    // The clock now runs twice as fast: one wall second later is 2 media seconds on.
    const size_t before = log.calls.size();
    frame(12.5, 11.5);
    EXPECT_EQ(log.calls.size(), before);
}

// ---- spawn and retire ---------------------------------------------------------

TEST_F(RendererTest, RetiredWhenOffScreenIdleFramesCommitNothing) {
    add(10, "hello");
    add(10, "top", 1);
    add(10, "bottom", 2);
    frame(10);
    // Three comments were added, but a frame commits once, so they appear together.
    EXPECT_EQ(log.count(DanmakuCallKind::Commit), 1u);
    const size_t before = log.calls.size();
    // The frames of this loop end just before 14 s. The animations run without further calls, so
    // not even a commit may be recorded.
    for (double t = 10.1; t < 13.95; t += 0.1) frame(t);
    EXPECT_EQ(log.calls.size(), before);

    frame(14);  // the fixed ones had their four seconds
    // The scrolling comment needs about 9.97 s to cross and outlasts the two fixed ones.
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"hello"}));
    EXPECT_EQ(log.count(DanmakuCallKind::RemoveSprite), 2u);
    EXPECT_EQ(log.count(DanmakuCallKind::Commit), 2u);

    const double end = 10 + (63.0 + 1280) / kSpeed720;
    frame(end - 0.01);
    EXPECT_EQ(log.layer.size(), 1u);
    // Just past the end is enough to retire it, while 10 ms before the end it was still on the
    // layer.
    frame(end + 1e-9);
    EXPECT_TRUE(log.layer.empty());
    // Taking a sprite off the layer must also release its visual; an empty layer alone would not
    // show that.
    EXPECT_EQ(log.visuals, 0);
}

TEST_F(RendererTest, OnlyTheLatest512DueAreConsideredAtMost48Shown) {
    in.height = 4000;  // 94 lanes: 47 upper, 23 at the bottom
    // All 600 are due within 60 ms, so no lane frees up in between. Odd ones go to the bottom and
    // even ones scroll, which opens 47 + 23 = 70 lanes. That is more than 48, so the sprite cap is
    // what stops them.
    for (int i = 0; i < 600; ++i) add(10 + i * 1e-4, test::numbered("c", i).c_str(), i % 2 ? 2 : 0);
    frame(10.5);
    EXPECT_EQ(log.layer.size(), kMaxDanmakuSprites);
    // Once the layer is full, further comments are not even measured, so a crowded moment costs no
    // more than 48 layouts.
    EXPECT_EQ(log.count(DanmakuCallKind::Layout), kMaxDanmakuSprites);
    for (const DanmakuCall& c : log.calls) {
        if (c.kind != DanmakuCallKind::Layout) continue;
        // Drops the "c" to get the number. Only the last 512 of the 600 may be measured, so none
        // below 88 turns up.
        EXPECT_GE(std::stoi(test::utf8(c.text).substr(1)), 600 - 512) << test::utf8(c.text);
    }
    // The cursor is past all of them: the next frame spawns nothing.
    const size_t before = log.calls.size();
    frame(10.6);
    EXPECT_EQ(log.calls.size(), before);
}

TEST_F(RendererTest, FixedCommentsShowForFourSecondsCentredOrScaledToFit) {
    add(10, "hello", 1);
    add(16, "late top", 1);  // shown by a frame that comes 4 s late: skipped
    frame(10);
    EXPECT_FLOAT_EQ(shown("hello").x, 609);  // round((1280 - 63) / 2)
    EXPECT_FLOAT_EQ(shown("hello").scale, 1);
    // A comment that fits keeps scale 1 without a call for it.
    EXPECT_EQ(log.count(DanmakuCallKind::SetScale), 0u);
    // Both clocks move on by ten seconds, so this is a late frame and not a jump. The comment due
    // at 16 would have ended at 20.
    frame(20, 20);
    EXPECT_EQ(made("late top"), 0u);

    DanmakuRecording wide;
    RecordingDanmakuFactory wideFactory(wide);
    // Replaces the width the fixed measurer would report. The 4 px pad on each side then makes the
    // sprite 2008 wide.
    wide.widths[u"wide"] = 2000;
    DanmakuSchedule s;
    s.generation = 3;
    addDanmaku(s, item(10, "wide", 1));
    DanmakuFrameInput i = in;
    i.timePos = i.now = 10;
    ASSERT_EQ(renderDanmakuFrame(s, i, wideFactory), DanmakuFrameResult::Shown);
    const RecordedSprite& sp = wide.sprites.at(wide.layer.at(0));
    EXPECT_EQ(sp.width, 2008);
    // The sprite may take the area less 4 px on each side: 1280 - 8 = 1272.
    EXPECT_FLOAT_EQ(sp.scale, 1272.0f / 2008);
    EXPECT_FLOAT_EQ(sp.x, 4);  // centred: 4 px on either side
}

// A comment that cannot be drawn is passed over without ending the frame, unlike a platform
// failure. Each case puts such a comment before a good one, and only the good one may appear.
TEST_F(RendererTest, SkippedComments) {
    struct Case {
        const char* name;
        std::u16string text;
        std::optional<float> width;  // reported by the layout instead of the rule's
        bool unmeasurable;
    };
    // The lone surrogate is removed by the cleaning and leaves an empty text. The width of 16384
    // fails because the pad brings it to 16392, above the largest surface of 16384.
    const Case cases[] = {
        {"empty", u"", std::nullopt, false},
        {"only a high surrogate", std::u16string(1, char16_t(0xD83D)), std::nullopt, false},
        {"cannot be laid out", u"x", std::nullopt, true},
        {"wider than a surface may be", u"x", 16384, false},
        {"metrics not a number", u"x", NAN, false},
        {"negative metrics", u"x", -50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DanmakuRecording fresh;
        RecordingDanmakuFactory freshFactory(fresh);
        if (c.width) fresh.widths[c.text] = *c.width;
        if (c.unmeasurable) fresh.unmeasurable = c.text;
        DanmakuSchedule s;
        s.generation = 3;
        // Built directly, because these texts are UTF-16 and one holds a lone surrogate, which the
        // UTF-8 text of the other tests cannot carry.
        addDanmaku(s, DanmakuItem(10, 0, c.text, "#FFFFFF"));
        // A bottom comment uses other lanes than the scrolling one before it, so its place does
        // not depend on how that one was handled.
        addDanmaku(s, DanmakuItem(10, 2, u"next", "#FFFFFF"));
        DanmakuFrameInput i = in;
        i.timePos = i.now = 10;
        ASSERT_EQ(renderDanmakuFrame(s, i, freshFactory), DanmakuFrameResult::Shown);
        EXPECT_EQ(fresh.shownTexts(), std::vector<std::u16string>{u"next"});
        // The unusable comment is turned away before a surface is made for it.
        EXPECT_EQ(fresh.count(DanmakuCallKind::MakeSprite), 1u);
        // The cursor has passed both, so the skipped comment is not tried again in every frame.
        EXPECT_EQ(s.renderer->cursor(), 2u);
    }
}

// The limit is 100 UTF-16 units, not characters. A pair that would straddle it goes entirely,
// leaving 99 units, while one that ends exactly on it stays. Controls and line separators become
// one space each, so the length does not change.
TEST(DanmakuTextTest, CleanedBeforeLayout) {
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string want;
    };
    const Case cases[] = {
        {"plain", u"前方高能", u"前方高能"},
        {"150 units keep 100", std::u16string(150, u'a'), std::u16string(100, u'a')},
        {"pair cut in half at the end", std::u16string(99, u'a') + u"\U0001F600",
         std::u16string(99, u'a')},
        {"pair within the cut", std::u16string(98, u'a') + u"\U0001F600b",
         std::u16string(98, u'a') + u"\U0001F600"},
        {"controls", u"a\tb\nc\rd\u0001e", u"a b c d e"},
        {"separators", u"a\u2028b\u2029c", u"a b c"},
        {"other spaces stay", u"a\u3000b", u"a\u3000b"},
        {"empty", u"", u""},
        {"lone high surrogate", std::u16string{u'a', char16_t(0xD800)}, u"a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cleanDanmakuText(c.text), c.want);
    }
}

TEST_F(RendererTest, LongTextIsDrawnCut) {
    std::string text(1 << 20, 'w');  // a hostile megabyte
    add(10, text.c_str());
    frame(10);
    ASSERT_EQ(log.made.size(), 1u);
    EXPECT_EQ(log.made[0].text, std::u16string(100, u'w'));
    // The measurer gives 11 px for each character at 22 px, so 100 of them and the pads make 1108.
    // The text was cut before it was measured.
    EXPECT_EQ(log.made[0].width, 8 + 100 * 11);
}

// ---- drawing ------------------------------------------------------------------

TEST(DanmakuGradientTest, Direction) {
    // Angles are those of CSS: 0 points up and they grow clockwise. Degrees in any letter case are
    // wrapped into one turn, so -90 gives 270 and 450 gives 90.
    struct Case {
        const char* color;
        double want;
    };
    // Whatever cannot be read falls back to 180, top to bottom: a missing or non-finite number, an
    // unknown word, or a text that does not begin with the gradient. When both sides are named,
    // left wins.
    const Case cases[] = {
        {"linear-gradient(90deg, #ff0000, #ff7f00)", 90},
        {"linear-gradient( 45.5DEG , #f00, #00f)", 45.5},
        {"linear-gradient(-90deg, #f00, #00f)", 270},
        {"linear-gradient(450deg, #f00, #00f)", 90},
        {"linear-gradient(NaNdeg, #f00, #00f)", 180},
        {"linear-gradient(infdeg, #f00, #00f)", 180},
        {"linear-gradient(deg, #f00, #00f)", 180},
        {"linear-gradient(to top, #f00, #00f)", 0},
        {"linear-gradient(to top right, #f00, #00f)", 45},
        {"linear-gradient(to top left, #f00, #00f)", 315},
        {"linear-gradient(to right, #f00, #00f)", 90},
        {"linear-gradient(to bottom right, #f00, #00f)", 135},
        {"linear-gradient(to bottom, #f00, #00f)", 180},
        {"linear-gradient(to bottom left, #f00, #00f)", 225},
        {"linear-gradient(to left right, #f00, #00f)", 270},
        {"linear-gradient(to left, #f00, #00f)", 270},
        {"linear-gradient(#f00, #00f)", 180},
        {"linear-gradient(sideways, #f00, #00f)", 180},
        {"#f00, linear-gradient(90deg, #00f)", 180},
        {"#FFFFFF", 180},
        {"", 180},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(gradientAngle(c.color), c.want) << c.color;
}

TEST(DanmakuGradientTest, EndpointsThroughTheCentre) {
    // The line runs through the centre of the text box, not through that of its first letter or
    // the outline. y grows downwards, so 0 degrees starts at the larger y.
    struct Case {
        double angle;
        DanmakuPoint start, end;
    };
    // A 63 x 37 surface with a 4 px pad: the text box is 55 x 29.
    const Case cases[] = {
        {90, {4, 18.5f}, {59, 18.5f}},
        {270, {59, 18.5f}, {4, 18.5f}},
        {180, {31.5f, 4}, {31.5f, 33}},
        {0, {31.5f, 33}, {31.5f, 4}},
    };
    // Taking 4 px off each side of 63 x 37 leaves x from 4 to 59 and y from 4 to 33, with the
    // centre at (31.5, 18.5).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const DanmakuGradientLine g = gradientLine(c.angle, 63, 37, 4);
        EXPECT_NEAR(g.start.x, c.start.x, 1e-4);
        EXPECT_NEAR(g.start.y, c.start.y, 1e-4);
        EXPECT_NEAR(g.end.x, c.end.x, 1e-4);
        EXPECT_NEAR(g.end.y, c.end.y, 1e-4);
    }
    // 45 degrees: half-length = (27.5 + 14.5) / sqrt 2, towards the upper right.
    const DanmakuGradientLine g = gradientLine(45, 63, 37, 4);
    // About 29.7. Split evenly between both axes it gives 21 px each, which is 27.5 + 14.5 halved.
    const double hl = (27.5 + 14.5) / std::sqrt(2.0);
    EXPECT_NEAR(g.end.x - 31.5, hl / std::sqrt(2.0), 1e-4);
    // The end lies at 18.5 - 21 = -2.5, above the surface. That is intended: the line has to reach
    // far enough for the end colour to fall on the corner of the box.
    EXPECT_NEAR(18.5 - g.end.y, hl / std::sqrt(2.0), 1e-4);
}

TEST_F(RendererTest, WhatEachCommentIsDrawnWith) {
    add(10, "hello", 0, "linear-gradient(90deg, #ff0000, #ff7f00)");
    add(10, "plain", 0, "#FFFFFF");
    add(10, "junk", 0, "rgb(1,2,3)");
    // A thousand stops and a diagonal direction, to show that the list is cut while the text is
    // still drawn as a gradient.
    std::string many = "linear-gradient(to bottom left";
    for (int i = 0; i < 1000; ++i) many += ", #0000ff";
    many += ")";
    add(10, "many", 0, many.c_str());
    frame(10);
    // All four are due at 10, and sprites are made in the order the comments were added, so
    // log.made can be read by index.
    ASSERT_EQ(log.made.size(), 4u);

    const RecordedSprite& g = log.made[0];
    EXPECT_EQ(g.width, 63);
    EXPECT_EQ(g.height, 37);
    EXPECT_FLOAT_EQ(g.fontPx, 22);
    // The text starts inside the pad, which leaves room for the outline around it.
    EXPECT_EQ(g.origin, (DanmakuPoint{4, 4}));
    EXPECT_FLOAT_EQ(g.outlineWidth, 0.052f * 22);
    EXPECT_FLOAT_EQ(g.outlineAlpha, 0.72f);
    // At 22 px the outline is 1.144 px wide. Diagonal copies move about 0.809 px along each axis,
    // which puts them as far from the text as the straight ones.
    const float ow = 0.052f * 22, d = 0.7071f * ow;
    // Of the outline offsets, 1 lies above the text, 4 to its right and 7 to its lower right.
    EXPECT_EQ(g.outline[1], (DanmakuPoint{4, 4 - ow}));
    EXPECT_EQ(g.outline[4], (DanmakuPoint{4 + ow, 4}));
    EXPECT_EQ(g.outline[7], (DanmakuPoint{4 + d, 4 + d}));
    EXPECT_TRUE(g.gradient);
    ASSERT_EQ(g.stops.size(), 2u);
    // Colours are packed as red, green, blue and alpha from the highest byte down, so #ff7f00
    // becomes 0xFF7F00FF.
    EXPECT_EQ(g.stops[0].colour, 0xFF0000FFu);
    EXPECT_EQ(g.stops[1].colour, 0xFF7F00FFu);
    EXPECT_NEAR(g.gradientStart.x, 4, 1e-4);  // red on the left
    EXPECT_NEAR(g.gradientEnd.x, 59, 1e-4);   // orange on the right
    EXPECT_NEAR(g.gradientStart.y, 18.5, 1e-4);

    EXPECT_FALSE(log.made[1].gradient);
    // A plain colour is passed as a single stop, so both kinds of fill travel in the same list.
    ASSERT_EQ(log.made[1].stops.size(), 1u);
    EXPECT_EQ(log.made[1].stops[0].colour, 0xFFFFFFFFu);
    EXPECT_FALSE(log.made[2].gradient);  // not a colour: white
    EXPECT_EQ(log.made[2].stops[0].colour, 0xFFFFFFFFu);
    EXPECT_TRUE(log.made[3].gradient);
    EXPECT_LE(log.made[3].stops.size(), 16u);
}

// The setting is a percentage and is held to 0 to 100 here: 150 gives 1 and -5 gives 0. The
// backend is called only when the value differs from the one last set.
TEST_F(RendererTest, OpacityFromTheSettingOnlyOnChange) {
    add(10, "hello");
    struct Step {
        int32_t opacity;
        float want;  // -1: not set again
    };
    // The first step expects a call because a new renderer has not set any opacity yet. The second
    // repeats 80 and must stay silent.
    const Step steps[] = {{80, 0.8f}, {80, -1}, {150, 1}, {-5, 0}, {35, 0.35f}};
    double t = 10;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.opacity);
        in.opacity = s.opacity;
        const size_t before = log.count(DanmakuCallKind::SetOpacity);
        frame(t, t);
        // Both clocks advance together, so the steps run on one renderer without a resync.
        t += 0.1;
        EXPECT_EQ(log.count(DanmakuCallKind::SetOpacity), before + (s.want >= 0 ? 1 : 0));
        if (s.want >= 0) {
            EXPECT_FLOAT_EQ(log.opacity, s.want);
        }
    }
}

TEST_F(RendererTest, ResizeOrFontChangeLaysOutAgain) {
    add(10, "hello");
    frame(10);
    EXPECT_EQ(log.clipWidth, 1280);
    EXPECT_FLOAT_EQ(log.fontPx, 22);
    in.width = 1920;
    in.height = 1080;
    // The media time goes on normally, so only the new size can be the reason for the rebuild.
    frame(10.1, 10.1);
    EXPECT_EQ(log.clipWidth, 1920);
    EXPECT_EQ(log.clipHeight, 1080);
    EXPECT_EQ(log.count(DanmakuCallKind::RemoveAll), 1u);
    EXPECT_EQ(made("hello"), 2u);  // spawned again from the resynchronised cursor
    // 1920 / 9.5 would be 202.1 px per second, so the limit of 200 applies and 0.1 s moves the
    // comment 20 px.
    EXPECT_NEAR(shown("hello").motion->startX, 1920 - 0.1 * 200, 1e-3);  // at the speed cap

    in.fontSize = 30;
    frame(10.2, 10.2);
    EXPECT_FLOAT_EQ(log.fontPx, 30);
    // Set once for the first frame, once for the resize and once for the new size, since every new
    // layout sets the font again.
    EXPECT_EQ(log.count(DanmakuCallKind::SetFont), 3u);
    in.scale = 1.5;
    frame(10.3, 10.3);
    // The scale multiplies the font size: 30 x 1.5 = 45.
    EXPECT_FLOAT_EQ(log.fontPx, 45);
    EXPECT_EQ(log.count(DanmakuCallKind::SetClip), 4u);
    const size_t before = log.calls.size();
    frame(10.4, 10.4);  // same size: no layout
    EXPECT_EQ(log.count(DanmakuCallKind::SetClip), 4u);
    EXPECT_EQ(log.calls.size(), before);
}

TEST_F(RendererTest, AJumpRebuildsFromTheLookBack) {
    // One comment per second, numbered by its time, so the texts on screen show directly which
    // times survived.
    for (int i = 0; i <= 100; ++i) add(i, test::numbered("c", i).c_str());
    frame(50);
    // Look-back (1280 + 2200 + 20) / speed = 26 s; a 3-character comment is on
    // screen for (41 + 1280) / speed = 9.8 s, so 41 to 50 are still there.
    std::vector<std::string> want;
    for (int i = 41; i <= 50; ++i) want.push_back(test::numbered("c", i));
    EXPECT_EQ(shownTexts(), want);
    // It was due nine seconds ago and is drawn where it would be now, about 67 px from the left
    // edge, instead of entering from the right.
    EXPECT_NEAR(shown("c41").motion->startX, 1280 - 9 * kSpeed720, 1e-2);
    EXPECT_EQ(made("c24"), 0u);
    // Each comment in the look-back has to be measured, since its width decides whether it is
    // still on screen. 26 are laid out although only 10 are shown.
    EXPECT_EQ(log.count(DanmakuCallKind::Layout), 26u);  // 25 to 50

    // One wall second passed, so the clock expects 51. A position of 80 is far beyond the
    // tolerated drift, and the layer is rebuilt.
    frame(80, 51);  // the picture jumped
    want.clear();
    for (int i = 71; i <= 80; ++i) want.push_back(test::numbered("c", i));
    EXPECT_EQ(shownTexts(), want);
}

// ---- insertions while on screen -------------------------------------------------

TEST_F(RendererTest, OwnCommentBehindTheCursorShowsWithoutDisturbingTheOthers) {
    add(10, "a");
    add(10.5, "b");
    add(11, "c");
    // "a" and "b" are due and the cursor stops at index 2, in front of "c".
    frame(10.6);
    ASSERT_EQ(shownTexts(), (std::vector<std::string>{"a", "b"}));
    const float bY = shown("b").y;

    add(10.2, "own");  // sent at 10.2, accepted a round trip later
    // A single insertion must not ask for a rebuild, which would clear and remake everything on
    // screen.
    EXPECT_TRUE(schedule.renderer->synced());
    EXPECT_EQ(schedule.renderer->cursor(), 3u);  // still points at "c"
    frame(10.7);
    EXPECT_EQ(log.count(DanmakuCallKind::RemoveAll), 0u);
    // The layer lists sprites in the order they were added, so "own" comes last although its time
    // lies between the other two.
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"a", "b", "own"}));
    EXPECT_FLOAT_EQ(shown("b").y, bY);
    // It enters half a second late and is placed that far along, as if it had been shown on time.
    EXPECT_NEAR(shown("own").motion->startX, 1280 - 0.5 * kSpeed720, 1e-3);

    add(10.9, "ahead");  // at or after the cursor: shown when due
    frame(11);
    // One sprite for each text over all frames: nothing was shown twice or built again when the
    // cursor moved.
    EXPECT_EQ(made("a"), 1u);
    EXPECT_EQ(made("b"), 1u);
    EXPECT_EQ(made("c"), 1u);
    EXPECT_EQ(made("own"), 1u);
    EXPECT_EQ(made("ahead"), 1u);

    add(0.5, "long over");  // so far behind it has left the screen: never drawn
    frame(11.1);
    EXPECT_EQ(made("long over"), 0u);
    // The cursor has also passed the comment that was never drawn, so nothing is left to examine.
    EXPECT_EQ(schedule.renderer->cursor(), schedule.items.size());
}

TEST_F(RendererTest, InstalledListRebuildsTheScreenOnce) {
    add(10, "own");
    frame(10.1);
    ASSERT_EQ(shownTexts(), (std::vector<std::string>{"own"}));
    std::vector<DanmakuItem> listed;
    // Earlier than the comment already on screen, so the rebuilt layer must begin with it.
    listed.push_back(item(9.5, "listed"));
    listed.push_back(item(20, "later"));
    // Installing a list merges it with the comments already scheduled, so "own" survives the call.
    ASSERT_TRUE(installDanmakuList(schedule, 3, 3, std::move(listed)));
    // Unlike a single insertion, a new list can change anything before the cursor, so the next
    // frame starts over from the look-back.
    EXPECT_FALSE(schedule.renderer->synced());
    frame(10.2);
    EXPECT_EQ(log.count(DanmakuCallKind::RemoveAll), 1u);
    // Rebuilt in time order. "later" is due at 20 and does not show yet.
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"listed", "own"}));
}

// ---- failures -----------------------------------------------------------------

TEST_F(RendererTest, APlatformFailureEndsTheFrameAndSwitchesTheLayerOff) {
    // Each row lets one backend call fail, from creating the device to the commit. The outcome
    // must be the same wherever it happens: a failed frame, no renderer and nothing left
    // allocated.
    struct Case {
        const char* name;
        DanmakuCallKind kind;
        // Counted from 0 over the calls of this kind in the recording. MakeSprite 1 is the second
        // sprite, so the failure comes when the first already exists.
        int32_t nth;
        // Makes "top" wider than the area, as the scale is set only for a comment that does not
        // fit.
        bool wide;
        // Runs a playing and a paused frame first. The spawn is then Animate call 0 and the resume
        // is call 1.
        bool pauseFirst;
    };
    const Case cases[] = {
        {"no device", DanmakuCallKind::Create, 0, false, false},
        {"clip", DanmakuCallKind::SetClip, 0, false, false},
        {"text format", DanmakuCallKind::SetFont, 0, false, false},
        {"opacity", DanmakuCallKind::SetOpacity, 0, false, false},
        {"surface", DanmakuCallKind::MakeSprite, 1, false, false},
        {"animation", DanmakuCallKind::Animate, 0, false, false},
        {"still offset", DanmakuCallKind::SetOffsetX, 0, false, false},
        {"scale", DanmakuCallKind::SetScale, 0, true, false},
        {"adding the visual", DanmakuCallKind::AddSprite, 2, false, false},
        {"commit", DanmakuCallKind::Commit, 0, false, false},
        {"re-animation on resume", DanmakuCallKind::Animate, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DanmakuRecording fresh;
        RecordingDanmakuFactory freshFactory(fresh);
        if (c.wide) fresh.widths[u"top"] = 2000;
        DanmakuSchedule s;
        s.generation = 3;
        addDanmaku(s, item(10, "scroll"));
        addDanmaku(s, item(10, "top", 1));
        addDanmaku(s, item(10, "bottom", 2));
        DanmakuFrameInput i = in;
        i.timePos = i.now = 10;
        if (c.pauseFirst) {
            ASSERT_EQ(renderDanmakuFrame(s, i, freshFactory), DanmakuFrameResult::Shown);
            i.paused = true;
            ASSERT_EQ(renderDanmakuFrame(s, i, freshFactory), DanmakuFrameResult::Shown);
            i.paused = false;
            i.now = 11;
        }
        // Armed only now, so that the frames before it can succeed.
        fresh.failAt(c.kind, c.nth);
        EXPECT_EQ(renderDanmakuFrame(s, i, freshFactory), DanmakuFrameResult::Failed);
        // The failed frame drops the renderer and the comments itself; the caller does not have to
        // clean up.
        EXPECT_EQ(s.renderer, nullptr);
        EXPECT_TRUE(s.items.empty());
        EXPECT_EQ(fresh.backends, 0);
        EXPECT_EQ(fresh.visuals, 0);
        // After the failing call only the reset of the failure path ran.
        size_t failed = fresh.calls.size();
        int32_t seen = 0;
        for (size_t k = 0; k < fresh.calls.size(); ++k) {
            // The count goes up only for calls of the right kind, because the second test runs
            // only when the first holds.
            if (fresh.calls[k].kind == c.kind && seen++ == c.nth) {
                failed = k;
                break;
            }
        }
        ASSERT_LT(failed, fresh.calls.size());
        for (size_t k = failed + 1; k < fresh.calls.size(); ++k) {
            EXPECT_TRUE(fresh.calls[k].kind == DanmakuCallKind::RemoveAll ||
                        fresh.calls[k].kind == DanmakuCallKind::Commit)
                << "call " << k;
        }

        // While the player keeps the failure flag, frames only hide.
        const size_t after = fresh.calls.size();
        // Without a new comment the empty schedule alone would hide the layer, and the flag would
        // not be tested.
        addDanmaku(s, item(10, "again"));
        i.renderFailed = true;
        EXPECT_EQ(renderDanmakuFrame(s, i, freshFactory), DanmakuFrameResult::Hidden);
        // No further call also means that no new renderer was created while the flag is set.
        EXPECT_EQ(fresh.calls.size(), after);
    }
}

}  // namespace
}  // namespace qv::dm
