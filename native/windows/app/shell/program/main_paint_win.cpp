// WM_PAINT of the main window: a buffer the size of the box being repainted
// (back_buffer_win.h) with a GDI+ graphics on it, moved so that everything
// is drawn in window coordinates; the layers of main_paint.cpp drawn into it
// (operations wholly outside the box are not drawn, every region is still
// recorded); the box copied to the window. No whole frame is kept but the
// window's own. A repaint inside the login dialog paints only the dialog
// layer. Every paint marks what it draws (frame_marks.h); a wheel step lays
// the next frame out, draws only where the moved frame and the next differ
// (planScroll), then moves the page's pixels in the window and copies those
// boxes there.
//
// Sections: owners | logo | content clip | paint | wheel
#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on

#include <algorithm>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/winutil/handles.h"
#include "internal/winutil/module_path_win.h"
#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/frame_marks.h"
#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/canvas/toolkit/graphics_clip_win.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/program/main_paint.h"
#include "native/windows/app/shell/program/main_paint_win.h"
#include "native/windows/app/shell/program/main_window.h"
#include "native/windows/app/shell/program/main_window_win.h"
#include "native/windows/app/shell/program/program_objects.h"
#include "native/windows/app/shell/program/start_marks_win.h"

namespace qv {

struct MainLogo {
    bool loaded = false;
    std::unique_ptr<GdiPicture> picture;
    // The decode on its worker, until the first paint takes it; a set that
    // ends first waits for it, so the bitmap goes before GDI+ stops.
    std::future<std::unique_ptr<Gdiplus::Bitmap>> decoding;
};

struct MainPaintObjects {
    BackBuffer backBuffer;
    // The window shows a whole frame of framedWidth x framedHeight: a paint
    // of the whole window at that size has happened, and every paint since
    // has drawn its box.
    bool framed = false;
    int framedWidth = 0, framedHeight = 0;
    MainLogo logo;
    // The marks of what the window shows, from the last paint that laid out
    // the whole frame (a repaint inside the login dialog does not).
    std::vector<canvas::FrameMark> marks;
    bool marked = false;
    // A paint of what the one before found changed outside its box.
    bool followUp = false;
    // While a wheel step draws the frame it laid out: the clip its content
    // clip's changes go to.
    canvas::CanvasClip* drawingClip = nullptr;
    void (*observer)(bool whole, bool ready) = nullptr;
};

namespace {

// ---- owners --------------------------------------------------------------------------

struct PaintScope {
    HWND window;
    PAINTSTRUCT ps{};
    HDC dc;
    explicit PaintScope(HWND w) : window(w), dc(BeginPaint(w, &ps)) {}
    ~PaintScope() { EndPaint(window, &ps); }
};

// A graphics object of the set: the buffer and the logo go before GDI+ stops.
MainPaintObjects& paintObjects() { return graphicsObject<MainPaintObjects>(); }

BackBuffer& backBuffer() { return paintObjects().backBuffer; }

// A buffer kept between paints holds at most this: a hover's box or a wheel
// step's strip, not a whole frame.
constexpr int64_t kKeptBufferBytes = 512 * 1024;

// A DC for a box of width x height: the kept buffer when it has room, else
// one grown to hold the kept one's size too while that stays small enough
// to keep (boxes of other shapes then share it), else one of just this size.
HDC boxBuffer(HDC reference, int width, int height) {
    BackBuffer& buffer = backBuffer();
    width = std::max(1, width);
    height = std::max(1, height);
    if (buffer.holds(width, height)) return buffer.dc();
    const int grownWidth = std::max(width, buffer.width());
    const int grownHeight = std::max(height, buffer.height());
    if (BackBuffer::bytesFor(grownWidth, grownHeight) <= kKeptBufferBytes) {
        return buffer.prepare(reference, grownWidth, grownHeight);
    }
    return buffer.prepare(reference, width, height);
}

// After a paint: a buffer too large to keep goes back to the system.
void giveBackLargeBuffer() {
    if (backBuffer().bytes() > kKeptBufferBytes) backBuffer().release();
}

// Copies the w x h pixels of the buffer at (fromX, fromY) to the window at
// (x, y), a band of rows at a time: Wine converts the buffer's pixels to the
// window's format in a scratch block the size of what one call copies, and
// its C heap then keeps a freed block of a whole frame resident. The bands
// go out back to back in one batch of GDI calls (at most 16, within
// Windows' default batch limit of 20), so they reach the system together,
// as one copy would.
void copyToWindow(HDC window, int x, int y, int w, int h, HDC buffer, int fromX, int fromY) {
    if (w <= 0 || h <= 0) return;
    constexpr int64_t kBandBytes = 256 * 1024;
    constexpr int kMostBands = 16;
    const int band = std::max(static_cast<int>(std::max<int64_t>(1, kBandBytes / (int64_t{w} * 4))),
                              (h + kMostBands - 1) / kMostBands);
    GdiFlush();
    for (int done = 0; done < h; done += band) {
        BitBlt(window, x, y + done, w, std::min(band, h - done), buffer, fromX, fromY + done,
               SRCCOPY);
    }
    GdiFlush();
}

// ---- logo ----------------------------------------------------------------------------

MainLogo& logo() { return paintObjects().logo; }

std::wstring programFolder() {
    const std::wstring path = winutil::modulePath();
    std::size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

bool fileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The logo file beside the program (or in the source tree's resources),
// decoded; null when it is missing or does not decode. Runs on any thread.
std::unique_ptr<Gdiplus::Bitmap> decodeLogo() {
    std::wstring folder = programFolder();
    std::wstring path = folder + L"logo_lumavo.png";
    if (!fileExists(path)) path = folder + L"..\\..\\macos\\Resources\\logo_lumavo.png";
    if (!fileExists(path)) return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(path.c_str()));
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok || bitmap->GetWidth() == 0)
        return nullptr;
    return bitmap;
}

// Loaded once per run; a missing or undecodable file is not tried again.
GdiPicture* logoImage() {
    MainLogo& l = logo();
    if (l.loaded) return l.picture.get();
    l.loaded = true;
    std::unique_ptr<Gdiplus::Bitmap> bitmap = l.decoding.valid() ? l.decoding.get() : decodeLogo();
    if (bitmap) l.picture = std::make_unique<GdiPicture>(std::move(bitmap));
    return l.picture.get();
}

std::optional<canvas::PageImage> logoPicture() {
    GdiPicture* picture = logoImage();
    if (picture == nullptr) return std::nullopt;
    return canvas::pageImageOf(*picture);
}

// ---- content clip --------------------------------------------------------------------

// The content clip of a frame laid out now and drawn later: each change is
// made now (the layout asks the clip) and kept with the drawings, to be made
// again on the clip of the paint that draws them.
class KeepingClip final : public canvas::CanvasClip {
  public:
    KeepingClip(canvas::CanvasClip& now, std::vector<canvas::KeptDrawing>& keep,
                canvas::CanvasClip** later)
        : now_(now), keep_(keep), later_(later) {}
    void clipTo(const canvas::Rect& r) override {
        now_.clipTo(r);
        keep_.push_back([later = later_, r](canvas::PageCanvas&) { (*later)->clipTo(r); });
    }
    void restore() override {
        now_.restore();
        keep_.push_back([later = later_](canvas::PageCanvas&) { (*later)->restore(); });
    }

  private:
    canvas::CanvasClip& now_;
    std::vector<canvas::KeptDrawing>& keep_;
    canvas::CanvasClip** later_;
};

// One frame of the main window on a paint buffer whose pixel (0, 0) is the
// window's pixel origin: the graphics, the page canvas over it and the
// canvas that marks every drawing, which the painter draws through. All of
// them take window coordinates. Whoever sets the graphics' clip then sets
// the world clip.
struct FrameCanvas {
    Gdiplus::Graphics graphics;
    canvas::GdiCanvas gdi{&graphics};
    canvas::GdiPageCanvas surface{gdi};
    canvas::MarkingCanvas marking{surface};

    FrameCanvas(HDC dc, POINT origin) : graphics(dc) {
        // A move of GDI+'s own, the DC left as it is: GDI+ and GDI then
        // agree on where a pixel lands, whatever GDI+ makes of a DC's
        // viewport.
        graphics.TranslateTransform(static_cast<float>(-origin.x), static_cast<float>(-origin.y));
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
        // Its clips are rectangles: what is drawn 1:1 may be blended by GDI.
        surface.setTargetDc(dc, origin);
    }

    // The painter lays out against the window, not the repainted box:
    // fields outside the box stay where they are. With keep, the drawings
    // and the clip's changes are kept there instead of drawn (later: the
    // slot of the clip they will be drawn with).
    void layOut(AppState& state, int width, int height, bool dialogOnly,
                std::vector<canvas::KeptDrawing>* keep = nullptr,
                canvas::CanvasClip** later = nullptr) {
        const auto w = static_cast<float>(width), h = static_cast<float>(height);
        surface.setWorldClip(canvas::Rect{0, 0, w, h});
        marking.keep = keep;
        canvas::PagePainter painter(marking, state);
        painter.mouseX = static_cast<float>(state.mouseX);
        painter.mouseY = static_cast<float>(state.mouseY);
        if (dialogOnly) {
            paintLoginDialogLayer(painter, w, h);
        } else if (keep != nullptr) {
            canvas::GraphicsClip contentClip(graphics, surface);
            KeepingClip keeping(contentClip, *keep, later);
            paintMainWindow(painter, keeping, w, h, logoPicture());
        } else {
            canvas::GraphicsClip contentClip(graphics, surface);
            std::optional<canvas::PageImage> logo = logoPicture();
            markStart("paint: logo");
            paintMainWindow(painter, contentClip, w, h, logo);
        }
        marking.keep = nullptr;
    }

    // Draws a frame laid out and kept by a wheel step.
    void draw(std::vector<canvas::KeptDrawing>& kept, int width, int height,
              canvas::CanvasClip** slot) {
        surface.setWorldClip(
            canvas::Rect{0, 0, static_cast<float>(width), static_cast<float>(height)});
        canvas::GraphicsClip contentClip(graphics, surface);
        *slot = &contentClip;
        for (canvas::KeptDrawing& drawing : kept) drawing(surface);
        *slot = nullptr;
    }
};

}  // namespace

void setPaintObserver(void (*observer)(bool whole, bool ready)) {
    paintObjects().observer = observer;
}

BackBuffer& mainBackBuffer() { return backBuffer(); }

void startLoadingLogo() {
    MainLogo& l = logo();
    if (l.loaded || l.decoding.valid()) return;
    l.decoding = std::async(std::launch::async, decodeLogo);
}

// ---- paint ---------------------------------------------------------------------------

namespace {

// One WM_PAINT; returns the boxes outside the one it painted whose look the
// paint found changed (none for a whole paint).
std::vector<canvas::PixelRect> paintOnce(HWND window) {
    markStart("paint");
    PaintScope paint(window);
    AppState& state = AppState::instance();
    RECT client{};
    GetClientRect(window, &client);
    const int width = std::max<int>(1, client.right - client.left);
    const int height = std::max<int>(1, client.bottom - client.top);

    RECT clipBox{};
    // No box to go by (none, or GDI could not tell): the whole window.
    const int clipKind = GetClipBox(paint.dc, &clipBox);
    const bool clipEmpty = clipKind == NULLREGION || clipKind == ERROR;
    canvas::Rect clip{static_cast<float>(clipBox.left), static_cast<float>(clipBox.top),
                      static_cast<float>(clipBox.right - clipBox.left),
                      static_cast<float>(clipBox.bottom - clipBox.top)};
    const bool partial = paintsLoginDialogOnly(state, clip, clipEmpty, static_cast<float>(width),
                                               static_cast<float>(height));
    // The box being repainted, within the client area; when it is empty the
    // frame is still laid out (regions, fields) but nothing is drawn.
    const RECT whole{0, 0, width, height};
    RECT box = whole;
    if (!clipEmpty && !IntersectRect(&box, &clipBox, &whole)) box = RECT{0, 0, 0, 0};
    const int boxWidth = box.right - box.left;
    const int boxHeight = box.bottom - box.top;

    MainPaintObjects& objects = paintObjects();
    std::vector<canvas::PixelRect> missed;
    HDC memory = boxBuffer(paint.dc, boxWidth, boxHeight);
    if (memory == nullptr) {
        // The box stays as it was: the window no longer shows one frame.
        objects.framed = false;
        return {};
    }
    markStart("paint: back buffer");
    const bool wholeBox = EqualRect(&box, &whole) != FALSE;
    const bool sameSize = objects.framedWidth == width && objects.framedHeight == height;
    objects.framed = wholeBox || (objects.framed && sameSize);
    objects.framedWidth = width;
    objects.framedHeight = height;
    {
        FrameCanvas frame(memory, POINT{box.left, box.top});
        frame.graphics.SetClip(Gdiplus::Rect(box.left, box.top, boxWidth, boxHeight));
        frame.layOut(state, width, height, partial);
        markStart("paint: laid out and drawn");
        // Only what was asked is repainted; a look that changed elsewhere
        // (a hover that lights the stars before the one under the pointer,
        // a toast that expired) is found by the marks and repainted next.
        if (!partial && !wholeBox && objects.marked && !objects.followUp) {
            const canvas::PixelRect painted{box.left, box.top, box.right, box.bottom};
            for (const canvas::PixelRect& b :
                 canvas::changedBoxes(objects.marks, frame.marking.marks,
                                      canvas::PixelRect{0, 0, width, height}, 0)) {
                const bool inside = b.left >= painted.left && b.top >= painted.top &&
                                    b.right <= painted.right && b.bottom <= painted.bottom;
                if (!inside) missed.push_back(b);
            }
        }
        objects.marks = partial ? std::vector<canvas::FrameMark>() : std::move(frame.marking.marks);
        objects.marked = !partial;
    }
    markStart("paint: graphics done");
    copyToWindow(paint.dc, box.left, box.top, boxWidth, boxHeight, memory, 0, 0);
    giveBackLargeBuffer();
    markStart("paint: copied");
    if (auto observer = paintObjects().observer) {
        observer(!partial, state.ready);
    }
    return missed;
}

}  // namespace

void paintMainWindowMessage(HWND window) {
    std::vector<canvas::PixelRect> missed = paintOnce(window);
    if (missed.empty()) return;
    for (const canvas::PixelRect& b : missed) {
        const RECT r{b.left, b.top, b.right, b.bottom};
        InvalidateRect(window, &r, FALSE);
    }
    // Now, so that no frame shows the half-changed look; this paint asks for
    // no more, whatever it finds.
    MainPaintObjects& objects = paintObjects();
    objects.followUp = true;
    UpdateWindow(window);
    objects.followUp = false;
}

// ---- wheel ---------------------------------------------------------------------------

namespace {

using Region = winutil::GdiObject<HRGN>;

Region emptyRegion() { return Region(CreateRectRgn(0, 0, 0, 0)); }

// True when the window shows the whole frame a step would move: painted
// whole at this size and since then box by box, in view, nothing left
// undone under the player (its pixels there are older than the frame).
bool showsWholeFrame(HWND window, int width, int height) {
    const MainPaintObjects& objects = paintObjects();
    return objects.framed && objects.marked && objects.framedWidth == width &&
           objects.framedHeight == height && IsWindowVisible(window) != FALSE &&
           IsIconic(window) == FALSE && mainWindowState().deferredUnderPlayer.empty();
}

// Draws the boxes of the frame a step laid out into one buffer of their
// bounds, moves the content's pixels in the window by the shift and copies
// the boxes there at once, so the window never shows the moved page
// without them. Returns what of the window is still to be painted: what
// was invalid before the move (a field the layout moved uncovers the page
// where it was), moved along, and what the move could not fill from pixels
// in view, less the boxes. Null when GDI failed before the window changed.
std::optional<Region> moveAndDraw(HWND window, HDC screen, const ScrollRepaint& plan,
                                  std::vector<canvas::KeptDrawing>& drawings, int width, int height,
                                  int32_t shift) {
    RECT bounds{0, 0, 0, 0};
    std::vector<canvas::Rect> boxes;
    Region drawn = emptyRegion();
    for (const canvas::PixelRect& b : plan.boxes) {
        const RECT r{b.left, b.top, b.right, b.bottom};
        UnionRect(&bounds, &bounds, &r);
        boxes.push_back(canvas::Rect{static_cast<float>(b.left), static_cast<float>(b.top),
                                     static_cast<float>(b.right - b.left),
                                     static_cast<float>(b.bottom - b.top)});
        Region one(CreateRectRgnIndirect(&r));
        if (one && drawn) CombineRgn(drawn.get(), drawn.get(), one.get(), RGN_OR);
    }
    const int bw = bounds.right - bounds.left, bh = bounds.bottom - bounds.top;
    HDC memory = boxBuffer(screen, bw, bh);
    Region invalid = emptyRegion();
    Region uncovered = emptyRegion();
    if (memory == nullptr || !drawn || !invalid || !uncovered) return std::nullopt;
    {
        FrameCanvas frame(memory, POINT{bounds.left, bounds.top});
        // The canvas keeps each drawing within its box.
        frame.graphics.SetClip(Gdiplus::Rect(bounds.left, bounds.top, bw, bh));
        frame.surface.limitTo(std::move(boxes));
        frame.draw(drawings, width, height, &paintObjects().drawingClip);
    }
    GdiFlush();
    const bool wasInvalid = GetUpdateRgn(window, invalid.get(), FALSE) > NULLREGION;
    const canvas::PixelRect& c = plan.content;
    const RECT content{c.left, c.top, c.right, c.bottom};
    if (ScrollDC(screen, 0, -shift, &content, &content, uncovered.get(), nullptr) == FALSE) {
        // Nothing moved: the whole window is painted again.
        Region all(CreateRectRgn(0, 0, width, height));
        return all;
    }
    for (const canvas::PixelRect& b : plan.boxes) {
        copyToWindow(screen, b.left, b.top, b.right - b.left, b.bottom - b.top, memory,
                     b.left - bounds.left, b.top - bounds.top);
    }
    GdiFlush();
    Region rest = std::move(uncovered);
    if (wasInvalid) {
        // The invalid part of the content moved with its pixels.
        Region moved = emptyRegion();
        Region page(CreateRectRgnIndirect(&content));
        if (!moved || !page) return Region(CreateRectRgn(0, 0, width, height));
        CombineRgn(moved.get(), invalid.get(), page.get(), RGN_AND);
        OffsetRgn(moved.get(), 0, -shift);
        CombineRgn(moved.get(), moved.get(), page.get(), RGN_AND);
        CombineRgn(invalid.get(), invalid.get(), page.get(), RGN_DIFF);
        CombineRgn(rest.get(), rest.get(), moved.get(), RGN_OR);
        CombineRgn(rest.get(), rest.get(), invalid.get(), RGN_OR);
        ValidateRgn(window, nullptr);
    }
    CombineRgn(rest.get(), rest.get(), drawn.get(), RGN_DIFF);
    return rest;
}

void repaintWhole(HWND window) { InvalidateRect(window, nullptr, FALSE); }

}  // namespace

void scrollMainWindow(HWND window, int32_t shift) {
    if (shift == 0) return;
    AppState& state = AppState::instance();
    RECT client{};
    GetClientRect(window, &client);
    const int width = std::max<int>(1, client.right - client.left);
    const int height = std::max<int>(1, client.bottom - client.top);
    MainPaintObjects& objects = paintObjects();
    // A repaint already asked for would be moved along with the page: its
    // box would no longer be where the window paints it.
    const bool pending = GetUpdateRect(window, nullptr, FALSE) != FALSE;
    if (pending || !showsWholeFrame(window, width, height) ||
        mainWindowState().paintedKey != state.route.key()) {
        repaintWhole(window);
        return;
    }
    winutil::WindowDc screen(window);
    HDC layout = screen.get() ? boxBuffer(screen.get(), 1, 1) : nullptr;
    if (layout == nullptr) {
        repaintWhole(window);
        return;
    }
    // The frame after the step, laid out and marked, its drawings kept.
    std::vector<canvas::FrameMark> next;
    std::vector<canvas::KeptDrawing> drawings;
    {
        FrameCanvas frame(layout, POINT{0, 0});
        frame.layOut(state, width, height, false, &drawings, &objects.drawingClip);
        next = std::move(frame.marking.marks);
    }
    ScrollRepaint plan = planScroll(state, objects.marks, next, static_cast<float>(width),
                                    static_cast<float>(height), shift);
    std::optional<Region> rest;
    if (plan.moves) rest = moveAndDraw(window, screen.get(), plan, drawings, width, height, shift);
    giveBackLargeBuffer();
    if (!rest) {
        repaintWhole(window);
        return;
    }
    // What the window shows once what is left is painted.
    objects.marks = std::move(next);
    InvalidateRgn(window, rest->get(), FALSE);
    if (auto observer = objects.observer) observer(true, state.ready);
    // Painted now, so that the next step finds nothing pending.
    UpdateWindow(window);
}

}  // namespace qv
