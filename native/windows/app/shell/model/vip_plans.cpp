/*
 * Turns a reply's groups into a flat list of purchasable plans, one for each pair of duration and
 * group with a price above zero. A plan's number is its place in that list and is not stored, so
 * vipPlanAt rebuilds the list for every lookup; a number is only meaningful for the same groups in
 * the same order. Keys are tried in a fixed order, and the first that is neither null nor empty
 * text decides.
 */
#include "native/windows/app/shell/model/vip_plans.h"

#include "native/windows/app/shell/base/text_helpers.h"

namespace qv {

namespace {

// Zero, false and non-numeric text do qualify, so they stop the search for another key.
bool qualifies(const JsonValue& v) {
    return !v.isNull() && !(v.isString() && v.asString().empty());
}

int32_t groupIdOf(const JsonValue& group) {
    for (const char* key : {"id", "groupId", "group_id"}) {
        const JsonValue& v = group.member(key);
        if (qualifies(v)) return v.asInt();
    }
    return 0;
}

std::string groupNameOf(const JsonValue& group) {
    std::string name = group.member("name").asString();
    return trimCopy(name).empty() ? std::string("会员") : name;
}

}  // namespace

// The duration may be null in a plan that was not built by vipPlans; the name then ends after the
// separator.
std::string VipPlan::name() const { return groupName + " · " + (duration ? duration->name : ""); }

JsonValue VipPlan::toJson() const {
    JsonValue plan = makeJsonObject();
    setJsonMember(plan, "groupId", makeJsonInteger(groupId));
    setJsonMember(plan, "groupName", makeJsonString(groupName));
    setJsonMember(plan, "duration", makeJsonString(duration ? duration->key : ""));
    setJsonMember(plan, "durationName", makeJsonString(duration ? duration->name : ""));
    setJsonMember(plan, "name", makeJsonString(name()));
    setJsonMember(plan, "price", makeJsonNumber(price));
    return plan;
}

// Returns 0 when neither key qualifies, which vipPlans treats the same as a price of zero: no
// plan.
double vipPlanPrice(const JsonValue& group, const PlanDuration& duration) {
    for (const char* key : {duration.priceKey, duration.priceKeyAlt}) {
        const JsonValue& v = group.member(key);
        if (qualifies(v)) return v.asNumber();
    }
    return 0;
}

std::vector<VipPlan> vipPlans(const JsonValue& groups) {
    std::vector<JsonValue> list = groups.items();
    std::vector<VipPlan> plans;
    // Durations form the outer loop, and this fixes the numbering: all groups for the first
    // duration, then all for the next. Swapping the loops would change what each number refers to.
    for (const PlanDuration& d : kPlanDurations) {
        for (std::size_t g = 0; g < list.size(); ++g) {
            double price = vipPlanPrice(list[g], d);
            // Written as a negation so that a price that is not a number is skipped as well.
            if (!(price > 0)) continue;
            VipPlan plan;
            plan.groupId = groupIdOf(list[g]);
            plan.groupPosition = static_cast<int32_t>(g);
            plan.groupName = groupNameOf(list[g]);
            // Points into kPlanDurations itself, since d is a reference to the table's entry and
            // not a copy.
            plan.duration = &d;
            plan.price = price;
            plans.push_back(std::move(plan));
        }
    }
    return plans;
}

JsonValue vipPlanAt(const JsonValue& groups, int32_t index) {
    // Negative numbers must be turned away before the cast below, which would make them huge
    // unsigned values.
    if (index < 0) return JsonValue();
    std::vector<VipPlan> plans = vipPlans(groups);
    if (static_cast<std::size_t>(index) >= plans.size()) return JsonValue();
    return plans[static_cast<std::size_t>(index)].toJson();
}

}  // namespace qv
