// The confirmation dialog and the update dialog: fixed-size boxes that never
// shrink, with their own buttons.
#include <algorithm>
#include <cstdio>
#include <string>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/account_ui.h"
#include "native/windows/app/shell/base/text_helpers.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

namespace {

// Only the three actions a confirmation can be opened for count; anything
// else (unset, or a value that no opening sets) is nothing to confirm.
bool knownConfirmation(ConfirmAction action) {
    return action == ConfirmAction::RestoreDefaults || action == ConfirmAction::DeletePlaylist ||
           action == ConfirmAction::DeleteRequest;
}

// Formats one to three numbers into a 96-byte stack buffer; snprintf cuts longer output and still
// terminates it. Only doubles are passed, so every conversion in the format must be a
// floating-point one. Arguments the format does not use are ignored.
std::string printf1(const char* format, double a, double b = 0, double c = 0) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

// A downlink of nothing but spaces counts as absent. The button label, the hint text and the
// button's action all rest on this one test, so a change here moves them together.
bool actionable(const AppState& a) {
    return a.updateHasPackage() || !trimCopy(a.update.member("downlink").asString()).empty();
}

void paintGreyButton(PagePainter& p, const Rect& r, std::string_view label, Action action,
                     int32_t id) {
    p.fillRoundRect(r, kCard, p.dip(8));
    p.strokeRoundRect(r, kBorder, p.dip(8), 1);
    p.drawTextCentered(r, label, kLight, p.dip(13));
    p.appendRegion(r, std::move(action), id);
}

// Centres the box but keeps its top at least 24 dip down. At scale 1 a 200-high box in a 210-high
// window would start at 5; it starts at 24 instead and ends at 224, past the lower edge. The
// horizontal position has no such floor.
Rect fixedBox(PagePainter& p, float clientWidth, float clientHeight, float w, float h) {
    float bw = p.dip(w);
    float bh = p.dip(h);
    return Rect{(clientWidth - bw) / 2, std::max((clientHeight - bh) / 2, p.dip(24)), bw, bh};
}

}  // namespace

std::string confirmLabel(const AppState& a) {
    ConfirmAction action = a.page.confirmAction;
    return action == ConfirmAction::DeletePlaylist || action == ConfirmAction::DeleteRequest
               ? "删除"
               : "确定";
}

void paintConfirmDialog(PagePainter& p, float clientWidth, float clientHeight) {
    const AppState& a = *p.app;
    Rect box = fixedBox(p, clientWidth, clientHeight, 400, 200);
    paintModalFrame(p, clientWidth, clientHeight, box, "请确认", true);
    p.drawText(Rect{box.x + p.dip(24), box.y + p.dip(70), box.width - p.dip(48), p.dip(48)},
               a.page.confirmText, kSecondary, p.dip(14), false, true);
    Rect ok{box.x + box.width - p.dip(116), box.y + box.height - p.dip(60), p.dip(92), p.dip(36)};
    // Only the colour depends on the action being known; the region below is appended either way.
    // SubmitDialog carries no detail, so what gets confirmed stays in page.confirmAction.
    p.fillRoundRect(ok, knownConfirmation(a.page.confirmAction) ? kErrorRed : kPink, p.dip(8));
    p.drawTextCentered(ok, confirmLabel(a), kWhite, p.dip(13));
    p.appendRegion(ok, Action(ActionKind::SubmitDialog), regions::kConfirmOk);
    paintGreyButton(p, Rect{ok.x - p.dip(96), ok.y, p.dip(84), p.dip(36)}, "取消",
                    Action(ActionKind::CancelDialog), regions::kConfirmCancel);
}

// The stage is tested before the byte counts, so "verify" and "ready" override whatever the
// download last reported. With neither stage and nothing received, the line says it is still
// connecting.
UpdateProgress updateProgress(const JsonValue& status) {
    constexpr double kMb = 1048576;
    std::string stage = status.member("stage").asString();
    double received = status.member("received").asNumber();
    double total = status.member("total").asNumber();
    UpdateProgress out;
    // Without a positive total there is no division and the fraction keeps its initial value. The
    // cap at 1 keeps the bar inside its track when more bytes arrive than were announced.
    if (total > 0) out.fraction = static_cast<float>(std::min(received / total, 1.0));
    if (stage == "verify") {
        out.line = "正在校验并解压更新包…";
        out.fraction = 1;
    } else if (stage == "ready") {
        out.line = "即将重启…";
        out.fraction = 1;
    } else if (received > 0) {
        // With no known size only the received amount is shown: 5242880 bytes give 5.0 MB. With 30
        // of 40 MB the fraction is 0.75 and the line ends in 75%.
        out.line = total <= 0 ? printf1("已下载 %.1f MB", received / kMb)
                              : printf1("正在下载 %.1f / %.1f MB  ·  %.0f%%", received / kMb,
                                        total / kMb, 100.0 * out.fraction);
    } else {
        out.line = "正在连接更新服务器…";
    }
    return out;
}

// The order decides: a running check hides every other label, and a package is preferred to a
// manual link. An earlier error changes the wording only when there is a package to retry.
std::string updatePrimaryLabel(const AppState& a) {
    if (a.bootstrapRunning) return "检查中…";
    bool failed = !a.updateStatus.member("error").asString().empty();
    if (a.updateHasPackage()) return failed ? "重试更新" : "立即更新";
    if (actionable(a)) return "手动下载";
    return "重新检查";
}

void paintUpdateDialog(PagePainter& p, float clientWidth, float clientHeight) {
    const AppState& a = *p.app;
    bool forced = a.updateRequired();
    bool package = a.updateHasPackage();
    bool canAct = actionable(a);
    // Trimming serves only the blank test; a title with visible text is shown untrimmed.
    std::string title = trimCopy(a.update.member("title").asString()).empty()
                            ? std::string("发现新版本")
                            : a.update.member("title").asString();
    Rect box = fixedBox(p, clientWidth, clientHeight, 460, 320);
    // A required or running update gets no close cross, and its backdrop carries an empty action.
    paintModalFrame(p, clientWidth, clientHeight, box, title, !forced && !a.updateInstalling);

    std::string body = "v" + a.update.member("version").asString();
    if (forced) body += " · 更新后才能继续使用";
    // A package implies canAct, so the case left without an extra line is an update that has only
    // a manual link.
    if (!canAct) {
        body += "\n下载链接暂不可用，请稍后重新检查。";
    } else if (package) {
        body += "\n下载并校验成功后将自动关闭并重启客户端。";
    }
    body += "\n\n" + htmlToText(a.update.member("content").asString());
    p.drawText(Rect{box.x + p.dip(24), box.y + p.dip(64), box.width - p.dip(48), p.dip(140)}, body,
               kSecondary, p.dip(13), false, true);
    float bottom = box.y + box.height;
    float inner = box.width - p.dip(48);

    // The early return leaves out the error and all the buttons, so no second start can be clicked
    // while an installation runs.
    if (a.updateInstalling) {
        UpdateProgress progress = updateProgress(a.updateStatus);
        p.drawText(Rect{box.x + p.dip(24), bottom - p.dip(82), inner, p.dip(24)}, progress.line,
                   kLight, p.dip(14));
        Rect track{box.x + p.dip(24), bottom - p.dip(48), inner, p.dip(7)};
        p.fillRoundRect(track, kCard, p.dip(3));
        if (progress.fraction > 0) {
            p.fillRoundRect(Rect{track.x, track.y, progress.fraction * inner, track.height}, kPink,
                            p.dip(3));
        }
        return;
    }

    std::string error = a.updateStatus.member("error").asString();
    if (!error.empty()) {
        // The body ends 204 dip below the box top; the error takes 206 to 248, and the buttons
        // start at 256 (320 - 64). Making one of them taller means moving the others.
        p.drawText(Rect{box.x + p.dip(24), box.y + p.dip(206), inner, p.dip(42)}, error, kErrorRed,
                   p.dip(13), false, true);
        paintDialogLink(p, Rect{box.x + p.dip(24), bottom - p.dip(64), p.dip(90), p.dip(36)},
                        "重新检查", Action(ActionKind::CheckUpdate), regions::kUpdateRecheck);
    }
    Rect primary{box.x + box.width - p.dip(140), bottom - p.dip(64), p.dip(116), p.dip(36)};
    p.fillRoundRect(primary, kPink, p.dip(8));
    p.drawTextCentered(primary, updatePrimaryLabel(a), kWhite, p.dip(13));
    // Takes the same canAct as the hint above, so a dialog that says the link is unavailable
    // checks again instead of starting an update.
    p.appendRegion(primary, Action(canAct ? ActionKind::StartUpdate : ActionKind::CheckUpdate),
                   regions::kUpdatePrimary);
    // A required update offers no way to put it off; together with the frame's closable flag this
    // leaves no dismissing region in the dialog.
    if (!forced) {
        paintGreyButton(p, Rect{primary.x - p.dip(96), bottom - p.dip(64), p.dip(84), p.dip(36)},
                        "稍后", Action(ActionKind::DismissDialog), regions::kUpdateLater);
    }
}

}  // namespace qv::pages
