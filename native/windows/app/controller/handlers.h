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

// ---- the kinds, by file --------------------------------------------------------

// navigation_actions.cpp
void onNavItem(AppState& s, const Action& a);
void onBack(AppState& s, const Action& a);
void onForward(AppState& s, const Action& a);
void onSearch(AppState& s, const Action& a);
void onSuggest(AppState& s, const Action& a);
void onClearSearch(AppState& s, const Action& a);
void onOpenVideo(AppState& s, const Action& a);
void onRetry(AppState& s, const Action& a);
void onPage(AppState& s, const Action& a);
void onFilter(AppState& s, const Action& a);
void onToggleFilterRow(AppState& s, const Action& a);
void onSelectLine(AppState& s, const Action& a);
void onToggleDescription(AppState& s, const Action& a);
void onPlaylistsTab(AppState& s, const Action& a);
void onOpenPlaylist(AppState& s, const Action& a);
void onRequestsStatus(AppState& s, const Action& a);
void onRequestsSort(AppState& s, const Action& a);
void onToggleMyRequests(AppState& s, const Action& a);
void onOpenAbout(AppState& s, const Action& a);
void onScrollStrip(AppState& s, const Action& a);
void onReverseEpisodes(AppState& s, const Action& a);

// title_actions.cpp
void onOpenUrl(AppState& s, const Action& a);
void onPlayEpisode(AppState& s, const Action& a);
void onPlay(AppState& s, const Action& a);
void onToggleFavorite(AppState& s, const Action& a);
void onVote(AppState& s, const Action& a);
void onRate(AppState& s, const Action& a);
void onPostComment(AppState& s, const Action& a);
void onNewPlaylist(AppState& s, const Action& a);
void onLikePlaylist(AppState& s, const Action& a);
void onDeleteHistory(AppState& s, const Action& a);
void onVoteComment(AppState& s, const Action& a);

// dialog_actions.cpp
void onDeletePlaylist(AppState& s, const Action& a);
void onNewRequest(AppState& s, const Action& a);
void onBoostRequest(AppState& s, const Action& a);
void onEditRequest(AppState& s, const Action& a);
void onDeleteRequest(AppState& s, const Action& a);
void onSetBoostCoins(AppState& s, const Action& a);
void onResetSettings(AppState& s, const Action& a);
void onSubmitDialog(AppState& s, const Action& a);
void onCancelDialog(AppState& s, const Action& a);
void onEditProfile(AppState& s, const Action& a);

// payment_actions.cpp
void onSelectAmount(AppState& s, const Action& a);
void onSelectPayMethod(AppState& s, const Action& a);
void onPay(AppState& s, const Action& a);
void onQueryPayment(AppState& s, const Action& a);
void onSelectVipPlan(AppState& s, const Action& a);
void onOpenRecharge(AppState& s, const Action& a);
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
