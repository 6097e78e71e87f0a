// mainWndProc: paint, mouse, keys, the posted closures, the 500 ms timer,
// activity and power notices, DPI changes and the teardown.
//
// Sections: helpers | mouse | timer | teardown | window procedure
#include "native/windows/app/shell/program/main_window_win.h"

#include <windows.h>
#include <windowsx.h>

#include <optional>

#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/framework/text_fields.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/canvas/toolkit/hit_regions.h"
#include "native/windows/app/controller/actions.h"
#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/player_state.h"
#include "native/windows/app/player/player_window_win.h"
#include "native/windows/app/shell/base/image_cache.h"
#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/program/main_paint_win.h"
#include "native/windows/app/shell/program/main_window.h"
#include "native/windows/app/shell/program/text_fields_win.h"

namespace qv {

using canvas::Action;
using canvas::ActionKind;
using canvas::runFieldAction;
using canvas::runFieldKey;

namespace {

// ---- helpers -------------------------------------------------------------------------

SurfaceFacts surfaceFacts(HWND main, const AppState& state) {
    SurfaceFacts f;
    f.mainMinimised = IsIconic(main) != FALSE;
    HWND player = static_cast<HWND>(state.playerWindow);
    f.playerExists = player != nullptr && IsWindow(player) != FALSE;
    if (f.playerExists) {
        f.playerVisible = IsWindowVisible(player) != FALSE;
        f.playerMinimised = IsIconic(player) != FALSE;
    }
    return f;
}

void refreshOnlineActive(HWND window, AppState& state) {
    updateOnlineActive(mainWindowState(), state, surfaceFacts(window, state));
}

void repaintAll(HWND window) { InvalidateRect(window, nullptr, FALSE); }

// ---- under the player ----------------------------------------------------------------

PixelBox boxOf(const RECT& r) { return PixelBox{r.left, r.top, r.right, r.bottom}; }

bool above(HWND upper, HWND lower) {
    for (HWND w = GetWindow(lower, GW_HWNDPREV); w != nullptr; w = GetWindow(w, GW_HWNDPREV)) {
        if (w == upper) return true;
    }
    return false;
}

// What of the main window's client area the player window hides now.
PixelBox playerCover(HWND main) {
    HWND player = static_cast<HWND>(AppState::instance().playerWindow);
    if (player == nullptr || !IsWindow(player) || !IsWindowVisible(player) || IsIconic(player) ||
        IsIconic(main) || !above(player, main)) {
        return {};
    }
    RECT client{};
    GetClientRect(main, &client);
    MapWindowPoints(main, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
    RECT frame{};
    GetWindowRect(player, &frame);
    return coveredPart(boxOf(client), boxOf(frame));
}

// What a paint left undone under the player, once the player no longer hides it.
void repaintWhatShows(HWND main) {
    if (std::optional<PixelBox> box = deferredToRepaint(mainWindowState(), playerCover(main))) {
        RECT r{box->left, box->top, box->right, box->bottom};
        InvalidateRect(main, &r, FALSE);
    }
}

// The main window's WM_PAINT, less what holdUnderPlayer leaves for later.
void paintUncovered(HWND window) {
    RECT update{};
    if (!GetUpdateRect(window, &update, FALSE)) {
        paintMainWindowMessage(window);
        return;
    }
    const bool playerComing = player::playerState().presentPending;
    const PixelBox held =
        holdUnderPlayer(mainWindowState(), boxOf(update),
                        playerComing ? PixelBox{} : playerCover(window), playerComing);
    if (!held.empty()) {
        RECT r{held.left, held.top, held.right, held.bottom};
        ValidateRect(window, &r);
        // An empty box would read as the whole window to the paint.
        if (!GetUpdateRect(window, &update, FALSE)) return;
    }
    paintMainWindowMessage(window);
}

uint32_t windowDpi(HWND window) {
    UINT dpi = GetDpiForWindow(window);
    return dpi == 0 ? 96 : dpi;
}

// ---- mouse ---------------------------------------------------------------------------

void dispatchSliderValue(int32_t x) {
    const SliderDrag& drag = mainWindowState().sliderDrag;
    int32_t value = sliderValueAt(drag.slider, drag.inset, static_cast<float>(x));
    handleAction(Action(ActionKind::SetDanmakuOpacity, value));
}

bool onButtonDown(HWND window, AppState& state, int32_t x, int32_t y) {
    // A click in a field's box whose control is not made yet lands in the
    // control, made there now.
    if (canvas::wantFieldAt(x, y)) return true;
    int32_t i = canvas::hitTest(x, y);
    const auto& regions = canvas::hitRegions();
    if (i < 0 || static_cast<std::size_t>(i) >= regions.size()) return false;
    const canvas::HitRegion& region = regions[static_cast<std::size_t>(i)];
    if (region.action.kind != ActionKind::SetDanmakuOpacity) return false;
    SliderDrag& drag = mainWindowState().sliderDrag;
    drag.slider = region.rect;
    drag.inset = 8 * (state.scale > 0 ? state.scale : 1.0f);
    drag.dragging = true;
    SetCapture(window);
    dispatchSliderValue(x);
    return true;
}

void onButtonUp(HWND window, AppState& state, int32_t x, int32_t y) {
    SliderDrag& drag = mainWindowState().sliderDrag;
    if (drag.dragging) {
        dispatchSliderValue(x);
        drag.dragging = false;
        ReleaseCapture();
        return;
    }
    int32_t i = canvas::hitTest(x, y);
    const auto& regions = canvas::hitRegions();
    bool valid = i >= 0 && static_cast<std::size_t>(i) < regions.size();
    // A copy: running the action may repaint and replace the region list.
    Action action = valid ? regions[static_cast<std::size_t>(i)].action : Action();
    if (state.suggestionsOpen && action.kind != ActionKind::Suggest &&
        !state.searchBoxRect.contains(static_cast<float>(x), static_cast<float>(y))) {
        ++state.suggestionGeneration;
        state.suggestionsOpen = false;
        repaintAll(window);
        if (GetFocus() != window) SetFocus(window);
    }
    if (valid && action.kind != ActionKind::SetDanmakuOpacity) handleAction(action);
}

void trackMouseLeave(HWND window) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = window;
    TrackMouseEvent(&track);
}

// ---- timer ---------------------------------------------------------------------------

void onTimer(HWND window, AppState& state) {
    TickOutcome out = runTimerTick(state, mainWindowState(), GetTickCount64());
    if (out.closeWindow) PostMessageW(window, WM_CLOSE, 0, 0);
    if (out.prepareCarousel) canvas::prepareExpectedImages();
    if (out.repaintAll) {
        repaintAll(window);
    } else if (out.repaintBottomStrip) {
        RECT client{};
        GetClientRect(window, &client);
        PixelBox strip = bottomStrip(client.right, client.bottom, windowDpi(window));
        RECT r{strip.left, strip.top, strip.right, strip.bottom};
        InvalidateRect(window, &r, FALSE);
    }
    refreshOnlineActive(window, state);
}

// ---- teardown ------------------------------------------------------------------------

void teardown(HWND window, AppState& state) {
    // From here on workers post nothing.
    uiAlive().exchange(false);
    KillTimer(window, kMainTimerId);
    coreApi().qv_online_active(0);
    mainWindowState().lastOnlineActive = false;
    player::stopMpv();
    // The danmaku layer goes with the windows it draws on.
    player::playerState().danmaku.generation = -1;
    dm::clearDanmaku(player::playerState().danmaku);
    state.playerWindow = nullptr;
    // Poster fetches may still be running: the cache takes its own mutex.
    imageCache().clear();
    discardPostedClosures();
    PostQuitMessage(0);
}

}  // namespace

// ---- window procedure ----------------------------------------------------------------

LRESULT CALLBACK mainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    AppState& state = AppState::instance();
    switch (message) {
        case WM_PAINT:
            paintUncovered(window);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_WINDOWPOSCHANGED:
            // Moved, sized, raised or shown: the player may hide less of it.
            repaintWhatShows(window);
            break;
        case WM_SIZE:
            refreshOnlineActive(window, state);
            repaintAll(window);
            return 0;
        case WM_ACTIVATEAPP:
            mainWindowState().appActivated = wParam != 0;
            refreshOnlineActive(window, state);
            break;
        case WM_POWERBROADCAST:
            applyPowerBroadcast(mainWindowState(), wParam);
            refreshOnlineActive(window, state);
            return TRUE;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            uint32_t dpi = GetDpiForWindow(window);
            info->ptMinTrackSize.x = dipToPixels(kMinWidthDip, dpi);
            info->ptMinTrackSize.y = dipToPixels(kMinHeightDip, dpi);
            return 0;
        }
        case WM_DPICHANGED: {
            state.scale = scaleForDpi(HIWORD(wParam));
            const RECT* r = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            repaintAll(window);
            return 0;
        }
        case WM_MOUSEMOVE: {
            int32_t x = GET_X_LPARAM(lParam);
            canvas::updateHover(window, state, x, GET_Y_LPARAM(lParam));
            if (mainWindowState().sliderDrag.dragging) dispatchSliderValue(x);
            trackMouseLeave(window);
            return 0;
        }
        case WM_LBUTTONDOWN:
            if (onButtonDown(window, state, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) return 0;
            break;
        case WM_LBUTTONUP:
            onButtonUp(window, state, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_MOUSEWHEEL: {
            const int32_t before = state.scrollOffsets[state.route.key()];
            if (applyWheel(state, mainWindowState(), GET_WHEEL_DELTA_WPARAM(wParam))) {
                scrollMainWindow(window, state.scrollOffsets[state.route.key()] - before);
            }
            return 0;
        }
        case WM_MOUSELEAVE:
            canvas::updateHover(window, state, -1, -1);
            return 0;
        case WM_CAPTURECHANGED:
            mainWindowState().sliderDrag.dragging = false;
            break;
        case WM_KEYDOWN:
        // Alt+Left and Alt+Right come as system keys; unhandled ones (Alt+F4)
        // still reach the default processing.
        case WM_SYSKEYDOWN:
            if (runFieldKey(window, static_cast<int32_t>(wParam), static_cast<int64_t>(lParam)))
                return 0;
            break;
        case WM_COMMAND:
            runFieldAction(
                canvas::validateLoginField(HIWORD(wParam), reinterpret_cast<HWND>(lParam)));
            return 0;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC: {
            HBRUSH brush =
                canvas::fieldColors(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam));
            if (brush != nullptr) return reinterpret_cast<LRESULT>(brush);
            break;
        }
        case WM_TIMER:
            if (wParam == kMainTimerId) onTimer(window, state);
            return 0;
        case WM_RUN_CLOSURE:
            runPostedClosure(reinterpret_cast<void*>(lParam));
            return 0;
        case WM_ENDSESSION:
            // The system may end the process without our message loop's tail.
            if (wParam != FALSE) coreApi().qv_online_stop();
            break;
        case WM_DESTROY:
            teardown(window, state);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK playerFrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = player::playerWndProc(window, message, wParam, lParam);
    if (message == WM_WINDOWPOSCHANGED) {
        HWND main = static_cast<HWND>(AppState::instance().mainWindow);
        if (main != nullptr) repaintWhatShows(main);
    }
    return result;
}

}  // namespace qv
