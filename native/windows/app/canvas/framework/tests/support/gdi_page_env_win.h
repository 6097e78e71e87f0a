// A page painter on a real GDI+ canvas: a 1200 x 756 ARGB bitmap cleared to
// opaque black, pictures found by address in `pictures`, over an AppState on
// the shell's fake platform in a world of fresh framework objects; the
// content area as in page_env.h. Windows only; the test program starts GDI+
// (gdiplus_env_win.h).
#pragma once

#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "native/windows/app/canvas/framework/framework_objects.h"
#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/shell/model/tests/fakes/app_state_env.h"

namespace qv::canvastest {

using namespace qv::canvas;

struct GdiPageEnv : shelltest::AppStateEnvWith<FreshFramework> {
    static constexpr uint32_t kBackground = 0xff000000;  // ARGB

    Gdiplus::Bitmap bitmap{1200, 756, PixelFormat32bppARGB};
    Gdiplus::Graphics graphics{&bitmap};
    GdiCanvas gdi{&graphics};
    std::map<std::string, GdiPicture*> pictures;
    GdiPageCanvas surface{gdi, [this](std::string_view a) -> GdiPicture* {
                              auto it = pictures.find(std::string(a));
                              return it == pictures.end() ? nullptr : it->second;
                          }};
    PagePainter painter{surface, state};

    GdiPageEnv() {
        graphics.Clear(Gdiplus::Color(kBackground));
        painter.setContentArea(Rect{200, 56, 1000, 700}, 0);
    }

    Gdiplus::Color pixel(int x, int y) {
        Gdiplus::Color c;
        bitmap.GetPixel(x, y, &c);
        return c;
    }
};

}  // namespace qv::canvastest
