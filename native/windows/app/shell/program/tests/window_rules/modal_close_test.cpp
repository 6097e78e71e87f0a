// Closing the open dialog: what closes, and what a close leaves on screen.
#include <gtest/gtest.h>

#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/tests/fakes/app_state_env.h"

namespace qv {
namespace {

using shelltest::AppStateEnv;

TEST(CloseModal, RefusalsAndWhatAClosedDialogLeavesBehind) {
    struct Case {
        const char* name;
        ModalKind modal;
        bool installing = false;
        bool forcedUpdate = false;
        bool submitting = false;
        bool sendingCode = false;
        ModalKind want;
    };
    const Case cases[] = {
        {"confirmation", ModalKind::Confirm, false, false, false, false, ModalKind::None},
        {"optional update", ModalKind::Update, false, false, false, false, ModalKind::None},
        {"forced update stays", ModalKind::Update, false, true, false, false, ModalKind::Update},
        {"nothing while installing", ModalKind::Confirm, true, false, false, false,
         ModalKind::Confirm},
        {"login while submitting", ModalKind::Login, false, false, true, false, ModalKind::Login},
        {"login while sending a code", ModalKind::Login, false, false, false, true,
         ModalKind::Login},
        {"idle login", ModalKind::Login, false, false, false, false, ModalKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppStateEnv env;
        AppState& s = env.state;
        s.modal = c.modal;
        s.updateInstalling = c.installing;
        s.env = parseJson(R"({"app_version":"1.0.0"})");
        s.update = parseJson(c.forcedUpdate ? R"({"version":"2.0.0","must":1})"
                                            : R"({"version":"2.0.0","must":0})");
        s.submitting = c.submitting;
        s.sendingCode = c.sendingCode;
        s.userMenuOpen = true;
        s.suggestionsOpen = true;
        s.formError = "标题不能为空";
        s.authError = "密码错误";
        s.closeModal();
        EXPECT_EQ(s.modal, c.want);
        bool closed = c.want == ModalKind::None;
        EXPECT_EQ(s.userMenuOpen, !closed);
        EXPECT_EQ(s.suggestionsOpen, !closed);
        EXPECT_EQ(s.formError.empty(), closed);
        EXPECT_EQ(s.authError.empty(), closed);
    }
}

TEST(CloseModal, TheLoginFormReturnsToItsLoginModeAndDropsLateReplies) {
    AppStateEnv env;
    AppState& s = env.state;
    s.modal = ModalKind::Login;
    s.loginMode = LoginMode::Register;
    s.passwordVisible = true;
    s.usernameCheck = UsernameCheckState::Taken;
    s.fieldErrors[fields::kLoginUser] = "用户名已被占用";
    int32_t login = s.loginGeneration;
    int32_t check = s.usernameCheckGeneration;
    s.closeModal();
    EXPECT_EQ(s.modal, ModalKind::None);
    EXPECT_EQ(s.loginMode, LoginMode::Login);
    EXPECT_FALSE(s.passwordVisible);
    EXPECT_EQ(s.usernameCheck, UsernameCheckState::None);
    EXPECT_TRUE(s.fieldErrors.empty());
    EXPECT_EQ(s.loginGeneration, login + 1);
    EXPECT_EQ(s.usernameCheckGeneration, check + 1);
    EXPECT_GE(env.repaints(), 1);
}

}  // namespace
}  // namespace qv
