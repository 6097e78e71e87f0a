// A real player window under Wine, driven through its messages: the video
// child and side panel laid out, the custom caption, keys, full screen and
// back, the spinner shown over the video's centre and hidden, the close box.
// With QV_SHOT_DIR set, the screen is saved there as BMP files.
#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "internal/winutil/handles.h"
#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/player/overlay/overlay_win.h"
#include "native/windows/app/player/player_window_win.h"
#include "native/windows/app/shell/base/gdiplus_session_win.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/tests/fakes/fake_core.h"

namespace qv::player {
namespace {

// Real windows are created, driven by window messages and then asked for their position, style and
// visibility. The fixture sets the player up before a test and destroys its windows after it; in
// between, a test sends a message or changes the shared player state, lets pump() empty the queue
// and compares the windows with the state. Expected rectangles come from the same layout functions
// that the portable tests check, so these tests show that the windows follow those rules. Handles
// are kept as WindowHandle and turned back into HWND here.
HWND hwnd(WindowHandle w) { return static_cast<HWND>(w); }

// SetUp() runs for each test, but a window class name can be registered just once in a process.
// The static flag lets the later calls pass without a second attempt.
void registerClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    registerPlayerWindowClasses(GetModuleHandleW(nullptr));
}

// Handles what is waiting for this thread's windows and returns as soon as the queue is empty, so
// a test does not block. Work that a window posts to itself has no effect until this has run.
void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// In screen coordinates, frame included. If the call fails the rectangle stays zero.
RECT windowRect(WindowHandle w) {
    RECT r{};
    GetWindowRect(hwnd(w), &r);
    return r;
}

RECT clientRect(WindowHandle w) {
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    RECT r{};
    GetClientRect(hwnd(w), &r);
    return r;
}

// Child rectangle in its parent's client coordinates.
PixelBox childBox(WindowHandle child) {
    RECT r = windowRect(child);
    // The rectangle is passed as two points, top left and bottom right, hence the count of 2.
    // Comparing it with the layout needs the parent's coordinates, while windowRect() gives the
    // screen's.
    MapWindowPoints(HWND_DESKTOP, GetParent(hwnd(child)), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right, r.bottom};
}

// The whole screen as a 24-bit BMP (for a person to look at).
void saveScreen(const char* name) {
    const char* dir = std::getenv("QV_SHOT_DIR");
    // Without a directory the tests run as usual and save nothing.
    if (dir == nullptr || *dir == 0) return;
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    // A null window asks for the device context of the whole screen.
    winutil::WindowDc screen(nullptr);
    winutil::MemoryDc dc(CreateCompatibleDC(screen.get()));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;  // bottom-up, as BMP files store it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    winutil::GdiObject<HBITMAP> bmp(
        CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // A missing picture is no reason for a test to fail, so the function just returns.
    if (!dc || !bmp || bits == nullptr) return;
    {
        // The inner block ends the selection before the pixels are read, so the bitmap is no
        // longer in use by the memory context.
        winutil::SelectGuard sel(dc.get(), bmp.get());
        BitBlt(dc.get(), 0, 0, w, h, screen.get(), 0, 0, SRCCOPY);
    }
    // GDI may hold drawing calls back in a batch. Without the flush the pixels could be read
    // before the copy has reached them.
    GdiFlush();
    // BMP rows are padded to a multiple of four bytes: a width of 1366 needs 4098 bytes and takes
    // 4100. The section created above uses the same padding, so its memory can be written in one
    // piece.
    size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    // The pixels follow straight after the two headers, 14 + 40 = 54 bytes in, since 24-bit images
    // have no colour table.
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + stride * h);
    std::string path = std::string(dir) + "\\" + name + ".bmp";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(&file, sizeof file, 1, f);
    std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, f);
    std::fwrite(bits, stride * h, 1, f);
    std::fclose(f);
}

// Gives a test a visible player window with known settings. The windows are destroyed in
// TearDown(), which runs before the members go, so the core and GDI+ are still there for whatever
// the windows do while closing.
struct PlayerWindowWin : ::testing::Test {
    // GDI+ for one test; declared before the world so that the world's
    // graphics objects (the canvas caches) go before GDI+ stops.
    GdiplusSession gdiplus;
    FreshPlayer world;
    shelltest::FakeCore core;

    static void SetUpTestSuite() {
        // The awareness has to be chosen before the process creates its first window, so it is set
        // once for the suite and not in SetUp().
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    }
    void SetUp() override {
        ASSERT_TRUE(gdiplus.ok());
        registerClasses();
        setCoreApi(&core);
        installPlayerWindow();  // no mpv backend: nothing here starts mpv
        // The settings have to be in place before the window is made: creation reads volume and
        // speed from them, which the first test checks with 40 and 1.25.
        AppState::instance().settings = parseJson(R"({"volume":40,"speed":1.25})");
        createPlayerWindow();
        ASSERT_NE(playerState().playerWindow, nullptr);
        ShowWindow(hwnd(playerState().playerWindow), SW_SHOWNORMAL);
        SetForegroundWindow(hwnd(playerState().playerWindow));
        // Showing and activating a window queues messages; they are handled here so that a test
        // starts from a settled layout.
        pump();
    }
    void TearDown() override {
        PlayerState& ps = playerState();
        // The player goes last. Destroying an owner also destroys the windows it owns, and the
        // spinner's handle would then be stale when its turn came.
        for (WindowHandle w : {ps.spinnerWindow, ps.overlayWindow, ps.playerWindow}) {
            if (w != nullptr) DestroyWindow(hwnd(w));
        }
        pump();
    }
    // SendMessageW calls the window procedure directly, so the key has been handled when it
    // returns. The pump then deals with what the handler posted.
    void key(unsigned vk) {
        SendMessageW(hwnd(playerState().playerWindow), WM_KEYDOWN, vk, 0);
        pump();
    }
};

TEST_F(PlayerWindowWin, MadeOnceWithItsChildrenAndSettings) {
    PlayerState& ps = playerState();
    HWND player = hwnd(ps.playerWindow);
    wchar_t cls[64] = {};
    GetClassNameW(hwnd(ps.videoWindow), cls, 64);
    EXPECT_STREQ(cls, L"QuorvexVideo");
    EXPECT_EQ(GetParent(hwnd(ps.videoWindow)), player);
    // The spinner is a popup owned by the player and not a child, so it has to be placed in screen
    // coordinates and moved along separately.
    EXPECT_EQ(GetWindow(hwnd(ps.spinnerWindow), GW_OWNER), player);
    EXPECT_TRUE(GetWindowLongW(hwnd(ps.spinnerWindow), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    wchar_t title[64] = {};
    GetWindowTextW(player, title, 64);
    EXPECT_STREQ(title, L"Lumavo");
    EXPECT_EQ(AppState::instance().playerWindow, ps.playerWindow);
    EXPECT_EQ(ps.volume, 40);
    EXPECT_DOUBLE_EQ(ps.speed, 1.25);
    // The length of the GUID form: 32 hex digits and 4 hyphens.
    EXPECT_EQ(ps.viewerId.size(), 36u);

    // A second call keeps the windows.
    WindowHandle first = ps.playerWindow;
    createPlayerWindow();
    EXPECT_EQ(ps.playerWindow, first);

    // At least the minimum size, the video and side panel share the client.
    RECT w = windowRect(ps.playerWindow);
    EXPECT_GE(w.right - w.left, 1120);
    EXPECT_GE(w.bottom - w.top, 620);
    RECT c = clientRect(ps.playerWindow);
    // The expected boxes are worked out from the client size the window really got, so the check
    // holds for whatever screen and dpi the test runs on.
    ChildLayout want = layoutChildren(c.right, c.bottom, playerDpiScale(), true);
    EXPECT_EQ(childBox(ps.videoWindow), want.video);
    EXPECT_EQ(childBox(ps.sidePanelWindow), want.side);
    EXPECT_TRUE(IsWindowVisible(hwnd(ps.sidePanelWindow)));
    // The video's screen rectangle is what the popups glue to.
    RECT v = windowRect(ps.videoWindow);
    EXPECT_EQ(ps.videoRectScreen, (PixelBox{v.left, v.top, v.right, v.bottom}));
}

TEST_F(PlayerWindowWin, CustomCaptionAndTopEdge) {
    HWND player = hwnd(playerState().playerWindow);
    POINT origin{0, 0};
    ClientToScreen(player, &origin);
    // WM_NCHITTEST takes screen coordinates, so the client origin is added. The lambda refers to
    // origin and does not copy it, which lets the later update take effect. x = 300 keeps clear of
    // the corners.
    auto hit = [&](int x, int y) {
        return SendMessageW(player, WM_NCHITTEST, 0, MAKELPARAM(origin.x + x, origin.y + y));
    };
    EXPECT_EQ(hit(300, 2), HTTOP);
    EXPECT_EQ(hit(300, 20), HTCAPTION);
    EXPECT_EQ(hit(300, 200), HTCLIENT);
    setFullscreen(true);
    pump();
    origin = {0, 0};
    // Full screen moved the window, so the old origin would point somewhere else. Row 20 was
    // caption before and must now be client.
    ClientToScreen(player, &origin);
    EXPECT_EQ(hit(300, 20), HTCLIENT);
}

TEST_F(PlayerWindowWin, FullScreenByKeyAndBack) {
    PlayerState& ps = playerState();
    HWND player = hwnd(ps.playerWindow);
    RECT before = windowRect(ps.playerWindow);
    // The whole style is kept, because Esc must bring back exactly these bits and not just a frame
    // that looks alike.
    LONG styleBefore = GetWindowLongW(player, GWL_STYLE);

    key(kKeyF);
    EXPECT_TRUE(ps.fullscreen);
    MONITORINFO mi{};
    // GetMonitorInfoW fails unless the size has been filled in first.
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(player, MONITOR_DEFAULTTONEAREST), &mi);
    RECT full = windowRect(ps.playerWindow);
    // Compared with the monitor's full rectangle and not its work area: the taskbar has to be
    // covered too.
    EXPECT_EQ(full.left, mi.rcMonitor.left);
    EXPECT_EQ(full.top, mi.rcMonitor.top);
    EXPECT_EQ(full.right, mi.rcMonitor.right);
    EXPECT_EQ(full.bottom, mi.rcMonitor.bottom);
    EXPECT_EQ(GetWindowLongW(player, GWL_STYLE) & 0xC40000, 0);
    // The side panel goes; the video takes the whole screen.
    EXPECT_FALSE(IsWindowVisible(hwnd(ps.sidePanelWindow)));
    RECT c = clientRect(ps.playerWindow);
    EXPECT_EQ(childBox(ps.videoWindow), (PixelBox{0, 0, c.right, c.bottom}));
    saveScreen("player-fullscreen");

    // No menu is open, so Esc goes straight to leaving full screen.
    key(kKeyEscape);
    EXPECT_FALSE(ps.fullscreen);
    RECT after = windowRect(ps.playerWindow);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(GetWindowLongW(player, GWL_STYLE), styleBefore);
    EXPECT_TRUE(IsWindowVisible(hwnd(ps.sidePanelWindow)));

    // With the side panel turned off before, it stays off after.
    ps.sidePanelWanted = false;
    // The wish and the present state are separate fields. Full screen hides the panel in either
    // case, so going back must follow the wish and not simply show the panel again.
    ps.sidePanelShown = false;
    layoutPlayerChildren();
    key(kKeyF);
    key(kKeyEscape);
    EXPECT_FALSE(ps.sidePanelShown);
    EXPECT_FALSE(IsWindowVisible(hwnd(ps.sidePanelWindow)));
}

TEST_F(PlayerWindowWin, KeysReachThePlayer) {
    PlayerState& ps = playerState();
    ps.mpvActive = true;
    mpvProperties().timePos = 50;
    key(kKeyUp);
    // One step is 5: 40 from the settings becomes 45, and two steps down give 35.
    EXPECT_EQ(ps.volume, 45);
    key(kKeyDown);
    key(kKeyDown);
    EXPECT_EQ(ps.volume, 35);
    key(kKeyLeft);
    // The position jumps by 10 s at once, and seekPending marks that mpv has not confirmed it yet.
    EXPECT_DOUBLE_EQ(mpvProperties().timePos.load(), 40);
    EXPECT_TRUE(ps.seekPending);
    // Ctrl held: the player leaves the key alone.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // The high bit of an entry marks the key as held. This changes the key table of the test's own
    // thread, so no real key press is needed.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    key(kKeyF);
    keys[VK_CONTROL] = 0;
    // Released before the check, so that Ctrl does not stay down for the tests that follow.
    SetKeyboardState(keys);
    EXPECT_FALSE(ps.fullscreen);
}

TEST_F(PlayerWindowWin, SpinnerShowsOverTheVideoCentreAndHides) {
    PlayerState& ps = playerState();
    HWND spinner = hwnd(ps.spinnerWindow);
    EXPECT_FALSE(IsWindowVisible(spinner));
    ps.fetchingAddress = true;
    // Changing the flag alone shows nothing; the spinner is brought in line with the state when
    // this is called.
    updateSpinner();
    pump();
    EXPECT_TRUE(ps.spinnerShown);
    EXPECT_TRUE(IsWindowVisible(spinner));
    ScreenPoint size = spinnerCardSize(playerDpiScale());
    // Worked out from the stored video rectangle, so a stale rectangle would show up as a wrong
    // place below.
    ScreenPoint at = spinnerCardOrigin(ps.videoRectScreen, size);
    RECT r = windowRect(ps.spinnerWindow);
    EXPECT_EQ(r.left, at.x);
    EXPECT_EQ(r.top, at.y);
    EXPECT_EQ(r.right - r.left, size.x);
    EXPECT_EQ(r.bottom - r.top, size.y);
    // Clicks fall through to the video; the card never takes the focus.
    EXPECT_EQ(SendMessageW(spinner, WM_NCHITTEST, 0, MAKELPARAM(r.left + 5, r.top + 5)),
              HTTRANSPARENT);
    // A click on the card must not take the activation away from the player, or the keys would
    // stop reaching it.
    EXPECT_EQ(SendMessageW(spinner, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
    saveScreen("player-spinner-fetching");

    // Buffering with a speed.
    ps.fetchingAddress = false;
    ps.mpvActive = true;
    // Waiting for the cache counts while mpv is active, so both are set. The speed of 1572864
    // reads 1.5 MB/s on the card.
    mpvProperties().pausedForCache = true;
    mpvProperties().cacheSpeed = 1572864;
    updateSpinner();
    paintSpinner();
    pump();
    EXPECT_TRUE(IsWindowVisible(spinner));
    saveScreen("player-spinner-buffering");

    // Following the video when the window moves.
    RECT w = windowRect(ps.playerWindow);
    // SWP_NOSIZE makes the two zeros count for nothing; the window just moves by 40 and 30.
    SetWindowPos(hwnd(ps.playerWindow), nullptr, w.left + 40, w.top + 30, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pump();
    RECT moved = windowRect(ps.spinnerWindow);
    // The test does not call updateSpinner() after the move, so the window's own message handling
    // has to carry the card along by the same distance.
    EXPECT_EQ(moved.left, r.left + 40);
    EXPECT_EQ(moved.top, r.top + 30);

    mpvProperties().pausedForCache = false;
    // The last reason for the card is gone. The flag and the real window are both checked, since
    // one could change without the other.
    ps.mpvActive = false;
    updateSpinner();
    pump();
    EXPECT_FALSE(ps.spinnerShown);
    EXPECT_FALSE(IsWindowVisible(spinner));
}

TEST_F(PlayerWindowWin, CloseBoxHidesAndPopupsGoWithTheWindow) {
    PlayerState& ps = playerState();
    ps.fetchingAddress = true;
    updateSpinner();
    pump();
    // The card has to be up before the close, otherwise finding it hidden afterwards would prove
    // nothing.
    ASSERT_TRUE(IsWindowVisible(hwnd(ps.spinnerWindow)));
    AppState::instance().playbackOpen = true;
    // The default handling of WM_CLOSE destroys a window. The player has to catch the message, end
    // the playback and hide, so that the same window can be shown again.
    SendMessageW(hwnd(ps.playerWindow), WM_CLOSE, 0, 0);
    pump();
    EXPECT_FALSE(AppState::instance().playbackOpen) << "the close box ends the playback";
    EXPECT_TRUE(IsWindow(hwnd(ps.playerWindow)));  // hidden, not destroyed
    EXPECT_FALSE(IsWindowVisible(hwnd(ps.playerWindow)));
    // Hiding an owner does not hide the popups it owns, so the spinner has to be hidden by the
    // player's own code.
    EXPECT_FALSE(IsWindowVisible(hwnd(ps.spinnerWindow)));
}

}  // namespace
}  // namespace qv::player
