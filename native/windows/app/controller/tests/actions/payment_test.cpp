// The VIP purchase, the pay-short mode, recharge orders and payment queries.
#include <gtest/gtest.h>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/controller/tests/support/controller_env.h"
#include "native/windows/app/shell/model/vip_plans.h"

namespace qv {
namespace {

using canvas::ActionKind;
using controllertest::ControllerEnv;
using Lines = std::vector<std::string>;

// Two groups give three plans: group 3 has a month and a year price, while group 4 has an empty
// month price and so only a year plan. The keys mix camelCase and snake_case on purpose of
// coverage: both "priceMonth" and "price_year" must be read.
const char* kGroups = R"([{"id":3,"name":"黄金会员","priceMonth":30,"price_year":300},)"
                      R"({"id":4,"name":" ","price_month":"","price_month2":1,"priceYear":100}])";

// A logged-in user on the VIP centre with the plans of kGroups and a balance.
struct VipEnv : ControllerEnv {
    // The page load runs to its end here, so a test starts with the plans present and with no
    // requests on record.
    explicit VipEnv(double balance) {
        login();
        replies["GET /user-groups"] = ok(kGroups);
        // The balance is placed in the profile refresh reply, so it reaches the state through a
        // refresh. std::to_string writes six decimals, so 99.9995 arrives as 99.999500 and keeps
        // the fractions of a cent that the balance test needs.
        core.replies["qv_refresh_profile"] =
            R"({"auth":{"token":"t","user_id":7},"profile":{"balance":)" + std::to_string(balance) +
            "}}";
        state.route = Route{PageKind::Vip, "", 0};
        state.loadPage();
        settle();
        // Without this the requests of the page load would still be listed, and sent().at(0) would
        // not be the purchase.
        forget();
    }
};

// Month plans are numbered before year plans, and a group without a price for a duration takes up
// no number. Group 4 has no month price, so index 1 is already the year plan of group 3. A blank
// group name falls back to 会员, and an index outside the list, negative included, gives null.
TEST(VipPlans, NumberedByDurationThenGroupWithAPrice) {
    JsonValue groups = parseJson(kGroups);
    struct Case {
        int32_t index;
        const char* want;
    };
    const Case cases[] = {
        {0,
         R"({"duration":"month","durationName":"月付","groupId":3,"groupName":"黄金会员","name":"黄金会员 · 月付","price":30})"},
        {1,
         R"({"duration":"year","durationName":"年付","groupId":3,"groupName":"黄金会员","name":"黄金会员 · 年付","price":300})"},
        {2,
         R"({"duration":"year","durationName":"年付","groupId":4,"groupName":"会员","name":"会员 · 年付","price":100})"},
        {3, "null"},
        {-1, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The plans are compared as JSON text, so an extra or missing key fails the test as well
        // as a wrong value.
        EXPECT_EQ(vipPlanAt(groups, c.index).toJson(), c.want);
    }
}

// Both amounts are rounded to whole cents before they are compared: 99.998 becomes 10000 cents and
// pays a 100.00 plan, while 99.99 is 9999 cents and does not. Equal amounts buy.
TEST(VipPurchase, TheBalanceDecidesBetweenBuyingAndPayShort) {
    struct Case {
        double balance;
        double price;
        bool buys;
    };
    // Counted in cents: a balance that shows as ¥100.00 pays a ¥100.00 plan.
    const Case cases[] = {
        {99.9995, 100, true}, {99.998, 100, true}, {99.99, 100, false}, {300, 300, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        VipEnv env(c.balance);
        // In the numbering of kGroups, index 1 is the year plan of group 3 at 300 and index 2 the
        // year plan of group 4 at 100.
        env.act(ActionKind::SelectVipPlan, c.price == 300 ? 1 : 2);
        // Submitting acts on the open dialog, so the rest of the case means nothing if the dialog
        // did not open.
        ASSERT_EQ(env.state.modal, ModalKind::VipPurchase);
        env.act(ActionKind::SubmitDialog);
        env.settle();
        if (c.buys) {
            // The purchase has to be the first request; the reload that follows it adds more
            // behind it.
            EXPECT_EQ(env.sent().at(0).line(),
                      std::string(R"(POST /users/purchase-vip {"duration":"year","groupId":)") +
                          (c.price == 300 ? "3}" : "4}"));
        } else {
            // When the balance is short, submitting moves to the recharge page and records which
            // plan the money is for, so that a later order can carry it. The group is 4 because
            // the one short case uses plan index 2.
            EXPECT_EQ(env.state.route.page, PageKind::Recharge);
            EXPECT_TRUE(env.state.payShort);
            EXPECT_EQ(env.state.payShortGroupId, 4);
            EXPECT_EQ(env.state.payShortDuration, "year");
            EXPECT_EQ(env.state.modal, ModalKind::None);
            // Other requests are allowed on this path, so the list is searched for a purchase
            // instead of being expected empty.
            for (const auto& s : env.sent()) EXPECT_NE(s.path, "/users/purchase-vip");
        }
    }
}

// The length comes from the reply in either key spelling, with 36500 days shown as 永久. A reply
// without days falls back to the duration name of the chosen plan, here 月付 for plan 0.
TEST(VipPurchase, TheToastNamesTheLengthAndThePageReloads) {
    struct Case {
        const char* data;
        const char* toast;
    };
    const Case cases[] = {
        {R"({"vipDays":30})", "已开通 黄金会员，时长 30 天"},
        {R"({"vip_days":36500})", "已开通 黄金会员，时长 永久"},
        {"{}", "已开通 黄金会员，时长 月付"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        VipEnv env(1000);
        env.replies["POST /users/purchase-vip"] = ControllerEnv::ok(c.data);
        env.act(ActionKind::SelectVipPlan, 0);
        env.act(ActionKind::SubmitDialog);
        // This second submit comes before settle(), while the first purchase is still unanswered.
        env.act(ActionKind::SubmitDialog);  // a double click buys once
        env.settle();
        int purchases = 0;
        // The comparison adds 1 for a match and 0 otherwise, so the reload's requests do not
        // disturb the count.
        for (const auto& s : env.sent()) purchases += s.path == "/users/purchase-vip";
        EXPECT_EQ(purchases, 1);
        EXPECT_EQ(env.state.toastText, c.toast);
        EXPECT_EQ(env.state.modal, ModalKind::None);
        EXPECT_EQ(env.sent().back().path, "/orders/my") << "the page loads again";
    }
    // A refused purchase leaves the dialog open with the server's message inside it, so the user
    // keeps the chosen plan and can try again.
    VipEnv failed(1000);
    failed.replies["POST /users/purchase-vip"] = ControllerEnv::fail(400, "余额不足");
    failed.act(ActionKind::SelectVipPlan, 0);
    failed.act(ActionKind::SubmitDialog);
    failed.settle();
    EXPECT_EQ(failed.state.modal, ModalKind::VipPurchase);
    EXPECT_EQ(failed.state.formError, "余额不足");
}

// The chosen plan lives in page.data3, beside the data of the page, and the dialog reads it on
// submit. A reload of the same page has to carry it over, or the open dialog would have nothing to
// buy.
TEST(VipPurchase, APlanLostToAReloadOfAnotherPageBuysNothing) {
    VipEnv env(1000);
    env.act(ActionKind::SelectVipPlan, 0);
    env.state.loadPage();  // the same page: the plan stays
    env.settle();
    EXPECT_EQ(env.state.page.data3.member("groupId").asInt(), 3);

    env.state.page.data3 = JsonValue();  // however it went missing
    // Drops the requests of the reload above, so that the empty list below speaks for the submit
    // alone.
    env.forget();
    env.act(ActionKind::SubmitDialog);
    env.settle();
    EXPECT_TRUE(env.sent().empty());
    // The missing plan has to be reported in the dialog; the wording is left open.
    EXPECT_FALSE(env.state.formError.empty());
}

// An index past the three plans opens nothing, even for a logged-in user. With a valid index, a
// missing login leads to the login dialog in place of the purchase dialog.
TEST(VipPurchase, PickingAPlanNeedsAPlanAndALogin) {
    VipEnv env(10);
    env.act(ActionKind::SelectVipPlan, 9);
    EXPECT_EQ(env.state.modal, ModalKind::None);
    env.state.auth = JsonValue();
    env.act(ActionKind::SelectVipPlan, 0);
    EXPECT_EQ(env.state.modal, ModalKind::Login);
}

// A logged-in user on the recharge page (default amounts) with a balance.
struct RechargeEnv : ControllerEnv {
    // The balance of 20.5 is set both in the state and in the refresh reply, so a profile refresh
    // cannot change the figure that the shortfall is worked out from.
    RechargeEnv() {
        login();
        state.profile = parseJson(R"({"balance":20.5})");
        core.replies["qv_refresh_profile"] =
            R"({"auth":{"token":"t","user_id":7},"profile":{"balance":20.5}})";
        state.route = Route{PageKind::Recharge, "", 0};
        state.loadPage();
        settle();
        forget();
    }
};

// An ordinary order sends amount and method alone; in pay-short mode it also carries the group and
// duration of the plan. The reply here uses "order_id" and "pay_link", while other tests use
// "orderId" and "payLink", so both spellings must be understood.
TEST(Recharge, AnOrderCarriesTheVipPlanOnlyInPayShortMode) {
    RechargeEnv plain;
    plain.replies["POST /payment/recharge"] =
        ControllerEnv::ok(R"({"order_id":"A1","pay_link":"https://pay.example.com/A1"})");
    // Pay is checked against the current choice, so 30 has to be selected before an order of 30 is
    // accepted.
    plain.act(ActionKind::SelectAmount, 30);
    plain.act(ActionKind::Pay, 30, 0, "alipay");
    plain.act(ActionKind::Pay, 30, 0, "alipay");  // while the first runs: nothing
    plain.settle();
    EXPECT_EQ(plain.sentLines(),
              (Lines{R"(POST /payment/recharge {"amount":30,"payType":"alipay"})"}));
    EXPECT_EQ(plain.state.page.orderId, "A1");
    EXPECT_EQ(plain.links, (Lines{"https://pay.example.com/A1"}));
    EXPECT_EQ(plain.state.toastText, "已在浏览器打开支付页面");
    EXPECT_EQ(plain.state.toastKind, ToastKind::Neutral);
    // The state is back to 0 once the order is answered, which leaves the page free for another
    // payment or a query.
    EXPECT_EQ(plain.state.paymentState, 0);

    RechargeEnv shortEnv;
    shortEnv.state.payShort = true;
    shortEnv.state.payShortPrice = 45;
    shortEnv.state.payShortGroupId = 3;
    shortEnv.state.payShortDuration = "month";
    RechargeChoices choices = shortEnv.state.rechargeAmounts();
    // The plan costs 45 and the balance is 20.5, so 24.5 is missing. That is rounded up to 25,
    // because a lower whole amount would still not pay for the plan. The shortfall is offered as
    // the first amount.
    EXPECT_EQ(choices.shortfall, 25);
    EXPECT_EQ(choices.amounts.front(), 25);
    // The action passes the amount and then the shortfall; both are 25 and have to agree with what
    // rechargeAmounts() gives.
    shortEnv.act(ActionKind::Pay, 25, 25, "alipay");
    shortEnv.settle();
    EXPECT_EQ(
        shortEnv.sentLines(),
        (Lines{
            R"(POST /payment/recharge {"amount":25,"groupId":3,"payType":"alipay","vipDuration":"month"})"}));
}

// The recharge page can stay on screen after the login ended (a refused
// session keeps the page under the login dialog): paying asks for a login
// and makes no order, not even once the user has logged in.
TEST(Recharge, PayingNeedsALogin) {
    // An auth object with an empty token and user 0 counts as logged out, just as a missing one
    // does.
    RechargeEnv env;
    env.state.auth = parseJson(R"({"token":"","user_id":0})");
    // A usable reply stands ready, so an order made by mistake would leave an id and a link for
    // the checks below to find.
    env.replies["POST /payment/recharge"] =
        ControllerEnv::ok(R"({"orderId":"R1","payLink":"https://pay.example/r1"})");
    env.act(ActionKind::Pay, 10, 0, "alipay");
    EXPECT_EQ(env.state.modal, ModalKind::Login);
    EXPECT_EQ(env.state.paymentState, 0);
    // Logging in and settling gives a postponed payment the chance to run, which is what the
    // checks below rule out.
    env.login();
    env.settle();
    EXPECT_TRUE(env.sent().empty());
    EXPECT_EQ(env.state.page.orderId, "");
    EXPECT_TRUE(env.links.empty());
}

// Pay carries the amount, shortfall and method that the user saw. If one of them differs from the
// current state, no order is made. The defaults are 10, 0 and "alipay", and each case changes one
// of these.
TEST(Recharge, ChangedChoicesSendNothing) {
    struct Case {
        const char* name;
        int32_t amount, shortfall;
        const char* method;
    };
    const Case cases[] = {
        {"amount", 50, 0, "alipay"},
        {"shortfall", 10, 5, "alipay"},
        {"method", 10, 0, "wxpay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RechargeEnv env;
        env.act(ActionKind::Pay, c.amount, c.shortfall, c.method);
        env.settle();
        EXPECT_TRUE(env.sent().empty());
        EXPECT_EQ(env.state.toastText, "充值信息已变化，请重新确认");
    }
}

// Once the server has made the order, its id is kept whatever happens to the link, so the user can
// still query it. A link of blanks counts as missing and gets its own message; a link that is not
// https is reported like a browser that fails. The scheme is matched without regard to case.
TEST(Recharge, APaymentLinkThatCannotBeOpenedIsNotAnnouncedAsOpened) {
    struct Case {
        const char* name;
        const char* data;
        bool browserWorks;
        const char* toast;
        ToastKind kind;
    };
    const Case cases[] = {
        {"browser refuses", R"({"orderId":"B2","payLink":"https://pay.example.com/B2"})", false,
         "无法打开支付页面，请检查默认浏览器", ToastKind::Error},
        {"not a web address", R"x({"orderId":"B2","payLink":"javascript:alert(1)"})x", true,
         "无法打开支付页面，请检查默认浏览器", ToastKind::Error},
        {"no link", R"({"orderId":"B2","payLink":"  "})", true, "未返回支付链接", ToastKind::Error},
        {"plain http", R"({"orderId":"B2","payLink":"http://pay.example.com/B2"})", true,
         "无法打开支付页面，请检查默认浏览器", ToastKind::Error},
        {"https in capitals", R"({"orderId":"B2","payLink":"HTTPS://pay.example.com/B2"})", true,
         "已在浏览器打开支付页面", ToastKind::Neutral},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RechargeEnv env;
        env.browserWorks = c.browserWorks;
        env.replies["POST /payment/recharge"] = ControllerEnv::ok(c.data);
        env.act(ActionKind::Pay, 10, 0, "alipay");
        env.settle();
        EXPECT_EQ(env.state.toastText, c.toast);
        EXPECT_EQ(env.state.toastKind, c.kind);
        EXPECT_EQ(env.state.page.orderId, "B2") << "the order can still be queried";
        // Only an https page goes to the browser (which may still refuse it).
        bool handedOver = !c.browserWorks || c.kind == ToastKind::Neutral;
        // The link is recorded even when the browser refuses it, so the first case expects an
        // entry although its toast is an error.
        EXPECT_EQ(env.links.empty(), !handedOver);
    }
}

// Payment is recognised from the text status "TRADE_SUCCESS" or from a "trade_status" of 1.
// Success clears the order id and ends pay-short mode; any other reply here keeps both, so the
// user can query again.
TEST(Recharge, QueryingAnOrder) {
    struct Case {
        const char* data;
        const char* toast;
        bool paid;
    };
    const Case cases[] = {
        {R"({"status":"TRADE_SUCCESS"})", "支付成功，余额已更新", true},
        {R"({"trade_status":1})", "支付成功，余额已更新", true},
        {R"({"status":"pending"})", "尚未查询到支付结果", false},
        {"{}", "尚未查询到支付结果", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        RechargeEnv env;
        env.state.payShort = true;
        env.state.page.orderId = "A1";
        env.replies["POST /payment/query"] = ControllerEnv::ok(c.data);
        env.act(ActionKind::QueryPayment);
        // Checked before settle(), as the value 2 holds only while the query is running.
        EXPECT_EQ(env.state.paymentState, 2);
        env.act(ActionKind::SelectAmount, 50);  // not while a query runs
        // A value of 0 means that no amount has been picked, so the selection above was ignored.
        EXPECT_EQ(env.state.page.rechargeAmount, 0);
        env.settle();
        EXPECT_EQ(env.sentLines(), (Lines{R"(POST /payment/query {"order_id":"A1"})"}));
        EXPECT_EQ(env.state.toastText, c.toast);
        EXPECT_EQ(env.state.page.orderId.empty(), c.paid);
        EXPECT_EQ(env.state.payShort, !c.paid);
    }
    // Without an order id there is nothing to ask about, and no request goes out.
    RechargeEnv none;
    none.act(ActionKind::QueryPayment);
    none.settle();
    EXPECT_TRUE(none.sent().empty());
}

// Opening the recharge page by hand starts an ordinary recharge: the plan mode and the amount
// picked earlier are both dropped, or the next order could carry a plan the user no longer wants.
TEST(Recharge, OpenRechargeLeavesPayShortMode) {
    ControllerEnv env;
    env.login();
    env.state.payShort = true;
    env.state.page.rechargeAmount = 30;
    env.act(ActionKind::OpenRecharge);
    EXPECT_FALSE(env.state.payShort);
    EXPECT_EQ(env.state.route.page, PageKind::Recharge);
    EXPECT_EQ(env.state.page.rechargeAmount, 0);

    ControllerEnv other;
    other.login();
    other.act(ActionKind::Pay, 10, 0, "alipay");  // off the recharge page
    // Unlike Pay, choosing a method takes effect off the recharge page too, and it sends nothing.
    other.act(ActionKind::SelectPayMethod, 0, 0, "wxpay");
    other.settle();
    EXPECT_TRUE(other.sent().empty());
    EXPECT_EQ(other.state.page.payMethod, "wxpay");
}

}  // namespace
}  // namespace qv
