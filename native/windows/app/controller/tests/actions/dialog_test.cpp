// Opening and submitting the form dialogs: checks and their messages, the
// requests, the replies, one submission at a time, and dialogs under a reload.
#include <gtest/gtest.h>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/controller/tests/support/controller_env.h"
#include "native/windows/app/controller/tests/support/fake_player.h"
#include "native/windows/app/shell/model/field_names.h"

namespace qv {
namespace {

using canvas::ActionKind;
using controllertest::ControllerEnv;
using Lines = std::vector<std::string>;

// One request with id 4, the id the edit, boost and delete cases act on. Its director and actors
// are filled in so that a test can tell stored request data from what the form fields hold.
const char* kRequestList = R"({"list":[{"id":4,"title":"老电影","upvoteCount":9,"year":"1990",)"
                           R"("region":"港","director":"某","actors":"甲"}],"total":1})";

// A logged-in user on the movie-requests page with one request listed.
struct RequestsEnv : ControllerEnv {
    // The replies are registered before loadPage so the load finds them. settle lets it finish,
    // which brings the minimum of 3 coins into the state. forget then drops the page's own GETs,
    // so sent() in a test starts with what the test itself caused.
    RequestsEnv() {
        login();
        replies["GET /requests"] = ok(kRequestList);
        replies["GET /requests/config"] = ok(R"({"min_coin":3})");
        state.route = Route{PageKind::Requests, "", 0};
        state.loadPage();
        settle();
        forget();
    }
    // Takes the coins as raw text, so tests can pass input that is no clean number. Description,
    // director and actors are not touched, which is why the bodies expected below carry them
    // empty.
    void fillRequest(const char* title, const char* year, const char* region, const char* coin) {
        setField(fields::kRequestTitle, title);
        setField(fields::kRequestYear, year);
        setField(fields::kRequestRegion, region);
        setField(fields::kRequestCoins, coin);
    }
};

// Each refused form must leave its dialog open with the message and send nothing. The first
// failing check decides the message, so each case spoils one thing and keeps the fields checked
// with it valid.
TEST(Dialogs, FormChecksStopBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        ModalKind modal;
        std::map<std::string, std::string> fields;
        const char* error;
    };
    // The minimum of 6 for a new password counts UTF-8 bytes: "abcde" has 5 and is refused, while
    // "密码" is two characters of 3 bytes each, passes, and so reaches the comparison with the
    // repetition. That comparison doesn't trim, so one trailing space makes the two differ.
    // Titles, by contrast, count as missing when they hold only spaces.
    const Case cases[] = {
        {"playlist without a name",
         ModalKind::NewPlaylist,
         {{fields::kPlaylistTitle, "  "}},
         "请填写片单名称"},
        {"no current password",
         ModalKind::ChangePassword,
         {{fields::kOldPassword, ""},
          {fields::kNewPassword, "secret1"},
          {fields::kNewPasswordAgain, "secret1"}},
         "请填写当前密码，新密码至少 6 位"},
        {"five ASCII characters",
         ModalKind::ChangePassword,
         {{fields::kOldPassword, "x"},
          {fields::kNewPassword, "abcde"},
          {fields::kNewPasswordAgain, "abcde"}},
         "请填写当前密码，新密码至少 6 位"},
        {"repetition differs",
         ModalKind::ChangePassword,
         {{fields::kOldPassword, "x"},
          {fields::kNewPassword, "密码"},
          {fields::kNewPasswordAgain, "密码 "}},
         "两次输入的新密码不一致"},
        {"request without a title",
         ModalKind::MovieRequest,
         {{fields::kRequestTitle, " "},
          {fields::kRequestYear, "1990"},
          {fields::kRequestRegion, "港"}},
         "请填写影片名称"},
        {"request without a region",
         ModalKind::MovieRequest,
         {{fields::kRequestTitle, "片"},
          {fields::kRequestYear, "1990"},
          {fields::kRequestRegion, ""}},
         "请填写年份和地区"},
        {"too few coins",
         ModalKind::MovieRequest,
         {{fields::kRequestTitle, "片"},
          {fields::kRequestYear, "1990"},
          {fields::kRequestRegion, "港"},
          {fields::kRequestCoins, "2"}},
         "金币不能少于 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestsEnv env;
        // Set directly instead of through the opening action, so that the case's own fields are
        // the only input the check sees.
        env.state.modal = c.modal;
        for (const auto& [name, text] : c.fields) env.setField(name, text);
        env.act(ActionKind::SubmitDialog);
        // Lets queued work run before sent() is read; a request that slipped past the check would
        // show up here.
        env.settle();
        EXPECT_EQ(env.state.formError, c.error);
        EXPECT_EQ(env.state.modal, c.modal);
        EXPECT_TRUE(env.sent().empty());
    }
}

// Runs each dialog from opening to a successful reply and compares the request line as a whole:
// method, path, an optional query after "?", and the body with its keys in alphabetical order.
TEST(Dialogs, SubmissionsAndTheirReplies) {
    struct Case {
        const char* name;
        // Opens the dialog and fills it to the point where it can be submitted.
        void (*open)(RequestsEnv&);
        const char* request;  // the line sent
        const char* replyKey;
        const char* toast;
    };
    // Names and titles are trimmed before sending, but passwords go out exactly as typed: " old "
    // keeps both spaces. The coins are read up to the first non-digit, so "5abc" sends 5.
    const Case cases[] = {
        {"new playlist",
         [](RequestsEnv& e) {
             e.act(ActionKind::NewPlaylist);
             e.setField(fields::kPlaylistTitle, " 我的片单 ");
             e.setField(fields::kPlaylistDescription, "描述");
             // Flips the option once, and the body then has is_public 0: a new playlist starts out
             // public.
             e.act(ActionKind::ToggleOption, 0, 0, "public");
         },
         R"(POST /playlists {"description":"描述","is_public":0,"title":"我的片单"})",
         "POST /playlists", "片单已创建"},
        {"edit profile",
         [](RequestsEnv& e) {
             // Replaced before the dialog opens, because opening copies the profile into the
             // fields. Only the nickname is edited afterwards; the other values must come back
             // unchanged in the PUT.
             e.state.profile =
                 parseJson(R"({"nickname":"旧","email":"a@b.c","qq":"1","avatar":""})");
             e.act(ActionKind::EditProfile);
             e.setField(fields::kProfileNickname, " 新 ");
         },
         R"(PUT /users/me {"avatar":"","email":"a@b.c","nickname":"新","qq":"1"})", "PUT /users/me",
         "资料已更新"},
        {"change password",
         [](RequestsEnv& e) {
             e.act(ActionKind::ChangePassword);
             e.setField(fields::kOldPassword, " old ");
             e.setField(fields::kNewPassword, "密码");
             e.setField(fields::kNewPasswordAgain, "密码");
         },
         R"(PUT /users/me/change-password {"new_password":"密码","old_password":" old "})",
         "PUT /users/me/change-password", "密码已修改"},
        {"new request",
         [](RequestsEnv& e) {
             e.act(ActionKind::NewRequest);
             e.fillRequest(" 片 ", "1990", "港", "5abc");
         },
         R"(POST /requests {"actors":"","coin_cost":5,"description":"","director":"","region":"港","title":"片","year":"1990"})",
         "POST /requests", "求片已提交"},
        {"edited request",
         [](RequestsEnv& e) {
             e.act(ActionKind::EditRequest, 4);
             // The 99 coins must not appear in the PUT: an edit sends no coin_cost. Director and
             // actors go out empty although the listed request has both, since the body is built
             // from the fields and this case never fills those two.
             e.fillRequest("老电影", "1990", "港", "99");
         },
         R"(PUT /requests ?{"id":"4"} {"actors":"","description":"","director":"","region":"港","title":"老电影","year":"1990"})",
         "PUT /requests", "求片已更新"},
        {"coin boost",
         [](RequestsEnv& e) {
             e.act(ActionKind::BoostRequest, 4);
             // Without a second argument the amount is absolute: 10 replaces the starting 2 and
             // isn't added to it.
             e.act(ActionKind::SetBoostCoins, 10);
         },
         R"(POST /requests/4/upvote {"coin":10})", "POST /requests/4/upvote", "已投入 10 金币"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestsEnv env;
        c.open(env);
        env.replies[c.replyKey] = ControllerEnv::ok("{}");
        env.act(ActionKind::SubmitDialog);
        env.settle();
        Lines sent = env.sentLines();
        ASSERT_FALSE(sent.empty());
        // Only the first line is compared, as a successful reply may be followed by GETs that
        // reload the page.
        EXPECT_EQ(sent[0], c.request);
        EXPECT_EQ(env.state.modal, ModalKind::None);
        EXPECT_EQ(env.state.toastText, c.toast);
        EXPECT_FALSE(env.state.formBusy);
    }
}

// After a refusal by the server the user can correct the form and send it again: the dialog, the
// typed text and the server's message stay, and the busy flag is cleared. 3 coins just meet the
// minimum, so the local check lets the form through.
TEST(Dialogs, AFailedReplyKeepsTheDialogWithItsMessage) {
    RequestsEnv env;
    env.act(ActionKind::NewRequest);
    env.fillRequest("片", "1990", "港", "3");
    env.replies["POST /requests"] = ControllerEnv::fail(400, "金币不足");
    env.act(ActionKind::SubmitDialog);
    env.settle();
    EXPECT_EQ(env.state.modal, ModalKind::MovieRequest);
    EXPECT_EQ(env.state.formError, "金币不足");
    EXPECT_EQ(env.field(fields::kRequestTitle), "片");
    EXPECT_FALSE(env.state.formBusy);
}

// formBusy is set within the submit action itself, before any reply is handled, and submits
// arriving while it is set are dropped.
TEST(Dialogs, NoFormIsSubmittedTwiceWhileItsRequestRuns) {
    struct Case {
        const char* name;
        void (*open)(RequestsEnv&);
        const char* path;
    };
    // Each form is filled validly; one stopped by its checks would never become busy and would
    // prove nothing here.
    const Case cases[] = {
        {"coin boost", [](RequestsEnv& e) { e.act(ActionKind::BoostRequest, 4); },
         "/requests/4/upvote"},
        {"new request",
         [](RequestsEnv& e) {
             e.act(ActionKind::NewRequest);
             e.fillRequest("片", "1990", "港", "3");
         },
         "/requests"},
        {"new playlist",
         [](RequestsEnv& e) {
             e.act(ActionKind::NewPlaylist);
             e.setField(fields::kPlaylistTitle, "片单");
         },
         "/playlists"},
        {"profile", [](RequestsEnv& e) { e.act(ActionKind::EditProfile); }, "/users/me"},
        {"password",
         [](RequestsEnv& e) {
             e.act(ActionKind::ChangePassword);
             e.setField(fields::kOldPassword, "x");
             e.setField(fields::kNewPassword, "secret1");
             e.setField(fields::kNewPasswordAgain, "secret1");
         },
         "/users/me/change-password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestsEnv env;
        c.open(env);
        env.act(ActionKind::SubmitDialog);
        EXPECT_TRUE(env.state.formBusy);
        env.act(ActionKind::SubmitDialog);  // double click
        env.act(ActionKind::SubmitDialog);  // Enter
        env.settle();
        int sends = 0;
        // GETs are left out because a reload can use the same path as the submission, as with
        // /requests. The comparison adds 1 for each match.
        for (const auto& s : env.sent()) sends += s.path == c.path && s.method != "GET";
        EXPECT_EQ(sends, 1);
        EXPECT_FALSE(env.state.formBusy) << "the reply frees the form";
    }
}

// Typed amounts are limited to 0 through 2147483647 first and compared with the minimum
// afterwards. "-5" thus becomes 0, which is sent when the minimum is 0 and refused when it is 1.
TEST(Dialogs, CoinAmountsAreNeverNegativeOrBeyondTheRange) {
    struct Case {
        const char* coin;
        int32_t minimum;
        const char* sent;  // coin_cost as written, or null when refused
    };
    // Leading spaces and a plus sign are accepted, and twenty digits end at the nearest limit
    // instead of wrapping around.
    const Case cases[] = {
        {"-5", 0, "0"},
        {"", 0, "0"},
        {"  +7", 0, "7"},
        {"99999999999999999999", 0, "2147483647"},
        {"-99999999999999999999", 0, "0"},
        {"-5", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coin);
        RequestsEnv env;
        env.act(ActionKind::NewRequest);
        // Overrides the 3 loaded by the fixture, so it has to come after the environment is built
        // and before the submit.
        env.state.minRequestCoins = c.minimum;
        env.fillRequest("片", "1990", "港", c.coin);
        env.act(ActionKind::SubmitDialog);
        env.settle();
        if (!c.sent) {
            EXPECT_TRUE(env.sent().empty());
            continue;
        }
        ASSERT_FALSE(env.sent().empty());
        // Compared as JSON text, which also proves that coin_cost is sent as a number: a string
        // would keep its quotes.
        EXPECT_EQ(parseJson(env.sent()[0].body).member("coin_cost").toJson(), c.sent);
    }
}

// A second argument of 1 makes the first a step, 0 makes it the new amount. From 5, a step of -4
// gives 1, raised to 2; a step of 1 gives 6; a set to 0 gives 2. A step of 5 from 2147483647 stays
// there, so the sum must not overflow on the way.
TEST(Dialogs, BoostCoinsNeverGoBelowTwoNorWrap) {
    struct Case {
        int32_t start, arg1, arg2, want;
    };
    const Case cases[] = {
        {5, -4, 1, 2}, {5, 0, 0, 2}, {5, 6, 0, 6}, {5, 1, 1, 6}, {2147483647, 5, 1, 2147483647},
    };
    for (const Case& c : cases) {
        RequestsEnv env;
        env.state.page.boostCoins = c.start;
        env.act(ActionKind::SetBoostCoins, c.arg1, c.arg2);
        EXPECT_EQ(env.state.page.boostCoins, c.want);
    }
}

TEST(Dialogs, AReloadUnderAnOpenDialogKeepsWhatItActsOn) {
    // An edit stays an edit: a late reload of the same page keeps its request.
    RequestsEnv env;
    env.act(ActionKind::EditRequest, 4);
    env.fillRequest("老电影", "1990", "港", "50");
    // The load runs while the edit dialog is open. Losing the request's id here would turn the
    // submit into a POST of a new request.
    controller::reloadKeepingState(env.state);
    env.settle();
    // Drops the GETs of the reload, so that sent()[0] is the submission.
    env.forget();
    env.act(ActionKind::SubmitDialog);
    env.settle();
    ASSERT_FALSE(env.sent().empty());
    EXPECT_EQ(env.sent()[0].method, "PUT");
    EXPECT_EQ(env.sent()[0].query, R"({"id":"4"})");

    // A boost after a reload still goes to its request.
    RequestsEnv boost;
    boost.act(ActionKind::BoostRequest, 4);
    boost.act(ActionKind::SetBoostCoins, 6);
    // A plain loadPage this time, not the state-keeping reload. The chosen amount has to survive
    // as well: 6 is expected, not the 2 a boost dialog starts with.
    boost.state.loadPage();
    boost.settle();
    boost.forget();
    boost.act(ActionKind::SubmitDialog);
    boost.settle();
    ASSERT_FALSE(boost.sent().empty());
    EXPECT_EQ(boost.sentLines()[0], R"(POST /requests/4/upvote {"coin":6})");
}

// A dialog belongs to the page it was opened on. A load for a different route closes it at once,
// before any reply arrives, and a submit that comes later finds nothing to send.
TEST(Dialogs, ADialogWhosePageIsGoneIsClosedByTheLoad) {
    RequestsEnv env;
    env.act(ActionKind::EditRequest, 4);
    env.state.route = Route{PageKind::Home, "", 0};  // Alt+Left, say
    env.state.loadPage();
    EXPECT_EQ(env.state.modal, ModalKind::None);
    env.settle();
    env.forget();
    env.act(ActionKind::SubmitDialog);
    env.settle();
    EXPECT_TRUE(env.sent().empty());

    // The confirmation of deleting playlist 8 never deletes what another page shows.
    ControllerEnv pl;
    pl.state.route = Route{PageKind::PlaylistDetail, "", 8};
    pl.state.loadPage();
    pl.act(ActionKind::DeletePlaylist);
    // The route's id is now 123 instead of 8. A confirmation that took its target from the current
    // route at submit time would delete the wrong thing.
    pl.state.route = Route{PageKind::Detail, "", 123};
    pl.state.loadPage();
    pl.settle();
    pl.forget();
    pl.act(ActionKind::SubmitDialog);
    pl.settle();
    EXPECT_TRUE(pl.sent().empty());
}

// A confirmation closes as soon as it is submitted, without waiting for the reply. The complete
// list of requests is compared, so the order counts: first the DELETE, then the reload.
TEST(Dialogs, ConfirmationsAndCancel) {
    struct Case {
        const char* name;
        void (*open)(RequestsEnv&);
        Lines want;
        const char* toast;
        Route routeAfter;
    };
    // Deleting a request reloads the list the user is already on; deleting a playlist leaves its
    // detail page, now without a subject, for the playlists page. The last case opens a
    // confirmation with no action behind it, which must just close.
    const Case cases[] = {
        {"delete request",
         [](RequestsEnv& e) { e.act(ActionKind::DeleteRequest, 4); },
         {R"(DELETE /requests ?{"id":"4"})",
          R"(GET /requests ?{"order":"desc","order_by":"create_time","page":"1","per_page":"18"})",
          "GET /requests/config"},
         "已删除",
         Route{PageKind::Requests, "", 0}},
        {"delete playlist",
         [](RequestsEnv& e) {
             e.state.route = Route{PageKind::PlaylistDetail, "", 8};
             e.state.loadPage();
             e.settle();
             // Keeps the detail page's own GETs out of the exact comparison below.
             e.forget();
             e.act(ActionKind::DeletePlaylist);
         },
         {"DELETE /playlists/8", R"(GET /playlists ?{"page":"1","per_page":"24"})"},
         "已删除",
         Route{PageKind::Playlists, "", 0}},
        {"unset confirmation does nothing",
         [](RequestsEnv& e) { e.state.modal = ModalKind::Confirm; },
         {},
         "",
         Route{PageKind::Requests, "", 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestsEnv env;
        env.replies["DELETE /requests"] = ControllerEnv::ok("{}");
        env.replies["DELETE /playlists/8"] = ControllerEnv::ok("{}");
        c.open(env);
        EXPECT_EQ(env.state.modal, ModalKind::Confirm);
        env.act(ActionKind::SubmitDialog);
        EXPECT_EQ(env.state.modal, ModalKind::None);
        env.settle();
        EXPECT_EQ(env.sentLines(), c.want);
        EXPECT_EQ(env.state.toastText, c.toast);
        EXPECT_EQ(env.state.route, c.routeAfter);
        // Guards the case without an action: it must not fall through to another confirmation's
        // effect, such as resetting the settings.
        EXPECT_TRUE(env.core.callsOf("qv_reset_settings").empty());
    }
    RequestsEnv env;
    env.act(ActionKind::DeleteRequest, 4);
    // Cancelling closes the dialog but does not wipe unrelated text fields.
    env.setField(fields::kLoginUser, "kept");
    env.act(ActionKind::CancelDialog);
    EXPECT_EQ(env.state.modal, ModalKind::None);
    EXPECT_EQ(env.field(fields::kLoginUser), "kept");
}

// The reset goes through the core library instead of an HTTP request. Its reply decides the toast:
// the restored settings mean success, while a reply with ok false shows the message it carries.
TEST(Dialogs, RestoringTheDefaultsIsAnnouncedOnlyWhenItWorked) {
    struct Case {
        const char* reply;
        const char* toast;
        ToastKind kind;
    };
    const Case cases[] = {
        {R"({"hardware_decode":true,"danmaku_opacity":80})", "已恢复默认", ToastKind::Success},
        {R"({"ok":false,"message":"保存失败"})", "保存失败", ToastKind::Error},
        {"", "恢复默认失败", ToastKind::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        ControllerEnv env;
        env.state.settings = parseJson(R"({"hardware_decode":false})");
        env.core.replies["qv_reset_settings"] = c.reply;
        // Only opens the confirmation; the submit below is what carries out the reset.
        env.act(ActionKind::ResetSettings);
        EXPECT_EQ(env.state.page.confirmText, "恢复全部默认设置？");
        env.act(ActionKind::SubmitDialog);
        env.settle();
        EXPECT_EQ(env.core.callsOf("qv_reset_settings").size(), 1u);
        EXPECT_EQ(env.state.toastText, c.toast);
        EXPECT_EQ(env.state.toastKind, c.kind);
        // The player is told to apply the danmaku settings only after a successful reset. The
        // whole call list is compared, so a failed one must not reach the player at all.
        bool applied = c.kind == ToastKind::Success;
        EXPECT_EQ(controllertest::playerCalls(),
                  applied ? std::vector<std::string>{"applyDanmakuSettings"}
                          : std::vector<std::string>{});
    }
}

// Opens the dialogs one over another in a single environment, to show that each replaces what the
// previous one left in the page state.
TEST(Dialogs, OpeningTheRequestDialogs) {
    RequestsEnv env;
    env.act(ActionKind::BoostRequest, 4);
    EXPECT_EQ(env.state.modal, ModalKind::CoinBoost);
    EXPECT_EQ(env.state.page.boostCoins, 2);
    // The boost dialog keeps just the title and the vote count, the latter renamed from the list's
    // upvoteCount.
    EXPECT_EQ(env.state.page.data2.toJson(), R"({"title":"老电影","upvote_count":9})");

    env.act(ActionKind::EditRequest, 99);  // not listed: nothing
    EXPECT_EQ(env.state.modal, ModalKind::CoinBoost);
    env.act(ActionKind::EditRequest, 4);
    EXPECT_EQ(env.state.modal, ModalKind::MovieRequest);
    // Opening an edit stores the request in data2 and marks it as still to be copied into the
    // fields.
    EXPECT_TRUE(env.state.page.dialogPrefill);
    EXPECT_EQ(env.state.page.data2.member("director").asString(), "某");

    // Follows an edit on purpose: the id and data of request 4 must be cleared, or the new request
    // would be taken for an edit of it.
    env.act(ActionKind::NewRequest);
    EXPECT_EQ(env.state.page.requestId, 0);
    EXPECT_TRUE(env.state.page.data2.isNull());

    ControllerEnv out;
    out.act(ActionKind::NewRequest);
    EXPECT_EQ(out.state.modal, ModalKind::Login) << "a new request needs a login";
}

TEST(Dialogs, TheProfileDialogIsFilledEvenBeforeItsFieldsWerePainted) {
    ControllerEnv env;
    // Removes the text fields, so opening the dialog has to create them itself for the profile's
    // values to have somewhere to go.
    canvas::releaseTextFields();  // no field exists yet
    env.state.profile = parseJson(R"({"nickname":"昵称","email":"a@b.c","qq":"","avatar":"u"})");
    env.act(ActionKind::EditProfile);
    EXPECT_EQ(env.state.modal, ModalKind::EditProfile);
    EXPECT_EQ(env.field(fields::kProfileNickname), "昵称");
    EXPECT_EQ(env.field(fields::kProfileEmail), "a@b.c");
    EXPECT_EQ(env.field(fields::kProfileAvatar), "u");
}

TEST(Dialogs, ACreatedPlaylistShowsTheOwnTabOnThePlaylistsPage) {
    ControllerEnv env;
    env.login();
    env.state.route = Route{PageKind::Playlists, "", 0};
    // Starts on page 3 so the expected page 1 shows that creating a playlist goes back to the
    // first page as well as switching tabs.
    env.state.page.pageNumber = 3;
    env.replies["POST /playlists"] = ControllerEnv::ok("{}");
    env.act(ActionKind::NewPlaylist);
    env.setField(fields::kPlaylistTitle, "片单");
    env.act(ActionKind::SubmitDialog);
    env.settle();
    EXPECT_EQ(env.state.page.tab, "my");
    // The last line is checked, since the list is loaded again only after the POST has succeeded.
    EXPECT_EQ(env.sentLines().back(), R"(GET /playlists/my ?{"page":"1","per_page":"24"})");
}

}  // namespace
}  // namespace qv
