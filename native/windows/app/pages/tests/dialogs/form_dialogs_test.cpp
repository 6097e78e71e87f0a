// The form dialogs: submit labels and when the submit can be clicked, the
// box that shrinks to small windows, the purchase summary, the movie request
// form filled once per opening, the coin stepper and the fields placed.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "native/windows/app/pages/account_ui.h"
#include "native/windows/app/pages/tests/dialogs/dialog_env.h"
#include "native/windows/app/shell/model/field_names.h"

namespace qv::canvastest {
namespace {

namespace r = qv::regions;
using pages::rgb;

// Opens the chosen dialog through the state, as the page would, and offers helpers for the data
// two of the dialogs read. They have to be called before paint().
struct FormEnv : DialogEnv {
    explicit FormEnv(ModalKind kind) { state.modal = kind; }
    // The chosen plan goes where the purchase dialog reads it and the balance into the profile.
    // Price against balance is what makes a purchase short.
    void plan(double price, double balance) {
        state.page.data3 =
            parseJson(R"({"groupId":3,"groupName":"黄金会员","durationName":"月付"})");
        setJsonMember(state.page.data3, "price", makeJsonNumber(price));
        state.profile = makeJsonObject();
        setJsonMember(state.profile, "balance", makeJsonNumber(balance));
    }
    void requestFields(const char* title, const char* year, const char* region, const char* coin) {
        // Inside the brackets, fields:: names the namespace although the env has a member of the
        // same name: in front of :: the language looks for namespaces and types and passes over
        // variables.
        fields[fields::kRequestTitle] = title;
        fields[fields::kRequestYear] = year;
        fields[fields::kRequestRegion] = region;
        fields[fields::kRequestCoins] = coin;
    }
};

// Checks label and clickability separately, as they follow different rules. Being busy changes the
// label and blocks the button in the dialogs tried here; a blank title or too few coins blocks it
// and leaves the label alone.
TEST(FormDialogs, SubmitLabelAndWhetherItCanBeClicked) {
    struct Case {
        const char* name;
        ModalKind kind;
        bool busy;
        // Not 0 means that an existing request is being edited, which changes the label and lifts
        // the demand for coins.
        int32_t requestId;
        int32_t minCoins;
        const char* coin;
        const char* title;  // req_title
        double price;       // balance is 10
        const char* label;
        bool enabled;
    };
    // A price of 30 against a balance of 10 is short, yet the button stays clickable, since it
    // then leads to the top-up. With a minimum of 5, "4" blocks, and " +5x" passes because it is
    // read as 5. A minimum of 0 lets even an empty coin field through.
    const Case cases[] = {
        {"playlist", ModalKind::NewPlaylist, false, 0, 0, "", "", 0, "确定", true},
        {"playlist busy", ModalKind::NewPlaylist, true, 0, 0, "", "", 0, "处理中…", false},
        {"password busy", ModalKind::ChangePassword, true, 0, 0, "", "", 0, "处理中…", false},
        {"profile", ModalKind::EditProfile, false, 0, 0, "", "", 0, "确定", true},
        {"purchase", ModalKind::VipPurchase, false, 0, 0, "", "", 8, "确认支付", true},
        {"purchase busy", ModalKind::VipPurchase, true, 0, 0, "", "", 8, "处理中…", false},
        {"purchase short", ModalKind::VipPurchase, false, 0, 0, "", "", 30, "充值并开通", true},
        {"new request", ModalKind::MovieRequest, false, 0, 0, "", "星际", 0, "提交申请", true},
        {"new request busy", ModalKind::MovieRequest, true, 0, 0, "", "星际", 0, "提交中…", false},
        {"edited request", ModalKind::MovieRequest, false, 9, 0, "", "星际", 0, "保存", true},
        {"blank title", ModalKind::MovieRequest, false, 0, 0, "", "  ", 0, "提交申请", false},
        {"coins below the minimum", ModalKind::MovieRequest, false, 0, 5, "4", "星际", 0,
         "提交申请", false},
        {"coins at the minimum", ModalKind::MovieRequest, false, 0, 5, " +5x", "星际", 0,
         "提交申请", true},
        {"no minimum never blocks", ModalKind::MovieRequest, false, 0, 0, "", "星际", 0, "提交申请",
         true},
        {"an edit needs no coins", ModalKind::MovieRequest, false, 9, 5, "", "星际", 0, "保存",
         true},
        {"boost", ModalKind::CoinBoost, false, 9, 0, "", "", 0, "确认投入 6 金币", true},
        {"boost busy", ModalKind::CoinBoost, true, 9, 0, "", "", 0, "处理中…", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormEnv env(c.kind);
        env.state.formBusy = c.busy;
        env.state.page.requestId = c.requestId;
        env.state.page.boostCoins = 6;
        env.state.minRequestCoins = c.minCoins;
        env.plan(c.price, 10);
        // Year and region hold the same valid text in each case, so a blocked request can be
        // traced to its title or its coins.
        env.requestFields(c.title, "2023", "美国", c.coin);
        env.paint();
        // The label is asked for directly and then looked for on the canvas, so the function and
        // the painted button can't drift apart.
        EXPECT_EQ(pages::formSubmitLabel(env.state), c.label);
        const DrawOp* label = env.canvas.findText(c.label);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(env.has(r::kFormSubmit), c.enabled);
        EXPECT_EQ(env.regionsOf(ActionKind::SubmitDialog).size(), c.enabled ? 1u : 0u);
        // The label is laid out in the button's own rectangle. That finds the fill of a disabled
        // button too, which has no region to ask.
        const DrawOp* fill = env.fillAt(label->rect);
        ASSERT_NE(fill, nullptr);
        // The top byte is the alpha: opaque when it can be clicked, 120 of 255 when not.
        EXPECT_EQ(fill->brush.color >> 24, c.enabled ? 255u : 120u);
    }
}

// Gold marks the two buttons that are about coins or a top-up. The purchase appears twice to show
// that the price decides: 30 against a balance of 10 is gold, 5 is the usual pink.
TEST(FormDialogs, GoldButtonForTheBoostAndAShortPurchase) {
    struct Case {
        ModalKind kind;
        double price;
        canvas::Color fill;
    };
    const Case cases[] = {{ModalKind::CoinBoost, 0, rgb(0xF5C451)},
                          {ModalKind::VipPurchase, 30, rgb(0xF5C451)},
                          {ModalKind::VipPurchase, 5, rgb(0xFF4081)},
                          {ModalKind::NewPlaylist, 0, rgb(0xFF4081)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        FormEnv env(c.kind);
        env.state.page.requestId = 9;
        env.plan(c.price, 10);
        env.paint();
        const DrawOp* fill = env.fillAt(env.rectOf(r::kFormSubmit));
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->brush.color, c.fill);
    }
}

TEST(FormDialogs, BoxesShrinkToSmallWindowsButRowsKeepTheirPlaces) {
    struct Case {
        const char* name;
        ModalKind kind;
        float w, h;
        Rect box;
    };
    // Boxes are centred but start no higher than 24. The playlist box is 460 x 360: (1200 - 460) /
    // 2 = 370 and (756 - 360) / 2 = 198. In 480 x 380 it gives up space to 480 - 40 = 440 by 380 -
    // 40 = 340, and its y of 20 is raised to 24. The confirmation keeps its 400 in a window of
    // 300, so x becomes -50.
    const Case cases[] = {
        {"playlist, roomy", ModalKind::NewPlaylist, 1200, 756, Rect{370, 198, 460, 360}},
        {"playlist, narrow and low", ModalKind::NewPlaylist, 480, 380, Rect{20, 24, 440, 340}},
        {"profile, low", ModalKind::EditProfile, 1200, 300, Rect{370, 24, 460, 260}},
        {"new request", ModalKind::MovieRequest, 1200, 756, Rect{320, 48, 560, 660}},
        {"boost", ModalKind::CoinBoost, 1200, 756, Rect{390, 208, 420, 340}},
        {"confirmation never shrinks", ModalKind::Confirm, 300, 150, Rect{-50, 24, 400, 200}},
        {"update never shrinks", ModalKind::Update, 300, 150, Rect{-80, 24, 460, 320}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormEnv env(c.kind);
        env.width = c.w;
        env.height = c.h;
        env.paint();
        EXPECT_EQ(env.rectOf(r::kDialogBox), c.box);
        EXPECT_TRUE(env.has(r::kDialogClose)) << "form dialogs can always be closed";
        // A click beside the box cancels, one on the box itself does nothing.
        ASSERT_TRUE(env.has(r::kDialogBackdrop));
        // The backdrop covers the whole window, so there is no spot beside the box that a click
        // could fall through.
        EXPECT_EQ(env.rectOf(r::kDialogBackdrop), (Rect{0, 0, c.w, c.h}));
        EXPECT_EQ(env.regionWithId(r::kDialogBackdrop)->action.kind, ActionKind::CancelDialog);
        // The box has a region of its own with no action. Without it a click between the fields
        // would reach the backdrop and cancel the dialog.
        EXPECT_EQ(env.regionWithId(r::kDialogBox)->action.kind, ActionKind::None);
        EXPECT_EQ(env.regionWithId(r::kDialogClose)->action.kind, ActionKind::CancelDialog);
    }
    FormEnv env(ModalKind::NewPlaylist);
    RecordingFields controls;  // after the env: installed in its world
    env.width = 480;
    env.height = 380;
    env.paint();
    // First row: label at box.y + 64, box 20 below.
    EXPECT_EQ(controls.control(fields::kPlaylistTitle)->rect.top, 24 + 64 + 20 + 9);
}

// A short purchase makes the box 70 higher, 500 instead of 430, to hold the note about the missing
// amount.
TEST(FormDialogs, PurchaseSummaryAndShortNote) {
    FormEnv env(ModalKind::VipPurchase);
    // 9.5 - 3.2 = 6.3 is missing, and the note asks for a whole 7, rounded up so that the top-up
    // covers the price. The balance left afterwards is shown as ¥0.00 and not as a negative
    // amount.
    env.plan(9.5, 3.2);
    env.paint();
    EXPECT_EQ(env.rectOf(r::kDialogBox).height, 500);
    for (const char* text :
         {"确认开通 VIP", "请确认以下订单信息", "黄金会员 - 月付", "¥9.50", "¥3.20", "¥0.00",
          "余额不足，还需充值 ¥7，充值成功后将自动开通 VIP", "充值并开通", "取消"}) {
        EXPECT_TRUE(env.drew(text)) << text;
    }
    EXPECT_EQ(env.regionWithId(r::kFormCancel)->action, act(ActionKind::CancelDialog));
    Rect submit = env.rectOf(r::kFormSubmit);
    // The cancel button is 84 wide and 12 to the left of the submit button, which makes the 96.
    EXPECT_EQ(env.rectOf(r::kFormCancel), (Rect{submit.x - 96, submit.y, 84, 36}));

    FormEnv exact(ModalKind::VipPurchase);
    // Exactly on the limit. Writing the sum out gives the same double as balance + 0.001, so the
    // price is not above it, and the purchase counts as covered.
    exact.plan(10 + 0.001, 10);
    exact.paint();
    EXPECT_EQ(exact.rectOf(r::kDialogBox).height, 430)
        << "only a price above balance + 0.001 is short";
    EXPECT_TRUE(exact.drew("确认支付"));
    // The text the note would have if the thousandth were taken as missing and rounded up to a
    // whole ¥1.
    EXPECT_FALSE(exact.drew("余额不足，还需充值 ¥1，充值成功后将自动开通 VIP"));
    EXPECT_TRUE(exact.drew("¥0.00"));
}

// Leading spaces and one sign are accepted, then digits up to the first other character. No digits
// give 0, and a number too large for the type stops at its limit instead of wrapping round.
TEST(FormDialogs, LeadingIntegerOfTheCoinField) {
    struct Case {
        const char* text;
        int32_t want;
    };
    // The typographic minus is three bytes of UTF-8 and not a sign, so the number after it isn't
    // reached. Its literal is split before the 3 because a hex escape takes as many hex digits as
    // follow and would swallow it.
    const Case cases[] = {{" +5x", 5},
                          {"-3", -3},
                          {"\xE2\x88\x92"
                           "3",
                           0},
                          {"", 0},
                          {"abc", 0},
                          {"12 34", 12},
                          {"99999999999", INT_MAX},
                          {"-99999999999", INT_MIN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pages::leadingInteger(c.text), c.want);
    }
}

// dialogPrefill asks for one filling. The paint that does it clears the flag, and later paints
// leave the fields alone; otherwise each repaint would undo the user's typing.
TEST(FormDialogs, TheMovieRequestIsFilledOncePerOpening) {
    FormEnv env(ModalKind::MovieRequest);
    RecordingFields controls;  // after the env: installed in its world
    env.state.minRequestCoins = 5;
    env.state.page.dialogPrefill = true;
    // Text left over from an earlier opening, which the filling has to replace with an empty
    // title.
    env.fields[fields::kRequestTitle] = "上次的";
    env.paint();
    EXPECT_EQ(env.fields[fields::kRequestTitle], "");
    EXPECT_EQ(env.fields[fields::kRequestCoins], "5");
    EXPECT_FALSE(env.state.page.dialogPrefill);
    ASSERT_NE(controls.control(fields::kRequestCoins), nullptr);
    EXPECT_EQ(controls.control(fields::kRequestCoins)->cue, "最低金币见说明");
    EXPECT_TRUE(
        env.drew("金币从账户扣除，越多越优先处理。电视剧季数多需要的金币越多，建议 1 集 1 "
                 "金币。当前金币 0。"));

    env.fields[fields::kRequestTitle] = "用户写的";
    env.paint();
    EXPECT_EQ(env.fields[fields::kRequestTitle], "用户写的") << "the fields belong to the user now";

    FormEnv negative(ModalKind::MovieRequest);
    RecordingFields negativeControls;
    // A negative minimum is treated as none: the field starts at 0 instead of -4, and the hint no
    // longer speaks of a minimum.
    negative.state.minRequestCoins = -4;
    negative.state.page.dialogPrefill = true;
    negative.paint();
    EXPECT_EQ(negative.fields[fields::kRequestCoins], "0");
    ASSERT_NE(negativeControls.control(fields::kRequestCoins), nullptr);
    EXPECT_EQ(negativeControls.control(fields::kRequestCoins)->cue, "金币数量");
}

// With a request id the filling takes its texts from the record in data2, the year turned from a
// number into text. The coin row is left out, and the box is 520 high instead of 660.
TEST(FormDialogs, AnEditedRequestIsFilledFromItsRecordAndSpendsNoCoins) {
    FormEnv env(ModalKind::MovieRequest);
    RecordingFields controls;  // after the env: installed in its world
    env.state.page.requestId = 9;
    env.state.page.dialogPrefill = true;
    env.state.page.data2 = parseJson(
        R"({"id":9,"title":"星际","description":"d","year":2014,"region":"美国","director":"x","actors":"y"})");
    env.paint();
    EXPECT_EQ(env.fields[fields::kRequestTitle], "星际");
    EXPECT_EQ(env.fields[fields::kRequestYear], "2014");
    EXPECT_EQ(env.fields[fields::kRequestActors], "y");
    // Null shows that the control was not created at all, not merely that it is hidden.
    EXPECT_EQ(controls.control(fields::kRequestCoins), nullptr);
    EXPECT_TRUE(env.drew("编辑求片"));
    EXPECT_EQ(env.rectOf(r::kDialogBox).height, 520);
}

// One action serves both ways of choosing coins, told apart by its second number: 1 adds the first
// number to the amount, 0 sets the amount to it.
TEST(FormDialogs, CoinBoostStepperAndPresets) {
    FormEnv env(ModalKind::CoinBoost);
    env.state.page.boostCoins = 2;
    env.state.page.data2 = parseJson(R"({"title":"星际穿越","upvote_count":3})");
    env.paint();
    EXPECT_TRUE(env.drew("星际穿越"));
    // In this dialog the minus step carries the region id that the purchase dialog gives to its
    // cancel button.
    EXPECT_EQ(env.regionWithId(r::kFormCancel)->action, act(ActionKind::SetBoostCoins, -1, 1))
        << "the minus step is there at 2 coins too";
    EXPECT_EQ(env.regionWithId(r::kCoinPlus)->action, act(ActionKind::SetBoostCoins, 1, 1));
    // The box starts at 390 and its content 24 further in. From there each preset begins 8 after
    // the end of the one before, whatever its label makes it measure.
    float x = 390 + 24;
    for (int32_t n : {2, 6, 10, 30}) {
        SCOPED_TRACE(n);
        // The ids are looked up by the number of coins, not by the position in the row.
        const HitRegion* preset = env.regionWithId(r::kCoinPresets[n]);
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(preset->action, act(ActionKind::SetBoostCoins, n, 0));
        EXPECT_EQ(preset->rect.x, x);
        x += preset->rect.width + 8;
        const DrawOp* fill = env.fillAt(preset->rect);
        ASSERT_NE(fill, nullptr);
        // The amount set above is 2, so that preset has the amber tint and the others the plain
        // dark fill.
        EXPECT_EQ(fill->brush.color, n == 2 ? rgb(0xF59E0B, 41) : rgb(0x0F1117));
    }
    const DrawOp* amount = env.canvas.findText("2");
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->size, 22);
}

// The switch has to be reachable apart from the submit button: its action names the option to
// toggle, while the submit keeps its own action.
TEST(FormDialogs, ThePublicSwitchHasItsOwnRegion) {
    FormEnv env(ModalKind::NewPlaylist);
    env.state.page.playlistPublic = false;
    env.paint();
    EXPECT_TRUE(env.drew("公开片单：关"));
    ASSERT_TRUE(env.has(r::kPublicSwitch));
    EXPECT_EQ(env.regionWithId(r::kPublicSwitch)->action,
              Action(ActionKind::ToggleOption, 0, 0, "public"));
    EXPECT_EQ(env.regionWithId(r::kFormSubmit)->action, act(ActionKind::SubmitDialog));
}

TEST(FormDialogs, TheErrorLineSitsUnderTheRows) {
    FormEnv env(ModalKind::ChangePassword);
    env.state.formError = "两次输入的新密码不一致";
    env.paint();
    const DrawOp* line = env.canvas.findText("两次输入的新密码不一致");
    ASSERT_NE(line, nullptr);
    Rect box = env.rectOf(r::kDialogBox);
    // The header takes 64 and each of the three password rows 66, so the line starts 262 below the
    // top of the box. Its 412 is a box of 460 less a margin of 24 on either side.
    EXPECT_EQ(line->rect, (Rect{box.x + 24, box.y + 64 + 3 * 66, 412, 20}));
    EXPECT_EQ(line->brush.color, rgb(0xFF5A5F));
}

// The password flag is what makes a control hide its text, so each field is checked for having it
// or not having it.
TEST(FormDialogs, PasswordFieldsArePlacedAsPasswordFields) {
    struct Case {
        ModalKind kind;
        std::vector<std::pair<std::string, bool>> fields;
    };
    const Case cases[] = {
        {ModalKind::ChangePassword,
         {{fields::kOldPassword, true},
          {fields::kNewPassword, true},
          {fields::kNewPasswordAgain, true}}},
        {ModalKind::EditProfile,
         {{fields::kProfileNickname, false},
          {fields::kProfileEmail, false},
          {fields::kProfileQq, false},
          {fields::kProfileAvatar, false}}},
        {ModalKind::NewPlaylist,
         {{fields::kPlaylistTitle, false}, {fields::kPlaylistDescription, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        FormEnv env(c.kind);
        RecordingFields controls;  // after the env: installed in its world
        env.paint();
        // The same number on both sides, together with the lookup of each name below, leaves no
        // room for an extra control.
        ASSERT_EQ(controls.controls.size(), c.fields.size());
        for (const auto& [name, password] : c.fields) {
            ASSERT_NE(controls.control(name), nullptr) << name;
            EXPECT_EQ(controls.control(name)->password, password) << name;
        }
    }
    FormEnv env(ModalKind::ChangePassword);
    RecordingFields controls;  // after the env: installed in its world
    env.paint();
    EXPECT_EQ(controls.control(fields::kNewPassword)->cue, "至少 6 位");
}

// A field a dialog places under a name of its own, outside the one list of
// names, would be missed by the wipe on a change of account and by every
// test that walks the list.
TEST(FormDialogs, EveryFieldADialogPlacesIsANamedField) {
    struct Case {
        const char* name;
        ModalKind kind;
        // Matters to the login dialog, which is tried in its three modes; the other rows carry a
        // filler.
        LoginMode mode;
    };
    const Case cases[] = {
        {"login", ModalKind::Login, LoginMode::Login},
        {"register", ModalKind::Login, LoginMode::Register},
        {"reset", ModalKind::Login, LoginMode::Reset},
        {"playlist", ModalKind::NewPlaylist, LoginMode::Login},
        {"profile", ModalKind::EditProfile, LoginMode::Login},
        {"password", ModalKind::ChangePassword, LoginMode::Login},
        {"purchase", ModalKind::VipPurchase, LoginMode::Login},
        {"request", ModalKind::MovieRequest, LoginMode::Login},
        {"boost", ModalKind::CoinBoost, LoginMode::Login},
        {"confirm", ModalKind::Confirm, LoginMode::Login},
        {"update", ModalKind::Update, LoginMode::Login},
    };
    // Counts the controls over all cases. Without it the test would pass if no dialog placed a
    // field, since the inner loop would then have nothing to check.
    std::size_t placed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormEnv env(c.kind);
        env.state.loginMode = c.mode;
        // A price of 8 against a balance of 10, so the purchase dialog has a plan to show and
        // enough money for it.
        env.plan(8, 10);
        RecordingFields controls;  // after the env: installed in its world
        env.paint();
        for (const RecordedControl& control : controls.controls) {
            EXPECT_NE(std::find(std::begin(fields::kAllFields), std::end(fields::kAllFields),
                                control.name),
                      std::end(fields::kAllFields))
                << control.name;
        }
        placed += controls.controls.size();
    }
    EXPECT_GT(placed, 0u);
}

}  // namespace
}  // namespace qv::canvastest
