// Sections: state of this file | paint | comment EDIT | window procedure | the seam
#include "native/windows/app/player/side/side_win.h"

// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "internal/winutil/wide.h"
#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/canvas/toolkit/graphics_clip_win.h"
#include "native/windows/app/player/edit_control_win.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/player_window_win.h"
#include "native/windows/app/player/side/side_dialogs.h"
#include "native/windows/app/player/side/side_input.h"
#include "native/windows/app/player/side/side_paint.h"
#include "native/windows/app/player/side/side_window.h"
#include "native/windows/app/shell/base/base_objects.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv::player {

// ---- state of this file -------------------------------------------------------------------

namespace {

HWND hwnd(WindowHandle w) { return static_cast<HWND>(w); }

SidePanelWin& panel() { return madeOnFirstUse(playerObjects().sidePanel); }

// The panel's kept bitmap, one of the set's graphics objects.
struct SidePanelImage {
    canvas::DibSurface surface;
    // The bitmap holds a whole frame of its size (a repaint of the playing
    // cell alone may draw over it).
    bool framePainted = false;
};

SidePanelImage& image() { return graphicsObject<SidePanelImage>(); }

// ---- comment EDIT placement -----------------------------------------------------------------

// Over the painted comment box while the rating dialog is open; hidden otherwise.
void placeCommentEdit() {
    PlayerState& ps = playerState();
    HWND edit = hwnd(ps.sideCommentEdit);
    if (edit == nullptr) return;
    // The EDIT is a real child window over a painted box, so it has to go as soon as the rating
    // dialog or the playback ends.
    const bool wanted = ps.sideDialog == kRatingDialog && AppState::instance().playbackOpen;
    if (!wanted) {
        if (IsWindowVisible(edit)) ShowWindow(edit, SW_HIDE);
        return;
    }
    HFONT font = editControlFont();
    // The font is compared first, so WM_SETFONT goes out only when editControlFont gives another
    // handle than the one the EDIT holds.
    if (reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)) != font) {
        SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    const float s = playerDpiScale();
    const RectF& box = ps.commentBoxRect;
    // The EDIT is 20 DIP high, centred in the box and inset 12 DIP at each side. At s = 1.5 a box
    // 300 x 60 at x = 100 gives h = 30, x = 118, y = box.y + 15 and w = 264.
    const int h = static_cast<int>(std::lround(20 * s));
    const int x = static_cast<int>(std::trunc(box.x + 12 * s));
    const int y = static_cast<int>(std::trunc(box.y + (box.height - static_cast<float>(h)) / 2));
    // The width stays at least 10 pixels, even when the box is narrower than its two insets or
    // still empty.
    const int w = std::max(10, static_cast<int>(std::trunc(box.width - 24 * s)));
    RECT now{};
    GetWindowRect(edit, &now);
    // GetWindowRect answers in screen pixels, while SetWindowPos takes a child's position in its
    // parent's client pixels; the RECT is converted as two points so the two can be compared.
    MapWindowPoints(HWND_DESKTOP, GetParent(edit), reinterpret_cast<POINT*>(&now), 2);
    // This runs after each whole-frame paint, so an EDIT already in place is left alone rather
    // than moved again.
    if (now.left != x || now.top != y || now.right - now.left != w || now.bottom - now.top != h) {
        SetWindowPos(edit, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // SW_SHOWNA shows the EDIT without activating it; the focus is given separately, by
    // focusComment.
    if (!IsWindowVisible(edit)) ShowWindow(edit, SW_SHOWNA);
}

}  // namespace

const canvas::DibSurface& sidePanelImage() { return image().surface; }

void releaseSidePanelImage() {
    SidePanelImage& i = image();
    // The flag falls with the bitmap: the next paint then has no frame to draw the playing cell
    // over and paints the whole panel.
    i.surface.release();
    i.framePainted = false;
}

void setSideEditBrush(HBRUSH brush) { panel().editBrush = brush; }

void setSidePanelPaintObserver(std::function<void()> observer) {
    panel().paintObserver = std::move(observer);
}

// ---- paint --------------------------------------------------------------------------------

void paintSidePanel(HWND window) {
    // Draws into the kept bitmap, either the whole frame or the playing cell alone, then copies
    // the invalid rectangle to the window. Each way out calls EndPaint to match BeginPaint.
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    const int w = client.right - client.left, h = client.bottom - client.top;
    SidePanelWin& p = panel();
    SidePanelImage& img = image();
    // Below 2 x 2 pixels, or without a bitmap, the window keeps what it shows.
    if (w < 2 || h < 2) {
        EndPaint(window, &paint);
        return;
    }
    // Taken before prepare, which may replace the bitmap: a frame counts as kept only if it was
    // painted whole at exactly this size.
    const bool kept = img.framePainted && img.surface.width() == w && img.surface.height() == h;
    if (!img.surface.prepare(w, h)) {
        img.framePainted = false;
        EndPaint(window, &paint);
        return;
    }
    const RECT& r = paint.rcPaint;
    // rcPaint bounds everything invalidated since the last paint, so a change elsewhere in the
    // panel widens it beyond the playing cell and brings the whole frame.
    const bool chipOnly = kept && repaintsLiveChipOnly({r.left, r.top, r.right, r.bottom});
    {
        // The inner scope ends the GDI+ objects before BitBlt reads the same DC, so no drawing is
        // still pending when the pixels are copied.
        Gdiplus::Graphics g(img.surface.dc());
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
        canvas::GdiCanvas gdi(&g);
        canvas::GdiPageCanvas page(gdi);
        page.setTargetDc(img.surface.dc());
        CachedMeasureCanvas canvas(page, p.measures);
        canvas::GraphicsClip clip(g, page);
        const float s = playerDpiScale();
        if (chipOnly) {
            paintLiveChip(canvas, clip, s);
        } else {
            // The panel is a child window and is never maximized itself; the state for its window
            // buttons comes from the player window.
            HWND player = hwnd(playerState().playerWindow);
            paintSidePanelFrame(canvas, clip, static_cast<float>(w), static_cast<float>(h), s,
                                player != nullptr && IsZoomed(player));
            img.framePainted = true;
        }
    }
    // Even after a whole frame just the invalid rectangle is copied; the rest of the window
    // already shows what it should or is clipped by the paint DC.
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, img.surface.dc(), r.left, r.top,
           SRCCOPY);
    EndPaint(window, &paint);
    // Follows the frame because it reads commentBoxRect. A repaint of the cell alone happens with
    // no dialog open, so there is no box to follow.
    if (!chipOnly) placeCommentEdit();
    if (p.paintObserver) p.paintObserver();
}

// ---- comment EDIT -------------------------------------------------------------------------

LRESULT CALLBACK sideEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Enter submits the rating and Escape closes the dialog without the EDIT seeing either key;
    // whatever is not answered here goes on to callEditBase.
    switch (message) {
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                submitRating();
                return 0;
            }
            if (wParam == VK_ESCAPE) {
                closeSideDialog();
                return 0;
            }
            break;
        case WM_CHAR:
            // No beep and no character for the keys the dialog takes.
            if (isEditKeyChar(wParam)) return 0;
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The message still reaches the EDIT afterwards, which needs it to show or drop its
            // caret.
            invalidateSidePanel();  // the hint shows only without the focus
            break;
        default:
            break;
    }
    return callEditBase(window, message, wParam, lParam);
}

void createSideCommentEdit() {
    PlayerState& ps = playerState();
    HWND side = hwnd(ps.sidePanelWindow);
    // Does nothing before the panel window exists or when the EDIT is already made, so a repeated
    // call cannot make a second one.
    if (side == nullptr || ps.sideCommentEdit != nullptr) return;
    // Made without WS_VISIBLE and with a provisional 10 x 10 size; placeCommentEdit gives it its
    // place and shows it.
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 10, 10, side,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    if (edit == nullptr) return;
    subclassEdit(edit, &sideEditProc);
    ps.sideCommentEdit = edit;
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(editControlFont()), FALSE);
}

// ---- window procedure ---------------------------------------------------------------------

namespace {

// The coordinates are signed: while the mouse is captured, a pointer 5 pixels left of the panel
// arrives as 0xFFFB and must read -5, not 65531.
float xOf(LPARAM lParam) { return static_cast<float>(GET_X_LPARAM(lParam)); }
float yOf(LPARAM lParam) { return static_cast<float>(GET_Y_LPARAM(lParam)); }

LRESULT onHitTest(HWND window, LPARAM lParam) {
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // WM_NCHITTEST carries screen coordinates, unlike the client coordinates of the mouse messages
    // below.
    ScreenToClient(window, &pt);
    RECT client{};
    GetClientRect(window, &client);
    switch (sideHitTest(static_cast<float>(pt.x), static_cast<float>(pt.y),
                        static_cast<float>(client.right), playerDpiScale())) {
        case SideHit::Caption:
            return HTTRANSPARENT;  // the player window under it takes it as its caption
        case SideHit::Client:
            break;
    }
    return HTCLIENT;
}

}  // namespace

LRESULT CALLBACK sidePanelWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            paintSidePanel(window);
            return 0;
        case WM_ERASEBKGND:
            // Reports the background as erased without drawing, since the copied bitmap covers it;
            // an erase before each paint would flicker.
            return 1;
        case WM_NCHITTEST:
            return onHitTest(window, lParam);
        case WM_CTLCOLOREDIT: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            // The same values as side::kText and side::kBackground, so the EDIT blends into the
            // painted panel; a change there has to be repeated here.
            SetTextColor(dc, RGB(0xE6, 0xE8, 0xEE));
            SetBkColor(dc, RGB(0x16, 0x1A, 0x23));
            HBRUSH brush = panel().editBrush;
            // Until setSideEditBrush has supplied a brush, DefWindowProcW answers with the
            // system's own.
            if (brush == nullptr) break;
            return reinterpret_cast<LRESULT>(brush);
        }
        case WM_MOUSEMOVE: {
            // TME_LEAVE tracking ends once WM_MOUSELEAVE is sent, so each move asks for it again.
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
            TrackMouseEvent(&track);
            sideMouseMove(xOf(lParam), yOf(lParam));
            return 0;
        }
        case WM_MOUSELEAVE:
            sideMouseLeave();
            return 0;
        case WM_LBUTTONDOWN:
            sidePress(xOf(lParam), yOf(lParam));
            return 0;
        case WM_LBUTTONUP:
            sideRelease(xOf(lParam), yOf(lParam));
            return 0;
        case WM_CAPTURECHANGED:
            // Windows sends this after the panel's own ReleaseCapture too, not just when another
            // window takes the mouse.
            sideCaptureLost();
            return 0;
        case WM_MOUSEWHEEL:
            sideWheel(GET_WHEEL_DELTA_WPARAM(wParam));
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// ---- the seam -----------------------------------------------------------------------------

namespace {

// Reads the window handles from playerState at each call instead of keeping them, so it can be
// installed before the windows are made.
class WindowsSideWindow final : public SideWindowOps {
  public:
    bool visible() override { return side() != nullptr && IsWindowVisible(side()); }
    void invalidateBox(const PixelBox& box) override {
        if (side() == nullptr) return;
        RECT r{box.left, box.top, box.right, box.bottom};
        // FALSE asks for no erase. The box joins the pending update region, which paintSidePanel
        // later tests to choose between the cell and the frame.
        InvalidateRect(side(), &r, FALSE);
    }
    void captureMouse() override {
        if (side() != nullptr) SetCapture(side());
    }
    void releaseMouse() override {
        // Capture held by another window is left alone.
        if (side() != nullptr && GetCapture() == side()) ReleaseCapture();
    }
    std::string commentText() override { return windowTextUtf8(edit()); }
    void setCommentText(const std::string& utf8) override {
        if (edit() != nullptr) SetWindowTextW(edit(), winutil::toWide(utf8).c_str());
    }
    bool commentFocused() override { return edit() != nullptr && GetFocus() == edit(); }
    void focusComment() override {
        if (edit() != nullptr) SetFocus(edit());
    }
    void hideComment() override {
        if (edit() != nullptr && IsWindowVisible(edit())) ShowWindow(edit(), SW_HIDE);
    }
    void focusPlayer() override {
        HWND player = hwnd(playerState().playerWindow);
        if (player != nullptr) SetFocus(player);
    }

  private:
    static HWND side() { return hwnd(playerState().sidePanelWindow); }
    static HWND edit() { return hwnd(playerState().sideCommentEdit); }
};

}  // namespace

void installSideWindow() {
    // Static because setSideWindow is given its address, which has to stay valid after this
    // function returns.
    static WindowsSideWindow window;
    setSideWindow(&window);
}

}  // namespace qv::player
