// The controller's own table of handlers, one per ActionKind, and what the
// files of the controller share among themselves. Not for other layers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "native/windows/app/canvas/toolkit/action.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv::controller {

using canvas::Action;
using canvas::ActionKind;

using ActionHandler = void (*)(AppState&, const Action&);

// ---- the kinds ------------------------------------------------------------------

// One handler per kind of QV_ACTION_KINDS, named on<Kind>, each in the file of
// its subject: navigation_actions.cpp, title_actions.cpp, dialog_actions.cpp,
// payment_actions.cpp, or dispatcher.cpp for the small ones. A kind without
// its handler does not link.
#define QV_ACTION_HANDLER_DECLARATION(name, number) void on##name(AppState& s, const Action& a);
QV_ACTION_KINDS(QV_ACTION_HANDLER_DECLARATION)
#undef QV_ACTION_HANDLER_DECLARATION

// SubmitDialog while the VIP purchase dialog is open.
void submitVipPurchase(AppState& s);

// ---- AppState's controller operations (the controller's Navigator) ---------------

// navigation.cpp
void navigate(AppState& s, const Route& target);
void goBack(AppState& s);     // callers check that backStack is not empty
void goForward(AppState& s);  // callers check that forwardStack is not empty
void restoreRoute(AppState& s, const Route& target);
// page_loader.cpp
void loadPage(AppState& s);
// bootstrap.cpp
void startBootstrap(AppState& s, bool manual);
// login_dialog.cpp
void submitLoginForm(AppState& s);
void sendEmailCode(AppState& s);

// ---- shared helpers --------------------------------------------------------------

// The dialog a request was sent from: its kind and the dialog generation then.
struct DialogTicket {
    ModalKind kind = ModalKind::None;
    int32_t generation = 0;

    static DialogTicket of(const AppState& s) { return {s.modal, s.dialogGeneration}; }
    // That dialog is still the one open (not closed, nor closed and opened again).
    bool isOpen(const AppState& s) const {
        return s.modal == kind && s.dialogGeneration == generation;
    }
};

// A form's reply, for the dialog that sent it: clears formBusy; on failure
// the message goes to the dialog's error line, on success the dialog closes
// and the success toast shows. A dialog closed since is left alone, and so
// is whichever is open now: the outcome shows as a toast. True on success.
bool settleForm(AppState& s, const DialogTicket& sentFrom, const ApiResponse& r,
                const std::string& success);

// The login gate: true when someone is logged in; otherwise the login dialog
// opens and the caller drops its action.
bool passLoginGate(AppState& s);

// Number parsing of typed text: the decimal integer at the start (blanks
// skipped, optional sign; no digits give 0), saturated to 32 bits.
int32_t leadingInteger(std::string_view text);

// The dialogs whose submission depends on page-state context, and whether a
// page load must keep (same page) or close (another page) such a dialog.
bool dialogUsesPageContext(ModalKind kind);

}  // namespace qv::controller
