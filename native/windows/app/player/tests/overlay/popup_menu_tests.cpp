// The popup menus: the quality options and their labels, the lists' rows
// and order, what choosing a row does (including the VIP prompt for a locked
// quality and the entries that cannot be chosen), the danmaku style panel's
// settings, and where the menus open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/player/overlay/popup_menus.h"
#include "native/windows/app/player/tests/overlay/overlay_env.h"

namespace qv::overlaytest {
namespace {

using canvas::DrawOp;
using canvas::rgb;
using player::PopupKind;

// The tests fill the program's state, either by setting app.playSources or by starting playback
// from a reply. They then click hit regions by group and index, or call the player's menu
// functions directly. Results are read from playerState(), the recorded canvas operations, the
// requests sent and the calls made on the windows. This state outlasts a single step, so the
// tables that choose a quality or use the VIP prompt call restart() for each case, and forget() or
// clear() drops earlier records just before the action under test. rowLabels() returns popupItems
// in stored order, whose indexes are those of the PopupRow regions.
struct Menus : OverlayTest {
    std::vector<std::string> rowLabels() {
        std::vector<std::string> out;
        for (const player::PopupMenuItem& i : player::playerState().popupItems)
            out.push_back(i.label);
        return out;
    }
};

// The button shows the description, else the title, else the bitrate, and the row adds the title
// when it says something different. Thus 蓝光 with 1080P gives "蓝光 1080P", while " 高清 " is trimmed,
// equals its title and appears once. A title used alone keeps its blanks, as " 标清 " shows. Either
// isvip or locked locks an entry.
TEST_F(Menus, QualityOptionLabels) {
    struct Case {
        const char* entry;
        const char* button;
        const char* row;
        bool locked;
    };
    const Case cases[] = {
        {R"({"description":"蓝光","title":"1080P","bitrate":1080})", "蓝光", "蓝光 1080P", false},
        {R"({"description":" 高清 ","title":"高清","bitrate":720})", "高清", "高清", false},
        {R"({"description":"","title":" 标清 ","bitrate":480})", " 标清 ", " 标清 ", false},
        {R"({"bitrate":360})", "360", "360", false},
        {R"({"title":"4K","bitrate":2160,"isvip":true})", "4K", "4K", true},
        {R"({"title":"原画","locked":true})", "原画", "原画", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Wrapping the entry in an array of its own makes it options[0].
        app.playSources = parseJson(std::string("[") + c.entry + "]");
        const auto options = player::buildQualityOptions();
        ASSERT_EQ(options.size(), 1u);
        EXPECT_EQ(options[0].buttonLabel, c.button);
        EXPECT_EQ(options[0].menuLabel, c.row);
        EXPECT_EQ(options[0].locked, c.locked);
    }
    // The same 4K entry was locked in the table, so the lock depends on the account as well as on
    // the entry.
    login(true);
    app.playSources = parseJson(R"([{"title":"4K","bitrate":2160,"isvip":true}])");
    EXPECT_FALSE(player::buildQualityOptions()[0].locked);
}

TEST_F(Menus, QualityListShowsTheLastEntryOnTop) {
    play(R"({"current_quality":1,"quality_urls":[
      {"url":"https://c.test/a","bitrate":2160,"title":"4K"},
      {"url":"https://c.test/b","bitrate":1080,"title":"1080P"},
      {"url":"https://c.test/c","bitrate":720,"title":"720P"}]})");
    click(OverlayGroup::Quality);
    ASSERT_EQ(player::playerState().popupKind, PopupKind::Quality);
    // The rows run against the reply's order: entries 0, 1, 2 land in rows 2, 1, 0. The current
    // entry, index 1 of three, is in the middle either way, so this list of labels is what proves
    // the reversal.
    EXPECT_EQ(rowLabels(), (std::vector<std::string>{"720P", "1080P", "4K"}));
    EXPECT_TRUE(player::playerState().popupItems[1].selected);
    // Painted with the quality layout: 36 DIP rows, at least 150 DIP wide.
    const player::OverlayHitRegion* row = region(OverlayGroup::PopupRow, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->height, 36);
    EXPECT_EQ(row->width, 150);
    // The selected row (the button's label comes first).
    EXPECT_EQ(canvas.texts().back()->text, "4K");
    const DrawOp* selected = nullptr;
    // Without a break the last match wins, which is the row and not the button's label of the same
    // text.
    for (const DrawOp* op : canvas.texts()) {
        if (op->text == "1080P") selected = op;
    }
    ASSERT_NE(selected, nullptr);
    // The quality list marks its selected row in this colour, the speed list in 0xFF4081.
    EXPECT_EQ(selected->brush.color, rgb(0xFFB700));
    EXPECT_TRUE(selected->bold);
}

TEST_F(Menus, ChoosingAQuality) {
    struct Case {
        const char* name;
        // Counts the entries in the reply's order, not the rows from the top: 1 is the 1080P
        // entry.
        int32_t index;
        double position;
        std::string request;  // the play-address request, "" none
        bool prompt;
    };
    const Case cases[] = {
        {"another quality, from the position", 1, 100, "\"q\":\"1080\"", false},
        {"early in the episode: no explicit start", 1, 2, "\"q\":\"1080\"", false},
        {"the current one does nothing", 0, 100, "", false},
        {"locked opens the prompt", 2, 100, "", true},
        {"no bitrate cannot be chosen", 3, 100, "", false},
        {"a local file is never offered", 4, 100, "", false},
        {"outside the list", 9, 100, "", false},
    };
    const char* addresses = R"({"current_quality":0,"quality_urls":[
      {"url":"https://c.test/480","bitrate":480,"title":"480P"},
      {"url":"https://c.test/1080","bitrate":1080,"title":"1080P"},
      {"url":"https://c.test/4k","bitrate":2160,"title":"4K","isvip":true},
      {"url":"https://c.test/x","title":"自动"},
      {"url":"file:///C:/Windows/win.ini","bitrate":720,"title":"720P"}]})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        play(addresses);
        // Choosing a quality asks for the address again, so the route needs a reply or no second
        // start would follow.
        core.routes["GET /play/12"] = playbacktest::ok(addresses);
        player::mpvProperties().timePos.store(c.position);
        forget();
        // The start made by play() stays in the record, so the test compares counts instead of
        // expecting an empty list.
        const size_t starts = backend.starts.size();
        player::selectQualityItem(c.index);
        settle();
        const auto plays = requestsTo("GET /play/");
        if (c.request.empty()) {
            // The streamed text is evaluated only when the expectation fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(plays.empty()) << plays.front();
            EXPECT_EQ(backend.starts.size(), starts);
        } else {
            ASSERT_EQ(plays.size(), 1u);
            // The blank after 12 keeps a longer id such as 121 from matching.
            EXPECT_EQ(plays[0].rfind("GET /play/12 ", 0), 0u) << plays[0];
            EXPECT_NE(plays[0].find(c.request), std::string::npos) << plays[0];
            ASSERT_EQ(backend.starts.size(), starts + 1);
            const bool explicitStart =
                backend.starts.back().commandLine.find("--start=") != std::string::npos;
            // Position 100 must reach mpv as --start=, position 2 must not.
            EXPECT_EQ(explicitStart, c.position > 3);
        }
        // Checked in each case, so the other refusals also show that they open no prompt.
        EXPECT_EQ(player::playerState().vipPromptOpen, c.prompt);
        if (c.prompt) {
            EXPECT_EQ(player::playerState().vipPromptLabel, "4K");
        }
    }
}

// One button serves both accounts: logged out it reads 登录 and opens the login dialog, logged in it
// reads 开通VIP and opens the VIP centre. Both close the prompt and bring the main window forward.
TEST_F(Menus, VipPromptActionLogsInOrOpensTheVipCentre) {
    for (bool loggedIn : {false, true}) {
        SCOPED_TRACE(loggedIn);
        restart();
        if (loggedIn) login();
        play(kVipAddresses);
        forget();
        click(OverlayGroup::Quality);
        // The 1080 entry (locked) is the middle row.
        click(OverlayGroup::PopupRow, 1);
        ASSERT_TRUE(player::playerState().vipPromptOpen);
        EXPECT_NE(canvas.findText(loggedIn ? "开通VIP" : "登录"), nullptr);
        EXPECT_NE(canvas.findText("蓝光 1080P"), nullptr);
        // Drops the calls made while playing and opening the menu, so acts() starts at the click
        // below.
        window.clear();
        click(OverlayGroup::VipAction);
        EXPECT_FALSE(player::playerState().vipPromptOpen);
        if (loggedIn) {
            EXPECT_EQ(acts(), (std::vector<std::string>{"vip centre", "main to front"}));
        } else {
            EXPECT_EQ(app.modal, ModalKind::Login);
            EXPECT_EQ(acts(), (std::vector<std::string>{"main to front"}));
        }
        EXPECT_TRUE(requestsTo("GET /play/").empty());
    }
}

// The rows go from fastest to slowest, and speed 1 is shown as 正常 instead of "1.0x". That makes it
// row 3, the one clicked at the end.
TEST_F(Menus, SpeedList) {
    play();
    player::playerState().speed = 1.25;
    paint();
    click(OverlayGroup::Speed);
    EXPECT_EQ(rowLabels(),
              (std::vector<std::string>{"2.0x", "1.5x", "1.25x", "正常", "0.75x", "0.5x"}));
    // The row, not the button's label drawn before it.
    const DrawOp* current = nullptr;
    for (const DrawOp* op : canvas.texts()) {
        if (op->text == "1.25x") current = op;
    }
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->bold);
    EXPECT_EQ(current->brush.color, rgb(0xFF4081));
    EXPECT_EQ(region(OverlayGroup::PopupRow, 0)->height, 32);
    click(OverlayGroup::PopupRow, 3);
    EXPECT_EQ(player::playerState().popupKind, PopupKind::None);
    EXPECT_EQ(sentCount(R"(["set_property","speed",1)"), 1);
    EXPECT_EQ(player::playerState().speed, 1);
}

TEST(FormatSpeed, WholeSpeedsKeepOneDecimal) {
    struct Case {
        double speed;
        const char* text;
    };
    for (const Case& c : {Case{2, "2.0x"}, Case{1, "1.0x"}, Case{1.25, "1.25x"},
                          Case{0.75, "0.75x"}, Case{1.5, "1.5x"}, Case{2.0004, "2.0x"}}) {
        EXPECT_EQ(player::formatSpeed(c.speed), c.text) << c.speed;
    }
}

TEST_F(Menus, StylePanelSavesFontSizeAndColour) {
    play();
    player::PlayerState& ps = player::playerState();
    ps.danmakuColorSpec = "  #ffffff ";
    click(OverlayGroup::DanmakuStyle);
    ASSERT_EQ(ps.popupKind, PopupKind::Style);
    // The stored white, blanks and case aside, marks the first swatch.
    int selectedOutlines = 0;
    for (const DrawOp* op : canvas.ofKind(DrawOp::Kind::StrokeRoundRect)) {
        // The comparison adds 0 or 1, so only outlines with both the highlight colour and a pen of
        // 2 are counted.
        selectedOutlines += op->color == rgb(0xFF4081) && op->pen == 2;
    }
    EXPECT_EQ(selectedOutlines, 1);
    // Lets pending work finish first, so that the count taken next moves only through the clicks
    // that follow.
    settle();
    const int before = saves();
    click(OverlayGroup::FontChip, 1);     // 22, the current size
    click(OverlayGroup::ColorSwatch, 0);  // white, the current colour
    settle();
    EXPECT_EQ(saves(), before);

    click(OverlayGroup::FontChip, 4);
    // The gradients begin at swatch 8, so 12 is the fifth of them. It is stored as text in the
    // same setting as a plain colour.
    click(OverlayGroup::ColorSwatch, 12);
    settle();
    EXPECT_EQ(ps.popupKind, PopupKind::Style);  // stays open
    EXPECT_EQ(ps.danmakuFontSize, 36);
    EXPECT_EQ(ps.danmakuColorSpec, "linear-gradient(90deg, #ff0000, #ffff00, #00ff00)");
    EXPECT_EQ(app.settings.member("danmaku_font_size").asInt(), 36);
    EXPECT_EQ(app.settings.member("danmaku_color").asString(), ps.danmakuColorSpec);
    // One save for each changed value; the two clicks are not merged.
    EXPECT_EQ(saves(), before + 2);
    click(OverlayGroup::DanmakuStyle);
    EXPECT_EQ(ps.popupKind, PopupKind::None);
}

TEST_F(Menus, StylePanelLayout) {
    play();
    click(OverlayGroup::DanmakuStyle);
    const player::OverlayHitRegion* panel = region(OverlayGroup::PopupPanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->width, 212);
    EXPECT_EQ(panel->height, 256);
    const player::OverlayHitRegion* chip = region(OverlayGroup::FontChip, 0);
    EXPECT_EQ(chip->width, 32);
    EXPECT_EQ(chip->x, panel->x + 14);
    const player::OverlayHitRegion* first = region(OverlayGroup::ColorSwatch, 0);
    const player::OverlayHitRegion* fifth = region(OverlayGroup::ColorSwatch, 4);
    const player::OverlayHitRegion* gradient = region(OverlayGroup::ColorSwatch, 8);
    EXPECT_EQ(first->width, 40);
    EXPECT_EQ(fifth->y, first->y + 32);
    // Swatches stand four to a row, so the eight plain ones fill two rows: 32 down to the second
    // plus its height of 24 makes the 56.
    EXPECT_EQ(gradient->y, first->y + 56 + 14 + 22);
    EXPECT_LE(region(OverlayGroup::ColorSwatch, 15)->y + 24, panel->y + panel->height);
}

// The 96 by 200 panel is aligned to the button's right edge and ends 6 above it, then is kept 4
// from the overlay's edges. A button at x 600 gives 600 + 48 - 96 = 552, one at x 10 gives -38 and
// so 4, and one at x 1270 gives 1222, limited to 1180.
TEST_F(Menus, MenusStayInsideTheOverlay) {
    struct Case {
        const char* name;
        player::RectF anchor;
        float x, y;
    };
    const Case cases[] = {
        {"above its button, right edges aligned", {600, 678, 48, 34}, 600 + 48 - 96, 678 - 6 - 200},
        {"near the left edge", {10, 678, 48, 34}, 4, 678 - 6 - 200},
        {"near the top", {600, 100, 48, 34}, 600 + 48 - 96, 4},
        {"past the right edge", {1270, 678, 48, 34}, 1280 - 96 - 4, 678 - 6 - 200},
    };
    play();
    click(OverlayGroup::Speed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player::PlayerState& ps = player::playerState();
        canvas.ops.clear();
        // Emptied so that region() can find only the panel painted for this anchor.
        ps.overlayRegions.clear();
        ps.speedAnchor = c.anchor;
        // Called directly, because the anchor is set by hand and the layout of the button row must
        // play no part.
        player::paintPopupMenu(canvas, width, height, 1);
        const player::OverlayHitRegion* panel = region(OverlayGroup::PopupPanel);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->x, c.x);
        EXPECT_EQ(panel->y, c.y);
    }
}

}  // namespace
}  // namespace qv::overlaytest
