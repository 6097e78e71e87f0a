// The recharge page as a user sees it: the amounts offered and chosen, the
// pay-short note, the buttons and what a click on them sends, and that
// nothing but the back button reacts while an order is being made.
#include <gtest/gtest.h>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/pages/recharge_page.h"

namespace qv::canvastest {
namespace {

namespace r = qv::regions;

// Paints the recharge page onto a recording canvas and checks two results: the texts drawn and the
// hit regions with the actions they carry. The user starts with a balance of 12.5 and one route to
// go back to; a test changes that state and then calls paint(), since texts and regions show the
// state as it was at the last paint. After a purchase that fell short, the page derives the amount
// itself from the stored price and the balance. The last test takes one price and balance through
// the purchase dialog and then this page.
struct RechargeEnv : PageEnv {
    RechargeEnv() {
        login();
        state.route = Route{PageKind::Recharge, "", 0};
        state.backStack.push_back(Route{});
        state.profile = parseJson(R"({"balance":12.5})");
    }
    // Stores the full price, not the shortfall: the page takes the balance off and rounds up to a
    // whole amount, so payShort(30) against 12.5 leaves 17.5 and is offered as 18. Call it before
    // paint().
    void payShort(double price) {
        state.payShort = true;
        state.payShortPrice = price;
        state.payShortGroupId = 3;
        state.payShortDuration = "month";
        state.payShortGroupName = "黄金会员";
        state.payShortDurationName = "月付";
    }
    // A view tall enough for the whole page, so every region is kept.
    void paint(float mouseX = -1, float mouseY = -1) {
        repaint();
        // The view and mouse values are set after repaint() and before paintPage(), so that they
        // are the ones the page is painted with.
        painter.viewHeight = 3000;
        painter.mouseX = mouseX;
        painter.mouseY = mouseY;
        pages::paintPage(painter);
    }
    // Reads the clickable regions rather than the texts, so an amount that is drawn but can't be
    // clicked is not in the list.
    std::vector<int32_t> amountsShown() const {
        std::vector<int32_t> out;
        for (const HitRegion* h : regionsOf(ActionKind::SelectAmount))
            out.push_back(h->action.arg1);
        return out;
    }
    bool drew(const std::string& t) const { return canvas.findText(t) != nullptr; }
};

TEST(RechargePage, DefaultAmountsInTwoRowsWithTheFirstChosen) {
    RechargeEnv env;
    env.paint();
    EXPECT_EQ(env.amountsShown(), (std::vector<int32_t>{10, 30, 50, 100, 200, 500}));
    // Column 760 wide centred in 944 from x 228; the section content 720 wide.
    const HitRegion* first = env.regionWithId(r::kRechargeAmounts[0]);
    const HitRegion* fifth = env.regionWithId(r::kRechargeAmounts[4]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(fifth, nullptr);
    // 340 is 228 + (944 - 760) / 2 + 20. Four amounts with gaps of 12 share the 720, (720 - 3 *
    // 12) / 4 = 171, so the fifth starts the second row, 72 + 12 = 84 lower.
    EXPECT_EQ(first->rect, (Rect{340, 76 + 64 + 164 + 56, 171, 72}));
    EXPECT_EQ(fifth->rect, (Rect{340, 76 + 64 + 164 + 56 + 84, 171, 72}));
    // The second number of the action is the shortfall, 0 here because no purchase is waiting.
    EXPECT_EQ(env.regionWithId(r::kPay)->action, Action(ActionKind::Pay, 10, 0, "alipay"));
    EXPECT_TRUE(env.drew("确认支付 ¥10"));
    EXPECT_TRUE(env.drew("¥12.50"));
    EXPECT_TRUE(env.drew("余额充值"));
    EXPECT_FALSE(env.drew("刚好开通"));
    EXPECT_EQ(env.regionWithId(r::kQueryPayment), nullptr);
    EXPECT_EQ(env.regionWithId(r::kRechargeBack)->action, act(ActionKind::Back));
    EXPECT_EQ(env.regionWithId(r::kPayWxpay)->action,
              Action(ActionKind::SelectPayMethod, 0, 0, "wxpay"));
}

TEST(RechargePage, PayShortOffersTheMissingAmountFirst) {
    RechargeEnv env;
    env.payShort(30);
    env.state.page.data1 = parseJson(
        R"({"site_settings":{"vip_recharge_list":[{"amount":10},{"amount":18},{"amount":50},{"amount":100}]}})");
    env.paint();
    // The shortfall is 18, so 10 is dropped as too small, and the 18 already in the configured
    // list is not shown twice.
    EXPECT_EQ(env.amountsShown(), (std::vector<int32_t>{18, 50, 100}));
    EXPECT_TRUE(env.drew("充值 ¥18 后将自动开通 黄金会员 · 月付"));
    EXPECT_TRUE(env.drew("刚好开通"));
    EXPECT_EQ(env.regionWithId(r::kPay)->action, Action(ActionKind::Pay, 18, 18, "alipay"));
}

TEST(RechargePage, AShortfallBeyondTheLimitOffersNothing) {
    RechargeEnv env;
    // 60012.5 less the balance of 12.5 is 60000, already over the limit for one order. The page
    // then offers no smaller amount instead and has no pay region.
    env.payShort(60012.5);
    env.paint();
    EXPECT_TRUE(env.amountsShown().empty());
    EXPECT_TRUE(env.drew("所需差额超出单笔充值限额"));
    EXPECT_FALSE(env.drew("充值 ¥60000 后将自动开通 黄金会员 · 月付"));
    EXPECT_EQ(env.regionWithId(r::kPay), nullptr);
    EXPECT_TRUE(env.drew("暂不可支付"));
    EXPECT_TRUE(env.drew("—"));
}

TEST(RechargePage, WhilePayingOnlyTheBackButtonReacts) {
    struct Case {
        int32_t paying;
        const char* payLabel;
        const char* queryLabel;
    };
    const Case cases[] = {{1, "处理中…", "我已完成支付"}, {2, "确认支付 ¥10", "查询中…"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paying);
        RechargeEnv env;
        // Without an order number there is no query button, and its label is checked below.
        env.state.page.orderId = "R1";
        env.state.paymentState = c.paying;
        env.paint(400, 330);  // over the first amount
        ASSERT_EQ(env.painter.regions.size(), 1u);
        EXPECT_EQ(env.painter.regions[0].id, r::kRechargeBack);
        EXPECT_TRUE(env.drew(c.payLabel));
        EXPECT_TRUE(env.drew(c.queryLabel));
    }
}

TEST(RechargePage, AStoredOrderCanBeQueried) {
    RechargeEnv env;
    env.state.page.orderId = "R1";
    env.state.page.payMethod = "wxpay";
    env.state.page.rechargeAmount = 50;
    env.paint();
    ASSERT_NE(env.regionWithId(r::kQueryPayment), nullptr);
    EXPECT_EQ(env.regionWithId(r::kQueryPayment)->action, act(ActionKind::QueryPayment));
    EXPECT_EQ(env.regionWithId(r::kPay)->action, Action(ActionKind::Pay, 50, 0, "wxpay"));
    EXPECT_TRUE(env.drew("我已完成支付"));
    EXPECT_TRUE(env.drew("微信支付"));
}

TEST(RechargePage, WithoutHistoryTheBackButtonIsGreyAndInert) {
    RechargeEnv env;
    // Undoes the route pushed by the constructor, which is what makes the back button work in the
    // other tests.
    env.state.backStack.clear();
    env.paint();
    EXPECT_EQ(env.regionWithId(r::kRechargeBack), nullptr);
    ASSERT_FALSE(env.canvas.ofKind(DrawOp::Kind::Icon).empty());
    EXPECT_EQ(env.canvas.ofKind(DrawOp::Kind::Icon)[0]->color, colors::kGrey);
}

// The purchase dialog and the recharge page it leads to ask for the same
// whole amount: the price less the balance, counted in cents.
TEST(RechargePage, TheShortfallIsTheOneThePurchaseDialogNamed) {
    struct Case {
        const char* name;
        double price, balance;
        int32_t want;
    };
    // In doubles 99.9 - 49.9 comes out slightly above 50 and would round up to 51; in cents it is
    // 9990 - 4990 = 5000, exactly 50. 9.5 - 3.2 leaves 6.3 and needs 7, and a single missing cent
    // still needs 1.
    const Case cases[] = {
        {"one decimal each", 99.9, 49.9, 50},
        {"a fraction left", 9.5, 3.2, 7},
        {"one cent short", 30, 29.99, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RechargeEnv env;
        env.state.profile = makeJsonObject();
        setJsonMember(env.state.profile, "balance", makeJsonNumber(c.balance));
        env.state.route = Route{PageKind::Vip, "", 0};
        env.state.modal = ModalKind::VipPurchase;
        env.state.page.data3 =
            parseJson(R"({"groupId":3,"groupName":"黄金会员","durationName":"月付"})");
        setJsonMember(env.state.page.data3, "price", makeJsonNumber(c.price));
        env.repaint();
        pages::paintModalAndToast(env.painter, 1200, 756);
        std::string want = std::to_string(c.want);
        EXPECT_TRUE(env.drew("余额不足，还需充值 ¥" + want + "，充值成功后将自动开通 VIP"));

        env.state.modal = ModalKind::None;
        env.state.route = Route{PageKind::Recharge, "", 0};
        // Drops the dialog's data3, so the recharge page has to work out the amount from
        // payShort() and the balance, which stays in the profile.
        env.state.page = UiState();
        env.payShort(c.price);
        env.paint();
        ASSERT_FALSE(env.amountsShown().empty());
        EXPECT_EQ(env.amountsShown().front(), c.want);
        EXPECT_TRUE(env.drew("充值 ¥" + want + " 后将自动开通 黄金会员 · 月付"));
    }
}

}  // namespace
}  // namespace qv::canvastest
