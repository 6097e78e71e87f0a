// The VIP centre, the VIP purchase dialog and the recharge page: picking and
// buying a plan, the pay-short mode when the balance does not cover it,
// recharge orders opened in the browser and the query of an order's state.
//
// Guards against paying twice: formBusy while a purchase runs, paymentState
// while an order is created or queried.
#include <algorithm>
#include <cctype>
#include <cstdint>

#include "internal/codec/text.h"
#include "native/windows/app/controller/controller.h"
#include "native/windows/app/controller/handlers.h"
#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/shell/model/vip_plans.h"
#include "native/windows/app/shell/base/link_opener.h"
#include "native/windows/app/shell/model/request_layer.h"
#include "native/windows/app/shell/base/text_helpers.h"

namespace qv::controller {

namespace {

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

void onVipPurchased(AppState* state, const DialogTicket& ticket, const std::string& groupName,
                    const std::string& durationName, const ApiResponse& r) {
    int32_t days = r.data.firstPresent("vipDays", "vip_days").asInt();
    std::string length = days > 36499 ? std::string("永久")
                         : days > 0   ? std::to_string(days) + " 天"
                                      : durationName;
    if (!settleForm(*state, ticket, r, "已开通 " + groupName + "，时长 " + length)) return;
    state->reloadProfile([state] { state->loadPage(); });
}

// A payment page is opened only over https: the user types payment details there.
bool isSecureLink(const std::string& link) {
    // openLink refuses an address without a host, so the scheme is all to check.
    return codec::equalsIgnoringAsciiCase(codec::trimSpaceBytes(link).substr(0, 8), "https://");
}

// Payment replies belong to the account that made the order: after a change
// of account they are dropped (the order's state was forgotten with it).
void onRechargeCreated(AppState* state, int32_t account, const ApiResponse& r) {
    AppState& s = *state;
    if (account != s.accountGeneration) return;
    s.paymentState = 0;
    if (!r.succeeded()) {
        s.showErrorToast(r.message);
        s.repaint();
        return;
    }
    s.page.orderId = firstNonBlank(
        {pages::replyText(r.data.member("orderId")), pages::replyText(r.data.member("order_id"))});
    std::string link =
        firstNonBlank({r.data.member("payLink").asString(), r.data.member("pay_link").asString()});
    if (link.empty()) {
        s.showErrorToast("未返回支付链接");
    } else if (isSecureLink(link) && openLink(link)) {
        s.showToast(ToastKind::Neutral, "已在浏览器打开支付页面");
    } else {
        // The order exists; the user can still query it after paying elsewhere.
        s.showErrorToast("无法打开支付页面，请检查默认浏览器");
    }
    s.repaint();
}

void onPaymentQueried(AppState* state, int32_t account, const ApiResponse& r) {
    AppState& s = *state;
    if (account != s.accountGeneration) return;
    s.paymentState = 0;
    if (!r.succeeded()) {
        s.showErrorToast(r.message);
        s.repaint();
        return;
    }
    std::string status =
        lowerAscii(pages::replyText(r.data.firstPresent("status", "trade_status")));
    if (status == "1" || status == "success" || status == "paid" || status == "trade_success") {
        s.page.orderId.clear();
        s.payShort = false;
        s.showSuccessToast("支付成功，余额已更新");
        s.reloadProfile({});
    } else {
        s.showToast(ToastKind::Neutral, "尚未查询到支付结果");
    }
    s.repaint();
}

}  // namespace

void onSelectAmount(AppState& s, const Action& a) {
    if (s.paymentState != 0) return;
    s.page.rechargeAmount = a.arg1;
    s.repaint();
}

void onSelectPayMethod(AppState& s, const Action& a) {
    if (s.paymentState != 0) return;
    s.page.payMethod = a.text;
    s.repaint();
}

void onPay(AppState& s, const Action& a) {
    if (s.route.page != PageKind::Recharge || s.paymentState != 0) return;
    if (!passLoginGate(s)) return;
    RechargeChoices choices = s.rechargeAmounts();
    if (choices.selected <= 0 || choices.selected != a.arg1 || choices.shortfall != a.arg2 ||
        s.page.payMethod != a.text) {
        s.showErrorToast("充值信息已变化，请重新确认");
        return;
    }
    JsonValue body = makeJsonObject();
    setJsonMember(body, "amount", makeJsonInteger(choices.selected));
    setJsonMember(body, "payType", makeJsonString(s.page.payMethod));
    if (choices.shortfall > 0) {
        setJsonMember(body, "groupId", makeJsonInteger(s.payShortGroupId));
        setJsonMember(body, "vipDuration", makeJsonString(s.payShortDuration));
    }
    s.paymentState = 1;
    s.repaint();
    AppState* state = &s;
    int32_t account = s.accountGeneration;
    apiRequest("POST", "/payment/recharge", {}, body.toJson(),
               [state, account](ApiResponse r) { onRechargeCreated(state, account, r); });
}

void onQueryPayment(AppState& s, const Action&) {
    if (s.route.page != PageKind::Recharge || s.page.orderId.empty() || s.paymentState != 0) {
        return;
    }
    JsonValue body = makeJsonObject();
    setJsonMember(body, "order_id", makeJsonString(s.page.orderId));
    s.paymentState = 2;
    s.repaint();
    AppState* state = &s;
    int32_t account = s.accountGeneration;
    apiRequest("POST", "/payment/query", {}, body.toJson(),
               [state, account](ApiResponse r) { onPaymentQueried(state, account, r); });
}

void onSelectVipPlan(AppState& s, const Action& a) {
    JsonValue plan = vipPlanAt(s.page.data1, a.arg1);
    if (plan.isNull()) return;
    if (!passLoginGate(s)) return;
    s.page.data3 = plan;
    s.openDialog(ModalKind::VipPurchase);
    s.repaint();
}

void onOpenRecharge(AppState& s, const Action&) {
    s.payShort = false;
    if (s.page.orderId.empty()) s.page.rechargeAmount = 0;
    s.navigate(Route{PageKind::Recharge, "", 0});
}

void submitVipPurchase(AppState& s) {
    const JsonValue plan = s.page.data3;
    if (!plan.isObject() || plan.member("groupId").asInt() <= 0) {
        // The chosen plan is gone (its page state was rebuilt): buy nothing.
        s.formError = "套餐信息已失效，请重新选择";
        s.repaint();
        return;
    }
    double price = plan.member("price").asNumber();
    if (s.shortfallUnits(price) > 0) {
        s.payShort = true;
        s.payShortGroupId = plan.member("groupId").asInt();
        s.payShortDuration = plan.member("duration").asString();
        s.payShortPrice = price;
        s.payShortGroupName = plan.member("groupName").asString();
        s.payShortDurationName = plan.member("durationName").asString();
        s.page.rechargeAmount = 0;
        s.modal = ModalKind::None;
        s.navigate(Route{PageKind::Recharge, "", 0});
        return;
    }
    JsonValue body = makeJsonObject();
    setJsonMember(body, "groupId", makeJsonInteger(plan.member("groupId").asInt()));
    setJsonMember(body, "duration", makeJsonString(plan.member("duration").asString()));
    std::string groupName = plan.member("groupName").asString();
    std::string durationName = plan.member("durationName").asString();
    s.formBusy = true;
    s.repaint();
    AppState* state = &s;
    DialogTicket ticket = DialogTicket::of(s);
    apiRequest("POST", "/users/purchase-vip", {}, body.toJson(),
               [state, ticket, groupName, durationName](ApiResponse r) {
                   onVipPurchased(state, ticket, groupName, durationName, r);
               });
}

}  // namespace qv::controller
