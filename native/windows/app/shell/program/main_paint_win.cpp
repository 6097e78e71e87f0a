// WM_PAINT of the main window: a back buffer (a 32-bit DIB section) with a
// GDI+ graphics on it, the layers of main_paint.cpp drawn into it, one copy to
// the window. A repaint inside the login dialog gets a buffer of the clip box
// only and paints only the dialog layer.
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

#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/program/main_paint.h"
#include "native/windows/app/shell/program/main_window_win.h"

namespace qv {

namespace {

// ---- owners --------------------------------------------------------------------------

struct MemoryDc {
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
    ~MemoryDc() {
        if (dc == nullptr) return;
        if (previous != nullptr) SelectObject(dc, previous);
        DeleteDC(dc);
    }
};

struct BitmapOwner {
    HBITMAP bitmap = nullptr;
    ~BitmapOwner() {
        if (bitmap != nullptr) DeleteObject(bitmap);
    }
};

struct PaintScope {
    HWND window;
    PAINTSTRUCT ps{};
    HDC dc;
    explicit PaintScope(HWND w) : window(w), dc(BeginPaint(w, &ps)) {}
    ~PaintScope() { EndPaint(window, &ps); }
};

HBITMAP makeBackBuffer(HDC reference, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return CreateDIBSection(reference, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// ---- logo ----------------------------------------------------------------------------

struct Logo {
    bool loaded = false;
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
};

Logo& logo() {
    // Never destroyed by the runtime: releaseLogoImage empties it before GDI+ stops.
    static Logo* l = new Logo();
    return *l;
}

std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return L"";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    std::size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

bool fileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Loaded once per run; a missing or undecodable file is not tried again.
Gdiplus::Bitmap* logoImage() {
    Logo& l = logo();
    if (l.loaded) return l.bitmap.get();
    l.loaded = true;
    std::wstring folder = programFolder();
    std::wstring path = folder + L"logo_lumavo.png";
    if (!fileExists(path)) path = folder + L"..\\..\\macos\\Resources\\logo_lumavo.png";
    if (!fileExists(path)) return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(path.c_str()));
    if (bitmap && bitmap->GetLastStatus() == Gdiplus::Ok && bitmap->GetWidth() > 0) {
        l.bitmap = std::move(bitmap);
    }
    return l.bitmap.get();
}

std::optional<canvas::PageImage> logoPicture() {
    Gdiplus::Bitmap* bitmap = logoImage();
    if (bitmap == nullptr) return std::nullopt;
    return canvas::PageImage{static_cast<Gdiplus::Image*>(bitmap),
                             static_cast<float>(bitmap->GetWidth()),
                             static_cast<float>(bitmap->GetHeight())};
}

// ---- content clip --------------------------------------------------------------------

class GraphicsClip final : public ContentClip {
  public:
    explicit GraphicsClip(Gdiplus::Graphics& g) : g_(g) {}
    void clipTo(const canvas::Rect& r) override {
        saved_ = g_.Save();
        g_.SetClip(Gdiplus::RectF(r.x, r.y, r.width, r.height), Gdiplus::CombineModeIntersect);
    }
    void restore() override { g_.Restore(saved_); }

  private:
    Gdiplus::Graphics& g_;
    Gdiplus::GraphicsState saved_ = 0;
};

void (*paintObserver)(bool, bool) = nullptr;

}  // namespace

void setPaintObserver(void (*observer)(bool whole, bool ready)) { paintObserver = observer; }

void releaseLogoImage() { logo().bitmap.reset(); }

// ---- paint ---------------------------------------------------------------------------

void paintMainWindowMessage(HWND window) {
    PaintScope paint(window);
    AppState& state = AppState::instance();
    RECT client{};
    GetClientRect(window, &client);
    const int width = std::max<int>(1, client.right - client.left);
    const int height = std::max<int>(1, client.bottom - client.top);

    RECT clipBox{};
    bool clipEmpty = GetClipBox(paint.dc, &clipBox) == NULLREGION;
    canvas::Rect clip{static_cast<float>(clipBox.left), static_cast<float>(clipBox.top),
                      static_cast<float>(clipBox.right - clipBox.left),
                      static_cast<float>(clipBox.bottom - clipBox.top)};
    const bool partial = paintsLoginDialogOnly(state, clip, clipEmpty, static_cast<float>(width),
                                               static_cast<float>(height));
    const int left = partial ? clipBox.left : 0;
    const int top = partial ? clipBox.top : 0;
    const int bufferWidth = partial ? std::max<int>(1, clipBox.right - clipBox.left) : width;
    const int bufferHeight = partial ? std::max<int>(1, clipBox.bottom - clipBox.top) : height;

    MemoryDc memory;
    memory.dc = CreateCompatibleDC(paint.dc);
    BitmapOwner buffer;
    buffer.bitmap = makeBackBuffer(paint.dc, bufferWidth, bufferHeight);
    if (memory.dc == nullptr || buffer.bitmap == nullptr) return;
    memory.previous = SelectObject(memory.dc, buffer.bitmap);
    {
        Gdiplus::Graphics graphics(memory.dc);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
        if (partial) {
            graphics.TranslateTransform(static_cast<float>(-left), static_cast<float>(-top));
        }
        canvas::GdiCanvas gdi(&graphics);
        canvas::GdiPageCanvas surface(gdi);
        canvas::PagePainter painter(surface, state);
        painter.mouseX = static_cast<float>(state.mouseX);
        painter.mouseY = static_cast<float>(state.mouseY);
        if (partial) {
            paintLoginDialogLayer(painter, static_cast<float>(width), static_cast<float>(height));
        } else {
            GraphicsClip contentClip(graphics);
            paintMainWindow(painter, contentClip, static_cast<float>(width),
                            static_cast<float>(height), logoPicture());
        }
    }
    BitBlt(paint.dc, left, top, bufferWidth, bufferHeight, memory.dc, 0, 0, SRCCOPY);
    if (paintObserver != nullptr) paintObserver(!partial, state.ready);
}

}  // namespace qv
