// Sections: image | paint | window procedure
#include "native/windows/app/player/overlay/overlay_win.h"

// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on
#include <windowsx.h>

#include <utility>

#include "native/windows/app/canvas/toolkit/dib_surface_win.h"
#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/player/overlay/overlay_input.h"
#include "native/windows/app/player/overlay/overlay_paint.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/player_window_win.h"

namespace qv::player {

// ---- image --------------------------------------------------------------------------------

namespace {

HWND hwnd(WindowHandle w) { return static_cast<HWND>(w); }

// The overlay's image, one of the set's graphics objects.
struct OverlayImage {
    canvas::DibSurface surface;
};

canvas::DibSurface& image() { return graphicsObject<OverlayImage>().surface; }

std::function<void()>& paintObserver() {
    static std::function<void()> observer;
    return observer;
}

// Tells the observer once the paint or blend is over, whatever way it ends.
struct NotifyObserver {
    ~NotifyObserver() {
        // The test matters: calling an empty std::function throws, and a throw out of this
        // destructor would end the program.
        if (paintObserver()) paintObserver()();
    }
};

POINT videoOrigin() {
    const PixelBox& v = playerState().videoRectScreen;
    return POINT{v.left, v.top};
}

}  // namespace

const canvas::DibSurface& overlayImage() { return image(); }

void releaseOverlayImage() { image().release(); }

void setOverlayPaintObserver(std::function<void()> observer) {
    paintObserver() = std::move(observer);
}

// ---- paint --------------------------------------------------------------------------------

bool paintOverlayImage() {
    PlayerState& ps = playerState();
    HWND overlay = hwnd(ps.overlayWindow);
    if (overlay == nullptr || !isPlayerWindowShown()) return false;
    const int w = ps.videoRectScreen.right - ps.videoRectScreen.left;
    const int h = ps.videoRectScreen.bottom - ps.videoRectScreen.top;
    // A video area of one pixel or less in either direction counts as none, and no bitmap is
    // prepared for it.
    if (w <= 1 || h <= 1) return false;
    canvas::DibSurface& surface = image();
    if (!surface.prepare(w, h)) return false;
    // Black at alpha 1, not 0: fully clear pixels of a layered window let
    // the clicks through to the video.
    surface.fill(0x01000000u);
    // The drawing objects are locals and end in reverse order, the page first and the Graphics
    // last. GDI+ has therefore finished with the bitmap before paintOverlay hands it over.
    Gdiplus::Graphics g(surface.bitmap());
    g.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    canvas::GdiCanvas gdi(&g);
    canvas::GdiPageCanvas page(gdi);
    page.setTargetDc(surface.dc());
    paintOverlayFrame(page, static_cast<float>(w), static_cast<float>(h), playerDpiScale(),
                      IsZoomed(hwnd(ps.playerWindow)) != FALSE);
    return true;
}

void paintOverlay() {
    PlayerState& ps = playerState();
    // Cleared before the paint rather than after it, so a redraw flagged while painting stays
    // pending.
    ps.overlayRedrawPending = false;
    // Declared ahead of the early return so that its destructor runs on that path too, and after
    // the blend on the other.
    NotifyObserver notify;
    if (!paintOverlayImage()) return;
    canvas::blendLayered(hwnd(ps.overlayWindow), image(), videoOrigin(), ps.overlayAlpha);
}

void blendOverlay() {
    PlayerState& ps = playerState();
    HWND overlay = hwnd(ps.overlayWindow);
    const canvas::DibSurface& surface = image();
    // Reuses the kept pixels when just the place or the alpha changed. If the bitmap is 800 x 450
    // and the video is now 1280 x 720, the sizes differ and a full paint follows.
    const int w = ps.videoRectScreen.right - ps.videoRectScreen.left;
    const int h = ps.videoRectScreen.bottom - ps.videoRectScreen.top;
    // A bitmap of another size would show stretched or cut: paint afresh.
    if (surface.width() != w || surface.height() != h) {
        paintOverlay();
        return;
    }
    // Created after the branch above because paintOverlay has a notifier of its own; one placed
    // earlier would tell the observer twice.
    NotifyObserver notify;
    canvas::blendLayered(overlay, surface, videoOrigin(), ps.overlayAlpha);
}

// ---- window procedure ---------------------------------------------------------------------

namespace {

// The GET_ macros keep the sign. With the mouse captured, a drag can leave the window to the left
// or top, and a plain LOWORD would turn -5 into 65531.
float xOf(LPARAM lParam) { return static_cast<float>(GET_X_LPARAM(lParam)); }
float yOf(LPARAM lParam) { return static_cast<float>(GET_Y_LPARAM(lParam)); }

// GetCursorPos answers in screen pixels, while overlayCursor wants the distance below the video's
// top: a cursor at 350 over a video starting at 300 gives 50.
void setOverlayCursor() {
    POINT p{};
    GetCursorPos(&p);
    switch (overlayCursor(static_cast<float>(p.y - playerState().videoRectScreen.top))) {
        case OverlayCursor::Arrow:
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
            break;
        case OverlayCursor::SizeNorthSouth:
            SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
            break;
        case OverlayCursor::Hidden:
            SetCursor(nullptr);
            break;
    }
}

}  // namespace

LRESULT CALLBACK overlayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETCURSOR:
            setOverlayCursor();
            // TRUE ends the handling here; passing the message on to DefWindowProcW could put the
            // class cursor back.
            return TRUE;
        case WM_MOUSEACTIVATE:
            // Keeps the overlay from being activated by a click but, unlike the "eat" variant,
            // still lets the button message through.
            return MA_NOACTIVATE;
        case WM_MOUSEMOVE: {
            // A leave request is spent once WM_MOUSELEAVE has been posted, so every move asks
            // again.
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
            TrackMouseEvent(&track);
            overlayMouseMove(xOf(lParam), yOf(lParam));
            return 0;
        }
        case WM_LBUTTONDOWN:
            overlayPress(xOf(lParam), yOf(lParam));
            return 0;
        case WM_LBUTTONUP:
            overlayRelease(xOf(lParam), yOf(lParam));
            return 0;
        // Windows also sends this when the window gives up the capture itself, so
        // overlayCaptureLost can run as part of an ordinary release, not just when another window
        // takes the mouse.
        case WM_CAPTURECHANGED:
            overlayCaptureLost();
            return 0;
        case WM_MOUSELEAVE:
            overlayMouseLeave();
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace qv::player
