// WM_PAINT of the main window: the kept back buffer (back_buffer_win.h) with
// a GDI+ graphics on it, clipped to the box being repainted; the layers of
// main_paint.cpp drawn into it (operations wholly outside the box are not
// drawn, every region is still recorded); the box copied to the window. A
// repaint inside the login dialog paints only the dialog layer. Every paint
// marks what it draws (frame_marks.h); a wheel step lays the next frame out,
// moves the page's pixels in the buffer, paints only where the moved frame
// and the next differ (planScroll), then copies the page to the window.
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
    // The buffer holds a whole frame: a paint of the whole window at its
    // size has happened since it was made.
    bool framed = false;
    MainLogo logo;
    // The marks of what the buffer shows, from the last paint that laid out
    // the whole frame (a repaint inside the login dialog does not).
    std::vector<canvas::FrameMark> marks;
    bool marked = false;
    // A paint of what the one before found changed outside its box.
    bool followUp = false;
    // A wheel step's paint, taken by the next WM_PAINT: the page's box that
    // it copies to the window, the boxes within it that it draws, and the
    // frame as the step laid it out, to be drawn without laying it out again;
    // its content clip's changes go to the clip of the paint that draws it.
    RECT scrolledPage{};
    std::vector<canvas::PixelRect> scrollBoxes;
    std::vector<canvas::KeptDrawing> scrollFrame;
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

// One frame of the main window on the back buffer: the graphics, the page
// canvas over it and the canvas that marks every drawing, which the painter
// draws through. Whoever sets the graphics' clip then sets the world clip.
struct FrameCanvas {
    Gdiplus::Graphics graphics;
    canvas::GdiCanvas gdi{&graphics};
    canvas::GdiPageCanvas surface{gdi};
    canvas::MarkingCanvas marking{surface};

    explicit FrameCanvas(HDC dc) : graphics(dc) {
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
        // Its clips are rectangles: what is drawn 1:1 may be blended by GDI.
        surface.setTargetDc(dc);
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

    // A wheel step's boxes count only for the paint it asked for.
    MainPaintObjects& objects = paintObjects();
    std::vector<canvas::PixelRect> scrollBoxes = std::move(objects.scrollBoxes);
    objects.scrollBoxes.clear();
    std::vector<canvas::KeptDrawing> scrollFrame = std::move(objects.scrollFrame);
    objects.scrollFrame.clear();
    const bool scrolled = !scrollBoxes.empty() && EqualRect(&box, &objects.scrolledPage);

    std::vector<canvas::PixelRect> missed;
    const bool kept = backBuffer().holds(width, height);
    HDC memory = backBuffer().prepare(paint.dc, width, height);
    if (memory == nullptr) return {};
    markStart("paint: back buffer");
    const bool wholeBox = EqualRect(&box, &whole) != FALSE;
    objects.framed = wholeBox || (kept && objects.framed);
    {
        FrameCanvas frame(memory);
        if (scrolled) {
            RECT bounds{0, 0, 0, 0};
            std::vector<canvas::Rect> boxes;
            for (const canvas::PixelRect& b : scrollBoxes) {
                const RECT r{b.left, b.top, b.right, b.bottom};
                UnionRect(&bounds, &bounds, &r);
                boxes.push_back(canvas::Rect{static_cast<float>(b.left), static_cast<float>(b.top),
                                             static_cast<float>(b.right - b.left),
                                             static_cast<float>(b.bottom - b.top)});
            }
            // The canvas keeps each drawing within its box.
            frame.graphics.SetClip(Gdiplus::Rect(
                bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top));
            frame.surface.limitTo(std::move(boxes));
        } else {
            frame.graphics.SetClip(Gdiplus::Rect(box.left, box.top, boxWidth, boxHeight));
        }
        if (scrolled) {
            // Laid out by the step, which took its marks.
            frame.draw(scrollFrame, width, height, &objects.drawingClip);
        } else {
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
            objects.marks =
                partial ? std::vector<canvas::FrameMark>() : std::move(frame.marking.marks);
            objects.marked = !partial;
        }
    }
    markStart("paint: graphics done");
    if (boxWidth > 0 && boxHeight > 0) {
        BitBlt(paint.dc, box.left, box.top, boxWidth, boxHeight, memory, box.left, box.top,
               SRCCOPY);
    }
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

void scrollMainWindow(HWND window, int32_t shift) {
    if (shift == 0) return;
    AppState& state = AppState::instance();
    RECT client{};
    GetClientRect(window, &client);
    const int width = std::max<int>(1, client.right - client.left);
    const int height = std::max<int>(1, client.bottom - client.top);
    MainPaintObjects& objects = paintObjects();
    HDC memory = backBuffer().dc();
    // A repaint already asked for would be moved along with the page: its
    // box would no longer be where the window paints it.
    const bool pending = GetUpdateRect(window, nullptr, FALSE) != FALSE;
    if (pending || !objects.framed || !objects.marked || !backBuffer().holds(width, height) ||
        memory == nullptr || mainWindowState().paintedKey != state.route.key() ||
        IsWindowVisible(window) == FALSE) {
        InvalidateRect(window, nullptr, FALSE);
        return;
    }
    // The frame after the step, laid out and marked, its drawings kept.
    std::vector<canvas::FrameMark> next;
    std::vector<canvas::KeptDrawing> drawings;
    {
        FrameCanvas frame(memory);
        frame.layOut(state, width, height, false, &drawings, &objects.drawingClip);
        next = std::move(frame.marking.marks);
    }
    ScrollRepaint plan = planScroll(state, objects.marks, next, static_cast<float>(width),
                                    static_cast<float>(height), shift);
    if (!plan.moves) {
        InvalidateRect(window, nullptr, FALSE);
        return;
    }
    const canvas::PixelRect& c = plan.content;
    const int w = c.right - c.left;
    const int kept = c.bottom - c.top - std::abs(shift);
    if (shift > 0) {
        BitBlt(memory, c.left, c.top, w, kept, memory, c.left, c.top + shift, SRCCOPY);
    } else {
        BitBlt(memory, c.left, c.top - shift, w, kept, memory, c.left, c.top, SRCCOPY);
    }
    objects.scrolledPage = RECT{c.left, c.top, c.right, c.bottom};
    objects.scrollBoxes = std::move(plan.boxes);
    objects.scrollFrame = std::move(drawings);
    // What the buffer shows once the step's paint has drawn its boxes.
    objects.marks = std::move(next);
    InvalidateRect(window, &objects.scrolledPage, FALSE);
    // Painted now, so that the next step finds nothing pending.
    UpdateWindow(window);
}

}  // namespace qv
