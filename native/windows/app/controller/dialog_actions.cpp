// Opening the form dialogs (playlist, profile, password, movie request, coin
// boost, confirmation) and what SubmitDialog does for each of them.
//
// One submission at a time per form: every submit that sends a request sets
// formBusy and every path that submits tests it first, so a double click or a
// held Enter never creates, spends or changes twice. Replies clear it.
//
//   opening        DeletePlaylist, NewRequest, BoostRequest, EditRequest,
//                  DeleteRequest, ResetSettings, EditProfile, SetBoostCoins
//   submitting     SubmitDialog by ModalKind, CancelDialog
//   page context   dialogUsesPageContext
#include <algorithm>
#include <cstdint>
#include <limits>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/controller/fields.h"
#include "native/windows/app/controller/handlers.h"
#include "native/windows/app/player/playback.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/request_layer.h"
#include "native/windows/app/shell/base/text_helpers.h"

namespace qv::controller {

namespace {

// Used three times for a boost: as the amount the dialog opens with, as the floor when the amount
// is changed, and as the floor again at submission.
constexpr int32_t kMinBoostCoins = 2;

// The request of that id among the items of the page's list; null when none.
JsonValue requestRecord(const AppState& s, int32_t id) {
    // The first item with a matching id is taken. The null value returned otherwise is what the
    // callers test for with isNull.
    for (const JsonValue& item : s.page.data1.items()) {
        if (item.member("id").asInt() == id) return item;
    }
    return JsonValue();
}

JsonValue textMember(const std::string& text) { return makeJsonString(text); }

// Stores the question and the action it stands for in page state before opening the dialog.
// Nothing is carried out here: submitConfirm later switches on confirmAction, so every new
// question has to set both.
void openConfirm(AppState& s, const char* text, ConfirmAction action) {
    s.page.confirmText = text;
    s.page.confirmAction = action;
    s.openDialog(ModalKind::Confirm);
    s.repaint();
}

// ---- submissions ------------------------------------------------------------------------

void submitNewPlaylist(AppState& s) {
    // Trimmed before the check, so a title of nothing but blanks is refused like an empty one and
    // no request goes out.
    std::string title = trimCopy(fieldText(fields::kPlaylistTitle));
    if (title.empty()) {
        s.formError = "请填写片单名称";
        s.repaint();
        return;
    }
    JsonValue body = makeJsonObject();
    setJsonMember(body, "title", textMember(title));
    setJsonMember(body, "description",
                  textMember(trimCopy(fieldText(fields::kPlaylistDescription))));
    // The service gets the flag as the number 1 or 0, not as a JSON boolean.
    setJsonMember(body, "is_public", makeJsonInteger(s.page.playlistPublic ? 1 : 0));
    s.formBusy = true;
    s.repaint();
    AppState* state = &s;
    // Taken now and copied into the callback: by the time the reply runs, the user may have closed
    // this dialog or opened another, and settleForm compares the ticket with the state of that
    // moment.
    DialogTicket ticket = DialogTicket::of(s);
    apiRequest("POST", "/playlists", {}, body.toJson(), [state, ticket](ApiResponse r) {
        AppState& st = *state;
        if (!settleForm(st, ticket, r, "片单已创建")) return;
        // The user may have moved on while the request ran. Only if the playlists page is open is
        // it turned to the first page of the "my" tab; any other page keeps its place.
        if (st.route.page == PageKind::Playlists) {
            st.page.tab = "my";
            st.page.pageNumber = 1;
            reloadKeepingState(st);
        }
    });
}

void submitEditProfile(AppState& s) {
    // Nothing is validated here. An emptied field is sent as an empty string, so clearing a text
    // in the dialog reaches the service as a cleared value. On success the profile is fetched
    // again, because onEditProfile fills the dialog from it.
    JsonValue body = makeJsonObject();
    setJsonMember(body, "nickname", textMember(trimCopy(fieldText(fields::kProfileNickname))));
    setJsonMember(body, "email", textMember(trimCopy(fieldText(fields::kProfileEmail))));
    setJsonMember(body, "qq", textMember(trimCopy(fieldText(fields::kProfileQq))));
    setJsonMember(body, "avatar", textMember(trimCopy(fieldText(fields::kProfileAvatar))));
    s.formBusy = true;
    s.repaint();
    AppState* state = &s;
    DialogTicket ticket = DialogTicket::of(s);
    apiRequest("PUT", "/users/me", {}, body.toJson(), [state, ticket](ApiResponse r) {
        if (settleForm(*state, ticket, r, "资料已更新")) state->reloadProfile({});
    });
}

void submitChangePassword(AppState& s) {
    // Passwords are read exactly as typed, without the trimming the other forms apply, since a
    // blank at either end may belong to them.
    std::string oldPassword = fieldText(fields::kOldPassword);
    std::string newPassword = fieldText(fields::kNewPassword);
    std::string repeat = fieldText(fields::kNewPasswordAgain);
    if (oldPassword.empty() || newPassword.size() < 6) {
        s.formError = "请填写当前密码，新密码至少 6 位";
        s.repaint();
        return;
    }
    // The repeated password is compared only here; the request carries just the old and the new
    // one.
    if (newPassword != repeat) {
        s.formError = "两次输入的新密码不一致";
        s.repaint();
        return;
    }
    JsonValue body = makeJsonObject();
    setJsonMember(body, "old_password", textMember(oldPassword));
    setJsonMember(body, "new_password", textMember(newPassword));
    s.formBusy = true;
    s.repaint();
    AppState* state = &s;
    DialogTicket ticket = DialogTicket::of(s);
    apiRequest("PUT", "/users/me/change-password", {}, body.toJson(),
               [state, ticket](ApiResponse r) { settleForm(*state, ticket, r, "密码已修改"); });
}

void submitMovieRequest(AppState& s) {
    std::string title = trimCopy(fieldText(fields::kRequestTitle));
    std::string year = trimCopy(fieldText(fields::kRequestYear));
    std::string region = trimCopy(fieldText(fields::kRequestRegion));
    if (title.empty()) {
        s.formError = "请填写影片名称";
        s.repaint();
        return;
    }
    if (year.empty() || region.empty()) {
        s.formError = "请填写年份和地区";
        s.repaint();
        return;
    }
    // The id decides between creating and changing: onNewRequest stores 0, which makes isNew true,
    // while onEditRequest stores the id of the record being edited.
    int32_t requestId = s.page.requestId;
    bool isNew = requestId < 1;
    // Coins are never sent negative; an amount too large to hold saturates.
    int32_t coins = std::max(0, leadingInteger(fieldText(fields::kRequestCoins)));
    // The minimum binds new requests only. With a minimum of 10, a typed "5" is refused here,
    // while "12abc" is read as 12 and passes.
    if (isNew && coins < s.minRequestCoins) {
        s.formError = "金币不能少于 " + std::to_string(s.minRequestCoins);
        s.repaint();
        return;
    }
    JsonValue body = makeJsonObject();
    setJsonMember(body, "title", textMember(title));
    setJsonMember(body, "description",
                  textMember(trimCopy(fieldText(fields::kRequestDescription))));
    setJsonMember(body, "year", textMember(year));
    setJsonMember(body, "region", textMember(region));
    setJsonMember(body, "director", textMember(trimCopy(fieldText(fields::kRequestDirector))));
    setJsonMember(body, "actors", textMember(trimCopy(fieldText(fields::kRequestActors))));
    s.formBusy = true;
    s.repaint();
    AppState* state = &s;
    DialogTicket ticket = DialogTicket::of(s);
    if (isNew) {
        // Only a new request carries coin_cost. An edit leaves it out of the body, whatever the
        // coin field holds.
        setJsonMember(body, "coin_cost", makeJsonInteger(coins));
        apiRequest("POST", "/requests", {}, body.toJson(), [state, ticket](ApiResponse r) {
            if (!settleForm(*state, ticket, r, "求片已提交")) return;
            // Coins were sent along, so the profile is fetched again as well as the list.
            state->reloadProfile({});
            reloadKeepingState(*state);
        });
        return;
    }
    // The id goes beside the path as a parameter here, not inside it as in submitCoinBoost. No
    // coins are sent with an edit, so the reply reloads the page but not the profile.
    apiRequest("PUT", "/requests", {{"id", std::to_string(requestId)}}, body.toJson(),
               [state, ticket](ApiResponse r) {
                   if (settleForm(*state, ticket, r, "求片已更新")) reloadKeepingState(*state);
               });
}

void submitCoinBoost(AppState& s) {
    int32_t requestId = s.page.requestId;
    if (requestId < 1) {
        // No request to boost (its page state is gone): spend nothing.
        s.formError = "求片信息已失效，请关闭后重试";
        s.repaint();
        return;
    }
    // The floor is applied once more at submission: a stored amount of 0 is sent as 2, while 50
    // stays 50.
    int32_t coins = std::max(kMinBoostCoins, s.page.boostCoins);
    JsonValue body = makeJsonObject();
    setJsonMember(body, "coin", makeJsonInteger(coins));
    s.formBusy = true;
    s.repaint();
    AppState* state = &s;
    DialogTicket ticket = DialogTicket::of(s);
    apiRequest(
        "POST", "/requests/" + std::to_string(requestId) + "/upvote", {}, body.toJson(),
        [state, ticket, coins](ApiResponse r) {
            // The amount is the captured copy, so the toast names what was sent even if boostCoins
            // has changed since then.
            if (!settleForm(*state, ticket, r, "已投入 " + std::to_string(coins) + " 金币")) {
                return;
            }
            state->reloadProfile({});
            reloadKeepingState(*state);
        });
}

// The dialog is closed before the action runs, so there is no error line left to write to. The
// deletions therefore use neither a ticket nor settleForm and report both outcomes as toasts.
void submitConfirm(AppState& s) {
    s.modal = ModalKind::None;
    AppState* state = &s;
    switch (s.page.confirmAction) {
        case ConfirmAction::DeletePlaylist:
            // The playlist to delete is the one the current route names in extra; onDeletePlaylist
            // stores no id of its own. The id is read when the user confirms.
            apiRequest("DELETE", "/playlists/" + std::to_string(s.route.extra), {}, {},
                       [state](ApiResponse r) {
                           if (!r.succeeded()) return state->showErrorToast(r.message);
                           state->showSuccessToast("已删除");
                           // The route that was open names the playlist just deleted, so the user
                           // is taken to the playlists page instead of having the current page
                           // reloaded.
                           state->restoreRoute(Route{PageKind::Playlists, "", 0});
                       });
            break;
        case ConfirmAction::DeleteRequest:
            // The id was put into page state by onDeleteRequest before the question opened.
            apiRequest("DELETE", "/requests", {{"id", std::to_string(s.page.requestId)}}, {},
                       [state](ApiResponse r) {
                           if (!r.succeeded()) return state->showErrorToast(r.message);
                           state->showSuccessToast("已删除");
                           reloadKeepingState(*state);
                       });
            break;
        case ConfirmAction::RestoreDefaults:
            // The player's danmaku settings are applied from the callback handed to resetSettings,
            // not directly after the call, so they are not read before the reset reports back.
            s.resetSettings([state] { applyDanmakuSettings(*state); });
            break;
        default:
            // An unset or unknown confirmation does nothing: never fall back
            // to a destructive one.
            break;
    }
    s.repaint();
}

}  // namespace

// ---- opening ----------------------------------------------------------------------------

void onDeletePlaylist(AppState& s, const Action&) {
    openConfirm(s, "确定删除该片单？", ConfirmAction::DeletePlaylist);
}

void onNewRequest(AppState& s, const Action&) {
    if (!passLoginGate(s)) return;
    // Zero marks the form as a new request for submitMovieRequest. Clearing data2 drops the record
    // that an earlier edit or boost may have left there, so it cannot show up in the new form.
    s.page.requestId = 0;
    s.page.data2 = JsonValue();
    s.page.dialogPrefill = true;
    s.openDialog(ModalKind::MovieRequest);
    s.repaint();
}

void onBoostRequest(AppState& s, const Action& a) {
    if (!passLoginGate(s)) return;
    // Each opening starts again at the minimum, not at the amount chosen in an earlier boost
    // dialog.
    s.page.boostCoins = kMinBoostCoins;
    s.page.requestId = a.arg1;
    JsonValue record = requestRecord(s, a.arg1);
    if (!record.isNull()) {
        // Only the title and the vote count are copied into data2, not the whole record. The count
        // is looked up under both spellings and stored under one, so a reader of data2 needs to
        // know just "upvote_count".
        JsonValue shown = makeJsonObject();
        setJsonMember(shown, "title", makeJsonString(record.member("title").asString()));
        setJsonMember(shown, "upvote_count",
                      makeJsonInteger(record.firstPresent("upvote_count", "upvoteCount").asInt()));
        s.page.data2 = shown;
    }
    s.openDialog(ModalKind::CoinBoost);
    s.repaint();
}

void onEditRequest(AppState& s, const Action& a) {
    if (!passLoginGate(s)) return;
    JsonValue record = requestRecord(s, a.arg1);
    // The form is filled from the record in the page's list. If the id is not there, the action is
    // dropped before any page state has changed.
    if (record.isNull()) return;
    s.page.data2 = record;
    s.page.dialogPrefill = true;
    s.page.requestId = a.arg1;
    s.openDialog(ModalKind::MovieRequest);
    s.repaint();
}

void onDeleteRequest(AppState& s, const Action& a) {
    // Must be stored before the user can confirm, because submitConfirm takes the id from page
    // state.
    s.page.requestId = a.arg1;
    openConfirm(s, "删除这条求片？", ConfirmAction::DeleteRequest);
}

void onSetBoostCoins(AppState& s, const Action& a) {
    // A zero arg2 means arg1 is the new amount; otherwise arg1 is a step added to the current one.
    // The sum is made in 64 bits so that it cannot overflow before the clamp. At 5 coins a step of
    // -10 gives -5, which is held at 2.
    int64_t coins = a.arg1;
    if (a.arg2 != 0) coins += s.page.boostCoins;
    s.page.boostCoins = static_cast<int32_t>(std::clamp<int64_t>(coins, kMinBoostCoins, INT32_MAX));
    s.repaint();
}

void onResetSettings(AppState& s, const Action&) {
    openConfirm(s, "恢复全部默认设置？", ConfirmAction::RestoreDefaults);
}

void onEditProfile(AppState& s, const Action&) {
    s.openDialog(ModalKind::EditProfile);
    // Written on every opening, so text typed and abandoned in an earlier one gives way to the
    // values of the profile.
    setFieldText(fields::kProfileNickname, s.profile.member("nickname").asString());
    setFieldText(fields::kProfileEmail, s.profile.member("email").asString());
    setFieldText(fields::kProfileQq, s.profile.member("qq").asString());
    setFieldText(fields::kProfileAvatar, s.profile.member("avatar").asString());
    s.repaint();
}

// ---- submitting -------------------------------------------------------------------------

void onSubmitDialog(AppState& s, const Action&) {
    // Login has a busy flag of its own, submitting, which submitLoginForm tests. It is therefore
    // handled before the formBusy test, which concerns the other forms.
    if (s.modal == ModalKind::Login) {
        s.submitLoginForm();
        return;
    }
    // The form's request is still running: this is the second click or Enter.
    if (s.formBusy && s.modal != ModalKind::Confirm) return;
    // Confirm may pass the busy test because submitConfirm resets the modal at once: a second
    // Enter finds no confirmation open and falls through to the default case.
    switch (s.modal) {
        case ModalKind::NewPlaylist:
            submitNewPlaylist(s);
            break;
        case ModalKind::EditProfile:
            submitEditProfile(s);
            break;
        case ModalKind::ChangePassword:
            submitChangePassword(s);
            break;
        case ModalKind::VipPurchase:
            submitVipPurchase(s);
            break;
        case ModalKind::MovieRequest:
            submitMovieRequest(s);
            break;
        case ModalKind::CoinBoost:
            submitCoinBoost(s);
            break;
        case ModalKind::Confirm:
            submitConfirm(s);
            break;
        default:
            break;
    }
}

void onCancelDialog(AppState& s, const Action&) {
    // A required update keeps its dialog open: cancelling leaves the modal as it is.
    if (s.modal == ModalKind::Update && s.updateRequired()) return;
    if (s.modal == ModalKind::Confirm) {
        s.modal = ModalKind::None;
    } else {
        s.closeModal();
    }
    s.repaint();
}

bool settleForm(AppState& s, const DialogTicket& sentFrom, const ApiResponse& r,
                const std::string& success) {
    // Cleared on success and failure alike, whether or not the dialog is still open. If it stayed
    // set, onSubmitDialog would drop every later submission of these forms.
    s.formBusy = false;
    // Worked out before closeModal runs, since closing changes the very state the ticket is
    // compared with.
    bool open = sentFrom.isOpen(s);
    if (!r.succeeded()) {
        if (open) {
            s.formError = r.message;
            s.repaint();
        } else {
            s.showErrorToast(r.message);
        }
        // False tells the caller to skip its follow-up, so pages and profile are reloaded only
        // after the service has accepted the change.
        return false;
    }
    if (open) s.closeModal();
    s.showSuccessToast(success);
    return true;
}

// ---- page context -------------------------------------------------------------------------

bool dialogUsesPageContext(ModalKind kind) {
    // Listed dialogs read s.page when submitted: NewPlaylist its public flag, MovieRequest and
    // CoinBoost the request id, Confirm its action. If a page load replaced that state beneath
    // them, they would submit something else. EditProfile and ChangePassword take their values
    // from the edit fields alone. A new kind counts as independent until it is added here, so add
    // any dialog whose submission reads page state.
    switch (kind) {
        case ModalKind::NewPlaylist:
        case ModalKind::VipPurchase:
        case ModalKind::MovieRequest:
        case ModalKind::CoinBoost:
        case ModalKind::Confirm:
            return true;
        default:
            return false;
    }
}

}  // namespace qv::controller
