// The login dialog: opening and closing, modes, validation, submission, the
// e-mail code and its cool-down, the username check and the profile refresh.
#include <gtest/gtest.h>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/login_dialog.h"
#include "native/windows/app/controller/tests/support/controller_env.h"

namespace qv {
namespace {

using canvas::ActionKind;
using controllertest::ControllerEnv;

// The core's field rules, as far as these tests need them.
struct LoginEnv : ControllerEnv {
    // Puts the field rules in front of the script the base class installed. That script is copied
    // first and captured by value, because the assignment replaces it; calls other than
    // qv_auth_field_error are passed on to the copy, so replies set through core.replies keep
    // working.
    LoginEnv() {
        auto requests = core.script;
        core.script = [requests](const shelltest::CoreCall& call) -> std::optional<std::string> {
            if (call.function != "qv_auth_field_error") return requests(call);
            // The arguments are the field kind, its value and, for "confirm", the password to
            // compare with. The kind goes into the message unchanged, which is why tests expect
            // texts such as "请填写password".
            const std::string& kind = call.args[0];
            const std::string& value = call.args[1];
            // Emptiness is judged first, so an empty password reports the missing value and not
            // its length.
            if (value.empty()) return "请填写" + kind;
            if (kind == "email" && value.find('@') == std::string::npos) return "邮箱格式不对";
            if (kind == "confirm" && value != call.args[2]) return "两次密码不一致";
            // The length is counted in bytes, not characters; "secret1" has 7 and passes.
            if ((kind == "password" || kind == "new_password") && value.size() < 6) {
                return "密码至少 6 位";
            }
            return std::nullopt;  // valid: the core answers null
        };
        // History is a page that needs a login. Starting there, by plain assignment so that
        // nothing loads yet, lets the login test see the page being loaded once the login
        // succeeds.
        state.route = Route{PageKind::History, "", 0};
        act(ActionKind::ShowLogin);
    }
    // Fills all five fields with values that pass the rules above; it also serves the login and
    // reset forms, which read just the fields they need. Call it after SetLoginMode, because a
    // mode switch empties the password and the code and, for registration, the user name.
    void fillRegister() {
        setField(fields::kLoginUser, "newuser");
        setField(fields::kLoginEmail, "a@b.cd");
        setField(fields::kLoginCode, "123456");
        setField(fields::kLoginPass, "secret1");
        setField(fields::kLoginConfirm, "secret1");
    }
};

TEST(LoginDialog, OpensInLoginModeAndClosesUnlessBusy) {
    LoginEnv env;
    EXPECT_EQ(env.state.modal, ModalKind::Login);
    EXPECT_EQ(env.state.loginMode, LoginMode::Login);
    // A submission in progress keeps the dialog open against both ways of closing it. Sending a
    // code is a different lock: below it blocks the change of mode.
    env.state.submitting = true;
    env.act(ActionKind::CloseDialog);
    env.act(ActionKind::CancelDialog);
    EXPECT_EQ(env.state.modal, ModalKind::Login);
    env.state.submitting = false;
    env.state.sendingCode = true;
    env.act(ActionKind::SetLoginMode, 1);
    EXPECT_EQ(env.state.loginMode, LoginMode::Login);
    env.state.sendingCode = false;
    env.act(ActionKind::CancelDialog);
    EXPECT_EQ(env.state.modal, ModalKind::None);

    ControllerEnv forced;
    forced.state.env = parseJson(R"({"app_version":"1.0"})");
    forced.state.update = parseJson(R"({"version":"2.0","must":1})");
    // Called on the state directly, past the dispatcher and its guards, so the refusal to open a
    // login over a forced update must come from showLoginDialog itself.
    forced.state.showLoginDialog();
    EXPECT_EQ(forced.state.modal, ModalKind::None);
}

TEST(LoginDialog, ModeSwitchesEmptyTheSecretsAndCarryAnEmailIdentifier) {
    struct Case {
        const char* name;
        const char* user;
        LoginMode mode;
        const char* wantUser;
        const char* wantEmail;
    };
    const Case cases[] = {
        {"reset with an e-mail", " a@b.cd ", LoginMode::Reset, " a@b.cd ", "a@b.cd"},
        {"reset with a username", "tester", LoginMode::Reset, "tester", ""},
        {"register empties the user", "tester", LoginMode::Register, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginEnv env;
        env.setField(fields::kLoginUser, c.user);
        env.setField(fields::kLoginPass, "secret1");
        env.setField(fields::kLoginCode, "1234");
        // An error from the previous mode, put in by hand, must not survive the switch.
        env.state.fieldErrors[fields::kLoginUser] = "x";
        env.act(ActionKind::SetLoginMode, static_cast<int32_t>(c.mode));
        EXPECT_EQ(env.state.loginMode, c.mode);
        EXPECT_EQ(env.field(fields::kLoginUser), c.wantUser);
        EXPECT_EQ(env.field(fields::kLoginEmail), c.wantEmail);
        EXPECT_EQ(env.field(fields::kLoginPass), "");
        EXPECT_EQ(env.field(fields::kLoginCode), "");
        EXPECT_TRUE(env.state.fieldErrors.empty());
    }
}

TEST(LoginDialog, AnInvalidFormMarksEveryBadFieldFocusesTheFirstAndSendsNothing) {
    LoginEnv env;
    env.act(ActionKind::SubmitDialog);
    EXPECT_EQ(env.state.fieldErrors,
              (std::map<std::string, std::string>{{fields::kLoginPass, "请填写password"},
                                                  {fields::kLoginUser, "请填写identifier"}}));
    // Both fields are empty, and the focus goes to the first one in form order. The order of the
    // fieldErrors map plays no part in that.
    EXPECT_EQ(env.fields.focused, fields::kLoginUser);

    env.act(ActionKind::SetLoginMode, 1);
    env.fillRegister();
    // "nope" has no @ and "other11" differs from "secret1", while the other three fields stay
    // valid. That makes exactly two errors, and the e-mail field comes before the confirmation, so
    // it gets the focus.
    env.setField(fields::kLoginEmail, "nope");
    env.setField(fields::kLoginConfirm, "other11");
    env.act(ActionKind::SubmitDialog);
    EXPECT_EQ(env.state.fieldErrors.size(), 2u);
    EXPECT_EQ(env.fields.focused, fields::kLoginEmail);

    env.act(ActionKind::SetLoginMode, 2);
    env.setField(fields::kLoginUser, "");  // the reset form never checks it
    env.setField(fields::kLoginEmail, "a@b.cd");
    env.setField(fields::kLoginCode, "1");
    env.setField(fields::kLoginPass, "secret1");
    env.setField(fields::kLoginConfirm, "secret1");
    env.act(ActionKind::SubmitDialog);
    // The reset form is valid, so this submission does go out. It travels as a service request and
    // not through qv_login or qv_register, which is why both lists stay empty after settle.
    EXPECT_TRUE(env.state.fieldErrors.empty());
    env.settle();
    EXPECT_TRUE(env.core.callsOf("qv_login").empty());
    EXPECT_TRUE(env.core.callsOf("qv_register").empty());
}

TEST(LoginDialog, ALoginIsSubmittedOnceAndReloadsALoginOnlyPage) {
    LoginEnv env;
    env.core.replies["qv_login"] = R"({"ok":true,"auth":{"token":"tk","user_id":9}})";
    env.core.replies["qv_refresh_profile"] =
        R"({"auth":{"token":"tk","user_id":9},"profile":{"balance":3}})";
    // The spaces test what is trimmed: the user name is sent as "tester", but the password keeps
    // its spaces, since they may be part of it.
    env.setField(fields::kLoginUser, " tester ");
    env.setField(fields::kLoginPass, " secret1 ");
    // rememberLogin starts as true, so one toggle turns it off and the third argument of qv_login
    // becomes "0".
    env.act(ActionKind::ToggleRememberMe);
    env.act(ActionKind::SubmitDialog);
    EXPECT_TRUE(env.state.submitting);
    env.act(ActionKind::SubmitDialog);  // Enter again while it runs
    env.settle();
    auto logins = env.core.callsOf("qv_login");
    // ASSERT guards the index on the next line and proves that the second submit was dropped.
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].args, (std::vector<std::string>{"tester", " secret1 ", "0"}));
    EXPECT_FALSE(env.state.submitting);
    EXPECT_EQ(env.state.modal, ModalKind::None);
    EXPECT_EQ(env.state.toastText, "登录成功");
    // The id comes from the login reply and the balance from the profile refresh that follows it,
    // so both core calls must have been made by now.
    EXPECT_EQ(env.state.userId(), 9);
    EXPECT_EQ(env.state.profile.member("balance").asInt(), 3);
    EXPECT_EQ(env.sent().back().path, "/watch-time/history") << "the login-only page loads";
}

TEST(LoginDialog, RefusedLoginsAndRegistrationsKeepTheDialog) {
    struct Case {
        const char* name;
        LoginMode mode;
        const char* reply;
        const char* error;
    };
    // The service's own message wins when there is one. A reply of {"ok":false} alone falls back
    // to a fixed text for the mode, here "注册失败" for registration.
    const Case cases[] = {
        {"login with a message", LoginMode::Login, R"({"ok":false,"message":"密码错误"})",
         "密码错误"},
        {"login without", LoginMode::Login, "", "登录失败"},
        {"registration without", LoginMode::Register, R"({"ok":false})", "注册失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginEnv env;
        // Both functions get the same reply, so the row works whichever of them the mode calls.
        env.core.replies["qv_login"] = c.reply;
        env.core.replies["qv_register"] = c.reply;
        env.act(ActionKind::SetLoginMode, static_cast<int32_t>(c.mode));
        // Comes after the mode switch, which would empty the fields again.
        env.fillRegister();
        env.act(ActionKind::SubmitDialog);
        env.settle();
        EXPECT_EQ(env.state.authError, c.error);
        EXPECT_EQ(env.state.modal, ModalKind::Login);
        EXPECT_FALSE(env.state.submitting);
    }
}

TEST(LoginDialog, APasswordResetGoesThroughTheServiceAndBackToLogin) {
    LoginEnv env;
    env.replies["POST /users/reset-password"] = ControllerEnv::ok("{}");
    env.act(ActionKind::SetLoginMode, 2);
    env.fillRegister();
    env.act(ActionKind::SubmitDialog);
    env.settle();
    // The confirmation is checked locally and is not part of the request.
    EXPECT_EQ(
        env.sentLines().back(),
        R"(POST /users/reset-password {"code":"123456","email":"a@b.cd","new_password":"secret1"})");
    EXPECT_EQ(env.state.loginMode, LoginMode::Login);
    // After the reset the address replaces "newuser" in the user field, so the user only has to
    // type the new password.
    EXPECT_EQ(env.field(fields::kLoginUser), "a@b.cd");
    EXPECT_EQ(env.state.toastText, "密码已重置，请用新密码登录");

    // The refusal of the service appears in the dialog as authError with the service's own text.
    LoginEnv refused;
    refused.replies["POST /users/reset-password"] = ControllerEnv::fail(400, "验证码错误");
    refused.act(ActionKind::SetLoginMode, 2);
    refused.fillRegister();
    refused.act(ActionKind::SubmitDialog);
    refused.settle();
    EXPECT_EQ(refused.state.authError, "验证码错误");
}

TEST(EmailCode, OneCodePerModeAndAddressEverySixtySeconds) {
    LoginEnv env;
    env.replies["POST /email-verify/send"] = ControllerEnv::ok("{}");
    env.act(ActionKind::SetLoginMode, 1);
    env.setField(fields::kLoginEmail, "a@b.cd");
    // An old code is typed in first, to show that a newly sent one empties the field.
    env.setField(fields::kLoginCode, "999");
    env.act(ActionKind::SendEmailCode);
    EXPECT_TRUE(env.state.sendingCode);
    env.act(ActionKind::SendEmailCode);  // still sending
    env.settle();
    EXPECT_EQ(env.sentLines(),
              (std::vector<std::string>{
                  R"(POST /email-verify/send {"email":"a@b.cd","purpose":"register"})"}));
    EXPECT_EQ(env.state.toastText, "验证码已发送，请查收邮件");
    EXPECT_EQ(env.field(fields::kLoginCode), "");
    // The cool-down starts with the successful reply and counts in seconds.
    EXPECT_EQ(env.state.emailCodeCooldown(), 60);

    env.act(ActionKind::SendEmailCode);  // cooling down: refused silently
    // One millisecond before the end the remaining 0.001 s still shows as 1: the rest is rounded
    // up, so the display does not reach 0 while sending is still refused.
    env.platform.advance(59'999);
    EXPECT_EQ(env.state.emailCodeCooldown(), 1);
    env.settle();
    EXPECT_EQ(env.sent().size(), 1u);

    env.act(ActionKind::SetLoginMode, 2);  // the other mode may send at once
    // The same address again, so that only the mode differs from the first request; the cool-down
    // belongs to the pair of both.
    env.setField(fields::kLoginEmail, "a@b.cd");
    env.act(ActionKind::SendEmailCode);
    // Lets the request leave without delivering its reply, which leaves a gap in which the mode
    // can change.
    env.platform.runTasks();
    // The mode links are refused while a code is on its way; a switch by
    // other means before the reply: cool-down yes, field no.
    env.act(ActionKind::SetLoginMode, 1);
    EXPECT_EQ(env.state.loginMode, LoginMode::Reset);
    // Goes straight to the state, past the check that has just refused the action.
    env.state.setLoginMode(LoginMode::Register);
    env.setField(fields::kLoginCode, "keep");
    // The toast of the first code is still there and would spoil the check below that the late
    // reply shows none.
    env.state.toastText.clear();
    env.settle();
    // The purpose was fixed when the request left, so it is still the reset one although the
    // dialog is now in registration mode.
    EXPECT_EQ(env.sent().back().body, R"({"email":"a@b.cd","purpose":"reset_password"})");
    // One entry for registration and one for reset, both for the same address. The late reply
    // still records its cool-down, because a code really was sent, but it leaves the code typed
    // for the other mode alone.
    EXPECT_EQ(env.state.emailCooldowns.size(), 2u);
    EXPECT_EQ(env.field(fields::kLoginCode), "keep");
    EXPECT_EQ(env.state.toastText, "");
}

TEST(EmailCode, AnInvalidAddressIsMarkedAndNothingSent) {
    LoginEnv env;
    env.act(ActionKind::SetLoginMode, 1);
    env.setField(fields::kLoginEmail, "nope");
    env.act(ActionKind::SendEmailCode);
    env.settle();
    EXPECT_EQ(env.state.fieldErrors[fields::kLoginEmail], "邮箱格式不对");
    EXPECT_EQ(env.fields.focused, fields::kLoginEmail);
    EXPECT_TRUE(env.sent().empty());

    LoginEnv refused;
    refused.replies["POST /email-verify/send"] = ControllerEnv::fail(429, "发送太频繁");
    refused.act(ActionKind::SetLoginMode, 1);
    refused.setField(fields::kLoginEmail, "a@b.cd");
    refused.act(ActionKind::SendEmailCode);
    refused.settle();
    EXPECT_EQ(refused.state.authError, "发送太频繁");
    // A refused request starts no cool-down, so the user can try again at once.
    EXPECT_TRUE(refused.state.emailCooldowns.empty());
}

TEST(UsernameCheck, ARepliedCheckEndsCheckingAndJudgesTheName) {
    struct Case {
        const char* name;
        int32_t http;
        const char* data;
        UsernameCheckState want;
        const char* error;
    };
    // Only a reply with a verdict sets Available or Taken. Status 429 gives no verdict but tells
    // the user to wait, and status 500 ends the check silently, so a failing service does not put
    // an error on the name.
    const Case cases[] = {
        {"available", 200, R"({"available":true})", UsernameCheckState::Available, ""},
        {"taken", 200, R"({"available":false})", UsernameCheckState::Taken, "该用户名已被注册"},
        {"too often", 429, "null", UsernameCheckState::None, "检测过于频繁，请稍后再试"},
        {"no answer", 500, "null", UsernameCheckState::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginEnv env;
        env.act(ActionKind::SetLoginMode, 1);
        env.setField(fields::kLoginUser, "newuser");
        // Set by hand to stand for a check on its way; the reply is then handed to
        // onUsernameChecked directly, without timers or requests.
        env.state.usernameCheck = UsernameCheckState::Checking;
        // For the first row the text is {"code":200,"http_status":200,"data":{"available":true}};
        // code and HTTP status are kept equal in each row.
        ApiResponse r =
            parseApiResponse(R"({"code":)" + std::to_string(c.http) + R"(,"http_status":)" +
                             std::to_string(c.http) + R"(,"data":)" + c.data + "}");
        onUsernameChecked(env.state, r, env.state.usernameCheckGeneration);
        EXPECT_EQ(env.state.usernameCheck, c.want);
        // Operator [] yields an empty string for a field without an error, so "" in the table also
        // covers a missing entry.
        EXPECT_EQ(env.state.fieldErrors[fields::kLoginUser], c.error);
    }
    LoginEnv stale;
    stale.act(ActionKind::SetLoginMode, 1);
    stale.state.usernameCheck = UsernameCheckState::Checking;
    // A generation one lower than the current one marks the reply of an earlier check. It must be
    // ignored completely, so even Checking stays, as the newer check has not been answered yet.
    onUsernameChecked(stale.state, parseApiResponse(R"({"code":200})"),
                      stale.state.usernameCheckGeneration - 1);
    EXPECT_EQ(stale.state.usernameCheck, UsernameCheckState::Checking);
}

TEST(ProfileRefresh, AnExpiredLoginOpensTheDialogAndAnUnreadableReplyKeepsTheLogin) {
    ControllerEnv env;
    env.login();
    env.core.replies["qv_refresh_profile"] =
        R"({"auth":{"token":""},"expired":true,"profile":null})";
    // The continuation must run exactly once even though the login has expired; a caller waiting
    // for it would otherwise hang.
    int continued = 0;
    env.state.reloadProfile([&continued] { ++continued; });
    env.settle();
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(env.state.toastText, "登录已过期，请重新登录");
    EXPECT_EQ(env.state.modal, ModalKind::Login);
    EXPECT_FALSE(env.state.isLoggedIn());

    ControllerEnv kept;
    kept.login();
    kept.state.profile = parseJson(R"({"balance":5})");
    // This reply has no auth part, so it says nothing about the login. Login and old profile are
    // kept, because signing the user out is reserved for a reply that reports the expiry.
    kept.core.replies["qv_refresh_profile"] = R"({"ok":false,"message":"序列化失败"})";
    // An empty continuation is allowed and must not be called.
    kept.state.reloadProfile({});
    kept.settle();
    EXPECT_TRUE(kept.state.isLoggedIn());
    EXPECT_EQ(kept.state.profile.member("balance").asInt(), 5);
}

}  // namespace
}  // namespace qv
