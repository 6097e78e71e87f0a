// mainWndProc on a real window under Wine, driven with the messages the
// system sends: size limits, DPI changes, activity and power notices, the
// history keys, posted closures, the wheel, clicks and the opacity slider, the
// timer's update poll, the end of the session and the teardown.
#include "native/windows/app/shell/program/main_window_win.h"
#include "native/windows/app/shell/program/program_objects.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "internal/winutil/window_class_win.h"
#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/framework/text_fields.h"
#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/canvas/toolkit/hit_regions.h"
#include "native/windows/app/controller/actions.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/tests/fakes/fake_core.h"
#include "native/windows/app/player/player_state.h"
#include "native/windows/app/shell/program/main_paint_win.h"
#include "native/windows/app/shell/program/main_window.h"
#include "native/windows/app/shell/program/text_fields_win.h"
#include "native/windows/app/shell/program/ui_thread_scope_win.h"

namespace qv {
namespace {

using canvas::Action;
using canvas::ActionKind;
using canvas::HitRegion;
using canvas::Rect;

// Stands in for the core and notes the two online calls in the order they arrive, so a test can
// check both how many reports were made and their values. Other calls keep the fake core's own
// behaviour.
class RecordingCore : public shelltest::FakeCore {
  public:
    std::vector<int> onlineReports;
    int onlineStops = 0;

    void qv_online_active(int active) override { onlineReports.push_back(active); }
    void qv_online_stop() override { ++onlineStops; }
    // The update status is the fake core's reply "qv_update_status".
    void setUpdateStatus(const std::string& text) { replies["qv_update_status"] = text; }
};

constexpr const wchar_t* kTestClass = L"QuorvexNativeUnderTest";

// Gives each test a real, still hidden window whose procedure is mainWndProc, and takes it down
// afterwards. Tests call the procedure through send and let queued messages through with drain.
class MainWindowTest : public ::testing::Test {
  protected:
    FreshProgram world;
    RecordingCore core;
    HWND window = nullptr;
    std::vector<Action> actions;

    // The platform and the core go in before the window is made, because CreateWindowExW already
    // sends messages to mainWndProc before it returns.
    void SetUp() override {
        setShellPlatform(&windowsShellPlatform());
        setCoreApi(&core);

        HINSTANCE instance = GetModuleHandleW(nullptr);
        winutil::registerWindowClass(instance, kTestClass, mainWndProc, nullptr);
        window = CreateWindowExW(0, kTestClass, L"Lumavo under test",
                                 WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1280, 800, nullptr,
                                 nullptr, instance, nullptr);
        ASSERT_NE(window, nullptr);
        AppState::instance().mainWindow = window;
        uiWindow() = window;
        // postToUi drops closures while this is false, so the tests that post would see nothing
        // run without it.
        uiAlive() = true;
        canvas::setFieldOwner(window);
        setActionTrace([this](const Action& a) { actions.push_back(a); });
    }

    // Runs while the fixture's members still exist, which matters because destroying the window
    // can report to the core. Some tests have destroyed the window themselves, hence the check.
    // The drain also takes WM_QUIT off the thread's queue, which the next test shares.
    void TearDown() override {
        if (IsWindow(window)) DestroyWindow(window);
        drain();
    }

    // Dispatches what is queued; true when the quit message was among it.
    bool drain() {
        bool quit = false;
        MSG msg;
        // The null window filter takes the messages of the whole thread, so a player window made
        // by a test is served too.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The loop goes on after WM_QUIT, so nothing queued is left for the next test.
            if (msg.message == WM_QUIT) {
                quit = true;
                continue;
            }
            DispatchMessageW(&msg);
        }
        return quit;
    }

    // The window belongs to this thread, so the procedure has finished when this returns and its
    // effects can be checked at once. Only what it posts needs a drain.
    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageW(window, message, wParam, lParam);
    }

    AppState& state() { return AppState::instance(); }
};

TEST_F(MainWindowTest, MinimumTrackingSizeIs960By600Dip) {
    MINMAXINFO info{};
    EXPECT_EQ(send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
    // The expected size goes through the window's own DPI, so the test holds at any display scale.
    UINT dpi = GetDpiForWindow(window);
    EXPECT_EQ(info.ptMinTrackSize.x, dipToPixels(960, dpi));
    EXPECT_EQ(info.ptMinTrackSize.y, dipToPixels(600, dpi));
}

TEST_F(MainWindowTest, DpiChangeTakesTheScaleAndTheSuggestedRectangle) {
    // Edges, not sizes: the rectangle runs from (100, 50) to (1600, 1000). 144 DPI over the base
    // of 96 gives the scale 1.5.
    RECT suggested{100, 50, 100 + 1500, 50 + 950};
    EXPECT_EQ(send(WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested)), 0);
    EXPECT_EQ(state().scale, 1.5f);
    RECT now{};
    GetWindowRect(window, &now);
    EXPECT_EQ(now.left, suggested.left);
    EXPECT_EQ(now.top, suggested.top);
    EXPECT_EQ(now.right, suggested.right);
    EXPECT_EQ(now.bottom, suggested.bottom);
}

TEST_F(MainWindowTest, ActivationSuspendAndResumeReachTheCoreOnlyAsChanges) {
    send(WM_ACTIVATEAPP, TRUE);
    EXPECT_EQ(send(WM_POWERBROADCAST, 4), TRUE);
    EXPECT_EQ(send(WM_POWERBROADCAST, 10), TRUE) << "a battery notice";
    EXPECT_EQ(send(WM_POWERBROADCAST, 18), TRUE);
    send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(1200, 700));
    send(WM_ACTIVATEAPP, FALSE);
    // Activation gives 1, the suspend 0, the battery notice nothing, the resume 1, the resize
    // nothing and the deactivation 0. A report goes out only when the value differs from the last
    // one.
    EXPECT_EQ(core.onlineReports, (std::vector<int>{1, 0, 1, 0}));

    state().playbackOpen = true;
    state().playing = true;
    // Setting the flags reports nothing by itself. The resize makes the procedure work out the
    // activity again, and playback now outweighs the inactive application.
    send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(1200, 700));
    EXPECT_EQ(core.onlineReports.back(), 1) << "an episode playing in the background counts";
}

TEST_F(MainWindowTest, AltLeftAndAltRightArriveAsSystemKeysAndWalkTheHistory) {
    state().ready = true;
    state().route = Route{PageKind::Settings, "", 0};
    state().backStack.push_back(Route{PageKind::Playlists, "", 0});
    BYTE keys[256]{};
    GetKeyboardState(keys);
    // The high bit marks a key as held in this thread's key state, which is separate from the Alt
    // bit carried in the message.
    keys[VK_MENU] = 0x80;
    SetKeyboardState(keys);
    // Bit 29 of a key message's lParam says that Alt was down when the key was pressed.
    const LPARAM altDown = LPARAM{1} << 29;
    EXPECT_EQ(send(WM_SYSKEYDOWN, VK_LEFT, altDown), 0);
    // The route was Settings, key 14::0, with Playlists, key 5::0, on the back stack. Going back
    // must also remember Settings, or the step to the right could not return to it.
    EXPECT_EQ(state().route.key(), "5::0");
    EXPECT_EQ(send(WM_SYSKEYDOWN, VK_RIGHT, altDown), 0);
    EXPECT_EQ(state().route.key(), "14::0");
    // The key state belongs to the thread and outlives the window, so Alt is released again for
    // later tests.
    keys[VK_MENU] = 0;
    SetKeyboardState(keys);
}

TEST_F(MainWindowTest, ClosuresPostedByWorkersRunOnTheWindowsThread) {
    DWORD uiThread = GetCurrentThreadId();
    std::vector<DWORD> ranOn;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) postToUi([&ranOn] { ranOn.push_back(GetCurrentThreadId()); });
    });
    // With the worker finished before the drain, its three closures are all still waiting, and
    // only this thread touches ranOn. A closure run directly by the worker would leave another
    // thread id in the list.
    worker.join();
    drain();
    EXPECT_EQ(ranOn, (std::vector<DWORD>{uiThread, uiThread, uiThread}));
    EXPECT_EQ(pendingPostedClosures(), 0u);
    EXPECT_EQ(send(WM_RUN_CLOSURE, 0, 0), 0) << "a message without a closure only repaints";
}

// A repaint draws nothing the player window hides, and nothing while a new
// playback's window is about to come up; what it held is repainted once the
// player moves away, or comes up beside it.
TEST_F(MainWindowTest, RepaintsLeaveWhatThePlayerHidesUntilItShows) {
    // Painting needs GDI+ running. It is declared first so that it is still up when the page
    // caches are released at the end.
    GdiplusSession gdiplus;
    // Static, because the observer's lambda captures nothing and could not reach a local counter.
    static int paints = 0;
    paints = 0;
    setPaintObserver([](bool, bool) { ++paints; });
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = playerFrameWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuorvexPlayerUnderTest";
    RegisterClassExW(&wc);
    ShowWindow(window, SW_SHOWNA);
    // Covers 300 to 1200 across and 200 to 700 down on the screen, inside the main window's 1280
    // by 800.
    HWND player = CreateWindowExW(0, wc.lpszClassName, L"player", WS_POPUP, 300, 200, 900, 500,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(player, nullptr);
    state().playerWindow = player;
    ShowWindow(player, SW_SHOWNA);
    drain();
    // Client boxes: one the player hides, one in view at the top left.
    POINT at{400, 300};
    ScreenToClient(window, &at);
    // Starts at screen point (400, 300), so the whole box lies under the player. The other box
    // ends well to the left of and above it.
    const RECT hidden{at.x, at.y, at.x + 100, at.y + 100};
    const RECT inView{0, 0, 50, 50};
    // Reads the area waiting for a repaint without validating it, so looking does not use it up.
    auto update = [this] {
        RECT u{};
        return GetUpdateRect(window, &u, FALSE) ? u : RECT{};
    };
    // Containment rather than equality, because the update rectangle is the bounding box of
    // everything that waits.
    auto holds = [](const RECT& outer, const RECT& inner) {
        return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
               outer.bottom >= inner.bottom;
    };

    paints = 0;
    InvalidateRect(window, &hidden, FALSE);
    // That this returns at all shows the area was validated although nothing was drawn: Windows
    // keeps producing WM_PAINT while an update area remains.
    drain();
    EXPECT_EQ(paints, 0) << "what the player hides waits";
    InvalidateRect(window, &inView, FALSE);
    drain();
    EXPECT_EQ(paints, 1);

    // Only the move itself, before the system's own exposure reaches us.
    SetWindowPos(player, nullptr, 900, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The player now starts at 900 across, clear of the box, which ends at 500. The area is read
    // before any queued message runs.
    EXPECT_TRUE(holds(update(), hidden)) << "moved away: what waited is repainted";
    drain();
    // At least one more than the single paint so far, since the system's own exposure may add
    // others.
    EXPECT_GE(paints, 2);

    // While this is set even the box in plain view is held back, unlike before, when only the
    // covered one was.
    player::playerState().presentPending = true;
    paints = 0;
    InvalidateRect(window, &inView, FALSE);
    drain();
    EXPECT_EQ(paints, 0) << "the player is about to come up";
    player::playerState().presentPending = false;
    ShowWindow(player, SW_HIDE);
    ShowWindow(player, SW_SHOWNA);
    EXPECT_TRUE(holds(update(), inView)) << "it came up beside the box";
    drain();
    EXPECT_GE(paints, 1);

    DestroyWindow(player);
    state().playerWindow = nullptr;
    setPaintObserver(nullptr);
    canvas::releasePageCaches();
}

TEST_F(MainWindowTest, WheelScrollsTheCurrentRouteUnlessADialogIsOpen) {
    state().route = Route{PageKind::Detail, "", 7};
    // The wheel delta sits in the high word as a signed value, and the cast keeps its bits. Two
    // notches down, -240, move the offset to 240, and one notch up brings it back to 120.
    EXPECT_EQ(send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), MAKELPARAM(600, 400)), 0);
    EXPECT_EQ(state().scrollOffsets["4::7"], 240);
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(600, 400));
    EXPECT_EQ(state().scrollOffsets["4::7"], 120);
    state().modal = ModalKind::Login;
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(600, 400));
    EXPECT_EQ(state().scrollOffsets["4::7"], 120);
}

TEST_F(MainWindowTest, AReleaseRunsTheTopmostRegionAndHidesTheSuggestions) {
    // Rectangles are left, top, width and height. The first and last both contain (20, 90), and
    // the suggestion spans 51 to 83 down, just below the search box.
    canvas::hitRegions() = {
        HitRegion{Rect{10, 84, 180, 36}, Action(ActionKind::NavItem, 0), 10},
        HitRegion{Rect{302, 51, 380, 32}, Action(ActionKind::Suggest, 0), 200},
        HitRegion{Rect{10, 84, 60, 36}, Action(ActionKind::NavItem, 7), 99},
    };
    state().searchBoxRect = Rect{302, 11, 380, 34};
    state().suggestionsOpen = true;
    // The controller runs no action meanwhile (as while an update installs),
    // so what is seen here is the window's own doing.
    state().updateInstalling = true;

    send(WM_LBUTTONUP, 0, MAKELPARAM(320, 20));  // in the search box: the list stays
    EXPECT_TRUE(state().suggestionsOpen);
    EXPECT_TRUE(actions.empty());

    send(WM_LBUTTONUP, 0, MAKELPARAM(320, 60));  // a suggestion: the list stays too
    EXPECT_TRUE(state().suggestionsOpen);
    // The trace records the action even though the controller refuses to run it.
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0], Action(ActionKind::Suggest, 0));

    int32_t generation = state().suggestionGeneration;
    send(WM_LBUTTONUP, 0, MAKELPARAM(20, 90));  // both sidebar regions: the later one wins
    EXPECT_FALSE(state().suggestionsOpen);
    // Closing the list also moves the generation on by exactly one.
    EXPECT_EQ(state().suggestionGeneration, generation + 1);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[1], Action(ActionKind::NavItem, 7));

    send(WM_LBUTTONUP, 0, MAKELPARAM(900, 700));  // nothing there
    EXPECT_EQ(actions.size(), 2u);
    state().updateInstalling = false;
}

TEST_F(MainWindowTest, TheOpacitySliderFollowsTheDragAndKeepsTheWheelOff) {
    // The track runs from 100 to 316 across, 216 wide.
    canvas::hitRegions() = {
        HitRegion{Rect{100, 100, 216, 20}, Action(ActionKind::SetDanmakuOpacity), 42},
    };
    EXPECT_EQ(send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 110)), 0);
    EXPECT_TRUE(mainWindowState().sliderDrag.dragging);
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(150, 110));
    send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(400, 110));
    send(WM_LBUTTONUP, 0, MAKELPARAM(208, 110));
    EXPECT_FALSE(mainWindowState().sliderDrag.dragging);
    std::vector<int32_t> values;
    for (const Action& a : actions) {
        EXPECT_EQ(a.kind, ActionKind::SetDanmakuOpacity);
        values.push_back(a.arg1);
    }
    // The left edge gives 20. Dragging to 400, past the end, is held at 100. The release at 208 is
    // half way, 20 + 80 * 108 / 216 = 60, and counts as a last change. The wheel adds no value.
    EXPECT_EQ(values, (std::vector<int32_t>{20, 100, 60}));
    EXPECT_EQ(state().scrollOffsets["0::0"], 0) << "no scrolling while dragging";
}

TEST_F(MainWindowTest, EndOfSessionStopsTheOnlineReporter) {
    // FALSE means the session goes on after all, so the reporter must keep running.
    send(WM_ENDSESSION, FALSE);
    EXPECT_EQ(core.onlineStops, 0);
    send(WM_ENDSESSION, TRUE);
    EXPECT_EQ(core.onlineStops, 1);
    // A non-zero answer tells Windows that the background needs no erasing.
    EXPECT_EQ(send(WM_ERASEBKGND), 1);
}

TEST_F(MainWindowTest, DestroyTearsDownAndEndsTheLoop) {
    send(WM_ACTIVATEAPP, TRUE);
    // A made-up handle, there only to show that the teardown clears it.
    state().playerWindow = reinterpret_cast<WindowHandle>(0x1234);
    bool ran = false;
    std::thread worker([&ran] { postToUi([&ran] { ran = true; }); });
    worker.join();
    DestroyWindow(window);
    // Checked before the drain: the flag falls inside DestroyWindow itself.
    EXPECT_FALSE(uiAlive().load());
    EXPECT_EQ(core.onlineReports.back(), 0);
    EXPECT_EQ(state().playerWindow, nullptr);
    EXPECT_TRUE(drain()) << "the quit message";
    EXPECT_FALSE(ran) << "a closure still queued is never run";
    // The closure that never ran is no longer counted as pending either.
    EXPECT_EQ(pendingPostedClosures(), 0u);
    postToUi([&ran] { ran = true; });
    EXPECT_EQ(pendingPostedClosures(), 0u) << "nothing is posted once the UI is gone";
}

TEST_F(MainWindowTest, AReadyUpdateClosesTheWindow) {
    state().updateInstalling = true;
    // An unfinished stage: this poll must leave the window open and post no quit message.
    core.setUpdateStatus(R"({"stage":"download","received":5,"total":10})");
    send(WM_TIMER, kMainTimerId);
    EXPECT_FALSE(drain());
    EXPECT_TRUE(IsWindow(window));
    send(WM_TIMER, 77);  // not ours
    core.setUpdateStatus(R"({"stage":"ready"})");
    send(WM_TIMER, kMainTimerId);
    EXPECT_TRUE(drain()) << "WM_CLOSE destroyed the window without asking";
    EXPECT_FALSE(IsWindow(window));
    // Two messages carried the main timer's id. The one with id 77 did not count.
    EXPECT_EQ(mainWindowState().timerTick, 2u);
}

}  // namespace
}  // namespace qv
