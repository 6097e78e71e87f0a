/*
 * Turns the user-groups reply into one purchasable plan picked by its running number. The walk
 * goes through the duration table outside and the groups inside, prices each pair and counts those
 * above 0 until the count reaches the index. Nothing is kept between calls, so the same reply and
 * index give the same plan.
 */
#include "native/windows/app/pages/vip_plans.h"

#include <string>

#include "native/windows/app/shell/base/text_helpers.h"

namespace qv {

namespace {

struct PlanDuration {
    const char* key;
    const char* name;
    const char* priceKey;
    const char* priceKeyAlt;
};

// Row order is part of the plan numbering: moving a row gives existing indexes to other plans.
constexpr PlanDuration kDurations[] = {
    {"month", "月付", "priceMonth", "price_month"},
    {"quarter", "季付", "priceQuarter", "price_quarter"},
    {"halfyear", "半年付", "priceHalfYear", "price_half_year"},
    {"year", "年付", "priceYear", "price_year"},
    {"forever", "永久", "priceForever", "price_forever"},
};

// The first of the two keys that is present, not null and not empty text.
double priceOf(const JsonValue& group, const PlanDuration& d) {
    // A present 0 ends the search, only null or empty text falls through: priceMonth "" with
    // price_month 12 gives 12, but priceMonth 0 with price_month 12 gives 0.
    for (const char* key : {d.priceKey, d.priceKeyAlt}) {
        const JsonValue& v = group.member(key);
        if (v.isNull() || (v.isString() && v.asString().empty())) continue;
        return v.asNumber();
    }
    return 0;
}

int32_t groupIdOf(const JsonValue& group) {
    for (const char* key : {"id", "groupId", "group_id"}) {
        const JsonValue& v = group.member(key);
        if (v.isNull() || (v.isString() && v.asString().empty())) continue;
        return v.asInt();
    }
    return 0;
}

}  // namespace

JsonValue vipPlanAt(const JsonValue& groups, int32_t index) {
    if (index < 0) return JsonValue();
    std::vector<JsonValue> list = groups.items();
    int32_t count = 0;
    for (const PlanDuration& d : kDurations) {
        for (const JsonValue& group : list) {
            double price = priceOf(group, d);
            // Written as a negation so that a NaN price is skipped as well.
            if (!(price > 0)) continue;
            // With group A at month 10 and year 100 and group B at month 20, index 0 is A's month,
            // 1 is B's month and 2 is A's year.
            if (count++ != index) continue;
            // Trimming only tests for a blank name; a name with other text keeps its outer spaces.
            std::string groupName = trimCopy(group.member("name").asString()).empty()
                                        ? std::string("会员")
                                        : group.member("name").asString();
            JsonValue plan = makeJsonObject();
            setJsonMember(plan, "groupId", makeJsonInteger(groupIdOf(group)));
            setJsonMember(plan, "groupName", makeJsonString(groupName));
            setJsonMember(plan, "duration", makeJsonString(d.key));
            setJsonMember(plan, "durationName", makeJsonString(d.name));
            setJsonMember(plan, "name", makeJsonString(groupName + " · " + d.name));
            setJsonMember(plan, "price", makeJsonNumber(price));
            return plan;
        }
    }
    return JsonValue();
}

}  // namespace qv
