// The modal frame and the login dialog: which regions each mode and state
// records, the e-mail code button, the field hints, the box and its rows,
// and the controls the dialog places.
#include <gtest/gtest.h>

#include <set>

#include "native/windows/app/pages/account_ui.h"
#include "native/windows/app/pages/tests/dialogs/dialog_env.h"
#include "native/windows/app/shell/model/field_names.h"

namespace qv::canvastest {
namespace {

namespace r = qv::regions;
using pages::rgb;

// Checks the login dialog by painting it into a recording canvas and reading back the regions,
// draw operations and placed controls. LoginEnv opens the login modal in a given mode, and a test
// then sets further state, calls paint() and looks results up by region id, text or rectangle.
// State has to be set before paint(), because the checks read what that pass recorded. The table
// tests build a fresh environment for each row, so no cooldown, error or flag carries over.
// Expected positions are absolute and rest on a 1200 x 756 window unless a test changes the
// height.
struct LoginEnv : DialogEnv {
    explicit LoginEnv(LoginMode mode) {
        state.modal = ModalKind::Login;
        state.loginMode = mode;
    }
};

// Each row lists the regions it wants, and the loop also checks that the other ids are absent. A
// running submit leaves none of the listed controls. A code being sent takes away the close, code
// and mode-switch regions but keeps submit and the two visibility toggles.
TEST(LoginDialog, RegionsByModeAndRunningRequest) {
    // A new region of the dialog has to be added here as well as to the rows, since an id missing
    // from this list is not checked at all.
    const std::vector<int32_t> ids = {r::kDialogClose,  r::kEmailCode,   r::kLoginSubmit,
                                      r::kToRegister,   r::kToReset,     r::kToLogin,
                                      r::kShowPassword, r::kShowConfirm, r::kRememberMe};
    struct Case {
        const char* name;
        LoginMode mode;
        bool submitting, sending;
        // None while either request runs, so a click outside the box cannot cancel the dialog in
        // the middle of it.
        ActionKind backdrop;
        std::set<int32_t> want;
    };
    const Case cases[] = {
        {"login",
         LoginMode::Login,
         false,
         false,
         ActionKind::CancelDialog,
         {r::kDialogClose, r::kLoginSubmit, r::kToRegister, r::kToReset, r::kShowPassword,
          r::kRememberMe}},
        {"login submitting", LoginMode::Login, true, false, ActionKind::None, {}},
        {"register",
         LoginMode::Register,
         false,
         false,
         ActionKind::CancelDialog,
         {r::kDialogClose, r::kEmailCode, r::kLoginSubmit, r::kToLogin, r::kShowPassword,
          r::kShowConfirm}},
        {"register sending a code",
         LoginMode::Register,
         false,
         true,
         ActionKind::None,
         {r::kLoginSubmit, r::kShowPassword, r::kShowConfirm}},
        {"register submitting", LoginMode::Register, true, false, ActionKind::None, {}},
        {"reset",
         LoginMode::Reset,
         false,
         false,
         ActionKind::CancelDialog,
         {r::kDialogClose, r::kEmailCode, r::kLoginSubmit, r::kToLogin, r::kShowPassword,
          r::kShowConfirm}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginEnv env(c.mode);
        env.fields[fields::kLoginEmail] = "a@b.c";
        env.state.submitting = c.submitting;
        env.state.sendingCode = c.sending;
        env.paint();
        // The backdrop region stays recorded even when it does nothing. The assertion also stops
        // the test before the pointer is used on the next line.
        ASSERT_TRUE(env.has(r::kDialogBackdrop));
        EXPECT_EQ(env.regionWithId(r::kDialogBackdrop)->action.kind, c.backdrop);
        // The box has its own region without an action, which lets a click inside the dialog be
        // told apart from one on the backdrop.
        EXPECT_EQ(env.regionWithId(r::kDialogBox)->action.kind, ActionKind::None);
        // count() is 0 or 1 for a set, so this compares presence in both directions.
        for (int32_t id : ids) EXPECT_EQ(env.has(id), c.want.count(id) == 1) << "region " << id;
    }
}

// The mode links share one action kind and differ in its argument: 0 leads to login, 1 to register
// and 2 to reset. Two environments are needed because the login and register modes record
// different links.
TEST(LoginDialog, ActionsOfTheRegions) {
    LoginEnv env(LoginMode::Login);
    env.paint();
    EXPECT_EQ(env.regionWithId(r::kLoginSubmit)->action, act(ActionKind::SubmitDialog));
    EXPECT_EQ(env.regionWithId(r::kToRegister)->action, act(ActionKind::SetLoginMode, 1));
    EXPECT_EQ(env.regionWithId(r::kToReset)->action, act(ActionKind::SetLoginMode, 2));
    EXPECT_EQ(env.regionWithId(r::kShowPassword)->action, act(ActionKind::TogglePasswordVisible));
    EXPECT_EQ(env.regionWithId(r::kRememberMe)->action, act(ActionKind::ToggleRememberMe));
    EXPECT_EQ(env.regionWithId(r::kDialogClose)->action, act(ActionKind::CancelDialog));

    LoginEnv reg(LoginMode::Register);
    reg.paint();
    EXPECT_EQ(reg.regionWithId(r::kToLogin)->action, act(ActionKind::SetLoginMode, 0));
    EXPECT_EQ(reg.regionWithId(r::kEmailCode)->action, act(ActionKind::SendEmailCode));
}

// The box is centred until the window is too low for it. Login gives y = (756 - 350) / 2 = 203,
// while a 400 high window would give (400 - 520) / 2 = -60 and the box stays at 24 instead,
// running past the bottom edge.
TEST(LoginDialog, BoxRowsAndButtonsOfEachMode) {
    struct Case {
        const char* name;
        LoginMode mode;
        // Height of the window, not of the box; the box height is part of the expected rectangle.
        float height;
        Rect box, submit, link;
    };
    // 1200 x 756: x = (1200 - 428) / 2; rows from box.y + 58, 46 apart.
    const Case cases[] = {
        {"login", LoginMode::Login, 756, Rect{386, 203, 428, 350}, Rect{410, 455, 380, 42},
         Rect{541.5f, 507, 117, 24}},
        {"register", LoginMode::Register, 756, Rect{386, 118, 428, 520}, Rect{410, 540, 380, 42},
         Rect{574, 592, 52, 24}},
        {"reset", LoginMode::Reset, 756, Rect{386, 151, 428, 454}, Rect{410, 507, 380, 42},
         Rect{574, 559, 52, 24}},
        {"a window lower than the box", LoginMode::Register, 400, Rect{386, 24, 428, 520},
         Rect{410, 446, 380, 42}, Rect{574, 498, 52, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginEnv env(c.mode);
        env.height = c.height;
        env.paint();
        EXPECT_EQ(env.rectOf(r::kDialogBox), c.box);
        // Submit spans the box less 24 on both sides: 386 + 24 = 410 and 428 - 48 = 380. It starts
        // 98 above the bottom of the box, as in 203 + 350 - 98 = 455.
        EXPECT_EQ(env.rectOf(r::kLoginSubmit), c.submit);
        // The link sits 52 below the top of submit and is centred in the window: 541.5 + 117 / 2 =
        // 600 and 574 + 52 / 2 = 600. A change of its text therefore moves x as well as the width.
        EXPECT_EQ(env.rectOf(c.mode == LoginMode::Login ? r::kToRegister : r::kToLogin), c.link);
        EXPECT_EQ(env.rectOf(r::kDialogClose), (Rect{c.box.x + 388, c.box.y + 18, 20, 20}));
    }

    LoginEnv login(LoginMode::Login);
    login.paint();
    // Toggles, the reset link and the code button all end at x = 790, the right edge of the rows:
    // 744 + 46, 720 + 70 and 682 + 108.
    EXPECT_EQ(login.rectOf(r::kShowPassword), (Rect{744, 347, 46, 36}));
    // The remember-me line exists in login mode and follows the two field rows: 203 + 58 + 2 * 66
    // = 393.
    EXPECT_EQ(login.rectOf(r::kRememberMe), (Rect{410, 393, 94, 24}));
    EXPECT_EQ(login.rectOf(r::kToReset), (Rect{720, 393, 70, 24}));
    const DrawOp* title = login.canvas.findText("欢迎回来");
    ASSERT_NE(title, nullptr);
    // The title ends at 410 + 358 = 768, short of the close button at 386 + 388 = 774.
    EXPECT_EQ(title->rect, (Rect{410, 219, 358, 32}));

    LoginEnv reg(LoginMode::Register);
    reg.paint();
    EXPECT_EQ(reg.rectOf(r::kEmailCode), (Rect{682, 262, 108, 36})) << "in the e-mail row";
    // Confirm is the fifth row and e-mail the second, so their boxes lie three rows apart: 262 + 3
    // * 66 = 460.
    EXPECT_EQ(reg.rectOf(r::kShowConfirm), (Rect{744, 460, 46, 36}));
    EXPECT_TRUE(reg.drew("创建新账号"));
}

// The error line starts 34 above submit in each mode, for example 455 - 34 = 421 for login. At 32
// high it ends 2 above the button, so a longer message has to wrap within that height.
TEST(LoginDialog, TheErrorLineFollowsTheLastRow) {
    struct Case {
        LoginMode mode;
        float y;
    };
    const Case cases[] = {
        {LoginMode::Login, 421}, {LoginMode::Register, 506}, {LoginMode::Reset, 473}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        LoginEnv env(c.mode);
        env.state.authError = "登录失败";
        env.paint();
        const DrawOp* line = env.canvas.findText("登录失败");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->rect, (Rect{410, c.y, 380, 32}));
        EXPECT_TRUE(line->wrap);
        EXPECT_EQ(line->brush.color, rgb(0xFF5A5F));
    }
}

// A running submit changes both the text and the fill, so the two are checked together for each
// mode.
TEST(LoginDialog, SubmitLabelsAndFill) {
    struct Case {
        LoginMode mode;
        bool submitting;
        const char* label;
    };
    const Case cases[] = {
        {LoginMode::Login, false, "登录"},        {LoginMode::Login, true, "登录中…"},
        {LoginMode::Register, false, "立即注册"}, {LoginMode::Register, true, "注册中…"},
        {LoginMode::Reset, false, "重置密码"},    {LoginMode::Reset, true, "重置中…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LoginEnv env(c.mode);
        env.state.submitting = c.submitting;
        env.paint();
        const DrawOp* label = env.canvas.findText(c.label);
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->bold);
        // The label is drawn in the full rectangle of the button, which is why its rectangle also
        // finds the fill behind it.
        const DrawOp* fill = env.fillAt(label->rect);
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->brush.color, c.submitting ? rgb(0xFF4081, 140) : rgb(0xFF4081));
    }
}

// Cooldown, address check and running request each block the button, with their own label or text
// colour. Remaining time is rounded up to whole seconds: 159500 - 100000 = 59500 ms reads 60, and
// 1 ms still reads 1. An end equal to the clock counts as over.
TEST(LoginDialog, EmailCodeButtonByCooldownAndAddress) {
    struct Case {
        const char* name;
        LoginMode mode;
        uint64_t cooldownEnd;  // for (register, "a@b.c"); 0: none
        // Reply of the core to the address check. A message here disables the button but leaves
        // its usual label.
        const char* coreVerdict;
        bool sending;
        const char* label;
        bool clickable;
        canvas::Color text;
    };
    // The clock stands at 100000 ms.
    const Case cases[] = {
        {"free", LoginMode::Register, 0, "", false, "获取验证码", true, rgb(0xFFFFFF)},
        {"counting down", LoginMode::Register, 130000, "", false, "30 秒后重发", false,
         rgb(0xF5C451)},
        {"part seconds round up", LoginMode::Register, 159500, "", false, "60 秒后重发", false,
         rgb(0xF5C451)},
        {"one second left", LoginMode::Register, 100001, "", false, "1 秒后重发", false,
         rgb(0xF5C451)},
        {"ended", LoginMode::Register, 100000, "", false, "获取验证码", true, rgb(0xFFFFFF)},
        {"another mode has its own", LoginMode::Reset, 130000, "", false, "获取验证码", true,
         rgb(0xFFFFFF)},
        {"invalid address", LoginMode::Register, 0, "请输入正确的邮箱地址", false, "获取验证码",
         false, rgb(0x6B7284)},
        {"sending", LoginMode::Register, 0, "", true, "发送中…", false, rgb(0x6B7284)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginEnv env(c.mode);
        env.platform.setNow(100000);
        // The spaces are deliberate: the cooldown below is stored under the bare address, so it is
        // found only if the dialog trims the field first.
        env.fields[fields::kLoginEmail] = " a@b.c ";
        // The key is always the register mode, even in the reset row, which shows that a cooldown
        // in one mode does not block the other.
        if (c.cooldownEnd) env.state.emailCooldowns[{LoginMode::Register, "a@b.c"}] = c.cooldownEnd;
        env.core.replies["qv_auth_field_error"] = c.coreVerdict;
        env.state.sendingCode = c.sending;
        env.paint();
        const DrawOp* label = env.canvas.findText(c.label);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->brush.color, c.text);
        EXPECT_EQ(env.has(r::kEmailCode), c.clickable);
        const DrawOp* fill = env.fillAt(label->rect);
        ASSERT_NE(fill, nullptr);
        // The fill knows two states. The reason for a blocked button shows in the text colour
        // alone, amber for a countdown and grey otherwise.
        EXPECT_EQ(fill->brush.color, c.clickable ? rgb(0xFF4081) : rgb(0x1C2130));
    }
}

// A field error takes the place of the check result in the hint. Taken has no text of its own, so
// without a field error the box stays empty.
TEST(LoginDialog, UsernameHintInRegisterMode) {
    struct Case {
        const char* name;
        LoginMode mode;
        UsernameCheckState check;
        const char* error;
        const char* hint;  // null: none drawn in the hint box
        canvas::Color color;
    };
    const Case cases[] = {
        {"checking", LoginMode::Register, UsernameCheckState::Checking, "", "正在检测…",
         rgb(0xA7ADBD)},
        {"available", LoginMode::Register, UsernameCheckState::Available, "", "用户名可用",
         rgb(0x3CCF91)},
        {"taken shows the field error", LoginMode::Register, UsernameCheckState::Taken,
         "该用户名已被注册", "该用户名已被注册", rgb(0xFF5A5F)},
        {"taken without an error shows nothing", LoginMode::Register, UsernameCheckState::Taken, "",
         nullptr, 0},
        {"an error wins over the check", LoginMode::Register, UsernameCheckState::Available,
         "检测过于频繁，请稍后再试", "检测过于频繁，请稍后再试", rgb(0xFF5A5F)},
        {"no check hint when logging in", LoginMode::Login, UsernameCheckState::Available, "",
         nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginEnv env(c.mode);
        env.state.usernameCheck = c.check;
        // An empty error adds no entry, so these rows test a field without an error rather than
        // one with a blank message.
        if (*c.error) env.state.fieldErrors[fields::kLoginUser] = c.error;
        env.paint();
        // Top of the first field row, box.y + 58: 118 + 58 = 176 for register and 203 + 58 = 261
        // for login.
        float rowTop = c.mode == LoginMode::Register ? 176 : 261;
        Rect hintBox{510, rowTop, 280, 18};
        const DrawOp* hint = nullptr;
        // The search goes by position, not by text, so that an unexpected hint is found too when
        // none is wanted.
        for (const DrawOp* op : env.canvas.texts()) {
            if (op->rect == hintBox) hint = op;
        }
        if (!c.hint) {
            EXPECT_EQ(hint, nullptr);
            // Rows without a hint end here, so their colour of 0 is never compared.
            continue;
        }
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->text, c.hint);
        EXPECT_EQ(hint->align, 2);
        EXPECT_EQ(hint->brush.color, c.color);
    }
}

// Counting the red outlines shows that the error marks its own field and leaves the user name box
// alone.
TEST(LoginDialog, AFieldWithAnErrorIsOutlinedRed) {
    LoginEnv env(LoginMode::Login);
    env.state.fieldErrors[fields::kLoginPass] = "请输入密码";
    env.paint();
    int red = 0;
    for (const DrawOp* op : env.canvas.ofKind(DrawOp::Kind::StrokeRoundRect)) {
        if (op->color == rgb(0xFF5A5F)) {
            ++red;
            // The outline is one less than the 380 x 36 box in both directions. Its top is 203 +
            // 58 + 66 + 20 = 347, the second row plus 20 for the space above the box.
            EXPECT_EQ(op->rect, (Rect{410, 347, 379, 35})) << "the password box";
        }
    }
    EXPECT_EQ(red, 1);
}

TEST(LoginDialog, RememberMeAndPasswordToggleTexts) {
    LoginEnv env(LoginMode::Login);
    env.state.rememberLogin = true;
    env.state.passwordVisible = true;
    env.paint();
    EXPECT_TRUE(env.drew("隐藏"));
    ASSERT_FALSE(env.canvas.ofKind(DrawOp::Kind::Glyph).empty());
    EXPECT_EQ(env.canvas.ofKind(DrawOp::Kind::Glyph)[0]->glyph, u'\uE73E');

    // The same environment is painted again, so the glyph check below also relies on the second
    // pass not keeping the first tick.
    env.state.rememberLogin = false;
    env.state.passwordVisible = false;
    env.paint();
    EXPECT_TRUE(env.drew("显示"));
    EXPECT_TRUE(env.canvas.ofKind(DrawOp::Kind::Glyph).empty()) << "no tick when unchecked";
}

TEST(LoginDialog, HoverColoursTheLinkAndTheToggle) {
    LoginEnv env(LoginMode::Login);
    env.paint();
    // The point lies inside the toggle, 744 to 790 by 347 to 383, and above the reset link, which
    // starts at y = 393 and so keeps its grey.
    env.painter.mouseX = 760;
    env.painter.mouseY = 360;  // over the show-password toggle
    // The paint function is called directly below, so the first pass is cleared by hand; otherwise
    // its unhovered texts would still be in the recording when findText looks.
    env.painter.regions.clear();
    env.canvas.ops.clear();
    pages::paintModalAndToast(env.painter, 1200, 756);
    EXPECT_EQ(env.canvas.findText("显示")->brush.color, rgb(0xFF4081));
    EXPECT_EQ(env.canvas.findText("忘记密码？")->brush.color, rgb(0xA7ADBD));
}

// Controls are compared by index, so the order in which the dialog places them is part of the
// check.
TEST(LoginDialog, PlacesItsFieldsInOrderAndPasswordsAsPasswords) {
    struct Case {
        LoginMode mode;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {LoginMode::Login, {fields::kLoginUser, fields::kLoginPass}},
        {LoginMode::Register,
         {fields::kLoginUser, fields::kLoginEmail, fields::kLoginCode, fields::kLoginPass,
          fields::kLoginConfirm}},
        {LoginMode::Reset,
         {fields::kLoginEmail, fields::kLoginCode, fields::kLoginPass, fields::kLoginConfirm}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        LoginEnv env(c.mode);
        RecordingFields controls;  // after the env: installed in its world
        env.paint();
        // Has to stop the test on a mismatch, because the loop indexes the recorded controls by
        // the expected count.
        ASSERT_EQ(controls.controls.size(), c.fields.size());
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            const RecordedControl& f = controls.controls[i];
            EXPECT_EQ(f.name, c.fields[i]);
            bool password = f.name == fields::kLoginPass || f.name == fields::kLoginConfirm;
            EXPECT_EQ(f.password, password) << f.name;
            EXPECT_TRUE(f.visible);
        }
    }
    LoginEnv env(LoginMode::Login);
    RecordingFields controls;  // after the env: installed in its world
    env.paint();
    EXPECT_EQ(controls.control(fields::kLoginPass)->cue, "请输入密码");
    // The four numbers are edges: 420 to 780 leaves 10 free on both sides of the 410 to 790 box.
    EXPECT_EQ(controls.control(fields::kLoginUser)->rect, (PixelRect{420, 290, 780, 310}));
}

}  // namespace
}  // namespace qv::canvastest
