// Benchmark (Windows, run under Wine): whole paints of the main window at
// 1280 x 800 client pixels, through its real WM_PAINT (back buffer, GDI+,
// copy to the window), for a page of 40 poster cards whose posters are all in
// the image cache, and for the connecting screen. Prints the median, the
// 10th and 90th percentiles in milliseconds per paint.
//
//   qv_bench_paint.exe [paints]      (default 200)
#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/shell/base/image_cache.h"
#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/program/main_window.h"
#include "native/windows/app/shell/program/main_window_win.h"
#include "native/windows/app/shell/program/text_fields_win.h"

namespace {

constexpr int kCards = 40;

// A 24-bit bottom-up BMP of a poster-shaped gradient; the cache decodes it
// with GDI+ as it would a downloaded poster.
std::string posterBytes(int width, int height, int seed) {
    int row = (width * 3 + 3) & ~3;
    uint32_t pixels = static_cast<uint32_t>(row * height);
    std::string b(54 + pixels, '\0');
    auto put32 = [&b](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = 24;
    put32(34, pixels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::size_t at = 54 + static_cast<std::size_t>(y * row + x * 3);
            b[at] = static_cast<char>((x + seed * 9) & 0xff);
            b[at + 1] = static_cast<char>((y + seed * 5) & 0xff);
            b[at + 2] = static_cast<char>((x + y + seed) & 0xff);
        }
    }
    return b;
}

std::string posterAddress(int i) {
    return "https://img.example.invalid/posters/" + std::to_string(i) + ".bmp";
}

qv::JsonValue favouritesPage() {
    std::string list = "{\"total\":40,\"list\":[";
    for (int i = 0; i < kCards; ++i) {
        if (i > 0) list += ",";
        list += "{\"id\":" + std::to_string(1000 + i) + ",\"title\":\"影片 " + std::to_string(i) +
                "\",\"cover\":\"" + posterAddress(i) + "\",\"year\":2024,\"rating\":\"8.1\"}";
    }
    list += "]}";
    return qv::parseJson(list);
}

double nowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

struct Stats {
    double p10, median, p90;
};

Stats measure(HWND window, int paints) {
    for (int i = 0; i < 5; ++i) {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(paints));
    for (int i = 0; i < paints; ++i) {
        double start = nowMs();
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        ms.push_back(nowMs() - start);
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&ms](double q) { return ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
    return Stats{at(0.1), at(0.5), at(0.9)};
}

void report(const char* what, const Stats& s, int paints) {
    std::printf("%-44s median %7.3f ms  p10 %7.3f  p90 %7.3f  (%d paints)\n", what, s.median, s.p10,
                s.p90, paints);
}

}  // namespace

int main(int argc, char** argv) {
    int paints = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    qv::setShellPlatform(&qv::windowsShellPlatform());
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return 1;

    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = qv::mainWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = qv::kMainWindowClass;
    RegisterClassExW(&wc);
    // A popup, so that the client area is exactly 1280 x 800.
    HWND window =
        CreateWindowExW(0, qv::kMainWindowClass, qv::kMainWindowTitle, WS_POPUP | WS_CLIPCHILDREN,
                        0, 0, 1280, 800, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return 1;

    qv::AppState& state = qv::AppState::instance();
    state.mainWindow = window;
    state.scale = qv::scaleForDpi(GetDpiForWindow(window));
    qv::uiWindow = window;
    qv::uiAlive = true;
    qv::canvas::setFieldOwner(window);
    state.env = qv::parseJson(R"({"app_version":"1.0.6"})");
    state.auth = qv::parseJson(R"({"token":"t","user_id":7,"nickname":"测试用户"})");
    ShowWindow(window, SW_SHOWNOACTIVATE);

    state.connecting = true;
    report("connecting screen", measure(window, paints), paints);

    for (int i = 0; i < kCards; ++i) {
        std::string address = qv::normalizeImageAddress(posterAddress(i));
        qv::imageCache().onImageLoaded(address, posterBytes(240, 360, i), false);
    }
    if (qv::imageCache().size() != kCards) {
        std::fprintf(stderr, "posters not cached: %zu\n", qv::imageCache().size());
        return 1;
    }
    state.connecting = false;
    state.ready = true;
    state.route = qv::Route{qv::PageKind::Favorites, "", 0};
    state.page.data1 = favouritesPage();
    state.page.pageTotal = kCards;
    Stats page = measure(window, paints);
    report("favourites page, 40 cached posters", page, paints);
    // Every poster was drawn from the cache: none went to the network.
    for (int i = 0; i < kCards; ++i) {
        if (qv::imageCache().getImage(posterAddress(i)) == nullptr) {
            std::fprintf(stderr, "poster %d not drawn from the cache\n", i);
            return 1;
        }
    }

    DestroyWindow(window);
    qv::discardPostedClosures();
    qv::canvas::releasePageCaches();
    qv::releaseLogoImage();
    qv::canvas::releaseCanvasCaches();
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
