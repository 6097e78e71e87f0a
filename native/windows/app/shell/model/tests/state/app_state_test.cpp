// The application state's accessors and toasts: what pages and dialogs read;
// and what a change of account leaves of the forms.
#include "native/windows/app/shell/model/app_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/tests/fakes/app_state_env.h"

namespace qv {
namespace {

using shelltest::AppStateEnv;

// A bare AppState is used here, with no fake platform or core attached, so these values must come
// from the member initialisers alone.
TEST(AppStateFresh, StartsOnTheHomePageConnectingWithTheDocumentedDefaults) {
    AppState s;
    EXPECT_EQ(s.route.key(), "0::0");
    EXPECT_TRUE(s.connecting);
    EXPECT_FALSE(s.ready);
    EXPECT_TRUE(s.rememberLogin);
    EXPECT_EQ(s.modal, ModalKind::None);
    EXPECT_EQ(s.scale, 1.0f);
    EXPECT_EQ(s.episodeNumber, 1);
    EXPECT_EQ(s.hoverIndex, -1);
    EXPECT_EQ(s.mouseX, -1);
    EXPECT_EQ(s.mouseY, -1);
    EXPECT_TRUE(s.settings.isNull());
    EXPECT_EQ(s.responseCache.size(), 0u);
    const UiState& p = s.page;
    EXPECT_EQ(p.pageNumber, 1);
    EXPECT_EQ(p.tab, "all");
    EXPECT_EQ(p.orderBy, "create_time");
    EXPECT_EQ(p.statusFilter, -1);
    EXPECT_EQ(p.payMethod, "alipay");
    EXPECT_EQ(p.carouselStep, 1);
    EXPECT_EQ(p.carouselCount, 1);
    EXPECT_EQ(p.rangeSyncedEpisode, -1);
    EXPECT_EQ(p.boostCoins, 1);
    EXPECT_TRUE(p.playlistPublic);
    // Quality 1080, font size 22 and opacity 80 are also what loadSettings gives for an empty
    // record, so a draft read before the first load agrees with one read after it. Changing one
    // default means changing both places.
    EXPECT_EQ(p.draftDefaultQuality, "1080");
    EXPECT_EQ(p.draftDanmakuFontSize, 22);
    EXPECT_EQ(p.draftDanmakuOpacity, 80);
    EXPECT_TRUE(p.draftHardwareDecode && p.draftAutoPlayNext && p.draftResumePlayback &&
                p.draftDanmakuEnabled);
}

// The initial is the first whole UTF-8 character of the display name, not its first byte, and an
// ASCII letter is upper-cased. A blank nickname gives way to the username, and with no login the
// placeholder text supplies both results.
TEST(AppStateIdentity, DisplayNameAndAvatarInitial) {
    struct Case {
        const char* name;
        const char* auth;
        const char* displayName;
        const char* initial;
    };
    // The last two rows hold malformed UTF-8. A byte that cannot start a character is taken alone,
    // and a three-byte lead with only two bytes left yields those two, so the cut must stop at the
    // end of the string. The literal is split after \xff because a hex escape would otherwise
    // swallow the following "ab" as more hex digits.
    const Case cases[] = {
        {"nobody logged in", "null", "未登录", "未"},
        {"lower-case nickname", R"({"nickname":"alice","username":"u"})", "alice", "A"},
        {"blank nickname falls back", R"({"nickname":"  ","username":"bob"})", "bob", "B"},
        {"Chinese nickname", R"({"nickname":"张三"})", "张三", "张"},
        {"four-byte character", R"({"nickname":"😀x"})", "😀x", "😀"},
        {"digit stays", R"({"nickname":"9lives"})", "9lives", "9"},
        {"stray lead byte",
         "{\"nickname\":\"\xff"
         "ab\"}",
         "\xff"
         "ab",
         "\xff"},
        {"cut three-byte lead", "{\"nickname\":\"\xe4\xbd\"}", "\xe4\xbd", "\xe4\xbd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState s;
        s.auth = parseJson(c.auth);
        EXPECT_EQ(s.displayName(), c.displayName);
        EXPECT_EQ(s.avatarInitial(), c.initial);
    }
}

// The profile is filled first, while the login is still empty, to show the fallback. It stays
// filled when the login gets its own picture, so the second check proves precedence and not just
// presence.
TEST(AppStateIdentity, AvatarComesFromTheLoginThenTheProfile) {
    AppState s;
    s.profile = parseJson(R"({"avatar":"https://img/p.png"})");
    EXPECT_EQ(s.avatarUrl(), "https://img/p.png");
    s.auth = parseJson(R"({"avatar":"https://img/a.png"})");
    EXPECT_EQ(s.avatarUrl(), "https://img/a.png");
}

TEST(AppStateIdentity, UserIdKeepsAll64Bits) {
    AppState s;
    EXPECT_EQ(s.userId(), 0);
    EXPECT_FALSE(s.isLoggedIn());
    // 4294967297 is 2^32 + 1. An id squeezed through 32 bits anywhere on the way would come out as
    // 1.
    s.auth = parseJson(R"({"token":"t","user_id":4294967297})");
    EXPECT_TRUE(s.isLoggedIn());
    EXPECT_EQ(s.userId(), 4294967297LL);
}

TEST(AppStateIdentity, VipNeedsALoginAndThenAFlagOrAFutureExpiry) {
    struct Case {
        const char* name;
        const char* auth;
        const char* profile;
        bool vip;
    };
    // The token is checked before anything else, so a flag without one counts for nothing. A flag
    // of false does not settle the matter: an expiry ahead in either the login or the profile
    // still makes the user a VIP. Both the date-only and the date-and-time forms are read, and the
    // years are far enough from the present that the results do not hang on the day the test runs.
    const Case cases[] = {
        {"no token, flag set", R"({"is_vip":true})", "null", false},
        {"token and flag", R"({"token":"t","is_vip":true})", "null", true},
        {"flag off, profile expiry ahead", R"({"token":"t","is_vip":false})",
         R"({"vip_expire_time":"2999-01-01 00:00:00"})", true},
        {"login's expiry ahead", R"({"token":"t","vip_expire_time":"2999-01-01"})", "null", true},
        {"expiries passed", R"({"token":"t","vip_expire_time":"2001-01-01"})",
         R"({"vip_expire_time":"2001-01-01"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState s;
        s.auth = parseJson(c.auth);
        s.profile = parseJson(c.profile);
        EXPECT_EQ(s.isVip(), c.vip);
    }
}

TEST(AppStateVersions, NewerRequiredAndPackage) {
    struct Case {
        const char* name;
        const char* update;
        const char* running;
        bool available;
        bool required;
    };
    // Versions compare part by part as numbers, so 10 comes after 9, and missing parts count as
    // zero, which makes 1.0 equal to 1. The "must" member only matters once the version is newer:
    // the equal and empty rows set it and still expect no required update. In the last row the
    // running part is 2^64 - 2, so the offered part has to stop at a limit above that instead of
    // wrapping round to a small number.
    const Case cases[] = {
        {"1.10 after 1.9", R"({"version":"1.10"})", "1.9", true, false},
        {"1.2.10 after 1.2.9", R"({"version":"1.2.10","must":1})", "1.2.9", true, true},
        {"1.0 equals 1", R"({"version":"1.0","must":1})", "1", false, false},
        {"2 equals 2.0.0", R"({"version":"2"})", "2.0.0", false, false},
        {"older", R"({"version":"1.0.5"})", "1.0.6", false, false},
        {"empty is never newer", R"({"version":"","must":1})", "0", false, false},
        {"no record", "null", "1.0.6", false, false},
        {"letters are skipped", R"({"version":"v2"})", "1.9", true, false},
        {"a part too long to count saturates", R"({"version":"1.99999999999999999999999"})",
         "1.18446744073709551614", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState s;
        s.update = parseJson(c.update);
        // The running version is pasted into the JSON text unescaped, so a row's version must not
        // contain quotes or backslashes.
        s.env = parseJson(std::string(R"({"app_version":")") + c.running + "\"}");
        EXPECT_EQ(s.updateAvailable(), c.available);
        EXPECT_EQ(s.updateRequired(), c.required);
    }

    AppState s;
    EXPECT_FALSE(s.updateHasPackage());
    s.update = parseJson(R"({"update_url":"","sha256":"","signature":"sig"})");
    EXPECT_TRUE(s.updateHasPackage());
}

TEST(AppStateSettings, EnabledIsTrueUnlessTheValueSaysOtherwise) {
    struct Case {
        const char* value;
        bool enabled;
    };
    // A missing member and a JSON null both mean that the user never chose, and so count as
    // enabled. Only false, zero, the text "0" and the empty text switch a setting off; other text
    // such as "yes" leaves it on.
    const Case cases[] = {{nullptr, true},   {"null", true}, {"true", true},
                          {"\"yes\"", true}, {"1", true},    {"\"0\"", false},
                          {"false", false},  {"0", false},   {"\"\"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "missing");
        AppState s;
        // A nullptr row builds a record without the member at all, while the "null" row builds one
        // whose member is null. The two take different paths through a lookup and have to end
        // alike.
        s.settings = parseJson(c.value ? std::string(R"({"k":)") + c.value + "}" : "{}");
        EXPECT_EQ(s.settingEnabled("k"), c.enabled);
    }
    AppState s;
    s.settings = parseJson(R"({"danmaku_color":"","default_quality":"720"})");
    // An empty stored text is treated like a missing one, so the caller's fallback is used for
    // both.
    EXPECT_EQ(s.settingString("danmaku_color", "#FFFFFF"), "#FFFFFF");
    EXPECT_EQ(s.settingString("default_quality", "1080"), "720");
    EXPECT_EQ(s.settingString("missing", "x"), "x");
}

TEST(AppStateRecharge, AmountsShortfallAndSelection) {
    struct Case {
        const char* name;
        const char* list;  // vip_recharge_list, or nullptr for none
        bool payShort;
        double price;
        double balance;
        int32_t chosen;
        std::vector<int32_t> amounts;
        int32_t shortfall;
        int32_t selected;
    };
    // In the first row "50" and 50 are one amount, " 30 " is read as 30, and 0.5, "5a", 60000,
    // true, null and the empty object are dropped, which leaves 50 and 30 in list order. With
    // pay-short, 88 - 20.5 = 67.5 is rounded up to 68, and the default tiles below 68 go because
    // they would not cover the price. In the cents row 99.9 - 49.9 in doubles lands just above 50
    // and would round up to 51; 9990 - 4990 cents gives exactly 50, which is then offered once
    // although it is also a default tile.
    const Case cases[] = {
        {"only whole amounts 1..50000, once each",
         R"([{"amount":"50"},{"amount":50},{"amount":0.5},{"amount":"5a"},{"amount":60000},)"
         R"({"amount":" 30 "},{"amount":true},{"amount":null},{}])",
         false,
         0,
         0,
         0,
         {50, 30},
         0,
         50},
        {"no list gives the defaults", nullptr, false, 0, 0, 0, {10, 30, 50, 100, 200, 500}, 0, 10},
        {"pay-short puts the shortfall first",
         nullptr,
         true,
         88,
         20.5,
         0,
         {68, 100, 200, 500},
         68,
         68},
        {"shortfall counted in cents", nullptr, true, 99.9, 49.9, 0, {50, 100, 200, 500}, 50, 50},
        {"balance covers the price", nullptr, true, 30, 40, 0, {10, 30, 50, 100, 200, 500}, 0, 10},
        {"a chosen amount in the list wins",
         nullptr,
         true,
         88,
         20.5,
         200,
         {68, 100, 200, 500},
         68,
         200},
        {"a chosen amount not offered falls back to the first",
         nullptr,
         false,
         0,
         0,
         77,
         {10, 30, 50, 100, 200, 500},
         0,
         10},
        {"a shortfall beyond the largest tile leaves nothing",
         nullptr,
         true,
         60000,
         0,
         0,
         {},
         60000,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState s;
        // Without a list, page.data1 is left untouched, so the default tiles are reached through
        // missing site settings and not through an empty list.
        if (c.list) {
            s.page.data1 =
                parseJson(std::string(R"({"site_settings":{"vip_recharge_list":)") + c.list + "}}");
        }
        s.payShort = c.payShort;
        s.payShortPrice = c.price;
        s.profile = makeJsonObject();
        setJsonMember(s.profile, "balance", makeJsonNumber(c.balance));
        // Zero stands for no choice made yet. The selection then falls to the first amount
        // offered, or to 0 when none is offered.
        s.page.rechargeAmount = c.chosen;
        RechargeChoices r = s.rechargeAmounts();
        EXPECT_EQ(r.amounts, c.amounts);
        EXPECT_EQ(r.shortfall, c.shortfall);
        EXPECT_EQ(r.selected, c.selected);
    }
}

// The rules for a valid field live in the core; the state only picks the kind to ask about. The
// same user field is a "username" when registering but an "identifier" otherwise, and the password
// is a "new_password" wherever one is being set.
TEST(AppStateLogin, FieldErrorsAskTheCoreWithTheFieldsKind) {
    struct Case {
        const char* name;
        LoginMode mode;
        const char* field;
        const char* kind;
        const char* other;
    };
    const Case cases[] = {
        {"user when registering", LoginMode::Register, fields::kLoginUser, "username", ""},
        {"user when logging in", LoginMode::Login, fields::kLoginUser, "identifier", ""},
        {"user when resetting", LoginMode::Reset, fields::kLoginUser, "identifier", ""},
        {"code", LoginMode::Register, fields::kLoginCode, "code", ""},
        {"e-mail", LoginMode::Reset, fields::kLoginEmail, "email", ""},
        {"confirmation", LoginMode::Register, fields::kLoginConfirm, "confirm", "pw-typed"},
        {"password when logging in", LoginMode::Login, fields::kLoginPass, "password", ""},
        {"new password when registering", LoginMode::Register, fields::kLoginPass, "new_password",
         ""},
        {"new password when resetting", LoginMode::Reset, fields::kLoginPass, "new_password", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The environment is built anew for each row, so the recorded calls and the count of
        // unreleased texts belong to that row alone.
        AppStateEnv env;
        env.fields[fields::kLoginPass] = "pw-typed";
        // The password field already holds the text that the confirmation is compared with, so the
        // password rows must not overwrite it with the generic value.
        if (std::string(c.field) != fields::kLoginPass) env.fields[c.field] = " value ";
        env.core.replies["qv_auth_field_error"] = "不合格";
        env.state.loginMode = c.mode;
        EXPECT_EQ(env.state.loginFieldError(c.field), "不合格");
        auto calls = env.core.callsOf("qv_auth_field_error");
        ASSERT_EQ(calls.size(), 1u);
        std::string value = std::string(c.field) == fields::kLoginPass ? "pw-typed" : " value ";
        // The value goes to the core with its surrounding spaces, so any trimming is left to the
        // core. The typed password is passed along as the third argument for the confirmation
        // only; the other kinds get an empty text there.
        EXPECT_EQ(calls[0].args, (std::vector<std::string>{c.kind, value, c.other}));
        EXPECT_EQ(env.core.outstanding(), 0u) << "the core's text is released";
    }
}

TEST(AppStateLogin, ATakenUsernameIsReportedWithoutAskingTheCore) {
    AppStateEnv env;
    env.state.loginMode = LoginMode::Register;
    // The result of the username check is already known to the state, so it answers by itself. The
    // user field is left unfilled, which shows that the message depends on the check's state and
    // not on the text.
    env.state.usernameCheck = UsernameCheckState::Taken;
    EXPECT_EQ(env.state.loginFieldError(fields::kLoginUser), "该用户名已被注册");
    EXPECT_TRUE(env.core.callsOf("qv_auth_field_error").empty());
}

TEST(AppStateLogin, AValidFieldHasNoMessage) {
    AppStateEnv env;  // the core answers null: valid
    EXPECT_EQ(env.state.loginFieldError(fields::kLoginEmail), "");
}

TEST(AppStateLogin, EmailCodeCooldownCountsWholeSecondsUpPerModeAndAddress) {
    AppStateEnv env;
    env.platform.setNow(1'000'000);
    // Cool-downs are stored as end times in milliseconds under the mode and the trimmed address.
    // The field below holds the same address with spaces around it, so the lookup has to trim
    // before it searches.
    env.state.emailCooldowns[{LoginMode::Register, "a@b.c"}] = 1'000'000 + 60'000;
    env.fields[fields::kLoginEmail] = "  a@b.c ";
    env.state.loginMode = LoginMode::Register;
    EXPECT_EQ(env.state.emailCodeCooldown(), 60);
    // One millisecond is left, which still counts as a full second. Rounding down would show 0
    // while the cool-down is still running.
    env.platform.advance(59'999);
    EXPECT_EQ(env.state.emailCodeCooldown(), 1);
    env.platform.advance(1);
    EXPECT_EQ(env.state.emailCodeCooldown(), 0);

    // The clock goes back to the start, where the registration entry has its full 60 seconds
    // again. A result of 0 can therefore only come from the mode being part of the key.
    env.platform.setNow(1'000'000);
    env.state.loginMode = LoginMode::Reset;
    EXPECT_EQ(env.state.emailCodeCooldown(), 0) << "the reset form has its own cool-downs";
}

TEST(AppStateAccount, AChangeOfAccountEmptiesEveryFieldButTheKeptOnes) {
    struct Case {
        const char* name;
        const char* next;
        bool changed;
    };
    // The third row must describe the user that env.login() signs in, since a new nickname on the
    // same account is a refresh and must not cost the user what was typed.
    const Case cases[] = {
        {"another user", R"({"token":"t2","user_id":8})", true},
        {"logged out", R"({"token":"","user_id":0})", true},
        {"the same user, refreshed", R"({"token":"t","user_id":7,"nickname":"新"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shelltest::AppStateEnv env;
        env.login();
        for (std::string_view name : fields::kAllFields) {
            env.fields[std::string(name)] = "typed " + std::string(name);
        }
        // This name is not in kAllFields. It must be emptied too, so the clearing has to walk the
        // fields that exist and spare the kept ones; a fixed list of names to clear would miss it.
        env.fields["a_field_added_later"] = "typed";
        env.state.adoptAuth(parseJson(c.next));
        for (const auto& [name, text] : env.fields) {
            // With an unchanged account every field counts as kept. Otherwise only the names in
            // kKeptAcrossAccounts do, and each field must be empty exactly when it is not kept.
            bool kept = !c.changed || std::find(std::begin(fields::kKeptAcrossAccounts),
                                                std::end(fields::kKeptAcrossAccounts),
                                                name) != std::end(fields::kKeptAcrossAccounts);
            EXPECT_EQ(text.empty(), !kept) << name;
        }
    }
}

TEST(AppStateToast, ShowsForTwoSecondsSixHundredAndRepaints) {
    AppStateEnv env;
    env.platform.setNow(42'000);
    env.state.showErrorToast("请先登录");
    EXPECT_EQ(env.state.toastText, "请先登录");
    EXPECT_EQ(env.state.toastKind, ToastKind::Error);
    // 42,000 + 2,600 milliseconds gives 44,600.
    EXPECT_EQ(env.state.toastExpiry, 44'600u);
    env.state.showSuccessToast("设置已保存");
    EXPECT_EQ(env.state.toastKind, ToastKind::Success);
    // Each toast asks for one repaint, including the second, which replaces a toast that is still
    // showing.
    EXPECT_EQ(env.repaints(), 2);

    AppState windowless;  // no main window yet: nothing to repaint
    windowless.showErrorToast("x");
    EXPECT_EQ(env.repaints(), 2);
}

}  // namespace
}  // namespace qv
