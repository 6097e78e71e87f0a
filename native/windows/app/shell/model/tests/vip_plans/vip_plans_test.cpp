// The plans of a "/user-groups" reply: numbering, prices, names and the
// lookup by number.
#include <gtest/gtest.h>

#include "native/windows/app/shell/model/vip_plans.h"

namespace qv {
namespace {

// With two groups, numbers 0 and 1 are the monthly plans and 2 and 3 the yearly ones. The second
// group uses the other spellings of the keys and a text id, which has to come out as the number 4.
TEST(VipPlans, NumberedDurationByDurationThenGroupByGroup) {
    JsonValue groups =
        parseJson(R"([{"id":3,"name":"黄金","priceMonth":10,"priceYear":100},)"
                  R"({"groupId":"4","name":"钻石","price_month":20,"price_year":200}])");
    struct Case {
        int32_t index;
        const char* want;
    };
    // A number past the last plan and a negative one both give null, so a caller can look up a
    // stale selection without checking it first.
    const Case cases[] = {
        {0,
         R"({"duration":"month","durationName":"月付","groupId":3,"groupName":"黄金","name":"黄金 · 月付","price":10})"},
        {1,
         R"({"duration":"month","durationName":"月付","groupId":4,"groupName":"钻石","name":"钻石 · 月付","price":20})"},
        {2,
         R"({"duration":"year","durationName":"年付","groupId":3,"groupName":"黄金","name":"黄金 · 年付","price":100})"},
        {3,
         R"({"duration":"year","durationName":"年付","groupId":4,"groupName":"钻石","name":"钻石 · 年付","price":200})"},
        {4, "null"},
        {-1, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(vipPlanAt(groups, c.index).toJson(), c.want);
    }
}

TEST(VipPlans, AGroupWithoutANameAndPricesUnderBothKeys) {
    // The groups may also come wrapped in an object under "list". The yearly plan is number 1 here
    // because the monthly one takes 0, and each price is found under a different style of key.
    JsonValue groups = parseJson(R"({"list":[{"id":3,"priceMonth":30,"price_year":300}]})");
    EXPECT_EQ(
        vipPlanAt(groups, 1).toJson(),
        R"({"duration":"year","durationName":"年付","groupId":3,"groupName":"会员","name":"会员 · 年付","price":300})");
    EXPECT_EQ(vipPlans(groups).size(), 2u);
}

TEST(VipPlans, OnlyTheFirstQualifyingPriceKeyIsRead) {
    struct Case {
        const char* name;
        const char* group;
        double quarter;  // 0: no quarter plan
    };
    // An empty or null first key lets the second be read. "abc" counts as present, turns into the
    // number 0 and so removes the plan, even though the second key holds 45.
    const Case cases[] = {
        {"empty first key", R"({"priceQuarter":"","price_quarter":45})", 45},
        {"null first key", R"({"priceQuarter":null,"price_quarter":45})", 45},
        {"text price", R"({"price_quarter":"45.5"})", 45.5},
        {"non-numeric first key hides the second", R"({"priceQuarter":"abc","price_quarter":45})",
         0},
        {"zero", R"({"priceQuarter":0})", 0},
        {"negative", R"({"priceQuarter":-5})", 0},
        {"not an object", R"("x")", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<VipPlan> plans = vipPlans(parseJson(std::string("[") + c.group + "]"));
        if (c.quarter == 0) {
            EXPECT_TRUE(plans.empty());
        } else {
            ASSERT_EQ(plans.size(), 1u);
            EXPECT_STREQ(plans[0].duration->key, "quarter");
            EXPECT_EQ(plans[0].price, c.quarter);
        }
    }
}

// The first group has no price and yields no plan, but it still takes position 0. The only plan
// therefore points to position 1, which matches the group's place in the reply.
TEST(VipPlans, GroupPositionsCountUnpricedGroups) {
    std::vector<VipPlan> plans =
        vipPlans(parseJson(R"([{"id":1,"name":"甲"},{"id":2,"name":"乙","priceForever":999}])"));
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].groupPosition, 1);
    EXPECT_EQ(plans[0].groupId, 2);
    EXPECT_EQ(plans[0].name(), "乙 · 永久");
    EXPECT_TRUE(vipPlans(JsonValue()).empty());
}

}  // namespace
}  // namespace qv
