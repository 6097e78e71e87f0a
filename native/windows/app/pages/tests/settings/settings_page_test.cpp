// The settings page's controls and the draft they show, and the about card.
#include <gtest/gtest.h>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/account_ui.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/pages/settings_page.h"

namespace qv::canvastest {
namespace {

namespace r = qv::regions;

// Sets up a page environment routed to the settings page, or to the kind passed in, and paints it
// at a chosen width and pointer position. A test changes the state first, then calls paint(), then
// reads texts and shapes from the canvas and clickable areas from the painter's regions. A state
// change made after paint() needs another paint() to show.
struct SettingsEnv : PageEnv {
    explicit SettingsEnv(PageKind kind = PageKind::Settings) { state.route = Route{kind, "", 0}; }
    // The painter's fields are set after repaint() and before paintPage, so the page is painted
    // with these values. The default pointer at -1, -1 lies outside the content, which starts at x
    // 228, so it rests on no control.
    void paint(float width = 944, float mouseX = -1, float mouseY = -1) {
        repaint();
        painter.width = width;
        painter.viewHeight = 3000;
        painter.mouseX = mouseX;
        painter.mouseY = mouseY;
        pages::paintPage(painter);
    }
    bool drew(const std::string& t) const { return canvas.findText(t) != nullptr; }
    // The text colour of a chip label: white when selected.
    Color chipText(const std::string& label) const { return canvas.findText(label)->brush.color; }
};

TEST(SettingsPage, EveryControlAndItsAction) {
    SettingsEnv env;
    env.paint();
    struct Case {
        int32_t id;
        Action action;
    };
    // An option's key or a quality travels in the action's string, a font size in its number. The
    // font size ids are indexed by the size itself (18, 36), the switch and quality ids by
    // position.
    const Case cases[] = {
        {r::kSettingSwitches[0], Action(ActionKind::ToggleOption, 0, 0, "hardware_decode")},
        {r::kSettingSwitches[1], Action(ActionKind::ToggleOption, 0, 0, "auto_play_next")},
        {r::kSettingSwitches[2], Action(ActionKind::ToggleOption, 0, 0, "resume_playback")},
        {r::kSettingSwitches[3], Action(ActionKind::ToggleOption, 0, 0, "danmaku_enabled")},
        {r::kQualityChips[0], Action(ActionKind::SetDefaultQuality, 0, 0, "720")},
        {r::kQualityChips[1], Action(ActionKind::SetDefaultQuality, 0, 0, "1080")},
        {r::kQualityChips[2], Action(ActionKind::SetDefaultQuality, 0, 0, "2160")},
        {r::kFontSizeChips[18], Action(ActionKind::SetDanmakuFontSize, 18)},
        {r::kFontSizeChips[36], Action(ActionKind::SetDanmakuFontSize, 36)},
        {r::kOpacitySlider, Action(ActionKind::SetDanmakuOpacity)},
        {r::kAboutUs, Action(ActionKind::OpenAbout)},
        {r::kCheckUpdate, Action(ActionKind::CheckUpdate)},
        {r::kSaveSettings, Action(ActionKind::SaveSettings)},
        {r::kResetSettings, Action(ActionKind::ResetSettings)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Ends the test at a missing region, because the next line dereferences it.
        ASSERT_NE(env.regionWithId(c.id), nullptr);
        EXPECT_EQ(env.regionWithId(c.id)->action, c.action);
    }
    // The table above checks two font sizes; this count pins how many the page offers.
    EXPECT_EQ(env.regionsOf(ActionKind::SetDanmakuFontSize).size(), 5u);
    // 944 wide: cards span the content; the first switch row from y 12 + 60 + 46.
    EXPECT_EQ(env.regionWithId(r::kSettingSwitches[0])->rect, (Rect{228 + 18, 64 + 118, 908, 66}));
    // White marks the selected chip. chipText dereferences the text it looks up, so the label must
    // have been painted.
    EXPECT_EQ(env.chipText("1080P"), colors::kWhite) << "the default draft quality";
    EXPECT_EQ(env.chipText("22"), colors::kWhite);
    EXPECT_TRUE(env.drew("80%"));
}

TEST(SettingsPage, WideContentCentresCardsOf960) {
    SettingsEnv env;
    env.paint(1200);
    // The content is 1200 wide and a card stops growing at 960, which leaves (1200 - 960) / 2 =
    // 120 on either side. With the content at 228 and a card padding of 18, the switch row starts
    // at 366.
    EXPECT_EQ(env.regionWithId(r::kSettingSwitches[0])->rect.x, 228 + 120 + 18);
    // The save button has no card padding, so it starts at the column's own edge, 348.
    EXPECT_EQ(env.regionWithId(r::kSaveSettings)->rect.x, 228 + 120);
    // The rightmost chip ends at the inner right edge.
    const HitRegion* k4 = env.regionWithId(r::kQualityChips[2]);
    EXPECT_FLOAT_EQ(k4->rect.x + k4->rect.width, 228 + 120 + 960 - 18);
    const HitRegion* p1080 = env.regionWithId(r::kQualityChips[1]);
    // The chips are laid out leftwards from the right edge with a gap of 6, so 1080P ends 6 before
    // 4K begins.
    EXPECT_FLOAT_EQ(p1080->rect.x + p1080->rect.width, k4->rect.x - 6);
}

TEST(SettingsPage, OpacityKnobAndFill) {
    struct Case {
        int32_t opacity;
        float knobOffset;  // from the track start
    };
    // The track is 224 long and stands for 20 to 100 percent: 60 gives (60 - 20) / 80 * 224 = 112.
    // Values outside that range hold the knob at the nearer end, so 150 lands on 224 and 5 on 0.
    const Case cases[] = {{20, 0}, {100, 224}, {60, 112}, {150, 224}, {5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        SettingsEnv env;
        env.state.page.draftDanmakuOpacity = c.opacity;
        env.paint();
        const HitRegion* slider = env.regionWithId(r::kOpacitySlider);
        ASSERT_NE(slider, nullptr);
        // The clickable area reaches 8 beyond the track's start, half the width of the 16 wide
        // knob, so a knob at offset 0 still lies inside it.
        float trackLeft = slider->rect.x + 8;
        float mid = slider->rect.y + 14;
        Rect knob{trackLeft + c.knobOffset - 8, mid - 8, 16, 16};
        bool found = false;
        for (const DrawOp* op : env.canvas.ofKind(DrawOp::Kind::FillRoundRect)) {
            if (op->rect == knob) found = true;
        }
        bool filled = false;
        for (const DrawOp* op : env.canvas.named("opacity fill")) {
            // The fill is matched by its start, its top edge 2 above the middle line and its
            // colour; its length is not compared.
            filled |= op->rect.x == trackLeft && op->rect.y == mid - 2 &&
                      op->brush.color == colors::kPink;
        }
        EXPECT_TRUE(found);
        // With the knob at the track's start there is nothing to fill, so no such shape may be
        // drawn.
        EXPECT_EQ(filled, c.knobOffset > 0);
        // The label shows the draft as it is, not held to the range: 150 reads "150%" although the
        // knob stops at the end.
        EXPECT_TRUE(env.drew(std::to_string(c.opacity) + "%"));
    }
}

TEST(SettingsPage, AQualityOfNoChipSelectsNone) {
    SettingsEnv env;
    // No chip stands for 480, and the page must not fall back to marking one of the three it has.
    env.state.page.draftDefaultQuality = "480";
    env.paint();
    for (const char* chip : {"720P", "1080P", "4K"}) EXPECT_NE(env.chipText(chip), colors::kWhite);
}

TEST(SettingsPage, CheckingStaysClickableAndTheEnvironmentRows) {
    SettingsEnv env;
    // A running check changes the button's label but must leave its region registered.
    env.state.bootstrapRunning = true;
    env.paint();
    EXPECT_TRUE(env.drew("检查中…"));
    EXPECT_NE(env.regionWithId(r::kCheckUpdate), nullptr);
    // Platform and arch are joined by " / ", so with both empty the separator is what remains.
    EXPECT_TRUE(env.drew(" / ")) << "no environment yet";

    env.state.env = parseJson(
        R"({"app_version":"1.2.0","platform":"windows","arch":"x64","device_id":"D1","device_name":"PC"})");
    env.state.bootstrapRunning = false;
    env.paint();
    for (const char* t : {"1.2.0", "windows / x64", "D1", "PC", "检查更新"})
        EXPECT_TRUE(env.drew(t)) << t;
}

TEST(AboutPage, DescriptionAndVersionLine) {
    struct Case {
        const char* name;
        const char* data;
        const char* want;
    };
    // A missing reply, missing content and content that is empty once converted to text all give
    // the same fallback line. Real content loses its tags and has its entities decoded, so "&amp;"
    // becomes "&".
    const Case cases[] = {
        {"no reply", "null", "发现好片，尽在掌中。"},
        {"no content", R"({})", "发现好片，尽在掌中。"},
        {"empty content", R"({"content":""})", "发现好片，尽在掌中。"},
        {"html", R"({"content":"<p>好片 &amp; 好剧</p>"})", "好片 & 好剧"},
        // The shell's html-to-text trims, so nothing but breaks reads as empty.
        {"only breaks", R"({"content":"<p></p>"})", "发现好片，尽在掌中。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pages::aboutDescription(parseJson(c.data)), c.want);
    }
    // No reply and no environment are set here, so the page shows the fallback description and a
    // version line with an empty version, "v · ".
    SettingsEnv env(PageKind::About);
    env.paint();
    for (const char* t : {"Lu", "Lumavo 桌面版", "v · ", "播放内核：mpv（GPLv2+）· 界面：Win32",
                          "发现好片，尽在掌中。"}) {
        EXPECT_TRUE(env.drew(t)) << t;
    }
    EXPECT_TRUE(env.painter.regions.empty());
    // The page starts at y 12 and moves the cursor on by 400.
    EXPECT_FLOAT_EQ(env.painter.cursorY, 12 + 400);
    const DrawOp* name = env.canvas.findText("Lumavo 桌面版");
    // The column is 560 wide and centred: (944 - 560) / 2 = 192, so the name starts at 420. At a
    // width of 400, below 560, it takes the whole content width instead.
    EXPECT_FLOAT_EQ(name->rect.x, 228 + (944 - 560) / 2.0f);
    env.paint(400);
    EXPECT_FLOAT_EQ(env.canvas.findText("Lumavo 桌面版")->rect.width, 400)
        << "as wide as the content";
}

}  // namespace
}  // namespace qv::canvastest
