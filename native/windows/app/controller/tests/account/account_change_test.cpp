// What a change of account leaves of the user before: nothing. Every reply
// the service makes for the first user carries the mark "甲"; after the
// change neither the state, nor the named fields, nor the response cache, nor
// what the page and its dialog paint may hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/recording_canvas.h"
#include "native/windows/app/controller/tests/support/controller_env.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/model/field_names.h"

namespace qv {
namespace {

using canvas::ActionKind;
using controllertest::ControllerEnv;

constexpr const char* kFirst = "甲";

const char* kFirstAuth =
    R"({"token":"ta","user_id":7,"username":"jia","nickname":"甲","avatar":"https://img.example/甲.png"})";
const char* kFirstProfile =
    R"({"nickname":"甲","email":"jia@example.com","qq":"甲10001","avatar":"https://img.example/甲.png","balance":12.5,"coin":"9"})";
const char* kOtherAuth = R"({"token":"tb","user_id":8,"username":"yi","nickname":"乙"})";
const char* kNobody = R"({"token":"","user_id":0})";

// The requests whose replies belong to the user who sent them.
struct PerUser {
    const char* request;
    const char* firstData;  // what the service answers the first user
};
const PerUser kPerUser[] = {
    {"GET /watch-time/recent", R"({"list":[{"vod_id":5,"title":"甲看过的片"}]})"},
    {"GET /favorites/check/5", R"({"is_favorite":true})"},
    {"GET /votes/check", R"({"vote_type":"like"})"},
    {"GET /ratings/vod/5/my-rating", R"({"rating":8})"},
    {"POST /watch-time/batch-progress", R"({"5":{"1":{"position":30,"update_time":"t"}}})"},
    {"GET /playlists/my", R"({"list":[{"id":1,"title":"甲的片单","user_id":7}],"total":1})"},
    {"GET /requests/my", R"({"list":[{"id":2,"title":"甲的求片","user_id":7}],"total":1})"},
    {"GET /users/me/profile-stats", R"({"watch_hours":3,"favorite_count":2,"owner":"甲"})"},
    {"GET /users/me/recent-activities",
     R"({"list":[{"type":"rating","title":"甲评过的片","vod_id":5,"extra":8}]})"},
    {"GET /orders/my", R"({"list":[{"order_id":"甲-订单-1","amount":30,"status":1}]})"},
    {"POST /payment/recharge", R"({"orderId":"R-甲-1","payLink":"https://pay.example/r1"})"},
    {"DELETE /watch-time", "{}"},
};

enum class Change { Logout, RefusedRequest, ExpiredSession, OtherLogin };

enum class Final { Home, Detail, MyPlaylists, MyRequests, Account, Recharge };

struct AccountEnv : ControllerEnv {
    AccountEnv() {
        state.auth = parseJson(kFirstAuth);
        core.replies["qv_auth"] = kFirstAuth;
        core.replies["qv_refresh_profile"] =
            std::string(R"({"auth":)") + kFirstAuth + R"(,"profile":)" + kFirstProfile + "}";
        core.replies["qv_logout"] = R"({"ok":true})";
        for (const PerUser& p : kPerUser) replies[p.request] = ok(p.firstData);
        replies["GET /home"] = ok(R"({"sections":[]})");
        replies["GET /movie/5"] = ok(R"({"vod_info":{"vod_id":5,"title":"公开的片"}})");
        replies["GET /movie/5/comments"] = ok(R"({"list":[],"total":0})");
        replies["GET /playlists"] = ok(R"({"list":[{"id":9,"title":"公开片单"}],"total":1})");
        replies["GET /requests"] = ok(R"({"list":[{"id":8,"title":"公开求片"}],"total":1})");
        replies["GET /requests/config"] = ok(R"({"min_coin":0})");
        replies["GET /user-groups"] = ok(R"([{"id":3,"name":"黄金会员","priceMonth":30}])");
        replies["GET /site/info"] = ok("{}");
        state.loadPage();
        settle();
    }

    // The first user goes everywhere a user has something of their own, and
    // ends on the page given.
    void useEveryPage(Final final) {
        act(ActionKind::NavItem, 11);  // account page
        settle();
        act(ActionKind::NavItem, 12);  // VIP centre: the plan is short of the balance
        settle();
        act(ActionKind::SelectVipPlan, 0);
        act(ActionKind::SubmitDialog);  // to the recharge page in pay-short mode
        settle();
        RechargeChoices choices = state.rechargeAmounts();
        act(canvas::Action(ActionKind::Pay, choices.selected, choices.shortfall, "alipay"));
        settle();
        setField(fields::kComment, "甲的评论");
        setField(fields::kProfileNickname, "甲");
        setField(fields::kOldPassword, "甲的密码");
        setField(fields::kRequestTitle, "甲的求片");
        setField(fields::kPlaylistTitle, "甲的片单");
        switch (final) {
            case Final::Home:
                act(ActionKind::NavItem, 0);
                break;
            case Final::Detail:
                act(ActionKind::OpenVideo, 5);
                break;
            case Final::MyPlaylists:
                act(ActionKind::NavItem, 6);
                settle();
                act(ActionKind::PlaylistsTab, 0, 0, "my");
                break;
            case Final::MyRequests:
                act(ActionKind::NavItem, 7);
                settle();
                act(ActionKind::ToggleMyRequests);
                break;
            case Final::Account:
                act(ActionKind::NavItem, 11);
                break;
            case Final::Recharge:
                break;
        }
        settle();
    }

    // The service as the next one to use the app sees it.
    void serve(Change change) {
        if (change == Change::OtherLogin) {
            core.replies["qv_auth"] = kOtherAuth;
            core.replies["qv_login"] = std::string(R"({"ok":true,"auth":)") + kOtherAuth + "}";
            core.replies["qv_refresh_profile"] = std::string(R"({"auth":)") + kOtherAuth +
                                                 R"(,"profile":{"nickname":"乙","balance":3}})";
            for (const PerUser& p : kPerUser) replies[p.request] = ok(R"({"owner":"乙"})");
            return;
        }
        core.replies["qv_auth"] = kNobody;
        core.replies["qv_refresh_profile"] =
            std::string(R"({"auth":)") + kNobody + R"(,"profile":null})";
        for (const PerUser& p : kPerUser) replies[p.request] = fail(401, "未登录");
    }

    void changeAccount(Change change) {
        serve(change);
        switch (change) {
            case Change::Logout:
                act(ActionKind::Logout);
                break;
            case Change::RefusedRequest:
                act(ActionKind::DeleteHistory, 5, 1);
                break;
            case Change::ExpiredSession:
                core.replies["qv_refresh_profile"] =
                    std::string(R"({"auth":)") + kNobody + R"(,"expired":true,"profile":null})";
                state.reloadProfile({});
                break;
            case Change::OtherLogin:
                act(ActionKind::ShowLogin);
                setField(fields::kLoginUser, "yi");
                setField(fields::kLoginPass, "secret2");
                act(ActionKind::SubmitDialog);
                break;
        }
        settle();
    }

    // What the current page and the layers over it paint.
    std::vector<std::string> painted() {
        canvas::RecordingCanvas recording;
        canvas::PagePainter painter(recording, state);
        painter.setContentArea(canvas::Rect{200, 56, 1000, 700}, 0);
        painter.viewHeight = 4000;
        pages::paintPage(painter);
        pages::paintModalAndToast(painter, 1200, 756);
        std::vector<std::string> out;
        for (const canvas::DrawOp* op : recording.texts()) out.push_back(op->text);
        return out;
    }

    // Every place the app keeps or shows something of an account, as text.
    std::string everything() {
        std::string all = state.auth.toJson() + state.profile.toJson() + state.page.data1.toJson() +
                          state.page.data2.toJson() + state.page.data3.toJson() +
                          state.page.orderId + state.payShortGroupName +
                          state.payShortDurationName + state.displayName() + state.avatarUrl() +
                          state.toastText + state.formError;
        for (std::string_view name : fields::kAllFields) all += field(std::string(name));
        state.responseCache.forEach([&all](const std::string& key, const CacheEntry& entry) {
            all += key + entry.data.toJson();
        });
        for (const std::string& text : painted()) all += text;
        return all;
    }
};

const char* nameOf(Change c) {
    switch (c) {
        case Change::Logout:
            return "logout";
        case Change::RefusedRequest:
            return "a request refused with 401";
        case Change::ExpiredSession:
            return "an expired session found by the refresh";
        case Change::OtherLogin:
            return "a login as another user";
    }
    return "";
}

const char* nameOf(Final f) {
    switch (f) {
        case Final::Home:
            return "home";
        case Final::Detail:
            return "a title";
        case Final::MyPlaylists:
            return "own playlists";
        case Final::MyRequests:
            return "own movie requests";
        case Final::Account:
            return "the account page";
        case Final::Recharge:
            return "the recharge page";
    }
    return "";
}

TEST(AccountChange, NothingOfThePreviousUserIsLeftAnywhere) {
    for (Change change :
         {Change::Logout, Change::RefusedRequest, Change::ExpiredSession, Change::OtherLogin}) {
        for (Final final : {Final::Home, Final::Detail, Final::MyPlaylists, Final::MyRequests,
                            Final::Account, Final::Recharge}) {
            SCOPED_TRACE(std::string(nameOf(change)) + " on " + nameOf(final));
            AccountEnv env;
            env.useEveryPage(final);
            // The first user's world is really there before the change.
            ASSERT_NE(env.everything().find(kFirst), std::string::npos);
            ASSERT_FALSE(env.state.page.orderId.empty());
            ASSERT_TRUE(env.state.payShort);

            env.changeAccount(change);

            std::string all = env.everything();
            EXPECT_EQ(all.find(kFirst), std::string::npos) << all;
            EXPECT_FALSE(env.state.payShort);
            EXPECT_EQ(env.state.paymentState, 0);
            EXPECT_FALSE(env.state.page.isFavorite);
            EXPECT_EQ(env.state.page.myVote, "");
            EXPECT_EQ(env.state.page.myRating, 0);
            EXPECT_EQ(env.state.page.resumeEpisode, 0);
            EXPECT_EQ(env.state.page.tab, "all");
            EXPECT_FALSE(env.state.page.mineOnly);
            for (const std::string& text : env.painted()) {
                EXPECT_NE(text, "我已完成支付") << "the order of the user before";
                EXPECT_EQ(text.find("后将自动开通"), std::string::npos) << "their pay-short plan";
            }
            bool other = change == Change::OtherLogin;
            EXPECT_EQ(env.state.isLoggedIn(), other) << "the header shows who is logged in";
            EXPECT_EQ(env.state.displayName(), other ? "乙" : "未登录");
            if (change == Change::RefusedRequest || change == Change::ExpiredSession) {
                EXPECT_EQ(env.state.modal, ModalKind::Login);
            }
            EXPECT_EQ(env.core.outstanding(), 0u);
        }
    }
}

// A refused login on an action, not only on a page load, ends the login in
// the app as the core has ended it.
TEST(AccountChange, AnActionRefusedWith401LogsTheAppOut) {
    AccountEnv env;
    env.act(ActionKind::OpenVideo, 5);
    env.settle();
    ASSERT_TRUE(env.state.page.isFavorite);
    env.core.replies["qv_auth"] = kNobody;
    env.replies["DELETE /favorites/5"] = ControllerEnv::fail(401, "未登录");
    env.act(ActionKind::ToggleFavorite);
    env.settle();
    EXPECT_FALSE(env.state.isLoggedIn());
    EXPECT_TRUE(env.state.profile.isNull());
    EXPECT_FALSE(env.state.page.isFavorite) << "the page was loaded again for nobody";
    EXPECT_EQ(env.state.modal, ModalKind::Login);
    EXPECT_EQ(env.state.route, (Route{PageKind::Detail, "", 5}));

    // A 401 while the core still holds the login (a request that did not
    // carry it) ends nothing.
    AccountEnv kept;
    kept.state.profile = parseJson(kFirstProfile);
    kept.replies["DELETE /watch-time"] = ControllerEnv::fail(401, "未登录");
    kept.act(ActionKind::DeleteHistory, 5, 1);
    kept.settle();
    EXPECT_TRUE(kept.state.isLoggedIn());
    EXPECT_EQ(kept.state.profile.member("balance").asNumber(), 12.5);
    EXPECT_EQ(kept.state.modal, ModalKind::None);
}

// A profile refresh of the user before that arrives after the change stores
// nothing of theirs, and does not log them in again.
TEST(AccountChange, ALateRefreshOfThePreviousUserIsDropped) {
    AccountEnv env;
    env.state.reloadProfile({});  // sent for the first user; its reply comes late
    env.core.replies["qv_auth"] = kNobody;
    env.act(ActionKind::Logout);
    env.platform.runTask(1);  // the logout is answered first
    env.platform.runUiQueue();
    ASSERT_FALSE(env.state.isLoggedIn());
    env.settle();
    EXPECT_FALSE(env.state.isLoggedIn());
    EXPECT_TRUE(env.state.profile.isNull());
}

// A refresh that failed (network, a reply other than 200) has no profile;
// the one held stays, so the pages show the balance, the purchase asks only
// for what is missing and the profile form is sent filled.
TEST(ProfileRefresh, AFailedRefreshKeepsTheProfileHeld) {
    const char* failures[] = {
        R"({"auth":{"token":"ta","user_id":7},"profile":null})",
        R"({"auth":{"token":"ta","user_id":7}})",
    };
    auto drew = [](const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    for (const char* failure : failures) {
        SCOPED_TRACE(failure);
        AccountEnv env;
        env.state.profile = parseJson(kFirstProfile);
        env.core.replies["qv_refresh_profile"] = failure;

        env.act(ActionKind::NavItem, 11);
        env.settle();
        EXPECT_TRUE(env.state.isLoggedIn());
        EXPECT_TRUE(drew(env.painted(), "¥12.50"));

        env.act(ActionKind::NavItem, 12);
        env.settle();
        env.act(ActionKind::SelectVipPlan, 0);
        EXPECT_TRUE(drew(env.painted(), "余额不足，还需充值 ¥18，充值成功后将自动开通 VIP"));
        env.act(ActionKind::CancelDialog);

        env.act(ActionKind::EditProfile);
        env.forget();
        env.act(ActionKind::SubmitDialog);
        env.settle();
        ASSERT_FALSE(env.sent().empty());
        EXPECT_EQ(
            env.sent()[0].line(),
            R"(PUT /users/me {"avatar":"https://img.example/甲.png","email":"jia@example.com","nickname":"甲","qq":"甲10001"})");
    }
}

}  // namespace
}  // namespace qv
