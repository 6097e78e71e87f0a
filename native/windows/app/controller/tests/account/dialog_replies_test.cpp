// Which dialog a reply may still touch: only the one that sent it, while it
// is open; and the change-password dialog keeps no password once closed.
#include <gtest/gtest.h>

#include <string>

#include "native/windows/app/controller/tests/support/controller_env.h"
#include "native/windows/app/shell/model/field_names.h"

namespace qv {
namespace {

using canvas::ActionKind;
using controllertest::ControllerEnv;

// A logged-in user on the movie-requests page with one request, and the VIP
// groups at hand for the purchase dialog.
struct FormsEnv : ControllerEnv {
    FormsEnv() {
        login();
        state.profile = parseJson(R"({"balance":100,"email":"a@b.c"})");
        core.replies["qv_refresh_profile"] =
            R"({"auth":{"token":"t","user_id":7},"profile":{"balance":100,"email":"a@b.c"}})";
        replies["GET /requests"] = ok(R"({"list":[{"id":4,"title":"老电影"}],"total":1})");
        replies["GET /requests/config"] = ok(R"({"min_coin":0})");
        state.route = Route{PageKind::Requests, "", 0};
        state.loadPage();
        settle();
        forget();
    }
};

struct Form {
    const char* name;
    ModalKind kind;
    void (*open)(FormsEnv&);  // opens the dialog and fills it so it can be sent
    const char* request;      // "METHOD /path" it sends
    const char* success;      // the toast of a successful reply
};

const Form kForms[] = {
    {"new playlist", ModalKind::NewPlaylist,
     [](FormsEnv& e) {
         e.act(ActionKind::NewPlaylist);
         e.setField(fields::kPlaylistTitle, "片单");
     },
     "POST /playlists", "片单已创建"},
    {"edit profile", ModalKind::EditProfile, [](FormsEnv& e) { e.act(ActionKind::EditProfile); },
     "PUT /users/me", "资料已更新"},
    {"change password", ModalKind::ChangePassword,
     [](FormsEnv& e) {
         e.act(ActionKind::ChangePassword);
         e.setField(fields::kOldPassword, "oldpass");
         e.setField(fields::kNewPassword, "newpass");
         e.setField(fields::kNewPasswordAgain, "newpass");
     },
     "PUT /users/me/change-password", "密码已修改"},
    {"new request", ModalKind::MovieRequest,
     [](FormsEnv& e) {
         e.act(ActionKind::NewRequest);
         e.setField(fields::kRequestTitle, "片");
         e.setField(fields::kRequestYear, "1990");
         e.setField(fields::kRequestRegion, "港");
     },
     "POST /requests", "求片已提交"},
    {"coin boost", ModalKind::CoinBoost, [](FormsEnv& e) { e.act(ActionKind::BoostRequest, 4); },
     "POST /requests/4/upvote", "已投入 2 金币"},
    {"VIP purchase", ModalKind::VipPurchase,
     [](FormsEnv& e) {
         e.state.page.data1 = parseJson(R"([{"id":3,"name":"黄金会员","priceMonth":30}])");
         e.act(ActionKind::SelectVipPlan, 0);
     },
     "POST /users/purchase-vip", "已开通 黄金会员，时长 月付"},
};

// The user closes the dialog while its request runs and opens the same kind
// of dialog again: the late reply neither closes nor annotates the new one;
// its outcome shows as a toast.
TEST(DialogReplies, AReplyOfAClosedDialogLeavesTheOneOpenNowAlone) {
    for (const Form& form : kForms) {
        for (bool succeeds : {true, false}) {
            SCOPED_TRACE(std::string(form.name) + (succeeds ? ", succeeded" : ", failed"));
            FormsEnv env;
            env.replies[form.request] =
                succeeds ? ControllerEnv::ok("{}") : ControllerEnv::fail(500, "服务繁忙");
            form.open(env);
            env.act(ActionKind::SubmitDialog);
            ASSERT_TRUE(env.state.formBusy);
            env.act(ActionKind::CancelDialog);
            form.open(env);
            ASSERT_EQ(env.state.modal, form.kind);

            env.settle();
            EXPECT_EQ(env.state.modal, form.kind) << "the dialog open now stays open";
            EXPECT_EQ(env.state.formError, "");
            EXPECT_FALSE(env.state.formBusy) << "its own submit works again";
            EXPECT_EQ(env.state.toastText, succeeds ? form.success : "服务繁忙");
            EXPECT_EQ(env.state.toastKind, succeeds ? ToastKind::Success : ToastKind::Error);
        }
    }
}

// While the dialog that sent the form is still open its reply is its own.
TEST(DialogReplies, TheSendingDialogStillGetsItsReply) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        FormsEnv failed;
        failed.replies[form.request] = ControllerEnv::fail(500, "服务繁忙");
        form.open(failed);
        failed.act(ActionKind::SubmitDialog);
        failed.settle();
        EXPECT_EQ(failed.state.modal, form.kind);
        EXPECT_EQ(failed.state.formError, "服务繁忙");

        FormsEnv done;
        done.replies[form.request] = ControllerEnv::ok("{}");
        form.open(done);
        done.act(ActionKind::SubmitDialog);
        done.settle();
        EXPECT_EQ(done.state.modal, ModalKind::None);
        EXPECT_EQ(done.state.toastText, form.success);
    }
}

// A login answered after the dialog was taken away (a page change closes it)
// says its outcome as a toast; the dialog opened later starts clean.
TEST(DialogReplies, ALoginAnsweredAfterItsDialogClosedOnlySaysSo) {
    ControllerEnv env;
    env.core.replies["qv_login"] = R"({"ok":false,"message":"用户名或密码错误"})";
    env.act(ActionKind::ShowLogin);
    env.setField(fields::kLoginUser, "tester");
    env.setField(fields::kLoginPass, "wrong-pass");
    env.act(ActionKind::SubmitDialog);
    env.act(ActionKind::NavItem, 1);
    ASSERT_EQ(env.state.modal, ModalKind::None);
    env.settle();
    EXPECT_EQ(env.state.toastText, "用户名或密码错误");
    EXPECT_EQ(env.state.authError, "");
    env.act(ActionKind::ShowLogin);
    EXPECT_EQ(env.state.authError, "");
}

// Passwords never outlive the dialog they were typed into, however it closed.
TEST(ChangePassword, ThePasswordsAreEmptiedWhenTheDialogCloses) {
    struct Case {
        const char* name;
        void (*close)(FormsEnv&);
    };
    const Case cases[] = {
        {"cancelled", [](FormsEnv& e) { e.act(ActionKind::CancelDialog); }},
        {"closed", [](FormsEnv& e) { e.act(ActionKind::CloseDialog); }},
        {"changed",
         [](FormsEnv& e) {
             e.replies["PUT /users/me/change-password"] = ControllerEnv::ok("{}");
             e.act(ActionKind::SubmitDialog);
             e.settle();
         }},
        {"left for another page, then opened again",
         [](FormsEnv& e) {
             e.act(ActionKind::NavItem, 0);
             e.settle();
             e.act(ActionKind::ChangePassword);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormsEnv env;
        env.act(ActionKind::ChangePassword);
        env.setField(fields::kOldPassword, "oldpass");
        env.setField(fields::kNewPassword, "newpass");
        env.setField(fields::kNewPasswordAgain, "newpass");
        c.close(env);
        for (const char* name :
             {fields::kOldPassword, fields::kNewPassword, fields::kNewPasswordAgain}) {
            EXPECT_EQ(env.field(name), "") << name;
        }
    }
}

}  // namespace
}  // namespace qv
