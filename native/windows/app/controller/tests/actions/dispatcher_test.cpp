// The guards before every kind and the kinds the dispatcher runs itself.
#include <gtest/gtest.h>

#include "native/windows/app/controller/tests/support/controller_env.h"
#include "native/windows/app/controller/tests/support/fake_player.h"
#include "native/windows/app/shell/model/field_names.h"

namespace qv {
namespace {

using canvas::Action;
using canvas::ActionKind;
using controllertest::ControllerEnv;
using controllertest::playerCalls;

// Builds an offer that counts as newer: 1.0.0 is installed and 1.2.0 is offered. The must flag is
// written as the number 1 or 0, and update_url is added only when there is a package; without it
// the record holds just downlink, the case in which StartUpdate opens a link in the browser. No
// dialog is opened here, so tests that need one set modal themselves.
void offerUpdate(AppState& s, bool must, bool package) {
    s.env = parseJson(R"({"app_version":"1.0.0"})");
    std::string record = R"({"version":"1.2.0","downlink":"https://dl.example.com/q.zip","must":)";
    record += must ? "1" : "0";
    if (package) record += R"(,"update_url":"https://dl.example.com/p.zip")";
    record += "}";
    s.update = parseJson(record);
}

TEST(Dispatcher, KindsOutsideTheTableDoNothing) {
    // The values lie on both sides of the table and include a negative one, so a lookup that
    // checks just one bound would fail here.
    for (int32_t kind : {0, 51, 70, -1, 1000}) {
        SCOPED_TRACE(kind);
        ControllerEnv env;
        // The menu starts open so that a handler or guard that closes menus by the way would be
        // noticed; with the closed default such a side effect would stay invisible.
        env.state.userMenuOpen = true;
        env.act(Action(static_cast<ActionKind>(kind), 1, 1, "x", "y"));
        env.settle();
        EXPECT_EQ(env.repaints(), 0);
        EXPECT_TRUE(env.state.userMenuOpen);
        EXPECT_TRUE(env.core.calls().empty());
    }
}

TEST(Dispatcher, WhileAnUpdateInstallsNothingRunsNotEvenTheUpdateKinds) {
    // CheckUpdate and StartUpdate are in the list because they pass the forced-update guard of the
    // next test; the installing guard is the stricter one and must stop them too.
    for (ActionKind kind : {ActionKind::NavItem, ActionKind::ToggleUserMenu,
                            ActionKind::CheckUpdate, ActionKind::StartUpdate}) {
        SCOPED_TRACE(static_cast<int>(kind));
        ControllerEnv env;
        // The offer is not forced, so a refusal can come from updateInstalling alone and not from
        // the forced-update guard.
        offerUpdate(env.state, false, true);
        env.state.updateInstalling = true;
        env.act(kind, 3);
        env.settle();
        EXPECT_EQ(env.repaints(), 0);
        EXPECT_EQ(env.state.route, Route{});
        EXPECT_FALSE(env.state.userMenuOpen);
        EXPECT_TRUE(env.core.calls().empty());
    }
}

TEST(Dispatcher, AForcedUpdateLetsOnlyCheckAndStartThrough) {
    ControllerEnv env;
    offerUpdate(env.state, true, true);
    // CancelDialog and DismissDialog need an open dialog to act on, otherwise the check that modal
    // is still Update would prove nothing.
    env.state.modal = ModalKind::Update;
    env.act(ActionKind::NavItem, 3);
    env.act(ActionKind::CancelDialog);
    env.act(ActionKind::DismissDialog);
    EXPECT_EQ(env.state.route, Route{});
    EXPECT_EQ(env.state.modal, ModalKind::Update);

    // CheckUpdate runs the bootstrap in its start-up form while the update is forced.
    env.act(ActionKind::CheckUpdate);
    EXPECT_TRUE(env.state.bootstrapRunning);
    EXPECT_TRUE(env.state.connecting);
    // The bootstrap started above has not been settled, and StartUpdate is refused while one runs,
    // so the flag is reset by hand before the next step.
    env.state.bootstrapRunning = false;
    env.act(ActionKind::StartUpdate);
    EXPECT_TRUE(env.state.updateInstalling);
    // ASSERT ends the test when the call is absent, which keeps the [0] below from reading an
    // empty list. No settle is needed: the core is called within the action itself.
    ASSERT_EQ(env.core.callsOf("qv_update_start").size(), 1u);
    EXPECT_EQ(
        parseJson(env.core.callsOf("qv_update_start")[0].args[0]).member("version").asString(),
        "1.2.0");
}

TEST(Dispatcher, CheckUpdateRunsTheBootstrapAsAManualCheck) {
    ControllerEnv env;
    // The version in the bootstrap reply equals the app_version from qv_env, 1.0.0 in both, so the
    // check ends with the "already up to date" toast instead of an offer.
    env.core.replies["qv_bootstrap"] = R"({"version":{"version":"1.0.0"}})";
    env.core.replies["qv_env"] = R"({"app_version":"1.0.0"})";
    env.act(ActionKind::CheckUpdate);
    EXPECT_TRUE(env.state.bootstrapRunning);
    EXPECT_FALSE(env.state.connecting) << "the page stays as it is";
    env.settle();
    EXPECT_EQ(env.core.callsOf("qv_bootstrap").size(), 1u);
    EXPECT_EQ(env.state.toastText, "已是最新版本");
    EXPECT_TRUE(env.state.ready);
}

TEST(Dispatcher, StartUpdate) {
    // One row is one press of the update button. The bools before installing are the starting
    // state; installing, modalAfter, toast and links are what must be found afterwards.
    struct Case {
        const char* name;
        bool must, package, bootstrapRunning, browserWorks, olderVersion;
        bool installing;
        ModalKind modalAfter;
        const char* toast;
        size_t links;
    };
    // Example, "link opened closes": no package, so updateInstalling stays false, the downlink is
    // opened once and the dialog closes. With must set, the same steps leave the dialog open,
    // since a forced update may not be left. When the browser fails the dialog stays as well and a
    // toast explains why; links is still 1 because the attempt is recorded.
    const Case cases[] = {
        {"package goes to the core", false, true, false, true, false, true, ModalKind::Update, "",
         0},
        {"bootstrap running", false, true, true, true, false, false, ModalKind::Update, "", 0},
        {"not newer", false, true, false, true, true, false, ModalKind::Update, "", 0},
        {"link opened closes", false, false, false, true, false, false, ModalKind::None, "", 1},
        {"forced link keeps dialog", true, false, false, true, false, false, ModalKind::Update, "",
         1},
        {"browser fails", false, false, false, false, false, false, ModalKind::Update,
         "无法打开下载链接，请检查默认浏览器", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerEnv env;
        offerUpdate(env.state, c.must, c.package);
        // Replaces the installed version set by offerUpdate, so it has to come after it. With 9.0
        // installed the offered 1.2.0 is the older one and must not be started, although a package
        // exists.
        if (c.olderVersion) env.state.env = parseJson(R"({"app_version":"9.0"})");
        env.state.modal = ModalKind::Update;
        env.state.bootstrapRunning = c.bootstrapRunning;
        env.browserWorks = c.browserWorks;
        env.act(ActionKind::StartUpdate);
        EXPECT_EQ(env.state.updateInstalling, c.installing);
        EXPECT_EQ(env.state.modal, c.modalAfter);
        EXPECT_EQ(env.state.toastText, c.toast);
        EXPECT_EQ(env.links.size(), c.links);
    }
}

TEST(Dispatcher, ToggleOptionFlipsOneDraftBooleanAndAlwaysRepaints) {
    struct Case {
        const char* text;
        // A pointer to member lets one loop read a different draft flag per row, so a new option
        // needs just a new row.
        bool UiState::*field;
    };
    const Case cases[] = {
        {"hardware_decode", &UiState::draftHardwareDecode},
        {"auto_play_next", &UiState::draftAutoPlayNext},
        {"resume_playback", &UiState::draftResumePlayback},
        {"danmaku_enabled", &UiState::draftDanmakuEnabled},
        {"public", &UiState::playlistPublic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ControllerEnv env;
        // A copy of the whole page state, taken before the action, makes the check independent of
        // each flag's default: the value must be the opposite of what it was.
        UiState before = env.state.page;
        env.act(ActionKind::ToggleOption, 0, 0, c.text);
        EXPECT_EQ(env.state.page.*c.field, !(before.*c.field));
        EXPECT_EQ(env.repaints(), 1);
    }
    // An option name the handler does not know flips nothing but still costs one repaint. The two
    // flags checked here start as true, so a stray flip would turn them false.
    ControllerEnv env;
    env.act(ActionKind::ToggleOption, 0, 0, "volume");
    EXPECT_TRUE(env.state.page.draftHardwareDecode);
    EXPECT_TRUE(env.state.page.playlistPublic);
    EXPECT_EQ(env.repaints(), 1);
}

TEST(Dispatcher, DanmakuOpacityIsClampedAndOnlyOnTheSettingsPageWithoutADialog) {
    struct Case {
        const char* name;
        PageKind page;
        ModalKind modal;
        int32_t value;
        int32_t want;
        int repaints;
    };
    // The draft starts at 80 and the allowed range is 20 to 100. So 5 becomes 20, 250 becomes 100,
    // and 80 equals the stored value and asks for no repaint. In the last two rows 30 would be a
    // legal value, yet the draft stays at 80 because the page or the open dialog forbids the
    // change.
    const Case cases[] = {
        {"below", PageKind::Settings, ModalKind::None, 5, 20, 1},
        {"above", PageKind::Settings, ModalKind::None, 250, 100, 1},
        {"inside", PageKind::Settings, ModalKind::None, 55, 55, 1},
        {"unchanged costs no repaint", PageKind::Settings, ModalKind::None, 80, 80, 0},
        {"other page", PageKind::Home, ModalKind::None, 30, 80, 0},
        {"dialog open", PageKind::Settings, ModalKind::Confirm, 30, 80, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerEnv env;
        env.state.route.page = c.page;
        env.state.modal = c.modal;
        env.act(ActionKind::SetDanmakuOpacity, c.value);
        EXPECT_EQ(env.state.page.draftDanmakuOpacity, c.want);
        EXPECT_EQ(env.repaints(), c.repaints);
    }
}

TEST(Dispatcher, DraftQualityAndFontSizeAreTakenAsGiven) {
    ControllerEnv env;
    // Unlike the opacity, these two drafts are not clamped by the dispatcher: the quality arrives
    // as text, the font size as the number argument, and both are stored unchanged.
    env.act(ActionKind::SetDefaultQuality, 0, 0, "720");
    env.act(ActionKind::SetDanmakuFontSize, 36);
    EXPECT_EQ(env.state.page.draftDefaultQuality, "720");
    EXPECT_EQ(env.state.page.draftDanmakuFontSize, 36);
}

TEST(Dispatcher, LoginTogglesAreRefusedWhileALoginIsSubmittedButRepaint) {
    ControllerEnv env;
    // The refusal is visible because the defaults are passwordVisible false and rememberLogin
    // true; after the two refused toggles both must still hold, while each toggle has asked for
    // its repaint.
    env.state.submitting = true;
    env.act(ActionKind::TogglePasswordVisible);
    env.act(ActionKind::ToggleRememberMe);
    EXPECT_FALSE(env.state.passwordVisible);
    EXPECT_TRUE(env.state.rememberLogin);
    EXPECT_EQ(env.repaints(), 2);
    // The same two actions once the submission is over: now both flags flip, which shows that
    // submitting alone was the obstacle.
    env.state.submitting = false;
    env.act(ActionKind::TogglePasswordVisible);
    env.act(ActionKind::ToggleRememberMe);
    EXPECT_TRUE(env.state.passwordVisible);
    EXPECT_FALSE(env.state.rememberLogin);
}

TEST(Dispatcher, UserMenuAndDialogs) {
    ControllerEnv env;
    // Menu and suggestion list must not be open together, so opening the menu closes the list.
    env.state.suggestionsOpen = true;
    env.act(ActionKind::ToggleUserMenu);
    EXPECT_TRUE(env.state.userMenuOpen);
    EXPECT_FALSE(env.state.suggestionsOpen);

    // A message left by an earlier form must not appear in a freshly opened dialog.
    env.state.formError = "旧的错误";
    env.act(ActionKind::ChangePassword);
    EXPECT_EQ(env.state.modal, ModalKind::ChangePassword);
    EXPECT_EQ(env.state.formError, "");
    env.act(ActionKind::CloseDialog);
    EXPECT_EQ(env.state.modal, ModalKind::None);
    EXPECT_FALSE(env.state.userMenuOpen);

    // No update record is set in this environment, so the update is not forced and dismissing
    // closes its dialog, in contrast to the forced case above.
    env.state.modal = ModalKind::Update;
    env.act(ActionKind::DismissDialog);
    EXPECT_EQ(env.state.modal, ModalKind::None);
}

TEST(Dispatcher, LogoutClosesTheMenuAtOnceAndLeavesALoginOnlyPage) {
    ControllerEnv env;
    env.login();
    env.state.profile = parseJson(R"({"balance":5})");
    // The route is assigned directly and not navigated to, so backStack starts empty; the check at
    // the end then shows that leaving the page adds no history step.
    env.state.route = Route{PageKind::Account, "", 0};
    env.state.userMenuOpen = true;
    // An empty token is what makes isLoggedIn() false after the logout.
    env.core.replies["qv_auth"] = R"({"token":"","user_id":0})";
    env.core.replies["qv_logout"] = R"({"ok":true})";
    env.act(ActionKind::Logout);
    EXPECT_FALSE(env.state.userMenuOpen);
    // The menu flag changes within the action, but the action asks for no repaint itself; the rest
    // of the state follows when settle runs the work.
    EXPECT_EQ(env.repaints(), 0);
    env.settle();
    EXPECT_FALSE(env.state.isLoggedIn());
    EXPECT_TRUE(env.state.profile.isNull());
    EXPECT_EQ(env.state.toastText, "已退出登录");
    EXPECT_EQ(env.state.toastKind, ToastKind::Neutral);
    EXPECT_EQ(env.state.route, Route{});
    EXPECT_TRUE(env.state.backStack.empty());
    EXPECT_EQ(env.core.callsOf("qv_logout").size(), 1u);
    EXPECT_EQ(env.core.outstanding(), 0u);
}

TEST(Dispatcher, LogoutForgetsThePreviousUsersPaymentAndForms) {
    ControllerEnv env;
    env.login();
    // Values tied to one user, spread over the payment state, the page state, an open dialog and
    // the form fields. Each kind has to be emptied on its own, so a new user-bound field belongs
    // in the logout clean-up and in this test.
    env.state.payShort = true;
    env.state.payShortGroupId = 3;
    env.state.payShortDuration = "year";
    env.state.payShortPrice = 99.9;
    env.state.page.orderId = "R123";
    env.state.modal = ModalKind::EditProfile;
    env.setField(fields::kProfileNickname, "alice");
    env.setField(fields::kOldPassword, "secret");
    env.setField(fields::kRequestCoins, "50");
    env.core.replies["qv_auth"] = R"({"token":"","user_id":0})";
    env.core.replies["qv_logout"] = R"({"ok":true})";
    env.act(ActionKind::Logout);
    env.settle();
    EXPECT_FALSE(env.state.payShort);
    EXPECT_EQ(env.state.payShortGroupId, 0);
    EXPECT_EQ(env.state.payShortDuration, "");
    EXPECT_EQ(env.state.payShortPrice, 0);
    EXPECT_EQ(env.state.page.orderId, "");
    EXPECT_EQ(env.state.modal, ModalKind::None);
    for (const char* name :
         {fields::kProfileNickname, fields::kOldPassword, fields::kRequestCoins}) {
        EXPECT_EQ(env.field(name), "") << name;
    }
}

TEST(Dispatcher, ThePlayerBarGoesToThePlayer) {
    ControllerEnv env;
    env.act(ActionKind::MiniTogglePause);
    env.act(ActionKind::MiniShowPlayer);
    env.act(ActionKind::MiniClosePlayer);
    // The whole ordered record is compared, so an extra call or a swapped pair fails. Toggling
    // pause must be followed by syncPlaybackState, while showing and closing the player are single
    // calls.
    EXPECT_EQ(playerCalls(), (std::vector<std::string>{"togglePause", "syncPlaybackState",
                                                       "showPlayerWindow", "closePlayer"}));
}

TEST(Dispatcher, SaveSettingsStoresTheDraftOnceWhileASaveRuns) {
    ControllerEnv env;
    env.core.replies["qv_save_settings"] = R"({"hardware_decode":false})";
    env.state.page.draftHardwareDecode = false;
    env.act(ActionKind::SaveSettings);
    // Sent before settle, while the first save is still busy: it must be dropped, which the single
    // qv_save_settings call below confirms.
    env.act(ActionKind::SaveSettings);
    env.settle();
    EXPECT_EQ(env.core.callsOf("qv_save_settings").size(), 1u);
    EXPECT_EQ(env.state.toastText, "设置已保存");
    EXPECT_FALSE(env.state.formBusy);
    // The player takes the stored volume (80 when the record has none) and danmaku over.
    EXPECT_EQ(playerCalls(),
              (std::vector<std::string>{"applyPlayerVolume 80", "applyDanmakuSettings"}));
}

}  // namespace
}  // namespace qv
