// Figures for GDI+ paths: rounded rectangles for every rounded fill, stroke
// and clip, and icon outlines given as SVG-like path data. The builder only
// adds figures to a sink; the GDI+ sink (path_sink_win.cpp) forwards them to
// a Gdiplus::GraphicsPath, tests record them.
#pragma once

#include <string_view>

#include "native/windows/app/canvas/toolkit/geometry.h"

namespace qv::canvas {

class PathSink {
  public:
    virtual ~PathSink() = default;
    virtual void startFigure() = 0;
    virtual void closeFigure() = 0;
    virtual void addLine(float x1, float y1, float x2, float y2) = 0;
    virtual void addBezier(float x1, float y1, float cx1, float cy1, float cx2, float cy2, float x2,
                           float y2) = 0;
    // A 90 degree arc on the square (x, y, d, d) from startAngle, clockwise.
    virtual void addArc(float x, float y, float d, float startAngle, float sweep) = 0;
    virtual void addRectangle(const Rect& r) = 0;
};

class PathBuilder {
  public:
    explicit PathBuilder(PathSink& sink) : sink_(sink) {}

    // The page primitives' rounded rectangle: plain below radius 1 or sides
    // below 2.
    void addRoundRect(const Rect& r, float radius);
    // The canvas operations' rounded rectangle: sides below 0 count as 0;
    // plain below radius 0.5 or sides below 1.
    void addRoundRectClamped(const Rect& r, float radius);
    // M, L, H, V, C and Z in absolute form; a point (x, y) lands at
    // (x * scale + dx, y * scale + dy). Malformed data ends the reading at its
    // first fault; figures added before stay.
    void addSvgPath(std::string_view data, float scale, float dx, float dy);

  private:
    void arcs(const Rect& r, float d);
    PathSink& sink_;
};

}  // namespace qv::canvas
