// The page painter's own parts: set-up over the application state, the
// form widgets that place named fields, the toast layer, the region list of
// the last paint and hover.
#include "native/windows/app/canvas/framework/page_painter.h"

#include "native/windows/app/canvas/framework/framework_objects.h"
#include "native/windows/app/canvas/framework/text_fields.h"
#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/workers.h"

namespace qv::canvas {

using namespace colors;

namespace {

Color toastDot(ToastKind kind) {
    switch (kind) {
        case ToastKind::Success:
            return 0xff91cf3c;  // #3CCF91
        case ToastKind::Error:
            return 0xff5f5aff;  // #FF5A5F
        default:
            return kPink;
    }
}

}  // namespace

PagePainter::PagePainter(PageCanvas& c, AppState& a) : Painter(c, a.scale), app(&a) {}

// ---- dialog forms -------------------------------------------------------------------

void PagePainter::drawInputBox(const Rect& r, std::string_view field, bool password,
                               std::string_view placeholder) {
    fillRoundRect(r, kPage, dip(8));
    strokeRoundRect(r, kBorder, dip(8), 1);
    placeField(*this, r, std::string(field), password, placeholder, 0x0017110F);
}

void PagePainter::drawInputRow(float dialogX, float dialogWidth, float& rowY,
                               std::string_view field, bool password,
                               std::string_view placeholder) {
    drawInputBox(Rect{dialogX + dip(24), rowY, dialogWidth - dip(48), dip(36)}, field, password,
                 placeholder);
    rowY += dip(46);
}

void PagePainter::drawFieldLabel(const Rect& dialog, float& rowY, std::string_view label) {
    drawText(Rect{dialog.x + dip(24), rowY, dialog.width - dip(48), dip(18)}, label, kSecondary,
             dip(12));
    rowY += dip(20);
}

// ---- toast -----------------------------------------------------------------------------

void PagePainter::paintToast(float clientWidth, float) {
    // Drawn after the dialog, so it shows above one. It records no region:
    // clicks reach whatever lies under it.
    if (app->toastText.empty() || tickCount() >= app->toastExpiry) return;
    float t = measureText(app->toastText, dip(13));
    float w = t + dip(36);
    float h = dip(36);
    float left = (clientWidth - w) / 2;
    float top = dip(66);
    Rect pill{left, top, w, h};
    DrawingName named(*this, "toast");
    fillRoundRect(pill, 0xff231a16, dip(18));
    strokeRoundRect(pill, 0xff42312a, dip(18), 1);
    fillRoundRect(Rect{left + dip(14), top + dip(14), dip(8), dip(8)}, toastDot(app->toastKind),
                  dip(4));
    drawText(Rect{left + dip(28), top, t, h}, app->toastText, kLight, dip(13));
}

// ---- the last paint's regions and hover ---------------------------------------------------

std::vector<HitRegion>& hitRegions() { return frameworkObjects().regions; }

int32_t hitTest(int32_t x, int32_t y) { return hitTest(hitRegions(), x, y); }

void finishPaint(PagePainter& painter) {
    hitRegions() = std::move(painter.regions);
    painter.regions.clear();
    painter.app->hoverIndex = hitTest(painter.app->mouseX, painter.app->mouseY);
}

void updateHover(WindowHandle mainWindow, AppState& state, int32_t x, int32_t y) {
    const int32_t oldX = state.mouseX;
    const int32_t oldY = state.mouseY;
    state.mouseX = x;
    state.mouseY = y;
    int32_t i = hitTest(x, y);
    if (i == state.hoverIndex) return;
    int32_t old = state.hoverIndex;
    state.hoverIndex = i;
    if (!mainWindow) return;
    // Only the regions left and entered change their look, so only their
    // rects are repainted: a whole paint costs over ten times a card's. The
    // regions they lie on go too, as a look may follow the pointer over them.
    // The user menu's close-anywhere region (CloseDialog) is the whole window
    // and is repainted whole, as its entries sit on it.
    auto repaint = [mainWindow](int32_t index, int32_t px, int32_t py) {
        for (const PixelRect& r : hoverRepaints(hitRegions(), index, px, py)) {
            shellPlatform().invalidateRect(mainWindow, r.left, r.top, r.right, r.bottom);
        }
    };
    repaint(old, oldX, oldY);
    repaint(i, x, y);
}

void releasePageCaches() {
    releaseTextFields();
    hitRegions().clear();
}

}  // namespace qv::canvas
