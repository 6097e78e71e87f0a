// The login dialog's submissions: validating and submitting the login,
// registration and password-reset forms, requesting e-mail codes with their
// cool-down, and the worker tasks and replies behind them. Opening, closing
// and mode switches are the model's (shell/model/login_dialog.cpp).
//
//   worker tasks    runAuthTask and its replies, the e-mail code's reply
//   the form        submitLoginForm, sendEmailCode (AppState's, through the navigator)
#include <memory>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/controller/fields.h"
#include "native/windows/app/controller/handlers.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/request_layer.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv {

namespace {

// One minute, in the same unit as tickCount, to which it is added.
constexpr uint64_t kEmailCooldownMs = 60000;

// The fields of each form, in the order they are validated.
std::vector<const char*> formFields(LoginMode mode) {
    // The order also decides the focus, since submitLoginForm goes to the first field with an
    // error. Fields not listed for a mode are not checked, so a bad e-mail address cannot block a
    // plain login.
    switch (mode) {
        case LoginMode::Login:
            return {fields::kLoginUser, fields::kLoginPass};
        case LoginMode::Register:
            return {fields::kLoginUser, fields::kLoginEmail, fields::kLoginCode, fields::kLoginPass,
                    fields::kLoginConfirm};
        case LoginMode::Reset:
            return {fields::kLoginEmail, fields::kLoginCode, fields::kLoginPass,
                    fields::kLoginConfirm};
    }
    return {};
}

// Everything the worker needs, copied on the UI thread, so that runAuthTask does not have to read
// edit fields or AppState members that may change while it runs.
struct AuthTask {
    AppState* state = nullptr;
    std::string user;
    std::string password;
    std::string email;
    std::string code;
    LoginMode mode = LoginMode::Login;
    bool remember = true;
    int32_t dialog = 0;  // the dialog generation of the form sent
};

// The login dialog that sent the form is still the one open.
bool sameDialog(const AppState& s, int32_t dialog) {
    // The kind alone is not enough: a login dialog closed and opened again has the same kind but
    // another generation.
    return s.modal == ModalKind::Login && s.dialogGeneration == dialog;
}

void onAuthResult(AppState* state, const std::string& reply, LoginMode mode, int32_t dialog) {
    AppState& s = *state;
    // Cleared on either outcome, because submitLoginForm and sendEmailCode both refuse to start
    // while it is set.
    s.submitting = false;
    JsonValue parsed = parseJson(reply);
    bool isLogin = mode == LoginMode::Login;
    if (parsed.member("ok").asBool()) {
        // Someone else was logged in: nothing of theirs stays on the page.
        if (s.adoptAuth(parsed.member("auth"))) controller::reloadForAccount(s);
        // The login counts even if the user has closed the dialog meanwhile. Only the closing
        // depends on the sender, so a dialog opened since then stays.
        if (sameDialog(s, dialog)) s.closeModal();
        s.showSuccessToast(isLogin ? "登录成功" : "注册成功");
        // A page that needs a login is loaded from the callback, once the profile request is done;
        // other pages are not loaded again for it.
        s.reloadProfile([state] {
            if (pageNeedsLogin(state->route.page)) state->loadPage();
        });
    } else {
        // The message in the reply comes first; the fixed text stands in only when that is empty.
        std::string message = parsed.member("message").asString();
        if (message.empty()) message = isLogin ? "登录失败" : "注册失败";
        if (sameDialog(s, dialog)) {
            s.authError = message;
        } else {
            s.showErrorToast(message);
        }
    }
    s.repaint();
}

void onPasswordResetResult(AppState* state, const ApiResponse& r, const std::string& email,
                           int32_t dialog) {
    AppState& s = *state;
    s.submitting = false;
    if (!sameDialog(s, dialog)) {
        // The dialog is gone: the outcome still reaches the user.
        if (r.succeeded()) {
            s.showSuccessToast("密码已重置，请用新密码登录");
        } else {
            s.showErrorToast(r.message.empty() ? "密码重置失败，请重试" : r.message);
        }
    } else if (r.succeeded()) {
        // A reset logs nobody in. The same dialog turns into the login form with the address of
        // the reset as user name, leaving the new password to be typed.
        s.setLoginMode(LoginMode::Login);
        controller::setFieldText(fields::kLoginUser, email);
        s.showSuccessToast("密码已重置，请用新密码登录");
    } else {
        s.authError = r.message.empty() ? "密码重置失败，请重试" : r.message;
    }
    s.repaint();
}

// Runs on a worker, so it only passes the state pointer along and leaves every change of AppState
// to the handlers it posts to the UI thread. A reset goes through the general request call and
// comes back as an ApiResponse; login and registration have core calls of their own, whose raw
// reply onAuthResult parses.
void runAuthTask(const AuthTask& t) {
    AppState* state = t.state;
    LoginMode mode = t.mode;
    if (mode == LoginMode::Reset) {
        JsonValue body = makeJsonObject();
        setJsonMember(body, "code", makeJsonString(t.code));
        setJsonMember(body, "email", makeJsonString(t.email));
        setJsonMember(body, "new_password", makeJsonString(t.password));
        std::string reply = takeCoreString(
            coreApi().qv_request("POST", "/users/reset-password", "", body.toJson().c_str()));
        // The values are captured, not t: the task belongs to the worker's lambda and may be gone
        // by the time the posted call runs.
        postToUi([state, response = parseApiResponse(reply), email = t.email, dialog = t.dialog] {
            onPasswordResetResult(state, response, email, dialog);
        });
        return;
    }
    std::string reply =
        mode == LoginMode::Login
            ? takeCoreString(
                  coreApi().qv_login(t.user.c_str(), t.password.c_str(), t.remember ? 1 : 0))
            : takeCoreString(coreApi().qv_register(t.user.c_str(), t.email.c_str(),
                                                   t.password.c_str(), t.code.c_str()));
    postToUi([state, reply, mode, dialog = t.dialog] { onAuthResult(state, reply, mode, dialog); });
}

void onEmailCodeSent(AppState* state, LoginMode mode, int32_t generation, const std::string& email,
                     const ApiResponse& r) {
    AppState& s = *state;
    s.sendingCode = false;
    // The end of the wait is kept per mode and address: a code sent at tick 5000 gives 65000. It
    // is stored even if the dialog has been closed, whereas a failed request stores nothing and so
    // starts no wait.
    if (r.succeeded()) s.emailCooldowns[{mode, email}] = tickCount() + kEmailCooldownMs;
    // If the generation has moved on since sending, the reply leaves the code field, the focus and
    // the error line alone.
    if (s.modal == ModalKind::Login && s.loginGeneration == generation) {
        if (r.succeeded()) {
            controller::setFieldText(fields::kLoginCode, "");
            controller::focusField(fields::kLoginCode);
            s.showSuccessToast("验证码已发送，请查收邮件");
        } else {
            s.authError = r.message.empty() ? "发送失败，请重试" : r.message;
        }
    }
    s.repaint();
}

}  // namespace

void controller::submitLoginForm(AppState& s) {
    // Together with the matching test in sendEmailCode this keeps a form submission and a code
    // request from running at the same time.
    if (s.submitting || s.sendingCode) return;
    s.authError.clear();
    s.fieldErrors.clear();
    const char* firstInvalid = nullptr;
    // The loop continues past the first error so that each bad field gets its message at once;
    // only the focus is limited to the first.
    for (const char* name : formFields(s.loginMode)) {
        std::string message = s.loginFieldError(name);
        if (message.empty()) continue;
        s.fieldErrors[name] = message;
        if (!firstInvalid) firstInvalid = name;
    }
    if (firstInvalid) {
        controller::focusField(firstInvalid);
        s.repaint();
        return;
    }
    auto task = std::make_shared<AuthTask>();
    task->state = &s;
    task->user = trimCopy(controller::fieldText(fields::kLoginUser));
    // The password is kept as typed, while the user name, address and code are trimmed.
    task->password = controller::fieldText(fields::kLoginPass);
    task->email = trimCopy(controller::fieldText(fields::kLoginEmail));
    task->code = trimCopy(controller::fieldText(fields::kLoginCode));
    task->mode = s.loginMode;
    task->remember = s.rememberLogin;
    task->dialog = s.dialogGeneration;
    s.submitting = true;
    s.passwordVisible = false;
    s.repaint();
    // Without a worker no reply will come to clear submitting, so it is reset here; otherwise the
    // form would stay locked.
    if (!runAsync([task] { runAuthTask(*task); })) {
        s.submitting = false;
        s.authError = "无法开始登录，请重试";
        s.repaint();
    }
}

void controller::sendEmailCode(AppState& s) {
    // The login form asks for no code, and the other tests hold back a request while one is
    // running or the cool-down lasts.
    if (s.modal != ModalKind::Login || s.loginMode == LoginMode::Login || s.submitting ||
        s.sendingCode || s.emailCodeCooldown() != 0) {
        return;
    }
    std::string email = trimCopy(controller::fieldText(fields::kLoginEmail));
    // Only the address is checked, so a code can be requested while the rest of the form is still
    // empty.
    std::string error = takeCoreString(coreApi().qv_auth_field_error("email", email.c_str(), ""));
    if (!error.empty()) {
        s.fieldErrors[fields::kLoginEmail] = error;
        controller::focusField(fields::kLoginEmail);
        s.repaint();
        return;
    }
    s.sendingCode = true;
    s.authError.clear();
    // Mode, generation and address are fixed now, because the user may change them before the
    // reply, and the cool-down has to be stored under what was actually sent.
    LoginMode mode = s.loginMode;
    int32_t generation = s.loginGeneration;
    JsonValue body = makeJsonObject();
    setJsonMember(body, "email", makeJsonString(email));
    setJsonMember(body, "purpose",
                  makeJsonString(mode == LoginMode::Reset ? "reset_password" : "register"));
    AppState* state = &s;
    apiRequest("POST", "/email-verify/send", {}, body.toJson(),
               [state, mode, generation, email](ApiResponse r) {
                   onEmailCodeSent(state, mode, generation, email, r);
               });
    s.repaint();
}

}  // namespace qv
