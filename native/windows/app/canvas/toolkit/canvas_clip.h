// CanvasClip: the clip a part of a frame is painted in (the main window's
// content area, the side panel's tab and dialog list), so that painters set
// it without knowing what draws. graphics_clip_win.h has the one over GDI+.
#pragma once

#include "native/windows/app/canvas/toolkit/geometry.h"

namespace qv::canvas {

class CanvasClip {
  public:
    virtual ~CanvasClip() = default;
    // r (pixels), cut to the clip in force, until the matching restore; a
    // clip set inside another never reaches beyond it.
    virtual void clipTo(const Rect& r) = 0;
    // Puts back the clip in force before the last clipTo.
    virtual void restore() = 0;
};

}  // namespace qv::canvas
