// A page painter on a recording canvas over an AppState on the shell's fake
// platform: the content area of a 1200 x 756 window at scale 1 (origin
// (228, 64), view 944 x 684, cursor at 12), in a world of fresh framework
// objects.
#pragma once

#include <string>
#include <vector>

#include "native/windows/app/canvas/framework/framework_objects.h"
#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/hit_regions.h"
#include "native/windows/app/canvas/toolkit/recording_canvas.h"
#include "native/windows/app/shell/model/tests/fakes/app_state_env.h"

namespace qv::canvastest {

using namespace qv::canvas;

struct PageEnv : shelltest::AppStateEnvWith<FreshFramework> {
    RecordingCanvas canvas;
    PagePainter painter;

    explicit PageEnv(float scale = 1) : painter(canvas, withScale(state, scale)) {
        painter.setContentArea(Rect{200, 56, 1000, 700}, 0);
    }

    // A fresh painter and canvas for the state as it is now.
    void repaint() {
        canvas.ops.clear();
        canvas.rested.clear();
        painter = PagePainter(canvas, state);
        painter.setContentArea(Rect{200, 56, 1000, 700}, 0);
    }
    // Regions recorded with this action kind.
    std::vector<const HitRegion*> regionsOf(ActionKind kind) const {
        std::vector<const HitRegion*> out;
        for (const HitRegion& r : painter.regions) {
            if (r.action.kind == kind) out.push_back(&r);
        }
        return out;
    }
    const HitRegion* regionWithId(int32_t id) const {
        for (const HitRegion& r : painter.regions) {
            if (r.id == id) return &r;
        }
        return nullptr;
    }
    std::vector<std::string> textsDrawn() const {
        std::vector<std::string> out;
        for (const DrawOp* op : canvas.texts()) out.push_back(op->text);
        return out;
    }

  private:
    static AppState& withScale(AppState& s, float scale) {
        s.scale = scale;
        return s;
    }
};

inline Action act(ActionKind k, int32_t a1 = 0, int32_t a2 = 0) { return Action(k, a1, a2); }

}  // namespace qv::canvastest
