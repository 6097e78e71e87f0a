// The side panel under Wine: a real player window with its QuorvexSide
// child painted by the program's own paint into the kept bitmap. Each tab
// and dialog is checked in the bitmap's pixels and, with QV_SHOT_DIR set,
// saved there as a BMP; mouse messages drive the tabs and the stars; the
// caption band, the comment EDIT over its box, Enter and Esc in it; the
// playing cell repainted alone.
#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/dib_surface_win.h"
#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/overlay/overlay_win.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/player/player_window_win.h"
#include "native/windows/app/player/side/side_dialogs.h"
#include "native/windows/app/player/side/side_regions.h"
#include "native/windows/app/player/side/side_win.h"
#include "native/windows/app/player/tests/support/player_windows_win.h"
#include "native/windows/app/shell/base/gdiplus_session_win.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/tests/fakes/fake_core.h"
#include "native/windows/app/shell/model/tests/fakes/fake_platform.h"

namespace qv::player {
namespace {

// These tests create the real player window, fill the global player and app state, and drive the
// side panel with window messages. A paint leaves its pixels in sidePanelImage() and its hit
// regions in playerState().sideRegions, and the tests read both. A state change made by hand shows
// there after repaint(), and click() aims at the regions of the last paint. Work given to the fake
// platform waits until runTasks(). Windows are made and destroyed for each test, while GDI+ and
// the window classes are shared.
HWND hwnd(WindowHandle w) { return static_cast<HWND>(w); }

// Window classes stay registered after their windows are destroyed, and a second registration
// under the same name fails, so the flag lets later tests skip it.
void registerClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    registerPlayerWindowClasses(GetModuleHandleW(nullptr));
}

// Takes the messages of all this thread's windows and returns once the queue is empty, where
// GetMessageW would wait. WM_PAINT is different: it keeps coming back until the window validates
// its update region, so a window that never does would keep this loop running.
void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

void savePanel(const char* name) { playertest::saveImage(sidePanelImage(), name); }

struct Pixel {
    int r, g, b;
    bool operator==(const Pixel&) const = default;
};

// The bitmap has four bytes per pixel in the order blue, green, red, alpha, with rows from the top
// down and no padding. In an image 400 wide, (2, 2) starts at byte (2 * 400 + 2) * 4 = 3208. There
// is no bounds check: the caller keeps x and y inside the image.
Pixel pixelAt(int x, int y) {
    const canvas::DibSurface& s = sidePanelImage();
    const auto* p = static_cast<const uint8_t*>(s.bits()) +
                    (static_cast<size_t>(y) * s.width() + static_cast<size_t>(x)) * 4;
    return {p[2], p[1], p[0]};
}

// The right and bottom edges are excluded, and the area is cut to the image before pixelAt reads
// it, so a rectangle may reach outside. From (16, 40) to (120, 68) it looks at 104 * 28 = 2912
// pixels.
template <typename Test>
int countPixels(int left, int top, int right, int bottom, Test test) {
    const canvas::DibSurface& s = sidePanelImage();
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, s.height()); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, s.width()); ++x) {
            n += test(pixelAt(x, y)) ? 1 : 0;
        }
    }
    return n;
}

// A copy is needed because later paints draw into the same bitmap. Whole 32-bit values are kept,
// so a change in alpha counts as well.
std::vector<uint32_t> snapshot() {
    const canvas::DibSurface& s = sidePanelImage();
    const auto* p = static_cast<const uint32_t*>(s.bits());
    return std::vector<uint32_t>(p, p + static_cast<size_t>(s.width()) * s.height());
}

constexpr const char* kVod =
    R"({"id":102,"title":"长夜将明","classify_id":2,"vod_total":24,"updated_episodes":12,)"
    R"("remark":"每周更新","hot_score":35600,"rating":"8.6","favorite":12,"tags":["悬疑","剧情"],)"
    R"("is_vip":true,"play_rule":{"free_episodes":2},"director":"张导","actor":"甲、乙",)"
    R"("areas":["中国大陆"],"year":2024,"description":"<p>一座城，一个长夜。</p>",)"
    R"("play_urls":[{"line":1,"line_name":"主线路","episodes":[)"
    R"({"pid":1,"name":"1","num":1},{"pid":2,"name":"2","num":2},{"pid":3,"name":"3","num":3},)"
    R"({"pid":4,"name":"4","num":4},{"pid":5,"name":"5","num":5},{"pid":6,"name":"6","num":6},)"
    R"({"pid":7,"name":"番外","num":7}]},)"
    R"({"line":2,"line_name":"备用","episodes":[{"pid":8,"name":"1","num":1}]}]})";

// SetUp registers core and platform by address, so they are members that last as long as the test,
// and TearDown destroys the windows before they go.
struct SideWin : ::testing::Test {
    // GDI+ for the whole suite (its shut-down alone costs Wine seconds); each
    // test's world, with its GDI+ objects, ends before it.
    static inline GdiplusSession* gdiplus = nullptr;
    FreshPlayer world;
    shelltest::FakeCore core;
    // Workers queued and run on this thread when the test says.
    shelltest::FakeShellPlatform platform;

    // DPI awareness has to be set before the process makes its first window. Without it Windows
    // may scale sizes and mouse positions, and they would no longer match the bitmap's pixels.
    static void SetUpTestSuite() {
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        gdiplus = new GdiplusSession;
    }
    static void TearDownTestSuite() {
        delete gdiplus;
        gdiplus = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp skips the test's body but still runs TearDown, which is why
        // that one checks handles for null.
        ASSERT_TRUE(gdiplus->ok());
        registerClasses();
        setCoreApi(&core);
        setShellPlatform(&platform);
        installPlayerWindow();
        AppState& app = AppState::instance();
        app.settings = parseJson(R"({"volume":60,"auto_play_next":true})");
        createPlayerWindow();
        PlayerState& ps = playerState();
        ASSERT_NE(ps.playerWindow, nullptr);
        ASSERT_NE(ps.sideCommentEdit, nullptr);
        // pump() would otherwise deliver timer ticks between two steps of a test, and they could
        // change what is being checked.
        KillTimer(hwnd(ps.playerWindow), kTickTimer);
        app.playbackOpen = true;
        app.playingVod = parseJson(kVod);
        app.playingVodId = 102;
        app.playLines = parsePlayLines(app.playingVod);
        app.lineIndex = 0;
        app.episodeIndex = 1;
        app.episodeNumber = 2;
        ps.mpvActive = true;
        ps.viewerCount = 12345;
        // Not activated: a smoke flow that may run meanwhile on the same
        // display keeps the keyboard.
        ShowWindow(hwnd(ps.playerWindow), SW_SHOWNOACTIVATE);
        // This first paint fills sideRegions and liveChipRect, which several tests read without
        // painting first. It comes after ShowWindow because a hidden window is not painted.
        repaint();
    }
    // Destroying an owner also destroys the windows it owns, so the spinner and the overlay go
    // before the player window; in the other order their handles would already be dead. The side
    // panel goes with its parent. The last pump empties the queue for the next test.
    void TearDown() override {
        PlayerState& ps = playerState();
        releaseSidePanelImage();
        releaseOverlayImage();
        for (WindowHandle w : {ps.spinnerWindow, ps.overlayWindow, ps.playerWindow}) {
            if (w != nullptr) DestroyWindow(hwnd(w));
        }
        pump();
    }
    HWND side() { return hwnd(playerState().sidePanelWindow); }
    // UpdateWindow sends WM_PAINT straight to the window procedure, so the bitmap and the regions
    // are current when it returns. The pump then handles whatever the paint posted.
    void repaint() {
        InvalidateRect(side(), nullptr, FALSE);
        UpdateWindow(side());
        pump();
    }
    // Returns the first match, or null when the last paint left no such region, for example
    // because the item is scrolled out of view. The pointer leads into the live list, so it must
    // not be used after another paint.
    const OverlayHitRegion* region(SideGroup g, int32_t index = 0) {
        for (const OverlayHitRegion& r : playerState().sideRegions) {
            if (r.group == static_cast<int32_t>(g) && r.index == index) return &r;
        }
        return nullptr;
    }
    // A click as the window manager delivers it to the panel.
    void click(SideGroup g, int32_t index = 0) {
        const OverlayHitRegion* r = region(g, index);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_NE(r, nullptr) << static_cast<int>(g) << "/" << index;
        // The centre is worked out before the first message is sent, because handling a message
        // may rebuild the regions and leave r dangling.
        LPARAM at = MAKELPARAM(static_cast<int>(r->x + r->width / 2),
                               static_cast<int>(r->y + r->height / 2));
        SendMessageW(side(), WM_MOUSEMOVE, 0, at);
        SendMessageW(side(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(side(), WM_LBUTTONUP, 0, at);
        repaint();
    }
    // x and y are client coordinates of the panel, while WM_NCHITTEST carries screen coordinates,
    // hence the conversion.
    LRESULT hitTest(int x, int y) {
        POINT p{x, y};
        ClientToScreen(side(), &p);
        return SendMessageW(side(), WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    }
};

// Returns a test for countPixels that allows each channel to differ by up to the tolerance, so
// smoothed edges still count. With 30 around (0xFB, 0xBF, 0x24), green may lie between 161 and
// 221.
auto nearColour(Pixel want, int tolerance = 8) {
    return [want, tolerance](Pixel p) {
        return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
               std::abs(p.b - want.b) <= tolerance;
    };
}

TEST_F(SideWin, EpisodesTabIsPaintedIntoTheKeptBitmap) {
    RECT client{};
    GetClientRect(side(), &client);
    const canvas::DibSurface& image = sidePanelImage();
    // With the bitmap exactly as large as the client area, region coordinates can be used directly
    // as pixel positions.
    ASSERT_EQ(image.width(), client.right);
    ASSERT_EQ(image.height(), client.bottom);
    EXPECT_EQ(pixelAt(2, 2), (Pixel{0x16, 0x1A, 0x23}));
    // The title is drawn in light text at (16, 40).
    EXPECT_GT(countPixels(16, 40, 120, 68, [](Pixel p) { return p.r > 150 && p.g > 150; }), 30);
    // The playing cell is pink, the others the chip colour.
    const RectF cell = playerState().liveChipRect;
    // With an empty cell both sides of the next comparison would be zero, so this failure tells
    // more about the cause.
    ASSERT_GT(cell.width, 0);
    EXPECT_GT(
        countPixels(static_cast<int>(cell.x), static_cast<int>(cell.y),
                    static_cast<int>(cell.x + cell.width), static_cast<int>(cell.y + cell.height),
                    [](Pixel p) { return p.r > 90 && p.r > p.g + 40; }),
        static_cast<int>(cell.width * cell.height / 2));
    EXPECT_NE(region(SideGroup::Line, 1), nullptr);
    EXPECT_NE(region(SideGroup::Close), nullptr);
    savePanel("side-episodes");
}

// HTTRANSPARENT from a child passes the hit test on to the window beneath it in the same thread,
// here the player window, which can then treat the band as its caption. The window buttons must
// answer HTCLIENT, or they would get no clicks.
TEST_F(SideWin, TheTopBandIsTheCaptionButTheWindowButtons) {
    RECT client{};
    GetClientRect(side(), &client);
    EXPECT_EQ(hitTest(40, 10), HTTRANSPARENT);
    EXPECT_EQ(hitTest(client.right - 20, 10), HTCLIENT);
    EXPECT_EQ(hitTest(40, 60), HTCLIENT);
    // No repaint follows, so the answer depends on the current sideDialog and not on what was last
    // painted. With a dialog open the band belongs to the panel.
    playerState().sideDialog = kRatingDialog;
    EXPECT_EQ(hitTest(40, 10), HTCLIENT);
    playerState().sideDialog = 0;
}

TEST_F(SideWin, DetailsTabByAClick) {
    PlayerState& ps = playerState();
    click(SideGroup::IntroLink);
    ASSERT_EQ(ps.sideTab, 1);
    // Its first page was asked for; the rows come as if answered.
    ps.ratingsLoading = false;
    // More than the 20 rows added below, so a further page remains and the tab ends with the
    // LoadMore row.
    ps.ratingsTotal = 25;
    for (int i = 0; i < 20; ++i) {
        ps.ratings.push_back(parseJson(R"({"nickname":"评分用户)" + std::to_string(i) +
                                       R"(","rating":8,"comment":"第)" + std::to_string(i) +
                                       R"(条短评，画面很好","created_at":"2025-01-01"})"));
    }
    repaint();
    EXPECT_NE(region(SideGroup::BackToEpisodes), nullptr);
    // The playing cell belongs to the episodes tab. An empty rectangle here means there is no cell
    // to repaint by itself.
    EXPECT_EQ(ps.liveChipRect.width, 0);
    savePanel("side-details");
    // The wheel over the panel scrolls the tab down to the paging row.
    for (int i = 0; i < 60 && region(SideGroup::LoadMore) == nullptr; ++i) {
        // The high word is the signed wheel distance and -120 is one notch down. The loop stops
        // after 60 notches, so a wheel that does nothing ends in a failed check and not in an
        // endless loop.
        SendMessageW(side(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
        repaint();
    }
    EXPECT_GT(ps.detailsScroll, 0);
    ASSERT_NE(region(SideGroup::LoadMore), nullptr);
    EXPECT_EQ(region(SideGroup::BackToEpisodes), nullptr);  // scrolled out of the view
    savePanel("side-details-ratings");
    // One message with the distance of 60 notches up, 7200, which still fits the signed 16-bit
    // field. It reaches at least as far as the loop went down, and the scroll stops at 0.
    SendMessageW(side(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120 * 60), 0);
    repaint();
    EXPECT_EQ(ps.detailsScroll, 0);
    click(SideGroup::BackToEpisodes);
    EXPECT_EQ(ps.sideTab, 0);
}

TEST_F(SideWin, RatingDialogWithTheCommentEditOverItsBox) {
    PlayerState& ps = playerState();
    ps.sideDialog = kRatingDialog;
    ps.sideDialogGeneration += 1;
    // The saved rating is 8 while the dialog's stars start at 0, so the 8 checked after the click
    // must come from the click.
    ps.myRating = 8;
    ps.ratingStars = 0;
    repaint();
    click(SideGroup::Star, 8);
    EXPECT_EQ(ps.ratingStars, 8);
    HWND edit = hwnd(ps.sideCommentEdit);
    ASSERT_TRUE(IsWindowVisible(edit));
    RECT r{};
    GetWindowRect(edit, &r);
    // The RECT is passed as two points, its corners, to bring the EDIT from screen coordinates
    // into those of the panel, in which commentBoxRect is given.
    MapWindowPoints(HWND_DESKTOP, side(), reinterpret_cast<POINT*>(&r), 2);
    const RectF& box = ps.commentBoxRect;
    EXPECT_GE(r.left, box.x);
    EXPECT_LE(r.right, box.x + box.width);
    EXPECT_GE(r.top, box.y);
    EXPECT_LE(r.bottom, box.y + box.height);
    SetWindowTextW(edit, L"画面很美");
    repaint();
    // Eight filled stars in amber inside the dialog.
    EXPECT_GT(countPixels(0, static_cast<int>(box.y) - 120, sidePanelImage().width(),
                          static_cast<int>(box.y) - 80, nearColour({0xFB, 0xBF, 0x24}, 30)),
              100);
    savePanel("side-rating");

    // Enter in the EDIT submits what was typed.
    const size_t before = core.callsOf("qv_request").size();
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    // The busy flag is set while the key is handled, before the queued request has run.
    EXPECT_TRUE(ps.ratingBusy);
    platform.runTasks();  // the worker reaches the scripted core
    auto calls = core.callsOf("qv_request");
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back().args[1], "/ratings");
    // The body is compared as exact text: the comment as typed in the EDIT, the eight stars
    // clicked and the id of the title in kVod.
    EXPECT_EQ(calls.back().args[3], R"({"comment":"画面很美","rating":8,"vod_id":102})");
    // Esc in the EDIT closes the dialog and hides it.
    SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    repaint();
    EXPECT_EQ(ps.sideDialog, 0);
    EXPECT_FALSE(IsWindowVisible(edit));
}

TEST_F(SideWin, PlaylistDialogRowsScrollInsideIt) {
    PlayerState& ps = playerState();
    ps.sideDialog = kPlaylistDialog;
    ps.sideDialogGeneration += 1;
    // Nine rows with ids 701 to 709 are more than the dialog shows at once, so the last one, index
    // 8, has no region until the list is scrolled.
    for (int i = 0; i < 9; ++i) {
        ps.myPlaylists.push_back(parseJson(R"({"id":)" + std::to_string(701 + i) +
                                           R"(,"title":"我的片单 )" + std::to_string(i + 1) +
                                           R"("})"));
    }
    repaint();
    EXPECT_EQ(hitTest(40, 10), HTCLIENT);
    savePanel("side-playlists");
    EXPECT_EQ(region(SideGroup::AddToPlaylist, 8), nullptr);
    // Three notches down in one message. The cast stores -360 as 65176 in the word, and the
    // receiver reads it back as signed.
    SendMessageW(side(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-360)), 0);
    repaint();
    EXPECT_GT(ps.playlistScroll, 0);
    EXPECT_NE(region(SideGroup::AddToPlaylist, 8), nullptr);
    savePanel("side-playlists-scrolled");
    click(SideGroup::DialogCancel);
    EXPECT_EQ(ps.sideDialog, 0);
}

TEST_F(SideWin, ThePlayingCellIsRepaintedAlone) {
    PlayerState& ps = playerState();
    const RectF cell = ps.liveChipRect;
    ASSERT_GT(cell.width, 0);
    const std::vector<uint32_t> before = snapshot();
    ps.sideHoverId = sideRegionId(SideGroup::Episode, 0);  // would show if all were painted
    mpvProperties().paused.store(false);
    // Left and top are cut down to whole pixels, right and bottom rounded up with one pixel to
    // spare: a right edge at 76.5 becomes 78. The cell's smoothed border thus stays inside the
    // invalid area.
    RECT r{static_cast<LONG>(cell.x), static_cast<LONG>(cell.y),
           static_cast<LONG>(std::ceil(cell.x + cell.width)) + 1,
           static_cast<LONG>(std::ceil(cell.y + cell.height)) + 1};
    InvalidateRect(side(), &r, FALSE);
    // repaint() will not do here, since it invalidates the whole panel.
    UpdateWindow(side());
    const std::vector<uint32_t> after = snapshot();
    const int w = sidePanelImage().width();
    int outside = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
        const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        // Only pixels outside the rectangle are compared. Inside it the cell may change freely now
        // that playback is no longer paused.
        if (!in && after[i] != before[i]) ++outside;
    }
    EXPECT_EQ(outside, 0);
    ps.sideHoverId = 0;
}

TEST_F(SideWin, NothingPlayingShowsTheCloseButton) {
    AppState::instance().playbackOpen = false;
    repaint();
    ASSERT_NE(region(SideGroup::CloseWindow), nullptr);
    // The regions of the playing title, painted in SetUp, must be gone from the list, or clicks
    // could still reach controls that are no longer drawn.
    EXPECT_EQ(region(SideGroup::Title), nullptr);
    savePanel("side-nothing");
    click(SideGroup::CloseWindow);
    EXPECT_FALSE(IsWindowVisible(hwnd(playerState().playerWindow)));
}

}  // namespace
}  // namespace qv::player
