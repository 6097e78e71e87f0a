// What the dialogs and the account and commerce pages share: a few colours,
// the dialog frame and link, and the pure rules
// behind what the dialogs show (tested without painting).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/shell/base/json_value.h"

namespace qv::regions {

// The open dialog of the main window.
// clang-format off
#define QV_DIALOG_REGIONS(ID, RANGE) \
    ID(kDialogBackdrop, 400) \
    ID(kDialogBox, 401) \
    ID(kDialogClose, 402) \
    ID(kDialogSubmit, 403) \
    /* The login dialog. */ \
    ID(kEmailCode, 410) \
    ID(kLoginSubmit, 411) \
    ID(kToRegister, 412) \
    ID(kToReset, 413) \
    ID(kToLogin, 414) \
    ID(kShowPassword, 415) \
    ID(kShowConfirm, 416) \
    ID(kRememberMe, 417) \
    /* The update dialog. */ \
    ID(kUpdatePrimary, 420) \
    ID(kUpdateLater, 421) \
    ID(kUpdateRecheck, 422) \
    /* The confirmation dialog. */ \
    ID(kConfirmOk, 430) \
    ID(kConfirmCancel, 431) \
    /* The form dialogs; coin presets by their number of coins. */ \
    ID(kFormSubmit, 440) \
    ID(kFormCancel, 441) /* also the coin minus step */ \
    ID(kCoinPlus, 442) \
    ID(kPublicSwitch, 443) \
    RANGE(kCoinPresets, 450, 31)
// clang-format on
QV_REGION_IDS(QV_DIALOG_REGIONS, kDialogRegions)

}  // namespace qv::regions

namespace qv::pages {

using canvas::rgb;

inline constexpr canvas::Color kDialogFill = rgb(0x161A23);
inline constexpr canvas::Color kErrorRed = rgb(0xFF5A5F);
inline constexpr canvas::Color kAmber = rgb(0xF59E0B);
inline constexpr canvas::Color kAmberText = rgb(0xFBBF24);
inline constexpr canvas::Color kGreen = rgb(0x3CCF91);

// A box for a centred label, widened about its centre when the label does
// not fit (fonts differ by machine; a fixed box would cut the label short).
inline canvas::Rect fitAround(canvas::PagePainter& p, const canvas::Rect& r, std::string_view text,
                              float size, bool bold) {
    float need = p.measureText(text, size, bold) + p.dip(2);
    if (need <= r.width) return r;
    return canvas::Rect{r.x - (need - r.width) / 2, r.y, need, r.height};
}

// ---- the dialog frame (dialogs.cpp) ----------------------------------------------------

// The dim layer over the whole client area, the box with its title and,
// when closable, the close glyph; regions 400 to 402. Returns the box.
canvas::Rect paintModalFrame(canvas::PagePainter& p, float clientWidth, float clientHeight,
                             const canvas::Rect& box, std::string_view title, bool closable);
// A one-line text link. A mode switch of the login dialog is inert while a
// login request or an e-mail code request runs.
void paintDialogLink(canvas::PagePainter& p, const canvas::Rect& r, std::string_view text,
                     canvas::Action action, int32_t id);

void paintLoginDialog(canvas::PagePainter& p, float clientWidth, float clientHeight);
// Kinds 2 to 7 (dialog_forms.cpp).
void paintFormDialog(canvas::PagePainter& p, float clientWidth, float clientHeight);
// Kinds 8 and 9 (dialog_notices.cpp).
void paintConfirmDialog(canvas::PagePainter& p, float clientWidth, float clientHeight);
void paintUpdateDialog(canvas::PagePainter& p, float clientWidth, float clientHeight);

// ---- rules of the form dialogs (dialog_forms.cpp) ---------------------------------------

// The plan the purchase dialog shows, as the purchase action chose it.
const JsonValue& purchasePlan(const AppState& state);
// Whether the chosen plan costs more than the balance, counted in cents.
bool purchaseShort(const AppState& state);
// The integer at the start of a text: optional blanks and sign, then digits;
// 0 when there are none; saturates instead of overflowing.
int32_t leadingInteger(std::string_view text);
std::string formSubmitLabel(const AppState& state);
bool formSubmitEnabled(const AppState& state);

// ---- rules of the update dialog (dialog_notices.cpp) ------------------------------------

struct UpdateProgress {
    std::string line;
    float fraction = 0;  // 0..1
};
// The status line and bar of a running update from the updater's last status.
UpdateProgress updateProgress(const JsonValue& status);
// The primary button's label of an update dialog that is not installing.
std::string updatePrimaryLabel(const AppState& state);
// The confirmation's button: its label and whether it is drawn as destructive.
std::string confirmLabel(const AppState& state);

// ---- the about page (about_page.cpp) -----------------------------------------------------

// The description: the "/about" reply's content as text, or the tagline when
// there is no reply or its content is empty.
std::string aboutDescription(const JsonValue& about);

}  // namespace qv::pages
