// The two layers over every page: the open dialog and the toast.
#include "native/windows/app/canvas/page_painter.h"
#include "native/windows/app/shell/platform.h"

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

void PagePainter::paintModalAndToast(float clientWidth, float clientHeight) {
    if (app->modal != ModalKind::None) {
        // Nothing under the dialog may be clicked or hovered.
        regions.clear();
        paintModal(clientWidth, clientHeight);
    }
    // After the modal, so a toast shows above a dialog. It records no region:
    // clicks reach whatever lies under it.
    if (app->toastText.empty() || tickCount() >= app->toastExpiry) return;
    float t = measureText(app->toastText, dip(13));
    float w = t + dip(36);
    float h = dip(36);
    float left = (clientWidth - w) / 2;
    float top = dip(66);
    Rect pill{left, top, w, h};
    fillRoundRect(pill, 0xff231a16, dip(18));
    strokeRoundRect(pill, 0xff42312a, dip(18), 1);
    fillRoundRect(Rect{left + dip(14), top + dip(14), dip(8), dip(8)}, toastDot(app->toastKind),
                  dip(4));
    drawText(Rect{left + dip(28), top, t, h}, app->toastText, kLight, dip(13));
}

}  // namespace qv::canvas
