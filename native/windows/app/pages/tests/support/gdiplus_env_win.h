// GDI+ for a whole test program: started before the first test, and after
// the last one the page layer's and the canvas's objects released before it
// stops, so none outlives it. Include once per test program.
#pragma once

#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"

namespace qv::canvastest {

class GdiplusEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput in;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &in, nullptr), Gdiplus::Ok);
    }
    void TearDown() override {
        canvas::releasePageCaches();
        canvas::releaseCanvasCaches();
        Gdiplus::GdiplusShutdown(token_);
    }

  private:
    ULONG_PTR token_ = 0;
};

inline const auto* const gdiplusEnv = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

}  // namespace qv::canvastest
