// Sections: state of this file | creating | layout and popups | modes |
// spinner | window procedures | the window seam
#include "native/windows/app/player/player_window_win.h"

// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on
#include <dwmapi.h>
#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "internal/winutil/handles.h"
#include "internal/winutil/wide.h"
#include "internal/winutil/window_class_win.h"
#include "native/windows/app/canvas/toolkit/dib_surface_win.h"
#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/player/danmaku/danmaku_input.h"
#include "native/windows/app/player/danmaku/danmaku_input_win.h"
#include "native/windows/app/player/danmaku/danmaku_layer_win.h"
#include "native/windows/app/player/danmaku/danmaku_play.h"
#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/overlay/overlay_input.h"
#include "native/windows/app/player/edit_control_win.h"
#include "native/windows/app/player/overlay/overlay_win.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/playback.h"
#include "native/windows/app/player/playback_controller.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/player/side/side_win.h"
#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv::player {

namespace {

// ---- state of this file ---------------------------------------------------------------

HWND hwnd(WindowHandle w) { return static_cast<HWND>(w); }

// The spinner's image, one of the set's graphics objects.
struct SpinnerImage {
    canvas::DibSurface surface;
};

// One surface serves all frames; paintSpinner fits it to the card's size and clears it before
// drawing.
canvas::DibSurface& spinnerImage() { return graphicsObject<SpinnerImage>().surface; }

void repaintSidePanel() {
    PlayerState& ps = playerState();
    // Only marks the whole panel dirty, without erasing. The painting follows with its next
    // WM_PAINT, so repeated calls merge into one.
    if (ps.sidePanelWindow != nullptr) InvalidateRect(hwnd(ps.sidePanelWindow), nullptr, FALSE);
}

void requestOverlayRedraw() {
    PlayerState& ps = playerState();
    // While a redraw message is waiting, further requests add nothing, which keeps a burst of
    // changes down to one paint.
    if (ps.playerWindow == nullptr || ps.overlayRedrawPending) return;
    // The flag is set only when the message was really queued. Set after a failed post, it would
    // block later requests with no paint on the way to answer them.
    if (PostMessageW(hwnd(ps.playerWindow), WM_OVERLAY_REDRAW, 0, 0)) {
        ps.overlayRedrawPending = true;
    }
}

// ---- creating --------------------------------------------------------------------------

void setDarkTitleBar(HWND window) {
    constexpr DWORD kImmersiveDarkMode = 20;  // older headers lack the name
    BOOL on = TRUE;
    // The result is ignored: where the attribute is unknown the title bar simply keeps its usual
    // colour.
    DwmSetWindowAttribute(window, kImmersiveDarkMode, &on, sizeof on);
}

std::string makeViewerId() {
    GUID g{};
    // If no GUID can be made, process id and uptime still tell this run from others on the
    // machine.
    if (CoCreateGuid(&g) != S_OK) return fallbackViewerId(GetCurrentProcessId(), GetTickCount64());
    GuidParts parts;
    parts.data1 = g.Data1;
    parts.data2 = g.Data2;
    parts.data3 = g.Data3;
    std::memcpy(parts.data4, g.Data4, sizeof parts.data4);
    return formatViewerId(parts);
}

// The 10 x 10 size is a placeholder until the layout code sets the real one. For a WS_POPUP style
// Windows treats parent as the owner: the window stays above it and is destroyed with it.
HWND createChild(const wchar_t* cls, HWND parent, DWORD exStyle, DWORD style) {
    return CreateWindowExW(exStyle, cls, L"", style, 0, 0, 10, 10, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

// Before the player window exists the system DPI stands in. 144 DPI gives 1.5, and a failed query
// counts as 96, hence 1.
float playerDpiScale() {
    HWND w = hwnd(playerState().playerWindow);
    UINT dpi = w != nullptr ? GetDpiForWindow(w) : GetDpiForSystem();
    if (dpi == 0) dpi = 96;
    return static_cast<float>(dpi) / 96.0f;
}

// Safe to repeat: once the window exists nothing happens, and a failed creation leaves the handle
// null so that a later call tries again. The window is made without WS_VISIBLE and stays hidden
// until presentPlayerWindow.
void createPlayerVideoWindow() {
    PlayerState& ps = playerState();
    if (ps.playerWindow != nullptr) return;

    // These values remain if the query below fails, so the first rectangle always has an area to
    // fit into.
    RECT work{0, 0, 1280, 800};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    PixelBox box =
        initialPlayerRect({work.left, work.top, work.right, work.bottom}, GetDpiForSystem());
    // Windows sends messages to playerWndProc before this call returns. ps.playerWindow is still
    // null then, which is why the layout functions return early on a null handle.
    HWND player = CreateWindowExW(0, L"QuorvexPlayer", winutil::toWide(kPlayerDefaultTitle).c_str(),
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, box.left, box.top,
                                  box.right - box.left, box.bottom - box.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (player == nullptr) return;
    ps.playerWindow = player;
    setDarkTitleBar(player);

    const DWORD childStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    ps.videoWindow = createChild(L"QuorvexVideo", player, 0, childStyle);

    // What mpv's command line takes from the settings.
    AppState& app = AppState::instance();
    app.playerWindow = player;
    JsonValue volume = app.settings.member("volume");
    // A missing setting means 80, and a stored one is held to 0 through 100, so 130 becomes 100.
    ps.volume = volume.isNull() ? 80 : std::clamp(volume.asInt(), 0, 100);
    JsonValue speed = app.settings.member("speed");
    // Zero or a negative number is no playback speed and falls back to 1, like a missing setting.
    ps.speed = (!speed.isNull() && speed.asNumber() > 0) ? speed.asNumber() : 1.0;
}

// Adds what createPlayerVideoWindow leaves out. The side panel's handle serves as the mark that
// this was done, so it has to be the first window made here.
void createPlayerWindow() {
    createPlayerVideoWindow();
    PlayerState& ps = playerState();
    HWND player = hwnd(ps.playerWindow);
    // The rest is made once, after the video window.
    if (player == nullptr || ps.sidePanelWindow != nullptr) return;

    const DWORD childStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    ps.sidePanelWindow = createChild(L"QuorvexSide", player, 0, childStyle);
    createSideCommentEdit();
    // Owned popups (a popup's parent is its owner).
    ps.overlayWindow = createChild(L"QuorvexOverlay", player,
                                   WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW, WS_POPUP);
    // WS_EX_TRANSPARENT works with the hit-test answer in spinnerWndProc: clicks on the card reach
    // what lies below it.
    ps.spinnerWindow = createChild(
        L"QuorvexSpin", player,
        WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, WS_POPUP);
    createDanmakuInput(player);

    // Moves nothing; SWP_FRAMECHANGED makes Windows ask for the frame again through WM_NCCALCSIZE,
    // where onCalcSize removes the caption.
    SetWindowPos(player, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Started after the child windows exist and not stopped when the player hides; runPlayerTick
    // then only counts and returns.
    SetTimer(player, kTickTimer, 100, nullptr);

    applyDanmakuSettings(AppState::instance());
    ps.viewerId = makeViewerId();
}

// ---- layout and popups ------------------------------------------------------------------

namespace {

// The rectangle r is in the parent's client coordinates, so the child's screen rectangle is
// converted before the two are compared.
void moveChildIfChanged(WindowHandle child, const PixelBox& r) {
    HWND c = hwnd(child);
    if (c == nullptr) return;
    RECT now{};
    GetWindowRect(c, &now);
    MapWindowPoints(HWND_DESKTOP, GetParent(c), reinterpret_cast<POINT*>(&now), 2);
    if (now.left == r.left && now.top == r.top && now.right == r.right && now.bottom == r.bottom) {
        // Layout runs on many messages, and an unchanged child is spared the needless move and
        // repaint.
        return;
    }
    // SWP_NOCOPYBITS discards the old pixels; otherwise Windows would copy the previous picture
    // into the resized child.
    SetWindowPos(c, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

// The owned popups follow the player window, or hide with it.
void glueOwnedPopups() {
    // Messages can arrive while only the player and video windows exist, as after
    // createPlayerVideoWindow alone.
    if (playerState().overlayWindow == nullptr) return;
    if (isPlayerWindowShown()) {
        placeOverlay();
    } else {
        hidePlayerPopups();
    }
}

}  // namespace

// Measures the client area, lets layoutChildren divide it, moves the two children and then brings
// the popups along. Call it after anything that changes the size, the DPI or sidePanelShown.
void layoutPlayerChildren() {
    PlayerState& ps = playerState();
    HWND player = hwnd(ps.playerWindow);
    if (player == nullptr) return;
    RECT client{};
    GetClientRect(player, &client);
    ChildLayout l =
        layoutChildren(client.right, client.bottom, playerDpiScale(), ps.sidePanelShown);
    moveChildIfChanged(ps.videoWindow, l.video);
    if (l.sideVisible) {
        moveChildIfChanged(ps.sidePanelWindow, l.side);
        // Shown without activation, so the keyboard focus stays where it is.
        if (ps.sidePanelWindow != nullptr) ShowWindow(hwnd(ps.sidePanelWindow), SW_SHOWNA);
    } else if (ps.sidePanelWindow != nullptr) {
        ShowWindow(hwnd(ps.sidePanelWindow), SW_HIDE);
    }
    // Has to come last: placeOverlay takes its rectangle from the video window, which must already
    // be in its new place.
    glueOwnedPopups();
}

// Fits the overlay to the video's screen rectangle and restores the stacking of the popups. It
// also refreshes ps.videoRectScreen, which the tick, the progress bar and the card's position
// depend on.
void placeOverlay() {
    PlayerState& ps = playerState();
    HWND overlay = hwnd(ps.overlayWindow);
    HWND video = hwnd(ps.videoWindow);
    if (overlay == nullptr || video == nullptr) return;
    RECT c{};
    GetClientRect(video, &c);
    // Two points convert the whole rectangle from client to screen coordinates in one call.
    MapWindowPoints(video, HWND_DESKTOP, reinterpret_cast<POINT*>(&c), 2);
    const PixelBox box{c.left, c.top, c.right, c.bottom};
    // Compared with the stored rectangle before that is overwritten: only a new size calls for new
    // pixels, a new corner needs just a move.
    const bool resized =
        box.right - box.left != ps.videoRectScreen.right - ps.videoRectScreen.left ||
        box.bottom - box.top != ps.videoRectScreen.bottom - ps.videoRectScreen.top;
    const bool moved = box.left != ps.videoRectScreen.left || box.top != ps.videoRectScreen.top;
    // Stored before any painting, because paintSpinner centres the card on this rectangle.
    ps.videoRectScreen = box;
    const bool shown = IsWindowVisible(overlay) != FALSE;
    // A hidden overlay missed the redraws asked for meanwhile. Handing a shown
    // one its whole image again would cost a frame's upload for nothing: if
    // its size stayed it is only moved, or left as it is.
    if (resized || !shown) {
        paintOverlay();
    } else if (moved) {
        SetWindowPos(overlay, nullptr, box.left, box.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!shown) ShowWindow(overlay, SW_SHOWNOACTIVATE);
    if (ps.spinnerShown && ps.spinnerWindow != nullptr) {
        // The card follows the video by being painted again, since its blend call carries the new
        // position.
        paintSpinner();
        HWND spinner = hwnd(ps.spinnerWindow);
        if (!IsWindowVisible(spinner)) ShowWindow(spinner, SW_SHOWNOACTIVATE);
        // The second argument is the window to stand behind, so this puts the overlay directly
        // under the card.
        SetWindowPos(overlay, spinner, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    // Runs after the overlay has its final place in the stack, since the comment layer is set
    // relative to it.
    glueDanmakuLayer();
    placeDanmakuInput();
}

void hidePlayerPopups() {
    // Frames of comments end with the popups; there is no layer on the screen to draw them on.
    resetDanmakuRenderer();
    PlayerState& ps = playerState();
    // Only the windows are hidden. ps.spinnerShown keeps its value, so placeOverlay can bring the
    // card back when the player returns.
    for (WindowHandle w : {ps.overlayWindow, ps.spinnerWindow, ps.danmakuHost, ps.danmakuLayer}) {
        if (w != nullptr && IsWindowVisible(hwnd(w))) ShowWindow(hwnd(w), SW_HIDE);
    }
}

bool isPlayerWindowShown() {
    HWND w = hwnd(playerState().playerWindow);
    // A minimised window still counts as visible to Windows, hence the separate IsIconic test.
    return w != nullptr && IsWindowVisible(w) && !IsIconic(w);
}

// ---- modes ------------------------------------------------------------------------------

namespace {

// With toWindows this keeps the placement in portable types, so that PlayerState needs no Windows
// header. The two must copy the same fields, or leaving fullscreen would lose something.
SavedPlacement fromWindows(const WINDOWPLACEMENT& p) {
    SavedPlacement s;
    s.flags = p.flags;
    s.showCmd = p.showCmd;
    s.minPosition = {p.ptMinPosition.x, p.ptMinPosition.y};
    s.maxPosition = {p.ptMaxPosition.x, p.ptMaxPosition.y};
    const RECT& r = p.rcNormalPosition;
    s.normalPosition = {r.left, r.top, r.right, r.bottom};
    return s;
}

WINDOWPLACEMENT toWindows(const SavedPlacement& s) {
    WINDOWPLACEMENT p{};
    // SetWindowPlacement refuses a structure whose length is not set.
    p.length = sizeof p;
    p.flags = s.flags;
    p.showCmd = s.showCmd;
    p.ptMinPosition = {s.minPosition.x, s.minPosition.y};
    p.ptMaxPosition = {s.maxPosition.x, s.maxPosition.y};
    const PixelBox& r = s.normalPosition;
    p.rcNormalPosition = {r.left, r.top, r.right, r.bottom};
    return p;
}

}  // namespace

void setFullscreen(bool on) {
    PlayerState& ps = playerState();
    HWND w = hwnd(ps.playerWindow);
    // Entering twice would save the fullscreen rectangle and the stripped style as the ones to go
    // back to.
    if (w == nullptr || on == ps.fullscreen) return;
    if (on) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        // The placement includes the show state, so a window that was maximised before fullscreen
        // is maximised again afterwards.
        GetWindowPlacement(w, &placement);
        ps.savedPlacement = fromWindows(placement);
        ps.savedStyle = static_cast<uint32_t>(GetWindowLongW(w, GWL_STYLE));
        // Only the panel's present state changes. sidePanelWanted keeps the user's choice for the
        // way back.
        ps.sidePanelShown = false;
        // Set before the style and size calls, because they send WM_NCCALCSIZE and WM_SIZE at once
        // and onCalcSize must already see fullscreen.
        ps.fullscreen = true;
        SetWindowLongW(
            w, GWL_STYLE,
            static_cast<LONG>(ps.savedStyle & ~static_cast<uint32_t>(WS_CAPTION | WS_THICKFRAME)));
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        // rcMonitor is the whole monitor, taskbar included, while the work area used for the first
        // rectangle leaves that out.
        GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi);
        SetWindowPos(w, nullptr, mi.rcMonitor.left, mi.rcMonitor.top,
                     mi.rcMonitor.right - mi.rcMonitor.left, mi.rcMonitor.bottom - mi.rcMonitor.top,
                     SWP_NOZORDER | SWP_FRAMECHANGED);
    } else {
        // Cleared before the frame is computed again, for then onCalcSize puts the custom
        // caption-less frame back.
        ps.fullscreen = false;
        ps.sidePanelShown = ps.sidePanelWanted;
        // The style goes back before the placement, so the restored rectangle applies to a window
        // that has its sizing frame again.
        SetWindowLongW(w, GWL_STYLE, static_cast<LONG>(ps.savedStyle));
        WINDOWPLACEMENT placement = toWindows(ps.savedPlacement);
        SetWindowPlacement(w, &placement);
        // Without this the changed style would not reach the frame until some later resize.
        SetWindowPos(w, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    layoutPlayerChildren();
    // Raised in list order, so the comment input ends on top, with the card below it and the
    // overlay below that. Hidden windows stay hidden and none is activated.
    for (WindowHandle p : {ps.overlayWindow, ps.spinnerWindow, ps.danmakuHost}) {
        if (p != nullptr && IsWindowVisible(hwnd(p))) {
            SetWindowPos(hwnd(p), HWND_TOP, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        }
    }
    // The comments stay under the raised overlay.
    glueDanmakuLayer();
    // Both directions end with the controls visible and their idle time restarted.
    showControls();
    requestOverlayRedraw();
    repaintSidePanel();
}

void presentPlayerWindow() {
    HWND w = hwnd(playerState().playerWindow);
    if (w == nullptr) return;
    // The first case is a hidden window and the second a minimised one, which counts as visible.
    // One that is already open is only brought forward.
    if (!IsWindowVisible(w)) {
        ShowWindow(w, SW_SHOW);
    } else if (IsIconic(w)) {
        ShowWindow(w, SW_RESTORE);
    }
    // Windows may refuse this when another program has the foreground; the player is then shown
    // but not active.
    SetForegroundWindow(w);
}

void toggleMaximize() {
    PlayerState& ps = playerState();
    HWND w = hwnd(ps.playerWindow);
    // In fullscreen the real placement is held in savedPlacement, so maximising has no meaning
    // until that is restored.
    if (w == nullptr || ps.fullscreen) return;
    ShowWindow(w, IsZoomed(w) ? SW_RESTORE : SW_MAXIMIZE);
}

// ---- spinner ----------------------------------------------------------------------------

void updateSpinner() {
    PlayerState& ps = playerState();
    uint64_t now = tickCount();
    bool want = spinnerWanted(ps, mpvProperties(), now);
    if (want && !ps.spinnerShown) {
        ps.spinnerShown = true;
        // Set before the first paint, so the ring starts at angle 0 each time the card appears.
        ps.spinnerStartTick = now;
        paintSpinner();
        // With the player hidden only the flag is set, and placeOverlay shows the card once the
        // window is back.
        if (isPlayerWindowShown() && ps.spinnerWindow != nullptr) {
            ShowWindow(hwnd(ps.spinnerWindow), SW_SHOWNOACTIVATE);
            if (ps.overlayWindow != nullptr) {
                SetWindowPos(hwnd(ps.overlayWindow), hwnd(ps.spinnerWindow), 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            }
        }
        if (ps.playerWindow != nullptr) {
            // About sixty frames a second, each a full paintSpinner. The timer runs only while the
            // card is wanted.
            SetTimer(hwnd(ps.playerWindow), kSpinnerTimer, 16, nullptr);
        }
    } else if (!want && ps.spinnerShown) {
        ps.spinnerShown = false;
        if (ps.playerWindow != nullptr) KillTimer(hwnd(ps.playerWindow), kSpinnerTimer);
        if (ps.spinnerWindow != nullptr) ShowWindow(hwnd(ps.spinnerWindow), SW_HIDE);
    }
}

namespace {

// GDI+'s colour of #RRGGBB at an alpha.
Gdiplus::Color argb(uint32_t rrggbb, uint32_t alpha) {
    return Gdiplus::Color(canvas::toArgb(canvas::rgb(rrggbb, alpha)));
}

// Draws one frame of the card: background, turning ring, still play mark, then one or two lines of
// text. Positions are in units of 1/96 inch multiplied by s, so the card keeps its proportions at
// any DPI.
void drawSpinnerCard(Gdiplus::Graphics& g, float s, uint64_t now) {
    using namespace Gdiplus;
    PlayerState& ps = playerState();
    MpvProperties& props = mpvProperties();
    canvas::GdiCanvas c(&g);
    const canvas::Rect card{0, 0, kSpinnerWidthDip * s, kSpinnerHeightDip * s};
    c.fillLinearGradient(card, {0xE4261F39u, 0xE00E111Au}, 20 * s, 25);
    c.strokeRoundRect(card, canvas::rgb(0xFFFFFF, 38), 20 * s, 1 * s);

    // The state is saved so that the turn below affects the ring alone and not the mark and texts
    // drawn later.
    GraphicsState saved = g.Save();
    // Moving the origin to the ring's centre first makes the rotation turn the ring about itself
    // instead of about the card's corner. 36 is half the card's height of 72.
    g.TranslateTransform(38 * s, 36 * s);
    g.RotateTransform(static_cast<REAL>(spinnerAngle(now, ps.spinnerStartTick)));
    const REAL r = 20 * s;
    Pen track(argb(0xFFFFFF, 31), 3 * s);
    g.DrawEllipse(&track, -r, -r, 2 * r, 2 * r);
    LinearGradientBrush arcBrush(PointF(-r, -r), PointF(r, r), argb(0x9F7EFF, 255),
                                 argb(0xFF468B, 255));
    // The pen's width reaches beyond the gradient's rectangle. Mirrored tiling continues the
    // colours there, where plain tiling would jump back to the first one.
    arcBrush.SetWrapMode(WrapModeTileFlipXY);
    Pen arc(&arcBrush, 3.5f * s);
    arc.SetStartCap(LineCapRound);
    arc.SetEndCap(LineCapRound);
    // From 10 degrees over 260 the arc ends at 270, the top of the ring. The remaining 100 degrees
    // show only the faint track, which makes the turning visible.
    g.DrawArc(&arc, -r, -r, 2 * r, 2 * r, 10, 260);
    SolidBrush glow(argb(0xFF5991, 64));
    // The glow and the dot are centred on 0, -r, which is exactly the arc's end at 270 degrees, so
    // they lead the arc as it turns.
    g.FillEllipse(&glow, -6 * s, -r - 6 * s, 12 * s, 12 * s);
    SolidBrush dot(argb(0xFFFFFF, 255));
    g.FillEllipse(&dot, -2.8f * s, -r - 2.8f * s, 5.6f * s, 5.6f * s);
    g.Restore(saved);

    // Drawn after the restore, so it stands still within the ring; its tip lies at the centre
    // height of 36.
    PointF play[3] = {{34 * s, 29 * s}, {34 * s, 43 * s}, {45 * s, 36 * s}};
    SolidBrush playBrush(argb(0xFFFFFF, 245));
    g.FillPolygon(&playBrush, play, 3);

    std::string status = spinnerStatusText(ps, props);
    std::string speed = spinnerSpeedText(ps, props.cacheSpeed.load());
    // Without a speed the line of height 24 starts at 24 and is centred in 72. With one it moves
    // up to 14 to leave room for the second line at 39.
    float y = speed.empty() ? 24 * s : 14 * s;
    // Text starts at 74, so a box of 102 ends at 176, inside the card's width of 180.
    const float box = 102 * s;
    auto fitted = [&](const std::string& text, float size, int style) {
        // The text is measured at its full size first, and spinnerTextSize shrinks it if it runs
        // wider than the box.
        return spinnerTextSize(size, c.measureText(text, size, style), box);
    };
    c.drawText({74 * s, y, box, 24 * s}, status, canvas::rgb(0xFFFFFF, 255),
               fitted(status, 15 * s, 1), 0, 1);
    if (!speed.empty()) {
        c.drawText({74 * s, 39 * s, box, 19 * s}, speed, canvas::rgb(0xC9BFFF, 255),
                   fitted(speed, 13 * s, 0), 0, 0);
    }
}

}  // namespace

// Paints the whole card afresh and hands it to the layered window together with its position.
// Called when the card appears, on each animation timer and whenever the overlay is placed.
void paintSpinner() {
    PlayerState& ps = playerState();
    if (ps.spinnerWindow == nullptr || !isPlayerWindowShown()) return;
    float s = playerDpiScale();
    ScreenPoint size = spinnerCardSize(s);
    canvas::DibSurface& image = spinnerImage();
    // Without an image of the right size this frame is skipped; the next timer message tries
    // again.
    if (!image.prepare(size.x, size.y)) return;
    // The image still holds the last frame, and the rounded corners must stay fully transparent.
    image.fill(0);
    {
        // GDI+ over the DIB's own bits as premultiplied ARGB: drawing through
        // the DC would leave the alpha channel undefined for the layered window.
        Gdiplus::Graphics g(image.bitmap());
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
        drawSpinnerCard(g, s, tickCount());
    }
    // The graphics object went out of scope above, so GDI+ has finished with the bits before they
    // are read here.
    ScreenPoint at = spinnerCardOrigin(ps.videoRectScreen, size);
    canvas::blendLayered(hwnd(ps.spinnerWindow), image, POINT{at.x, at.y}, 255);
}

// ---- window procedures -------------------------------------------------------------------

namespace {

// True when the player took the key.
bool onKeyDown(WPARAM key) {
    PlayerState& ps = playerState();
    KeyContext c;
    c.sideDialogOpen = ps.sideDialog != 0;
    c.vipPromptOpen = ps.vipPromptOpen;
    // The high bit says the key is down; the low bit is a toggle state and must not count.
    c.ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    c.alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    c.popupOpen = ps.popupKind != PopupKind::None;
    c.fullscreen = ps.fullscreen;
    return runPlayerKeyCommand(playerKeyCommand(static_cast<unsigned>(key), c));
}

void onTimer(WPARAM id) {
    switch (id) {
        case kTickTimer:
            runPlayerTick(tickCount());
            break;
        case kFadeTimer:
            runOverlayFadeStep();
            break;
        case kSpinnerTimer:
            paintSpinner();
            break;
        case kClickTimer:
            videoClickTimerFired();
            break;
        case kPresentTimer:
            // Windows timers repeat, so this one is stopped to fire once. It is stopped before the
            // call, so a new timer set during the call would survive.
            KillTimer(hwnd(playerState().playerWindow), kPresentTimer);
            presentPendingPlayer(AppState::instance());
            break;
        default:
            break;
    }
}

LRESULT onCalcSize(HWND window, WPARAM wParam, LPARAM lParam) {
    PlayerState& ps = playerState();
    // Fullscreen has already dropped caption and frame from the style, and the default answer fits
    // it.
    if (!wParam || ps.fullscreen) return DefWindowProcW(window, WM_NCCALCSIZE, wParam, lParam);
    auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
    // Remembered first, because the default handling overwrites this rectangle with its own client
    // area. Left, right and bottom keep the default sizing borders.
    LONG top = params->rgrc[0].top;
    LRESULT result = DefWindowProcW(window, WM_NCCALCSIZE, wParam, lParam);
    params->rgrc[0].top = top;  // no caption: the client reaches the top edge
    // A maximised window extends past the monitor by its frame. Without moving the top down by
    // that much, for example 4 + 4 = 8 pixels, the upper strip of the client would be cut off.
    if (IsZoomed(window)) {
        UINT dpi = GetDpiForWindow(window);
        if (dpi == 0) dpi = 96;
        params->rgrc[0].top += GetSystemMetricsForDpi(SM_CYSIZEFRAME, dpi) +
                               GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
    }
    return result;
}

bool forwardWheelToSidePanel(WPARAM wParam, LPARAM lParam) {
    HWND side = hwnd(playerState().sidePanelWindow);
    if (side == nullptr || !IsWindowVisible(side)) return false;
    RECT r{};
    GetWindowRect(side, &r);
    // The halves are signed: on a monitor left of the primary one x is negative, and 0xFFF6 must
    // read as -10, not 65526. Wheel messages carry screen coordinates, the same as GetWindowRect.
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (!PtInRect(&r, p)) return false;
    // Sent, not posted, so the panel has dealt with the wheel before the player reports it as
    // handled.
    SendMessageW(side, WM_MOUSEWHEEL, wParam, lParam);
    return true;
}

LRESULT onHitTest(HWND window, WPARAM wParam, LPARAM lParam) {
    LRESULT hit = DefWindowProcW(window, WM_NCHITTEST, wParam, lParam);
    PlayerState& ps = playerState();
    // Borders found by the default test keep their meaning; only plain client points are divided
    // further, and fullscreen has no caption to find.
    if (hit != HTCLIENT || ps.fullscreen) return hit;
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    // The message holds screen coordinates, while customFrameHit counts from the client's top.
    ScreenToClient(window, &p);
    switch (customFrameHit(p.y, playerDpiScale(), IsZoomed(window) != 0, ps.fullscreen)) {
        case FrameHit::TopEdge:
            return HTTOP;
        case FrameHit::Caption:
            // Naming client area as caption gives dragging, double-click maximising and snapping
            // by the system itself.
            return HTCAPTION;
        case FrameHit::Client:
            break;
    }
    return hit;
}

}  // namespace

// Turns window messages into calls on the functions above. Messages that are fully handled return
// 0, while the rest break out to DefWindowProcW at the end.
LRESULT CALLBACK playerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PlayerState& ps = playerState();
    switch (message) {
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED) {
                // The client has no size now, so the children keep their places and only the
                // popups are put away.
                hidePlayerPopups();
            } else {
                layoutPlayerChildren();
                requestOverlayRedraw();
                repaintSidePanel();
            }
            return 0;
        case WM_MOVE:
            // Owned popups are separate top-level windows and do not move along with their owner.
            glueOwnedPopups();
            return 0;
        case WM_WINDOWPOSCHANGED: {
            // The default handling runs first, as it is what sends WM_SIZE and WM_MOVE. Gluing
            // afterwards also covers showing and hiding, where neither is sent.
            LRESULT r = DefWindowProcW(window, message, wParam, lParam);
            glueOwnedPopups();
            return r;
        }
        case WM_SHOWWINDOW:
            if (!wParam) hidePlayerPopups();
            break;
        case WM_ACTIVATE:
            // The focus goes to the player so that its keys work, except when the side comment
            // edit has it: taking it there would interrupt typing.
            if (LOWORD(wParam) != WA_INACTIVE &&
                (ps.sideCommentEdit == nullptr || GetFocus() != hwnd(ps.sideCommentEdit))) {
                SetFocus(window);
            }
            return 0;
        case WM_CLOSE:
            // The close box ends the playback; the window only hides.
            closePlayer(AppState::instance());
            return 0;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            // Asked from this window's DPI each time, so the limit follows the window to another
            // monitor.
            ScreenPoint min = playerMinTrackSize(GetDpiForWindow(window));
            info->ptMinTrackSize.x = min.x;
            info->ptMinTrackSize.y = min.y;
            return 0;
        }
        case WM_NCCALCSIZE:
            return onCalcSize(window, wParam, lParam);
        case WM_NCHITTEST:
            return onHitTest(window, wParam, lParam);
        case WM_DPICHANGED: {
            const RECT* r = reinterpret_cast<const RECT*>(lParam);
            // Windows proposes this rectangle so that the window keeps its apparent size and stays
            // under the pointer; another size could set off further DPI changes.
            SetWindowPos(window, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            editControlFont();
            // Called directly because the children depend on the scale as well, and the resize
            // above may have left the client size the same.
            layoutPlayerChildren();
            repaintSidePanel();
            return 0;
        }
        case WM_KEYDOWN:
            if (onKeyDown(wParam)) return 0;
            break;
        case WM_MOUSEWHEEL:
            // The wheel comes to the window with the focus: over the side
            // panel it scrolls the panel.
            if (forwardWheelToSidePanel(wParam, lParam)) return 0;
            break;
        case WM_TIMER:
            onTimer(wParam);
            return 0;
        case WM_PLAYER_EVENT:
            // The event number and its value travel in the two message parameters. A posted
            // message cannot own a string, so the text is empty here.
            handlePlayerEvent(AppState::instance(), static_cast<PlayerEvent>(wParam),
                              static_cast<int32_t>(lParam), std::string());
            return 0;
        case WM_OVERLAY_REDRAW:
            // Answers the message posted by requestOverlayRedraw.
            paintOverlay();
            return 0;
        case WM_DANMAKU_INPUT_SYNC:
            placeDanmakuInput();
            requestOverlayRedraw();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

namespace {

void paintSolid(HWND window, COLORREF colour) {
    PAINTSTRUCT paint;
    // BeginPaint also marks the area as painted. Without it Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(window, &paint);
    SetDCBrushColor(dc, colour);
    // The stock brush takes the colour set above and belongs to the system, so nothing is created
    // or deleted.
    FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    EndPaint(window, &paint);
}

}  // namespace

LRESULT CALLBACK videoWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            // Claims the erasing is done, which avoids a separate background fill and its flicker
            // before the paint.
            return 1;
        case WM_PAINT:
            paintSolid(window, RGB(0, 0, 0));
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The card is for looking at only: it neither takes the activation nor stops the mouse.
LRESULT CALLBACK spinnerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_NCHITTEST:
            return HTTRANSPARENT;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// ---- the window seam ----------------------------------------------------------------------

namespace {

// The installed form of PlayerWindowOps. It keeps no handles of its own but reads them from
// playerState() on each call, so it can be installed before any window exists and then passes over
// its actions.
class WindowsPlayerWindow final : public PlayerWindowOps {
  public:
    void create() override { createPlayerWindow(); }
    void createVideo() override { createPlayerVideoWindow(); }
    void setTitle(const std::string& text) override {
        HWND w = hwnd(playerState().playerWindow);
        if (w != nullptr) SetWindowTextW(w, winutil::toWide(text).c_str());
    }
    void present() override { presentPlayerWindow(); }
    void hide() override {
        HWND w = hwnd(playerState().playerWindow);
        if (w != nullptr) ShowWindow(w, SW_HIDE);
        hidePlayerPopups();
    }
    bool playerShown() override { return isPlayerWindowShown(); }
    // The namespace is spelled out because the bare name would find this method again and recurse
    // without end.
    void setFullscreen(bool on) override { player::setFullscreen(on); }
    void layout() override { layoutPlayerChildren(); }
    void updateSpinner() override { player::updateSpinner(); }
    void requestOverlayRedraw() override { player::requestOverlayRedraw(); }
    void repaintSidePanel() override { player::repaintSidePanel(); }
    void bringMainToFront() override { AppState::instance().bringToFront(); }
    ScreenPoint cursorPos() override {
        POINT p{};
        // On failure the last known position is returned, which the tick takes as no movement.
        if (!GetCursorPos(&p)) return playerState().lastCursorPos;
        return {p.x, p.y};
    }
    bool playerIsForeground() override {
        return GetForegroundWindow() == hwnd(playerState().playerWindow);
    }
    // Lasts only until the pointer's next move, when Windows asks for a cursor again.
    void hideCursor() override { SetCursor(nullptr); }
    void startFadeTimer() override {
        HWND w = player();
        // Setting an id that is already running restarts it, so repeated calls do not stack up
        // timers. At 15 ms the eleven steps of a full fade take about 165 ms.
        if (w != nullptr) SetTimer(w, kFadeTimer, 15, nullptr);
    }
    void setPresentTimer(uint64_t ms) override {
        if (player() != nullptr) SetTimer(player(), kPresentTimer, static_cast<UINT>(ms), nullptr);
    }
    void killPresentTimer() override {
        if (player() != nullptr) KillTimer(player(), kPresentTimer);
    }
    float scale() override { return playerDpiScale(); }
    void paintOverlay() override { player::paintOverlay(); }
    void blendOverlay() override { player::blendOverlay(); }
    void stopFadeTimer() override {
        if (player() != nullptr) KillTimer(player(), kFadeTimer);
    }
    void captureMouse() override {
        if (overlay() != nullptr) SetCapture(overlay());
    }
    void releaseMouse() override {
        // Another window may have taken the capture meanwhile, and its capture must not be ended
        // from here.
        if (overlay() != nullptr && GetCapture() == overlay()) ReleaseCapture();
    }
    void bringPlayerToFront() override {
        if (player() != nullptr && GetForegroundWindow() != player()) SetForegroundWindow(player());
    }
    void setClickTimer() override {
        if (player() != nullptr) SetTimer(player(), kClickTimer, kVideoClickMs, nullptr);
    }
    void killClickTimer() override {
        if (player() != nullptr) KillTimer(player(), kClickTimer);
    }
    uint64_t doubleClickMs() override { return GetDoubleClickTime(); }
    bool maximized() override { return player() != nullptr && IsZoomed(player()); }
    void toggleMaximize() override { player::toggleMaximize(); }
    void minimize() override {
        if (player() != nullptr) ShowWindow(player(), SW_MINIMIZE);
    }
    void postClose() override {
        // Posted, so the calling input handler finishes before WM_CLOSE ends the playback.
        if (player() != nullptr) PostMessageW(player(), WM_CLOSE, 0, 0);
    }
    void startWindowDrag(bool topEdge) override {
        if (player() == nullptr) return;
        // The overlay may hold the mouse from the press, and the system's own move or size loop
        // needs it.
        ReleaseCapture();
        POINT p{};
        GetCursorPos(&p);
        // Does not return until the drag is over. Timers and paints still run meanwhile, since the
        // system's loop dispatches messages.
        SendMessageW(player(), WM_NCLBUTTONDOWN, topEdge ? HTTOP : HTCAPTION, MAKELPARAM(p.x, p.y));
    }
    bool danmakuInputFocused() override { return player::danmakuInputFocused(); }
    std::string danmakuInputText() override { return player::danmakuInputText(); }
    void clearDanmakuInput() override { player::clearDanmakuInput(); }
    bool danmakuHostShown() override { return player::danmakuHostShown(); }
    void showDanmakuHost(const PixelBox& box, int32_t editTop, int32_t editHeight) override {
        player::showDanmakuHost(box, editTop, editHeight);
    }
    void hideDanmakuHost() override { player::hideDanmakuHost(); }
    void focusDanmakuInput() override { player::focusDanmakuInput(); }

  private:
    static HWND player() { return hwnd(playerState().playerWindow); }
    static HWND overlay() { return hwnd(playerState().overlayWindow); }
};

}  // namespace

// Has to run before createPlayerVideoWindow, whose windows name these classes. The player's
// procedure is a parameter, so the caller can pass one of its own that wraps playerWndProc.
void registerPlayerWindowClasses(HINSTANCE instance, WNDPROC playerProcedure) {
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    winutil::registerWindowClass(instance, L"QuorvexPlayer", playerProcedure, black);
    winutil::registerWindowClass(instance, L"QuorvexVideo", videoWndProc, black);
    // These three have no background brush, so Windows does not fill them before they paint
    // themselves.
    winutil::registerWindowClass(instance, L"QuorvexSide", sidePanelWndProc, nullptr);
    winutil::registerWindowClass(instance, L"QuorvexOverlay", overlayWndProc, nullptr);
    winutil::registerWindowClass(instance, L"QuorvexSpin", spinnerWndProc, nullptr);
}

void installPlayerWindow() {
    // Static, so the pointer handed over stays valid until the program ends, and a second call
    // installs the same object again.
    static WindowsPlayerWindow window;
    setPlayerWindow(&window);
    installSideWindow();
}

}  // namespace qv::player
