// The main window's layers through a recording canvas: where the sidebar,
// the header, the start screens, the mini-player bar, the suggestions and the
// user menu draw, and the regions a click then lands in; and what a wheel
// step repaints when it moves the kept frame.
#include "native/windows/app/shell/program/main_paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/hit_regions.h"
#include "native/windows/app/canvas/toolkit/recording_canvas.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/tests/fakes/app_state_env.h"
#include "native/windows/app/shell/program/program_objects.h"

namespace qv {
namespace {

using canvas::Action;
using canvas::ActionKind;
using canvas::DrawOp;
using canvas::HitRegion;
using canvas::PagePainter;
using canvas::RecordingCanvas;
using canvas::RecordingClip;
using canvas::Rect;

// The starting state for the tests below: a 1280 x 800 window at scale 1 whose state is still
// connecting, so a plain paint() shows the start screen. Tests that want a real page set ready and
// clear connecting first. Width and height are in pixels, which is why tests at another scale
// multiply them themselves.
struct PaintEnv : shelltest::AppStateEnvWith<FreshProgram> {
    RecordingCanvas canvas;
    RecordingClip clip{canvas};
    float width = 1280, height = 800;

    PaintEnv() {
        state.ready = false;
        state.connecting = true;
    }

    // Paints one whole frame from the current state. The paint also writes to the state (scroll
    // offsets, the hovered index, the search box's rect, even the modal), so a second call starts
    // from what the first one left.
    void paint(const std::optional<canvas::PageImage>& logo = std::nullopt) {
        // Without this, texts and fills of the previous frame would still be found and counted.
        // The clip's record is not reset here, so clip.set is not limited to the latest frame.
        canvas.ops.clear();
        PagePainter p(canvas, state);
        p.mouseX = static_cast<float>(state.mouseX);
        p.mouseY = static_cast<float>(state.mouseY);
        paintMainWindow(p, clip, width, height, logo);
    }
    // Looks the id up in the list that the last paint filled and returns the first match, or null
    // if that frame has no such region. The pointer goes into that shared list: copy what you need
    // before painting again.
    const HitRegion* region(int32_t id) const {
        for (const HitRegion& r : canvas::hitRegions()) {
            if (r.id == id) return &r;
        }
        return nullptr;
    }
    // Fills of exactly this rect and colour.
    int fills(const Rect& r, canvas::Color c) const {
        // Rects and colours are compared exactly, without tolerance, so an expected rect must be
        // computed as the painter computes it. The count, rather than a yes or no, also catches a
        // fill that is drawn twice.
        int n = 0;
        for (const DrawOp& op : canvas.ops) {
            n += op.kind == DrawOp::Kind::FillRoundRect && op.rect == r && op.brush.color == c;
        }
        return n;
    }
};

// These constants hold the channels as alpha, blue, green, red, from the high byte down: #242A3A
// becomes 3a, 2a, 24 after the alpha. Writing a web colour in its usual order would swap red and
// blue.
constexpr canvas::Color kHoverFill = 0xff3a2a24;     // #242A3A
constexpr canvas::Color kSelectedFill = 0x248140ff;  // #FF4081, alpha 0x24
constexpr canvas::Color kPink = 0xff8140ff;

TEST(SidebarTable, RoutesAndTheirEntries) {
    struct Case {
        int32_t index;
        const char* key;
    };
    // A key is the page kind's number, its text parameter and its id, joined by colons, so
    // "1:tv:0" is the channel page for tv. The last two cases lie outside the table, one past its
    // end and one before its start, and both fall back to the home route.
    const Case cases[] = {{0, "0::0"},        {1, "1:movie:0"}, {2, "1:tv:0"}, {3, "1:anime:0"},
                          {4, "1:variety:0"}, {5, "2::0"},      {6, "5::0"},   {7, "7::0"},
                          {8, "8::0"},        {9, "9::0"},      {10, "10::0"}, {11, "11::0"},
                          {12, "12::0"},      {13, "14::0"},    {14, "0::0"},  {-1, "0::0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(sidebarRoute(c.index).key(), c.key);
    }
}

TEST(SidebarTable, SelectedEntryOfEachPage) {
    struct Case {
        const char* name;
        Route route;
        int32_t want;  // -1: none
    };
    // The playlist detail expects entry 6, so a page opened from a list keeps that list's entry
    // lit. A channel is matched by its text too: "sports" has no entry, and none may light up
    // merely because the page kind fits.
    const Case cases[] = {
        {"home", {PageKind::Home, "", 0}, 0},
        {"tv channel", {PageKind::Channel, "tv", 0}, 2},
        {"unknown channel", {PageKind::Channel, "sports", 0}, -1},
        {"playlist detail", {PageKind::PlaylistDetail, "", 9}, 6},
        {"recharge", {PageKind::Recharge, "", 0}, 12},
        {"settings", {PageKind::Settings, "", 0}, 13},
        {"search", {PageKind::Search, "x", 0}, -1},
        {"detail", {PageKind::Detail, "", 5}, -1},
        {"about", {PageKind::About, "", 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t selected = -1;
        // The loop goes through all the entries instead of stopping at the first hit, since a
        // second selected entry has to fail the test.
        for (int32_t i = 0; i < kSidebarEntries; ++i) {
            if (sidebarEntrySelected(i, c.route)) {
                EXPECT_EQ(selected, -1) << "one entry at most";
                selected = i;
            }
        }
        EXPECT_EQ(selected, c.want);
    }
}

TEST(MainPaint, SidebarEntriesAndSectionsAtTwoScales) {
    struct Case {
        float scale;
        std::vector<float> tops;  // entries 0, 5, 6, 9, 13
    };
    // Entries are 38 DIP apart and a section heading adds 32. Entry 5 is at 84 + 5 * 38 = 274,
    // entry 6 at 274 + 38 + 32 = 344, entry 9 at 344 + 3 * 38 + 32 = 490 and entry 13 at 490 + 4 *
    // 38 = 642. The second row is the first times 1.5.
    const Case cases[] = {
        {1.0f, {84, 274, 344, 490, 642}},
        {1.5f, {126, 411, 516, 735, 963}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        PaintEnv env;
        env.state.scale = c.scale;
        env.width = 1280 * c.scale;
        env.height = 1100 * c.scale;
        env.paint();
        EXPECT_EQ(env.fills(Rect{0, 0, 200 * c.scale, env.height}, 0xff231a16), 1)
            << "the sidebar is 200 DIP wide";
        const int32_t entries[] = {0, 5, 6, 9, 13};
        for (std::size_t k = 0; k < 5; ++k) {
            // Region ids of the sidebar start at 10, while the action carries the bare entry
            // index; the two must not be mixed up.
            const HitRegion* r = env.region(10 + entries[k]);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->rect, (Rect{10 * c.scale, c.tops[k], 180 * c.scale, 36 * c.scale}));
            EXPECT_EQ(r->action, Action(ActionKind::NavItem, entries[k]));
        }
        const DrawOp* community = env.canvas.findText("社区");
        ASSERT_NE(community, nullptr);
        // Entry 5 starts at 274, the next slot would be at 312, and the heading's text sits 10 DIP
        // into it.
        EXPECT_EQ(community->rect.y, 322 * c.scale);
        ASSERT_NE(env.canvas.findText("我的"), nullptr);
    }
}

TEST(MainPaint, SelectedAndHoveredEntries) {
    PaintEnv env;
    env.state.route = Route{PageKind::Channel, "anime", 0};
    env.state.mouseX = 20;
    // Entry 1 covers y 122 to 158 and entry 3, the selected one, starts at 84 + 3 * 38 = 198, so
    // the hovered and the selected fill can be told apart by their rects.
    env.state.mouseY = 130;  // over entry 1
    env.paint();
    EXPECT_EQ(env.fills(Rect{10, 198, 180, 36}, kSelectedFill), 1) << "动漫 selected";
    EXPECT_EQ(env.fills(Rect{10, 122, 180, 36}, kHoverFill), 1) << "电影 hovered";
    const DrawOp* label = env.canvas.findText("动漫");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->bold);
    EXPECT_EQ(label->brush.color, kPink);
    // hoverIndex is a position in the list of hit regions, not a region id. It has to be looked up
    // in the list of the same frame, as the next line does, because another frame may order its
    // regions differently.
    EXPECT_EQ(env.state.hoverIndex, canvas::hitTest(20, 130));
    EXPECT_EQ(canvas::hitRegions()[static_cast<std::size_t>(env.state.hoverIndex)].id,
              regions::kSidebar[1]);

    // The mouse stays over entry 1, so the missing hover fill comes from the dialog alone.
    env.state.modal = ModalKind::Confirm;
    env.paint();
    EXPECT_EQ(env.fills(Rect{10, 122, 180, 36}, kHoverFill), 0) << "no hover under a dialog";
    for (const HitRegion& r : canvas::hitRegions()) {
        EXPECT_FALSE(r.id >= regions::kSidebar.first && r.id < regions::kSidebar.end())
            << "the dialog took the clicks";
    }
}

TEST(MainPaint, LogoOrItsName) {
    PaintEnv env;
    env.paint();
    const DrawOp* name = env.canvas.findText("Lumavo");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->rect, (Rect{18, 24, 176, 40}));

    // The expected width follows from the picture's 200 x 100: at a height of 46 it is 46 * 200 /
    // 100 = 92.
    canvas::PageImage logo{&env, 200, 100};
    env.paint(logo);
    EXPECT_EQ(env.canvas.findText("Lumavo"), nullptr);
    auto images = env.canvas.ofKind(DrawOp::Kind::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->rect, (Rect{18, 22, 92, 46})) << "46 high, aspect kept";
}

TEST(MainPaint, VersionLabelFromTheCoreEnvironment) {
    PaintEnv env;
    env.paint();
    // Without an environment there is no version to show, and a bare "v" must not appear either.
    // Any text that starts with that letter fails here, so a new start-screen text beginning with
    // a small v would break this check.
    for (const DrawOp* t : env.canvas.texts()) EXPECT_NE(t->text.substr(0, 1), "v");
    env.state.env = parseJson(R"({"app_version":"1.0.6"})");
    env.paint();
    const DrawOp* label = env.canvas.findText("v1.0.6");
    ASSERT_NE(label, nullptr);
    // The label hangs from the window's bottom edge, 28 above it: 800 - 28 = 772.
    EXPECT_EQ(label->rect, (Rect{20, 772, 170, 16}));
}

TEST(MainPaint, HeaderRightPartByLogin) {
    struct Case {
        const char* name;
        const char* auth;
        std::optional<Rect> vipButton;
        std::optional<Rect> chip;
        std::optional<Rect> login;
    };
    // "小明" measures 26 at 13 px: the name box is 34 wide.
    const Case cases[] = {
        {"logged out", "null", std::nullopt, std::nullopt, Rect{1152, 13, 110, 30}},
        {"member", R"({"token":"t","user_id":3,"nickname":"小明"})", Rect{1170, 13, 92, 30},
         Rect{1088, 10, 70, 36}, std::nullopt},
        {"VIP", R"({"token":"t","user_id":3,"nickname":"小明","is_vip":true})", std::nullopt,
         Rect{1152, 10, 110, 36}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintEnv env;
        env.state.auth = parseJson(c.auth);
        env.paint();
        const HitRegion* vip = env.region(4);
        const HitRegion* chip = env.region(5);
        const HitRegion* login = env.region(6);
        // These three assertions also guard the blocks below: once they pass, a region that was
        // found has an expected rect, so dereferencing the optional is valid.
        ASSERT_EQ(vip != nullptr, c.vipButton.has_value());
        ASSERT_EQ(chip != nullptr, c.chip.has_value());
        ASSERT_EQ(login != nullptr, c.login.has_value());
        if (vip) {
            EXPECT_EQ(vip->rect, *c.vipButton);
            EXPECT_EQ(vip->action, Action(ActionKind::NavItem, 12));
        }
        if (chip) {
            EXPECT_EQ(chip->rect, *c.chip);
        }
        if (login) {
            EXPECT_EQ(login->rect, *c.login);
        }
        // The expectation hangs on the case's name, so renaming the "VIP" case changes what is
        // tested.
        EXPECT_EQ(env.canvas.findText("VIP") != nullptr, std::string(c.name) == "VIP");
    }
}

TEST(MainPaint, BackAndForwardOnlyWithHistory) {
    PaintEnv env;
    env.paint();
    EXPECT_EQ(env.region(1), nullptr);
    EXPECT_EQ(env.region(2), nullptr);
    // One route on the back stack is enough for the back button; the forward button depends on its
    // own stack, which stays empty here.
    env.state.backStack.push_back(Route{});
    env.paint();
    ASSERT_NE(env.region(1), nullptr);
    EXPECT_EQ(env.region(1)->rect, (Rect{218, 13, 30, 30}));
    EXPECT_EQ(env.region(2), nullptr);
    // The search box's rect is an output of painting, kept in the state. The suggestion list is
    // placed below this box.
    ASSERT_NE(env.state.searchBoxRect.width, 0);
    EXPECT_EQ(env.state.searchBoxRect, (Rect{302, 11, 380, 34}));
}

TEST(MainPaint, ConnectingThenFailureScreen) {
    PaintEnv env;
    env.paint();
    const DrawOp* connecting = env.canvas.findText("正在连接服务器…");
    ASSERT_NE(connecting, nullptr);
    // The text spans the content area less 28 on either side: from 200 + 28 = 228, and 1080 - 56 =
    // 1024 wide.
    EXPECT_EQ(connecting->rect, (Rect{228, 244, 1024, 30}));
    EXPECT_EQ(env.region(7), nullptr);

    env.state.connecting = false;
    env.state.bootstrapError = "入口获取配置失败: timeout";
    env.paint();
    EXPECT_EQ(env.canvas.findText("正在连接服务器…"), nullptr);
    ASSERT_NE(env.canvas.findText("连接失败"), nullptr);
    const DrawOp* error = env.canvas.findText("入口获取配置失败: timeout");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->wrap);
    const HitRegion* retry = env.region(7);
    const HitRegion* network = env.region(8);
    ASSERT_NE(retry, nullptr);
    ASSERT_NE(network, nullptr);
    // Two buttons of 88 with a gap of 12 make 188, centred on the content's middle at 200 + 1080 /
    // 2 = 740: the first starts at 740 - 94 = 646 and the second at 646 + 88 + 12 = 746.
    EXPECT_EQ(retry->rect, (Rect{646, 304, 88, 36}));
    EXPECT_EQ(retry->action, Action(ActionKind::Retry));
    EXPECT_EQ(network->rect, (Rect{746, 304, 88, 36}));
    EXPECT_EQ(network->action, Action(ActionKind::NavItem, 13));
    // paint() does not reset the clip's record, so this is the total for both frames of the test.
    // The last entry is the content area: right of the 200 wide sidebar and below the 56 high
    // header, thus 1280 - 200 by 800 - 56.
    ASSERT_EQ(env.clip.set.size(), 2u);
    EXPECT_EQ(env.clip.set.back(), (Rect{200, 56, 1080, 744}));
}

TEST(MainPaint, ScrollIsPulledBackToThePagesEnd) {
    struct Case {
        const char* name;
        float height;
        int32_t stored, want;
    };
    // The failure screen ends at 300 DIP: the content is 324 high.
    const Case cases[] = {
        {"view taller than the content", 800, 5000, 0},
        {"short window", 300, 5000, 96},
        {"within range stays", 300, 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintEnv env;
        env.height = c.height;
        env.state.connecting = false;
        env.state.bootstrapError = "x";
        // "0::0" is the key of the home route, which a fresh state starts on. Offsets are stored
        // by route key, and the paint writes the corrected value back under the same key.
        env.state.scrollOffsets["0::0"] = c.stored;
        env.paint();
        EXPECT_EQ(env.state.scrollOffsets["0::0"], c.want);
    }
}

// A page still waiting for its data is short only for now: the user's place
// is kept for when it arrives.
TEST(MainPaint, ScrollOfAPageThatAwaitsItsDataIsLeftAlone) {
    struct Case {
        const char* name;
        bool pageLoading, commentsLoading;
        int32_t want;
    };
    // An empty page has nothing to scroll, so 600 would be pulled back to 0. Either flag on its
    // own must prevent that, otherwise a reload would lose the place during the first frame drawn
    // before the reply.
    const Case cases[] = {
        {"main reply outstanding", true, false, 600},
        {"comment page outstanding", false, true, 600},
        {"everything there", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintEnv env;
        env.state.ready = true;
        env.state.connecting = false;
        env.state.route = Route{PageKind::Search, "", 0};  // an empty page
        env.state.page.pageLoading = c.pageLoading;
        env.state.page.commentsLoading = c.commentsLoading;
        env.state.scrollOffsets["3::0"] = 600;
        env.paint();
        EXPECT_EQ(env.state.scrollOffsets["3::0"], c.want);
    }
}

TEST(MainPaint, MiniPlayerBar) {
    PaintEnv env;
    env.state.playbackOpen = true;
    env.state.playing = true;
    env.state.playerTitle = "第一集";
    env.state.position = 30;
    env.state.duration = 120;
    env.paint();
    EXPECT_EQ(env.fills(Rect{200, 744, 1080, 56}, 0xff231a16), 1);
    // The progress line is the bar's width times position over duration: 1080 * 30 / 120 = 270.
    // The bar itself is 56 high and so starts at 800 - 56 = 744.
    EXPECT_EQ(env.fills(Rect{200, 744, 270, 2}, kPink), 1) << "a quarter played";
    const DrawOp* time = env.canvas.findText(formatDuration(30) + " / " + formatDuration(120));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->rect, (Rect{258, 772, 200, 16}));
    struct Want {
        int32_t id;
        Rect rect;
        ActionKind kind;
    };
    const Want wants[] = {{30, {1030, 756, 32, 32}, ActionKind::MiniTogglePause},
                          {31, {1080, 757, 96, 30}, ActionKind::MiniShowPlayer},
                          {32, {1232, 760, 24, 24}, ActionKind::MiniClosePlayer}};
    for (const Want& w : wants) {
        SCOPED_TRACE(w.id);
        const HitRegion* r = env.region(w.id);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->rect, w.rect);
        EXPECT_EQ(r->action.kind, w.kind);
    }
    // The content area is shortened by the bar: 744 - 56 = 688.
    EXPECT_EQ(env.clip.set.back(), (Rect{200, 56, 1080, 688})) << "the page stops above the bar";

    // The position stays at 30, so a plain division would give infinity here. The line is still
    // drawn once, with a width of exactly 0.
    env.state.duration = 0;
    env.paint();
    EXPECT_EQ(env.fills(Rect{200, 744, 0, 2}, kPink), 1) << "no duration, no progress";
}

TEST(MainPaint, SuggestionsHangUnderTheSearchBoxAtAnyScale) {
    PaintEnv env;
    env.state.scale = 1.5f;
    env.width = 1920;
    env.height = 1200;
    env.state.suggestionsOpen = true;
    env.state.suggestions = {"流浪地球", "流浪地球2"};
    env.paint();
    const HitRegion* first = env.region(200);
    const HitRegion* second = env.region(201);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // In DIP the list starts 6 inside the search box, at 302 + 6 = 308, and 12 below its end, at
    // 11 + 34 + 12 = 57; it is 380 - 12 = 368 wide with rows of 32. Times 1.5 this gives 462,
    // 85.5, 552 and 48. The half pixel is kept, not rounded.
    EXPECT_EQ(first->rect, (Rect{462, 85.5f, 552, 48}));
    EXPECT_EQ(second->rect.y, 85.5f + 48);
    // The action carries the row's index into the suggestions, and the region id is 200 plus that
    // index.
    EXPECT_EQ(second->action, Action(ActionKind::Suggest, 1));

    // The suggestions are still open in the state; the dialog hides them without closing them.
    env.state.modal = ModalKind::Login;
    env.paint();
    EXPECT_EQ(env.canvas.findText("流浪地球"), nullptr) << "hidden under a dialog";
}

TEST(MainPaint, UserMenuClosesOnAnyClickOutsideItsEntries) {
    PaintEnv env;
    env.state.auth = parseJson(R"({"token":"t","user_id":3,"nickname":"小明"})");
    env.state.userMenuOpen = true;
    env.paint();
    const HitRegion* backdrop = env.region(40);
    ASSERT_NE(backdrop, nullptr);
    // The backdrop covers the whole window, sidebar and header included, so a click anywhere
    // beside the menu reaches it and not the page.
    EXPECT_EQ(backdrop->rect, (Rect{0, 0, 1280, 800}));
    // The order of the menu differs from the order of the sidebar entries it leads to: 11 and 12
    // come before 9 and 10. Logging out is an action of its own and not a navigation.
    const Action wants[] = {Action(ActionKind::NavItem, 11), Action(ActionKind::NavItem, 12),
                            Action(ActionKind::NavItem, 9), Action(ActionKind::NavItem, 10),
                            Action(ActionKind::Logout)};
    for (int32_t j = 0; j < 5; ++j) {
        SCOPED_TRACE(j);
        const HitRegion* entry = env.region(50 + j);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->rect, (Rect{1106, 64 + 34.0f * static_cast<float>(j), 148, 32}));
        EXPECT_EQ(entry->action, wants[j]);
        // The point lies in the entry and in the backdrop at once, and the entry has to win. Entry
        // j covers y from 64 + 34j to 96 + 34j, so 70 + 34j is 6 below its top.
        int32_t hit = canvas::hitTest(1110, 70 + 34 * j);
        EXPECT_EQ(canvas::hitRegions()[static_cast<std::size_t>(hit)].id, 50 + j);
    }
    // Sidebar entry 0 covers y 84 to 120, so its own region would take this point if the backdrop
    // did not lie over it.
    int32_t elsewhere = canvas::hitTest(20, 90);  // over the sidebar's first entry
    EXPECT_EQ(canvas::hitRegions()[static_cast<std::size_t>(elsewhere)].id, 40);
    EXPECT_EQ(env.canvas.findText("退出登录")->brush.color, 0xff5f5aff);
}

TEST(MainPaint, AForcedUpdateImposesItsDialogOnEveryPaint) {
    PaintEnv env;
    env.state.env = parseJson(R"({"app_version":"1.0.0"})");
    env.state.update = parseJson(R"({"version":"1.2.0","must":1})");
    // Another dialog is already open. The paint replaces it in the state, so closing or switching
    // the dialog does not get past a forced update: the next frame puts it back.
    env.state.modal = ModalKind::Login;
    env.paint();
    EXPECT_EQ(env.state.modal, ModalKind::Update);

    // A running installation imposes the dialog by itself, without any update data in the state.
    PaintEnv installing;
    installing.state.updateInstalling = true;
    installing.paint();
    EXPECT_EQ(installing.state.modal, ModalKind::Update);
}

TEST(LoginDialogRepaint, OnlyAClipWellInsideTheDialog) {
    struct Case {
        const char* name;
        LoginMode mode;
        Rect clip;
        bool clipEmpty;
        bool want;
    };
    // Login mode box: (426, 225, 428, 350); 16 in: x 442..838, y 241..559.
    const Case cases[] = {
        {"a field inside", LoginMode::Login, {450, 300, 300, 40}, false, true},
        {"the inner edges", LoginMode::Login, {442, 241, 396, 318}, false, true},
        {"one pixel too far left", LoginMode::Login, {441, 300, 100, 40}, false, false},
        {"past the bottom", LoginMode::Login, {450, 540, 100, 40}, false, false},
        {"empty clip", LoginMode::Login, {450, 300, 100, 40}, true, false},
        {"register box is taller", LoginMode::Register, {450, 160, 100, 40}, false, true},
        {"above the login box", LoginMode::Login, {450, 160, 100, 40}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintEnv env;
        env.state.modal = ModalKind::Login;
        env.state.loginMode = c.mode;
        // No frame is painted before the question: the answer comes from the state, the clip and
        // the window's size alone.
        EXPECT_EQ(paintsLoginDialogOnly(env.state, c.clip, c.clipEmpty, 1280, 800), c.want);
    }
    PaintEnv other;
    other.state.modal = ModalKind::Confirm;
    EXPECT_FALSE(paintsLoginDialogOnly(other.state, Rect{450, 300, 10, 10}, false, 1280, 800));
    PaintEnv installing;
    installing.state.modal = ModalKind::Login;
    // An installation in progress will turn this dialog into the update dialog at the next paint,
    // so repainting the login dialog alone would be wrong.
    installing.state.updateInstalling = true;
    EXPECT_FALSE(paintsLoginDialogOnly(installing.state, Rect{450, 300, 10, 10}, false, 1280, 800));
    // Centring would put the box at (300 - 454) / 2 = -77, above the window, so the minimum of 24
    // takes over and the lower part runs past the bottom instead.
    EXPECT_EQ(loginDialogBox(LoginMode::Reset, 1280, 300, 1), (Rect{426, 24, 428, 454}))
        << "never closer than 24 DIP to the top";
}

// ---- hover looks against what a hover repaints ----------------------------------------------

// An operation as text, so that two paints can be compared as multisets.
std::string describe(const DrawOp& op) {
    // Two operations count as the same when their texts match, so a field left out here would hide
    // a hover change in that field. When DrawOp or IconPart gains a field that affects pixels, add
    // it. Numbers print with the stream's six significant digits, and smaller differences count as
    // none.
    std::ostringstream o;
    auto rect = [&o](const Rect& r) {
        o << r.x << ',' << r.y << ',' << r.width << ',' << r.height << ';';
    };
    o << static_cast<int>(op.kind) << ';';
    rect(op.rect);
    o << static_cast<int>(op.brush.kind) << ',' << op.brush.color << ',' << op.brush.start << ','
      << op.brush.end << ',' << op.brush.middle << ',' << static_cast<int>(op.brush.mode) << ';';
    rect(op.brush.area);
    o << op.color << ';' << op.radius << ';' << op.pen << ';' << op.text << ';' << op.size << ';'
      << op.align << op.bold << op.wrap << ';' << static_cast<int>(op.glyph) << ';';
    rect(op.clip);
    o << op.image << ';';
    for (const canvas::IconPart& part : op.icon) {
        o << static_cast<int>(part.kind) << ',' << part.a.x << ',' << part.a.y << ',' << part.b.x
          << ',' << part.b.y << ',' << part.startAngle << ',' << part.sweep << ',';
        rect(part.box);
        for (const auto& pt : part.polygon) o << pt.x << ',' << pt.y << ',';
    }
    return o.str();
}

// Where an operation can put pixels.
Rect bounds(const DrawOp& op) {
    // The extent of an icon is taken from its parts, starting from an inverted box that the first
    // point replaces. Half the pen's width is added on every side, since a line spreads equally to
    // both sides of its path: one from x 10 to 20 with a pen of 2 covers 9 to 21.
    if (op.kind == DrawOp::Kind::Icon && !op.icon.empty()) {
        float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
        auto add = [&](float x, float y) {
            l = std::min(l, x);
            t = std::min(t, y);
            r = std::max(r, x);
            b = std::max(b, y);
        };
        using Part = canvas::IconPart::Kind;
        for (const canvas::IconPart& part : op.icon) {
            if (part.kind == Part::Line) {
                add(part.a.x, part.a.y);
                add(part.b.x, part.b.y);
            } else if (part.kind == Part::FilledPolygon) {
                for (const auto& pt : part.polygon) add(pt.x, pt.y);
            } else {
                // Other parts count with their full box, even where an arc sweeps a fraction of
                // it. This may overstate the pixels but does not miss any of the path.
                add(part.box.x, part.box.y);
                add(part.box.x + part.box.width, part.box.y + part.box.height);
            }
        }
        const float g = op.pen / 2;
        return Rect{l - g, t - g, r - l + 2 * g, b - t + 2 * g};
    }
    if (op.kind == DrawOp::Kind::StrokeRoundRect) {
        const float g = op.pen / 2;
        return Rect{op.rect.x - g, op.rect.y - g, op.rect.width + 2 * g, op.rect.height + 2 * g};
    }
    return op.rect;
}

// Whether what r covers of the window lies in box (pixels past the window's
// edges are never seen; regions are cut at them).
bool inside(const Rect& r, const canvas::PixelRect& box, float width, float height) {
    // The rect is cut to the window before comparing. If nothing is left, as for a card scrolled
    // wholly out of view, it passes whatever the box is. A rect from x -5 to 20 in a box that
    // starts at 0 passes too.
    const float left = std::max(r.x, 0.0f), top = std::max(r.y, 0.0f);
    const float right = std::min(r.x + r.width, width), bottom = std::min(r.y + r.height, height);
    if (right <= left || bottom <= top) return true;
    return left >= static_cast<float>(box.left) && top >= static_cast<float>(box.top) &&
           right <= static_cast<float>(box.right) && bottom <= static_cast<float>(box.bottom);
}

// Fills the favourites page with 12 entries of a reported 40, so that the total is larger than the
// list at hand. The auth value is not touched, which leaves the header in its logged-out form.
void enterFavourites(AppState& s) {
    s.ready = true;
    s.connecting = false;
    s.route = Route{PageKind::Favorites, "", 0};
    std::string list = "{\"total\":40,\"list\":[";
    for (int i = 0; i < 12; ++i) {
        if (i > 0) list += ",";
        list += "{\"id\":" + std::to_string(100 + i) + ",\"title\":\"影片 " + std::to_string(i) +
                "\",\"cover\":\"\",\"year\":2024,\"rating\":\"8.1\"}";
    }
    s.page.data1 = parseJson(list + "]}");
    s.page.pageTotal = 40;
}

void enterFavouritesLoggedIn(AppState& s) {
    enterFavourites(s);
    s.auth = parseJson(R"({"token":"t","user_id":3,"nickname":"小明"})");
    // With a route on each stack both header arrows are active, so the hover test reaches them as
    // well.
    s.backStack.push_back(Route{PageKind::Home, "", 0});
    s.forwardStack.push_back(Route{PageKind::History, "", 0});
}

// Builds a home page with a carousel, a ranking of 10 and one module of 12 films. The first slide
// is written out separately and is there even for slides = 0; the loop adds the others from number
// 2 on. Every third film is marked as VIP, so cards with and without that mark are both painted.
void enterHomeWithSlides(AppState& s, int slides) {
    s.ready = true;
    s.connecting = false;
    s.route = Route{PageKind::Home, "", 0};
    std::string hot, vods;
    for (int i = 0; i < 10; ++i) {
        if (i > 0) hot += ",";
        hot += "{\"id\":" + std::to_string(300 + i) + ",\"title\":\"热播 " + std::to_string(i) +
               "\",\"cover\":\"\",\"year\":2024,\"tags\":[\"剧情\"],\"rating\":9.1}";
    }
    for (int i = 0; i < 12; ++i) {
        if (i > 0) vods += ",";
        vods += "{\"id\":" + std::to_string(400 + i) + ",\"title\":\"影片 " + std::to_string(i) +
                "\",\"cover\":\"\",\"is_vip\":" + (i % 3 == 0 ? "1" : "0") +
                ",\"tags\":[\"4K\"],\"classify_id\":2,\"updated_episodes\":12,\"vod_total\":24}";
    }
    std::string carousel =
        "{\"movie_id\":2000,\"movie_name\":\"推荐\",\"cover\":\"\","
        "\"promo_text\":\"独播\",\"description\":\"简介\",\"rating\":8.6}";
    // These slides lack the promotional text and the description that the first one has, so the
    // carousel is laid out with and without them.
    for (int i = 1; i < slides; ++i) {
        carousel += ",{\"movie_id\":" + std::to_string(2000 + i) + ",\"movie_name\":\"推荐 " +
                    std::to_string(i + 1) + "\",\"cover\":\"\",\"rating\":8.0}";
    }
    s.page.data1 =
        parseJson("{\"carousel_items\":[" + carousel + "],\"ranking_items\":[" + hot +
                  "],\"home_modules\":[{\"module_name\":\"模块\",\"vods\":[" + vods + "]}]}");
}

void enterHome(AppState& s) { enterHomeWithSlides(s, 2); }

// Three slides two at a time: two positions, so arrows over both slides.
void enterHomeTwoUp(AppState& s) { enterHomeWithSlides(s, 3); }

// The common start of the logged-in pages: it sets up the route and the login but no page data. A
// caller adds its data afterwards.
void enterPage(AppState& s, PageKind kind) {
    s.ready = true;
    s.connecting = false;
    s.route = Route{kind, "", 0};
    s.auth = parseJson(R"({"token":"t","user_id":3,"nickname":"小明"})");
}

void enterSearch(AppState& s) {
    enterPage(s, PageKind::Search);
    s.searchHistory = {"星河", "长夜"};
    // The list mixes an object with a keyword and plain strings, and the page has to cope with
    // both forms.
    s.page.data2 = parseJson(R"([{"keyword":"长夜将明"},"风之旅人","第三"])");
}

void enterHistory(AppState& s) {
    enterPage(s, PageKind::History);
    s.page.data1 = parseJson(
        R"({"records":[{"vod_id":102,"episode":3,"position":700,"update_time":"2025-03-01 10:00:00",)"
        R"("vod":{"vod_name":"长夜将明","vod_pic":""}},{"vod_id":103,"episode":1,"position":70,)"
        R"("update_time":"2025-03-02 10:00:00","vod":{"vod_name":"远方","vod_pic":""}}],"total":2})");
}

void enterAccount(AppState& s) {
    enterPage(s, PageKind::Account);
    s.page.data1 = parseJson(
        R"({"favorite_count":3,"watch_seconds":5400,"rating_count":2,"request_count":1})");
    s.page.data2 = parseJson(
        R"([{"type":"rating","title":"星际","extra":9,"vod_id":5,"time":"2026-01-02 03:04:05"}])");
    // The second record has no episode, so a card without one is painted too.
    s.page.data3 =
        parseJson(R"([{"vod_id":5,"title":"星际","episode":2},{"vod_id":6,"title":"远方"}])");
}

void enterVip(AppState& s) {
    enterPage(s, PageKind::Vip);
    s.page.data1 = parseJson(
        R"([{"id":3,"name":"黄金会员","priceMonth":30,"priceQuarter":80,"price_half_year":150,)"
        R"("priceYear":300,"priceForever":999}])");
    s.page.data2 = parseJson(
        R"([{"order_id":"A1","amount":30,"status":1,"create_time":"2026-01-02 03:04:05"}])");
}

void enterRecharge(AppState& s) { enterPage(s, PageKind::Recharge); }

void enterSettings(AppState& s) { enterPage(s, PageKind::Settings); }

void enterFilter(AppState& s) {
    enterPage(s, PageKind::Filter);
    s.page.data3 = parseJson(R"({"classifys":[{"id":1,"name":"电影"},{"id":2,"name":"剧集"}],)"
                             R"("years":[{"name":"2025"},{"name":"2024"}]})");
    // One filter is chosen from the start, so the page has both selected and unselected options to
    // hover.
    s.page.filters["classify"] = "1";
}

// A hover change repaints only what hoverRepaints names for the regions left
// and entered (updateHover): every operation that the hover adds, drops or
// changes must lie inside it, or its pixels would go stale.
TEST(HoverLooks, StayInsideWhatTheHoverRepaints) {
    struct Scene {
        const char* name;
        void (*enter)(AppState&);
        float width = 1280;
    };
    const Scene scenes[] = {
        {"favourites, logged out", enterFavourites},
        {"favourites, logged in, with history", enterFavouritesLoggedIn},
        {"home page", enterHome},
        {"home page, two slides side by side", enterHomeTwoUp, 1600},
        {"search", enterSearch},
        {"watch history", enterHistory},
        {"account", enterAccount},
        {"VIP centre", enterVip},
        {"recharge", enterRecharge},
        {"settings", enterSettings},
        {"filter", enterFilter},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        PaintEnv env;
        env.width = scene.width;
        scene.enter(env.state);
        // A position outside the window hovers nothing. This frame is the reference that each
        // hovered frame is compared with.
        env.state.mouseX = env.state.mouseY = -1;
        env.paint();
        // base holds where an operation of the reference frame draws and baseCount how many times
        // it occurs. Equal texts have equal bounds, since the text contains the fields that
        // bounds() reads, so one rect for each key is enough.
        std::map<std::string, Rect> base;
        std::map<std::string, int> baseCount;
        for (const DrawOp& op : env.canvas.ops) {
            std::string key = describe(op);
            base[key] = bounds(op);
            ++baseCount[key];
        }
        // A copy, because each paint below refills the shared list while the loop is still walking
        // over it.
        const std::vector<HitRegion> regions = canvas::hitRegions();
        int checked = 0;
        for (std::size_t i = 0; i < regions.size(); ++i) {
            const HitRegion& region = regions[i];
            // Regions without an action, and the one that cancels a dialog, are left out of the
            // comparison.
            if (region.action.kind == ActionKind::None ||
                region.action.kind == ActionKind::CancelDialog)
                continue;
            const int32_t x = static_cast<int32_t>(region.rect.x + region.rect.width / 2);
            const int32_t y = static_cast<int32_t>(region.rect.y + region.rect.height / 2);
            // The centre may be covered by another region. Hovering there would light up that
            // other one, so the comparison would be made against the wrong repaint area.
            if (canvas::hitTest(regions, x, y) != static_cast<int32_t>(i)) continue;
            env.state.mouseX = x;
            env.state.mouseY = y;
            env.paint();
            ++checked;
            std::vector<canvas::PixelRect> repainted =
                canvas::hoverRepaints(regions, static_cast<int32_t>(i), x, y);
            // Starts from the reference counts and takes one off for each operation of the hovered
            // frame. What falls below zero is new, and what stays above zero has gone. With {A, B}
            // before and {A, C} after, C ends at -1 and B at 1. An operation that changes its look
            // therefore shows up twice, with its old and its new bounds.
            std::map<std::string, int> count = baseCount;
            std::map<std::string, Rect> added;
            for (const DrawOp& op : env.canvas.ops) {
                std::string key = describe(op);
                if (--count[key] < 0) added[key] = bounds(op);
            }
            auto check = [&](const std::string& key, const Rect& r) {
                // One box has to contain the operation whole; two boxes that cover it together do
                // not count.
                bool within = false;
                for (const canvas::PixelRect& box : repainted)
                    within = within || inside(r, box, env.width, env.height);
                EXPECT_TRUE(within)
                    << "region " << region.id << ": an operation at (" << r.x << ", " << r.y << ", "
                    << r.width << ", " << r.height << ") outside what its hover repaints: " << key;
            };
            for (const auto& [key, r] : added) check(key, r);
            for (const auto& [key, n] : count) {
                if (n > 0) check(key, base[key]);
            }
        }
        // Guards against a test that passes because it compared nothing, for instance when a page
        // fails to paint its regions.
        EXPECT_GT(checked, 15) << "the page's regions, sidebar entries and header buttons";
    }
}

// ---- wheel repaint -------------------------------------------------------------------------

using canvas::FrameMark;
using canvas::MarkingCanvas;
using canvas::PixelRect;
}  // namespace
}  // namespace qv

namespace qv::canvas {
// GoogleTest finds this printer by argument-dependent lookup, so it must stand in the namespace of
// PixelRect itself. That is why the unnamed namespace is closed before it and opened again after
// it.
void PrintTo(const PixelRect& r, std::ostream* out) {
    *out << "(" << r.left << ", " << r.top << ") to (" << r.right << ", " << r.bottom << ")";
}
}  // namespace qv::canvas

namespace qv {
namespace {

// The boxes in reading order, however the plan lists them.
std::vector<PixelRect> sorted(std::vector<PixelRect> boxes) {
    // Top first, then left. The tests compare whole lists, so without a fixed order they would
    // depend on how the plan happens to collect its boxes.
    std::sort(boxes.begin(), boxes.end(), [](const PixelRect& a, const PixelRect& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    return boxes;
}

// Whole frames of the window as a wheel step sees them: marked, at the
// route's scroll offset.
struct WheelEnv : PaintEnv {
    // Forty cards make the page long enough for the steps below, up to an offset of 600. On a
    // shorter page the paint would pull the offset back and the frame would not have moved by the
    // distance the test assumes.
    WheelEnv() {
        state.ready = true;
        state.connecting = false;
        state.route = Route{PageKind::Favorites, "", 0};
        std::string list = "{\"total\":40,\"list\":[";
        for (int i = 0; i < 40; ++i) {
            if (i > 0) list += ",";
            list += "{\"id\":" + std::to_string(1000 + i) + ",\"title\":\"影片 " +
                    std::to_string(i) + "\",\"year\":2024}";
        }
        state.page.data1 = parseJson(list + "]}");
        state.page.pageTotal = 40;
    }
    // Paints a frame at this offset and returns its marks. The hit regions are filled as in a
    // normal paint, so region() can be asked for card positions afterwards.
    std::vector<FrameMark> frameAt(int32_t offset) {
        state.scrollOffsets[state.route.key()] = offset;
        MarkingCanvas marking(canvas);
        marking.draws = false;
        PagePainter p(marking, state);
        p.mouseX = static_cast<float>(state.mouseX);
        p.mouseY = static_cast<float>(state.mouseY);
        paintMainWindow(p, clip, width, height, std::nullopt);
        // The marks are a member of a local object, which a plain return would copy; the move
        // hands the list over.
        return std::move(marking.marks);
    }
    // The repaint of a step from one offset to the next.
    ScrollRepaint step(int32_t from, int32_t to) {
        // The old frame has to be made first: the plan is then computed with the state at the new
        // offset, as after a real step. The mouse is the same in both frames. Both offsets must
        // lie within the page, as the plan is given to - from and not the distance actually
        // scrolled.
        std::vector<FrameMark> shown = frameAt(from);
        std::vector<FrameMark> next = frameAt(to);
        return planScroll(state, shown, next, width, height, to - from);
    }
};

// The content's whole pixels at 1280 x 800, scale 1.
constexpr PixelRect kContent{200, 56, 1280, 800};

TEST(WheelRepaint, APageThatOnlyMovesPaintsOnlyWhatComesIntoView) {
    struct Case {
        const char* name;
        int32_t from, to;
        PixelRect strip;
    };
    // Scrolling down by 120 moves the kept pixels up and uncovers the last 120 rows, from 800 -
    // 120 = 680. Scrolling up uncovers the first ones, from 56 to 176. A step of 360 leaves 800 -
    // 360 = 440 as the strip's top.
    const Case cases[] = {
        {"down a notch", 240, 360, PixelRect{200, 680, 1280, 800}},
        {"up a notch", 360, 240, PixelRect{200, 56, 1280, 176}},
        {"down three notches at once", 240, 600, PixelRect{200, 440, 1280, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WheelEnv env;
        env.state.mouseX = env.state.mouseY = -1;
        // Steps where no card reaches the page's edges, where the page
        // leaves out what lies wholly outside its visible band.
        ScrollRepaint plan = env.step(c.from, c.to);
        ASSERT_TRUE(plan.moves);
        EXPECT_EQ(plan.content, kContent);
        EXPECT_EQ(sorted(plan.boxes), (std::vector<PixelRect>{c.strip}));
    }
}

TEST(WheelRepaint, RepaintsTheCardsWhoseHoverTheStepChanges) {
    WheelEnv env;
    // Done for its hit regions: they give the places of the cards before the step.
    env.frameAt(240);
    const HitRegion* left = env.region(regions::kMovieCards[1005]);
    const HitRegion* below = env.region(regions::kMovieCards[1010]);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(below, nullptr);
    // The pointer near the bottom of a card: a notch down moves the card
    // away from under it and brings the card below.
    const Rect was = left->rect;
    env.state.mouseX = static_cast<int32_t>(was.x + 20);
    env.state.mouseY = static_cast<int32_t>(was.y + was.height - 10);
    // A step of 120 down moves each card 120 up. The pointer stays 10 above the first card's old
    // bottom edge, which is 110 below its new one, and there the next row's card has arrived. The
    // old places of the cards need no repaint, as the kept pixels move along.
    const Rect comes{below->rect.x, below->rect.y - 120, below->rect.width, below->rect.height};
    const Rect goes{was.x, was.y - 120, was.width, was.height};
    ScrollRepaint plan = env.step(240, 360);
    ASSERT_TRUE(plan.moves);
    int onGoing = 0, onComing = 0;
    for (const PixelRect& b : plan.boxes) {
        if (b.top >= 680) continue;  // the strip
        auto within = [&b](const Rect& r) {
            // The slack of 3 leaves room for borders and rounding that reach slightly past a
            // card's rect.
            return b.left >= r.x - 3 && b.top >= r.y - 3 && b.right <= r.x + r.width + 3 &&
                   b.bottom <= r.y + r.height + 3;
        };
        EXPECT_TRUE(within(goes) || within(comes)) << "only the two cards";
        onGoing += within(goes);
        onComing += within(comes);
    }
    EXPECT_GT(onGoing, 0) << "the card that loses the hover";
    EXPECT_GT(onComing, 0) << "the card that gains it";
}

TEST(WheelRepaint, AToastOverThePageIsDrawnAnewWhereItStays) {
    WheelEnv env;
    env.state.mouseX = env.state.mouseY = -1;
    env.state.showToast(ToastKind::Success, "已收藏");
    ScrollRepaint plan = env.step(240, 360);
    // The pill is centred on the window, not on the page: (602 + 678) / 2 = 640. The kept pixels
    // carry a copy of it up by 120, to rows -55 to -18, which is outside the page and needs no
    // box.
    ASSERT_TRUE(plan.moves);
    // The pill and its border, 66 below the top, centred; where the moved
    // frame had it is above the page now.
    EXPECT_EQ(sorted(plan.boxes), (std::vector<PixelRect>{PixelRect{602, 65, 678, 102},
                                                          PixelRect{200, 680, 1280, 800}}));
}

TEST(WheelRepaint, ACardTheNextFrameLeavesOutAtTheEdgeIsPaintedOver) {
    WheelEnv env;
    env.state.mouseX = env.state.mouseY = -1;
    // Find an offset that puts a card's bottom a few pixels under the page's
    // top, above its visible band: it is drawn before the step, not after.
    env.frameAt(0);
    const HitRegion* card = env.region(regions::kMovieCards[1005]);
    ASSERT_NE(card, nullptr);
    const auto bottom = static_cast<int32_t>(card->rect.y + card->rect.height);
    // At offset 0 the card ends at bottom, so at this offset it ends at 60, which is 4 rows below
    // the page's top at 56. One step earlier it ended at 180 and was drawn. The moved pixels would
    // keep those 4 rows although the new frame has no card there.
    const int32_t offset = bottom - 60;
    ScrollRepaint plan = env.step(offset - 120, offset);
    ASSERT_TRUE(plan.moves);
    bool atTheTop = false;
    for (const PixelRect& b : plan.boxes) atTheTop |= b.top == 56 && b.bottom > 56;
    EXPECT_TRUE(atTheTop) << "the card's last rows under the header are painted anew";
}

TEST(WheelRepaint, BoxesDoNotOverlapAndAMostlyNewPageIsOneBox) {
    WheelEnv env;
    env.state.mouseX = env.state.mouseY = -1;
    // The toast gives the plan a second box beside the strip; with one box there would be no pair
    // to compare.
    env.state.showToast(ToastKind::Success, "已收藏");
    ScrollRepaint plan = env.step(240, 360);
    for (std::size_t i = 0; i < plan.boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < plan.boxes.size(); ++j) {
            const PixelRect& a = plan.boxes[i];
            const PixelRect& b = plan.boxes[j];
            // Right and bottom edges are exclusive, so boxes that merely touch are allowed.
            EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom &&
                         b.top < a.bottom);
        }
    }
    // Another page altogether: everything differs.
    std::vector<FrameMark> shown = env.frameAt(240);
    env.state.route = Route{PageKind::History, "", 0};
    std::vector<FrameMark> next = env.frameAt(360);
    // Even with nothing worth keeping the plan still says that it moves; the single box then
    // covers the whole content area, and no strip is listed beside it.
    ScrollRepaint other = planScroll(env.state, shown, next, 1280, 800, 120);
    ASSERT_TRUE(other.moves);
    EXPECT_EQ(other.boxes, (std::vector<PixelRect>{kContent}));
}

TEST(WheelRepaint, PaintsEverythingUnderADialogOrForAStepAsTallAsThePage) {
    struct Case {
        const char* name;
        bool dialog;
        int32_t shift;
    };
    // The content is 800 - 56 = 744 high, so a step of 744 leaves no row of the old frame to keep.
    const Case cases[] = {
        {"a dialog", true, 120},
        {"a step as tall as the page", false, 744},
        {"no step", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WheelEnv env;
        if (c.dialog) env.state.modal = ModalKind::Login;
        // The marks are empty because these cases are settled by the state and the distance alone.
        EXPECT_FALSE(planScroll(env.state, {}, {}, 1280, 800, c.shift).moves);
    }
}

TEST(WheelRepaint, AboveTheMiniPlayerTheBarStaysWhereItIs) {
    WheelEnv env;
    env.state.playbackOpen = true;
    // A negative distance is a step up. With empty marks nothing differs between the frames, so
    // the uncovered strip is the single box: 120 rows from 56 to 176. The content ends at 744,
    // where the bar begins, and the bar is not moved along.
    ScrollRepaint plan = planScroll(env.state, {}, {}, 1280, 800, -120);
    ASSERT_TRUE(plan.moves);
    EXPECT_EQ(plan.content, (PixelRect{200, 56, 1280, 744}));
    EXPECT_EQ(plan.boxes, (std::vector<PixelRect>{PixelRect{200, 56, 1280, 176}}));
}

}  // namespace
}  // namespace qv
