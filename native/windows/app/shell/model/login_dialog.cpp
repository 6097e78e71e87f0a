// The login dialog's state: opening and closing the modal (with the refusals
// that keep an installing or forced update and a busy login form on screen),
// switching the form's mode, the profile refresh, and the reply of the
// register form's username check. The fields themselves are reached through fieldTexts().
#include "native/windows/app/shell/model/login_dialog.h"

#include <string>

#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/field_texts.h"

namespace qv {

void AppState::openDialog(ModalKind kind) {
    modal = kind;
    ++dialogGeneration;
    formError.clear();
    userMenuOpen = false;
}

void AppState::showLoginDialog() {
    if (updateInstalling || updateRequired()) return;
    if (modal == ModalKind::Login || submitting) return;
    openDialog(ModalKind::Login);
    fieldTexts().setText(fields::kLoginUser, "");
    fieldTexts().setText(fields::kLoginEmail, "");
    setLoginMode(LoginMode::Login);
}

void AppState::closeModal() {
    if (updateInstalling) return;
    if (modal == ModalKind::Update && updateRequired()) return;
    if (modal == ModalKind::Login) {
        if (submitting || sendingCode) return;
        setLoginMode(LoginMode::Login);
        fieldTexts().setText(fields::kLoginUser, "");
        fieldTexts().setText(fields::kLoginEmail, "");
    } else if (modal == ModalKind::ChangePassword) {
        // Passwords are never kept for the next opening.
        for (const char* name :
             {fields::kOldPassword, fields::kNewPassword, fields::kNewPasswordAgain})
            fieldTexts().setText(name, "");
    }
    modal = ModalKind::None;
    userMenuOpen = false;
    suggestionsOpen = false;
    formError.clear();
    authError.clear();
    repaint();
}

void AppState::setLoginMode(LoginMode mode) {
    loginMode = mode;
    passwordVisible = false;
    usernameCheck = UsernameCheckState::None;
    // Replies of code requests and username checks of the old form are ignored.
    ++loginGeneration;
    ++usernameCheckGeneration;
    for (const char* name : {fields::kLoginPass, fields::kLoginConfirm, fields::kLoginCode}) {
        fieldTexts().setText(name, "");
    }
    if (mode == LoginMode::Reset) {
        // An e-mail address typed as the login identifier carries over.
        std::string user = fieldTexts().text(fields::kLoginUser);
        std::string refusal =
            takeCoreString(coreApi().qv_auth_field_error("email", user.c_str(), ""));
        if (refusal.empty()) fieldTexts().setText(fields::kLoginEmail, trimCopy(user));
    } else if (mode == LoginMode::Register) {
        fieldTexts().setText(fields::kLoginUser, "");
    }
    fieldErrors.clear();
    authError.clear();
    repaint();
}

void AppState::reloadProfile(Closure continuation) {
    AppState* state = this;
    int32_t account = accountGeneration;
    bool started = runAsync([state, account, continuation] {
        std::string reply = takeCoreString(coreApi().qv_refresh_profile());
        postToUi([state, reply, account, continuation] {
            onProfileRefreshed(*state, reply, account, continuation);
        });
    });
    // Without a worker the profile stays as it is; the continuation still runs.
    if (!started && continuation) continuation();
}

void onProfileRefreshed(AppState& state, const std::string& reply, int32_t accountGeneration,
                        const Closure& continuation) {
    // Started for an account that has changed since: nothing of it applies.
    if (accountGeneration != state.accountGeneration) return;
    JsonValue parsed = parseJson(reply);
    // The core always answers with the login it holds; anything else is no
    // answer and must not log the user out.
    if (state.adoptAuth(parsed.member("auth"))) state.reloadForAccount();
    // A refresh that failed (network, a reply other than 200) has no profile:
    // the one held stays, balance and all.
    const JsonValue& profile = parsed.member("profile");
    if (!profile.isNull() && state.isLoggedIn()) state.profile = profile;
    if (parsed.member("expired").asBool()) {
        state.profile = JsonValue();
        state.showErrorToast("登录已过期，请重新登录");
        state.showLoginDialog();
    }
    if (continuation) continuation();
    state.repaint();
}

void onUsernameChecked(AppState& state, const ApiResponse& response, int32_t generation) {
    if (generation != state.usernameCheckGeneration) return;
    if (state.modal != ModalKind::Login || state.loginMode != LoginMode::Register) return;
    state.usernameCheck = UsernameCheckState::None;
    const JsonValue& available = response.data.member("available");
    if (response.succeeded() && available.isBool()) {
        state.usernameCheck =
            available.asBool() ? UsernameCheckState::Available : UsernameCheckState::Taken;
        state.fieldErrors[fields::kLoginUser] = state.loginFieldError(fields::kLoginUser);
    } else if (response.code == 429) {
        state.fieldErrors[fields::kLoginUser] = "检测过于频繁，请稍后再试";
    }
    state.repaint();
}

}  // namespace qv
