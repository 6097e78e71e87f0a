// The VIP centre: what each plan card says, how many columns the plans take,
// which plan a card's click names, the header, the benefits and the orders.
#include <gtest/gtest.h>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/pages/vip_page.h"
#include "native/windows/app/shell/model/vip_plans.h"

namespace qv::canvastest {
namespace {

namespace r = qv::regions;

// Holds a logged-in user with a balance of 88.50 and no VIP flag, routed to the VIP page. Tests
// put plans in page.data1 and orders in page.data2, paint, and then read the canvas and the
// regions; without them the page paints its empty state.
struct VipEnv : PageEnv {
    VipEnv() {
        state.auth = parseJson(R"({"token":"t","user_id":7})");
        state.route = Route{PageKind::Vip, "", 0};
        state.profile = parseJson(R"({"balance":88.5})");
    }
    void paint() {
        repaint();
        // The page clips its regions to the view at the end, so the view is made tall enough to
        // keep the ones low down.
        painter.viewHeight = 4000;
        pages::paintPage(painter);
    }
    bool drew(const std::string& t) const { return canvas.findText(t) != nullptr; }
};

TEST(VipPlanCards, BadgesAndSubtitles) {
    struct Case {
        const char* name;
        const char* groups;
        std::vector<std::pair<std::string, std::string>> want;  // badge, subtitle per card
    };
    // Saving: 30 * 12 - 300 = 60. Monthly share: 50 / 3 rounds to 16.67 and 130 / 12 to 10.83. A
    // year at 130 costs more than twelve months at 10, so it keeps the plain badge. In the second
    // case both quarters come before the first group's forever plan, so cards run by duration
    // first and by group within it. Prices are accepted in camel case and in snake case.
    const Case cases[] = {
        {"month and year",
         R"([{"id":3,"priceMonth":30,"price_year":300}])",
         {{"1 个月", "灵活选择，随时续费"}, {"省¥60", "平均 ¥25.00 / 月"}}},
        {"the first group's quarter is the favourite",
         R"([{"id":1,"priceQuarter":45,"priceForever":999},{"id":2,"priceQuarter":50}])",
         {{"最受欢迎", "平均 ¥15.00 / 月"},
          {"3 个月", "平均 ¥16.67 / 月"},
          {"终身会员", "一次购买，终身享受"}}},
        {"no favourite when the first group has no quarter",
         R"([{"id":1,"priceMonth":10},{"id":2,"priceQuarter":50}])",
         {{"1 个月", "灵活选择，随时续费"}, {"3 个月", "平均 ¥16.67 / 月"}}},
        {"a dear year keeps its months",
         R"([{"id":1,"priceMonth":10,"priceYear":130}])",
         {{"1 个月", "灵活选择，随时续费"}, {"12 个月", "平均 ¥10.83 / 月"}}},
        {"half year", R"([{"id":1,"price_half_year":60}])", {{"6 个月", "平均 ¥10.00 / 月"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<pages::PlanCard> cards = pages::planCards(parseJson(c.groups));
        // The loop indexes the expected list by card, so the sizes have to agree first.
        ASSERT_EQ(cards.size(), c.want.size());
        for (std::size_t i = 0; i < cards.size(); ++i) {
            EXPECT_EQ(cards[i].badge, c.want[i].first) << i;
            EXPECT_EQ(cards[i].subtitle, c.want[i].second) << i;
        }
    }
}

// A card names the price the purchase dialog will ask: both count in cents
// from the price as the service wrote it (19.995 is ¥20.00 on both, never
// the 19.99 of its binary tail).
TEST(VipPage, ACardShowsThePriceThePurchaseDialogAsks) {
    VipEnv env;
    // The month becomes 2000 cents and the quarter 5999. The quarter's monthly share is then (5999
    // + 1) / 3 = 2000 cents, the "20.00" of the subtitle.
    env.state.page.data1 =
        parseJson(R"([{"id":1,"name":"会员","priceMonth":19.995,"priceQuarter":59.985}])");
    env.paint();
    EXPECT_TRUE(env.drew("20.00"));
    EXPECT_TRUE(env.drew("59.99"));
    EXPECT_TRUE(env.drew("平均 ¥20.00 / 月"));

    env.state.modal = ModalKind::VipPurchase;
    // Plan 0 is the month plan, the same number its card has on the page.
    env.state.page.data3 = vipPlanAt(env.state.page.data1, 0);
    env.repaint();
    pages::paintModalAndToast(env.painter, 1200, 756);
    EXPECT_TRUE(env.drew("¥20.00"));
    EXPECT_TRUE(env.drew("¥68.50")) << "88.50 less 20.00";
}

TEST(VipPlanCards, ColumnsOfThePlanGrid) {
    struct Case {
        const char* name;
        float inner;
        std::size_t plans;
        int32_t want;
    };
    // Four columns of 176 with three gaps of 16 need 752. Six plans use a minimum of 220, so at
    // 752 four columns would be 176 wide and three, at 240, are the most that fit. At 2000 the
    // result is 8 although there are six plans: the count is bounded by the width and the maximum,
    // not by the number of plans.
    const Case cases[] = {
        {"five plans that fit four become three", 4 * 176 + 3 * 16, 5, 3},
        {"five plans that fit five", 5 * 176 + 4 * 16, 5, 5},
        {"six plans by the wider rule", 4 * 176 + 3 * 16, 6, 3},
        {"six plans, wide", 2000, 6, 8},
        {"narrow", 100, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pages::planColumns(c.inner, c.plans, 1), c.want);
    }
}

TEST(VipPlanCards, OrderStatusTexts) {
    struct Case {
        const char* json;
        const char* want;
    };
    // The status may come as a number or as a string. Codes other than 0 and 1 are shown as they
    // came, and null gives an empty text.
    const Case cases[] = {{"1", "已支付"},      {R"("1")", "已支付"},          {"0", "待支付"},
                          {R"("0")", "待支付"}, {R"("refunded")", "refunded"}, {"null", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(pages::orderStatusText(parseJson(c.json)), c.want);
    }
}

TEST(VipPage, EachCardNamesItsPlanNumber) {
    VipEnv env;
    // Two groups make three cards, numbered month, month, year. The first group's year saves 10 *
    // 12 - 100 = 20.
    env.state.page.data1 = parseJson(
        R"([{"id":3,"name":"黄金","priceMonth":10,"priceYear":100},{"id":4,"name":"钻石","priceMonth":20}])");
    env.paint();
    std::vector<const HitRegion*> plans = env.regionsOf(ActionKind::SelectVipPlan);
    ASSERT_EQ(plans.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        // The action's number and the region id follow the same index, so a click leads back to
        // the plan that was painted.
        EXPECT_EQ(plans[static_cast<std::size_t>(i)]->action, act(ActionKind::SelectVipPlan, i));
        EXPECT_EQ(plans[static_cast<std::size_t>(i)]->id, r::kVipPlans[i]);
    }
    // Inner width 900: three columns of 289.33 from x 250, the first row at panel + 74.
    EXPECT_FLOAT_EQ(plans[1]->rect.x, 250 + (900 - 32) / 3.0f + 16);
    EXPECT_EQ(plans[0]->rect.height, 210);
    for (const char* text : {"黄金 · 月付", "钻石 · 月付", "黄金 · 年付", "10.00", "/月", "省¥20",
                             "选择此套餐", "选择套餐", "会员权益", "4K 超高清", "专属客服"}) {
        EXPECT_TRUE(env.drew(text)) << text;
    }
    EXPECT_EQ(env.regionWithId(r::kVipRecharge)->action, act(ActionKind::OpenRecharge));
    EXPECT_TRUE(env.drew("¥88.50"));
    EXPECT_TRUE(env.drew("标准用户"));
    EXPECT_TRUE(env.drew("升级 VIP，解锁更多特权"));
}

TEST(VipPage, NoPlansNoOrders) {
    VipEnv env;
    env.paint();
    EXPECT_TRUE(env.drew("暂无可用套餐"));
    EXPECT_TRUE(env.regionsOf(ActionKind::SelectVipPlan).empty());
    // Without orders the whole section is left out, its heading included.
    EXPECT_FALSE(env.drew("最近订单"));
    EXPECT_TRUE(env.drew("会员权益"));
    // Header 184 + 28, plans 28 + 96 + 88, benefits 28 + section (3 columns at 900: two rows).
    EXPECT_FLOAT_EQ(env.painter.cursorY, 12 + 212 + 212 + 28 + 96 + 2 * 108 + 14);
}

TEST(VipPage, AMemberSeesTheExpiryOfTheStoredLoginWhenTheProfileHasNone) {
    VipEnv env;
    // The profile holds a balance but no expiry, so the date comes from the login, cut to the day.
    env.state.auth = parseJson(
        R"({"token":"t","user_id":7,"is_vip":true,"vip_expire_time":"2030-01-02 10:00:00"})");
    env.paint();
    EXPECT_TRUE(env.drew("VIP 会员"));
    EXPECT_TRUE(env.drew("尊享 VIP 特权"));
    EXPECT_TRUE(env.drew("会员至 2030-01-02"));
}

TEST(VipPage, RecentOrders) {
    VipEnv env;
    // The first order has a blank order_id, so its id 77 is shown. The second uses the other
    // spelling of the keys, with the amount and status as strings, and has no time. Times are cut
    // to the minute.
    env.state.page.data2 = parseJson(
        R"({"list":[{"order_id":"","id":77,"amount":30,"status":1,"create_time":"2026-01-02 03:04:05"},)"
        R"({"orderId":"Q2","payAmount":"12.5","status":"0"}]})");
    env.paint();
    for (const char* text : {"最近订单", "订单号", "金额", "状态", "时间", "77", "¥30.00", "已支付",
                             "2026-01-02 03:04", "Q2", "¥12.50", "待支付"}) {
        EXPECT_TRUE(env.drew(text)) << text;
    }
}

TEST(VipPage, BenefitColumnsFollowTheWidth) {
    struct Case {
        float contentWidth;  // the painter's width is this
        int columns;
    };
    // Three tiles need 3 * 272 + 2 * 14 = 844 inside paddings of 22 + 22, so 888 is the narrowest
    // width with three columns.
    const Case cases[] = {{888, 3}, {887, 2}};  // inner 844 and 843
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentWidth);
        VipEnv env;
        // The section is painted on its own, so the width is set by hand after repaint() and the
        // height is read from how far the cursor moves.
        env.repaint();
        env.painter.width = c.contentWidth;
        float before = env.painter.cursorY;
        pages::paintVipBenefits(env.painter);
        int rows = 6 / c.columns;
        // Three columns give two rows: 28 + 96 + 216 + 14 = 354. Two columns give three rows: 28 +
        // 96 + 324 + 28 = 476.
        EXPECT_FLOAT_EQ(env.painter.cursorY - before, 28 + 96 + rows * 108.0f + (rows - 1) * 14.0f);
    }
}

}  // namespace
}  // namespace qv::canvastest
