// Where a frame, moved by a wheel step, differs from the next one: the same
// drawings moved match, a drawing that looks different or is new or gone
// does not, and a plain fill matches wherever the two agree.
#include <gtest/gtest.h>

#include <vector>

#include "native/windows/app/canvas/toolkit/frame_marks.h"
#include "native/windows/app/canvas/toolkit/recording_canvas.h"

namespace qv::canvas {

void PrintTo(const PixelRect& r, std::ostream* out) {
    *out << "(" << r.left << ", " << r.top << ") to (" << r.right << ", " << r.bottom << ")";
}

namespace {

constexpr Color kGrey = 0xff84726b;
constexpr Color kPink = 0xff8140ff;

// A frame of a card (a rounded fill and its title) at y, under a plain
// background larger than the page, and perhaps a pill that does not move.
std::vector<FrameMark> frame(float y, Color title, bool pill) {
    RecordingCanvas drawn;
    MarkingCanvas marks(drawn);
    marks.fillRoundRect(Rect{0, 0, 1280, 800}, PageBrush::solid(0xff17110f), 0);
    marks.fillRoundRect(Rect{300.5f, y, 190, 285}, PageBrush::solid(kGrey), 10);
    marks.drawText(Rect{300.5f, y + 291, 190, 20}, "影片", PageBrush::solid(title), 14, 0, true,
                   false);
    if (pill) marks.fillRoundRect(Rect{600, 66, 80, 36}, PageBrush::solid(kGrey), 18);
    EXPECT_EQ(drawn.ops.size(), marks.marks.size()) << "each drawing passed on";
    return std::move(marks.marks);
}

TEST(FrameMarks, OnlyWhatTheStepChangesDiffers) {
    // The page's pixels that the step keeps: all but the strip coming in.
    const PixelRect kept{200, 56, 1280, 680};
    struct Case {
        const char* name;
        std::vector<FrameMark> before, after;
        std::vector<PixelRect> want;
    };
    const Case cases[] = {
        {"the card moved up with the page", frame(400, kGrey, false), frame(280, kGrey, false), {}},
        {"its title changed colour",
         frame(400, kGrey, false),
         frame(280, kPink, false),
         // The old title and the new one, at the same place.
         {PixelRect{300, 571, 491, 591}, PixelRect{300, 571, 491, 591}}},
        {"a pill that stays where it is",
         frame(400, kGrey, true),
         frame(280, kGrey, true),
         // Where the moved frame has it is above the page now.
         {PixelRect{600, 66, 680, 102}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(changedBoxes(c.before, c.after, kept, 120), c.want);
    }
}

TEST(FrameMarks, ARoundedFillMatchesOnlyWhereItWholeLies) {
    // Moved the same, a rounded fill and a plain one larger than the page
    // both match; a rounded one that only agrees within the page does not,
    // as its corners would be elsewhere.
    auto fills = [](float y, float radius) {
        RecordingCanvas drawn;
        MarkingCanvas marks(drawn);
        marks.fillRoundRect(Rect{200, y, 1080, 2000}, PageBrush::solid(kGrey), radius);
        return std::move(marks.marks);
    };
    const PixelRect kept{200, 56, 1280, 680};
    EXPECT_TRUE(changedBoxes(fills(-500, 0), fills(-400, 0), kept, 120).empty())
        << "plain: the same pixels wherever both cover the page";
    EXPECT_FALSE(changedBoxes(fills(-500, 16), fills(-400, 16), kept, 120).empty());
    EXPECT_TRUE(changedBoxes(fills(-500, 16), fills(-620, 16), kept, 120).empty());
}

TEST(FrameMarks, EveryPartOfAGradientCounts) {
    auto band = [](std::vector<Color> stops, bool mirrored) {
        RecordingCanvas drawn;
        MarkingCanvas marks(drawn);
        PageBrush b =
            PageBrush::linear(Rect{300, 400, 200, 28}, kGrey, kPink, GradientMode::Vertical);
        b.stops = std::move(stops);
        b.mirrored = mirrored;
        marks.fillRoundRect(Rect{300, 400, 200, 28}, b, 0);
        marks.fillPath("M0 0 L10 0 L10 10 Z", 2, 300, 300, b);
        return std::move(marks.marks);
    };
    const PixelRect kept{200, 56, 1280, 800};
    const std::vector<Color> three{kGrey, kPink, kGrey};
    EXPECT_TRUE(changedBoxes(band(three, false), band(three, false), kept, 0).empty());
    EXPECT_EQ(changedBoxes(band(three, false), band({kGrey, kGrey, kPink}, false), kept, 0).size(),
              4u)
        << "both drawings, before and after";
    EXPECT_EQ(changedBoxes(band(three, false), band(three, true), kept, 0).size(), 4u);
}

TEST(FrameMarks, MarkingAloneDrawsNothing) {
    RecordingCanvas drawn;
    MarkingCanvas marks(drawn);
    marks.draws = false;
    marks.drawGlyph(u'\uE768', Rect{10, 10, 16, 16}, kGrey, 13);
    EXPECT_TRUE(drawn.ops.empty());
    ASSERT_EQ(marks.marks.size(), 1u);
    EXPECT_EQ(marks.marks[0].bounds, (Rect{-3, -3, 42, 42})) << "a glyph may reach past its box";
}

// A picture put to rest is no drawing: it leaves the frame's marks alone and
// reaches the canvas below however the marking canvas draws.
TEST(FrameMarks, ARestReachesTheCanvasBelowAndMarksNothing) {
    enum class Mode { Draws, MarksOnly, Keeps };
    for (Mode mode : {Mode::Draws, Mode::MarksOnly, Mode::Keeps}) {
        SCOPED_TRACE(static_cast<int>(mode));
        RecordingCanvas drawn;
        MarkingCanvas marks(drawn);
        std::vector<KeptDrawing> kept;
        marks.draws = mode == Mode::Draws;
        if (mode == Mode::Keeps) marks.keep = &kept;
        marks.restImage("https://img/slide.jpg", Rect{228, 64, 1016, 400}, 14);
        EXPECT_EQ(drawn.rested, std::vector<std::string>{"https://img/slide.jpg"});
        EXPECT_TRUE(marks.marks.empty());
        EXPECT_TRUE(kept.empty());
    }
}

}  // namespace
}  // namespace qv::canvas
