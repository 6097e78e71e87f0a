// The GDI+ path sink: the path builder's figures go into a GraphicsPath.
#pragma once

#include <windows.h>
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include "native/windows/app/canvas/toolkit/path_builder.h"

namespace qv::canvas {

class GdiplusPathSink final : public PathSink {
  public:
    explicit GdiplusPathSink(Gdiplus::GraphicsPath& path) : path_(path) {}
    // A GDI+ call that fails stores its status here; building goes on.
    Gdiplus::Status lastStatus = Gdiplus::Ok;

    void startFigure() override { note(path_.StartFigure()); }
    void closeFigure() override { note(path_.CloseFigure()); }
    void addLine(float x1, float y1, float x2, float y2) override {
        note(path_.AddLine(x1, y1, x2, y2));
    }
    void addBezier(float x1, float y1, float cx1, float cy1, float cx2, float cy2, float x2,
                   float y2) override {
        note(path_.AddBezier(x1, y1, cx1, cy1, cx2, cy2, x2, y2));
    }
    void addArc(float x, float y, float d, float startAngle, float sweep) override {
        note(path_.AddArc(x, y, d, d, startAngle, sweep));
    }
    void addRectangle(const Rect& r) override {
        note(path_.AddRectangle(Gdiplus::RectF(r.x, r.y, r.width, r.height)));
    }

  private:
    void note(Gdiplus::Status s) {
        if (s != Gdiplus::Ok) lastStatus = s;
    }
    Gdiplus::GraphicsPath& path_;
};

}  // namespace qv::canvas
