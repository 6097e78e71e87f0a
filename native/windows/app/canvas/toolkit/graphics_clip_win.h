// GraphicsClip: a CanvasClip on a GDI+ graphics and, as its world clip, on
// the page canvas that draws there, level by level.
#pragma once

#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on

#include <optional>
#include <utility>
#include <vector>

#include "native/windows/app/canvas/toolkit/canvas_clip.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"

namespace qv::canvas {

class GraphicsClip final : public CanvasClip {
  public:
    GraphicsClip(Gdiplus::Graphics& g, GdiPageCanvas& canvas) : g_(g), canvas_(canvas) {}
    // Without a world clip in force, r alone becomes it.
    void clipTo(const Rect& r) override;
    void restore() override;

  private:
    Gdiplus::Graphics& g_;
    GdiPageCanvas& canvas_;
    // What each open level puts back.
    std::vector<std::pair<Gdiplus::GraphicsState, std::optional<Rect>>> saved_;
};

}  // namespace qv::canvas
