// WM_PAINT of the main window: the kept back buffer (back_buffer_win.h) with
// a GDI+ graphics on it, clipped to the box being repainted; the layers of
// main_paint.cpp drawn into it (operations wholly outside the box are not
// drawn, every region is still recorded); the box copied to the window. A
// repaint inside the login dialog paints only the dialog layer.
//
// Sections: owners | logo | content clip | paint
#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "internal/winutil/module_path_win.h"
#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/program/main_paint.h"
#include "native/windows/app/shell/program/main_paint_win.h"
#include "native/windows/app/shell/program/program_objects.h"
#include "native/windows/app/shell/program/main_window_win.h"

namespace qv {

struct MainLogo {
    bool loaded = false;
    std::unique_ptr<GdiPicture> picture;
};

struct MainPaintObjects {
    BackBuffer backBuffer;
    MainLogo logo;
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

// Loaded once per run; a missing or undecodable file is not tried again.
GdiPicture* logoImage() {
    MainLogo& l = logo();
    if (l.loaded) return l.picture.get();
    l.loaded = true;
    std::wstring folder = programFolder();
    std::wstring path = folder + L"logo_lumavo.png";
    if (!fileExists(path)) path = folder + L"..\\..\\macos\\Resources\\logo_lumavo.png";
    if (!fileExists(path)) return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(path.c_str()));
    if (bitmap && bitmap->GetLastStatus() == Gdiplus::Ok && bitmap->GetWidth() > 0) {
        l.picture = std::make_unique<GdiPicture>(std::move(bitmap));
    }
    return l.picture.get();
}

std::optional<canvas::PageImage> logoPicture() {
    GdiPicture* picture = logoImage();
    if (picture == nullptr) return std::nullopt;
    return canvas::pageImageOf(*picture);
}

// ---- content clip --------------------------------------------------------------------

// The content clip on the graphics and as the painter's world clip.
class GraphicsClip final : public ContentClip {
  public:
    GraphicsClip(Gdiplus::Graphics& g, canvas::GdiPageCanvas& canvas) : g_(g), canvas_(canvas) {}
    void clipTo(const canvas::Rect& r) override {
        saved_ = g_.Save();
        savedWorld_ = canvas_.worldClip();
        g_.SetClip(Gdiplus::RectF(r.x, r.y, r.width, r.height), Gdiplus::CombineModeIntersect);
        canvas::Rect world = savedWorld_.value_or(r);
        float left = std::max(world.x, r.x), top = std::max(world.y, r.y);
        float right = std::min(world.x + world.width, r.x + r.width);
        float bottom = std::min(world.y + world.height, r.y + r.height);
        canvas_.setWorldClip(
            canvas::Rect{left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)});
    }
    void restore() override {
        g_.Restore(saved_);
        canvas_.setWorldClip(savedWorld_);
    }

  private:
    Gdiplus::Graphics& g_;
    canvas::GdiPageCanvas& canvas_;
    Gdiplus::GraphicsState saved_ = 0;
    std::optional<canvas::Rect> savedWorld_;
};

}  // namespace

void setPaintObserver(void (*observer)(bool whole, bool ready)) {
    paintObjects().observer = observer;
}

BackBuffer& mainBackBuffer() { return backBuffer(); }

// ---- paint ---------------------------------------------------------------------------

void paintMainWindowMessage(HWND window) {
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

    HDC memory = backBuffer().prepare(paint.dc, width, height);
    if (memory == nullptr) return;
    {
        Gdiplus::Graphics graphics(memory);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
        graphics.SetClip(Gdiplus::Rect(box.left, box.top, boxWidth, boxHeight));
        canvas::GdiCanvas gdi(&graphics);
        canvas::GdiPageCanvas surface(gdi);
        // The painter lays out against the window, not the repainted box:
        // fields outside the box stay where they are.
        surface.setWorldClip(
            canvas::Rect{0, 0, static_cast<float>(width), static_cast<float>(height)});
        canvas::PagePainter painter(surface, state);
        painter.mouseX = static_cast<float>(state.mouseX);
        painter.mouseY = static_cast<float>(state.mouseY);
        if (partial) {
            paintLoginDialogLayer(painter, static_cast<float>(width), static_cast<float>(height));
        } else {
            GraphicsClip contentClip(graphics, surface);
            paintMainWindow(painter, contentClip, static_cast<float>(width),
                            static_cast<float>(height), logoPicture());
        }
    }
    if (boxWidth > 0 && boxHeight > 0) {
        BitBlt(paint.dc, box.left, box.top, boxWidth, boxHeight, memory, box.left, box.top,
               SRCCOPY);
    }
    if (auto observer = paintObjects().observer) {
        observer(!partial, state.ready);
    }
}

}  // namespace qv
