// The account that is logged in, and the one road by which it changes: a
// logout, a login the service refused (a 401 on any request, an expired
// session found by the profile refresh) and a login as another user all end
// in adoptAuth, which forgets everything of the user before.
#include <string>

#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/field_texts.h"

namespace qv {

namespace {

// Who an Auth names: empty for nobody, else the user id (the token when the
// id is missing), so a refreshed nickname is still the same account.
std::string accountKey(const JsonValue& auth) {
    std::string token = auth.member("token").asString();
    if (token.empty()) return {};
    int64_t id = auth.member("user_id").asInt64();
    return id > 0 ? "user " + std::to_string(id) : "token " + token;
}

void forgetAccount(AppState& s) {
    s.profile = JsonValue();
    s.payShort = false;
    s.payShortGroupId = 0;
    s.payShortDuration.clear();
    s.payShortPrice = 0;
    s.payShortGroupName.clear();
    s.payShortDurationName.clear();
    // An order being made or queried belongs to the old account; its reply is dropped.
    s.paymentState = 0;
    s.page.orderId.clear();
    s.page.rechargeAmount = 0;
    // Per-user replies are keyed by user, but a shared page may still be
    // what the service made for this user: none of it is kept.
    s.responseCache.clear();
    s.userMenuOpen = false;
    if (s.modal != ModalKind::Login && s.modal != ModalKind::Update) s.modal = ModalKind::None;
    s.formError.clear();
    // What the user typed into the dialogs and the comment box.
    fieldTexts().clearAllBut(fields::kKeptAcrossAccounts);
}

}  // namespace

bool AppState::adoptAuth(const JsonValue& next) {
    if (!next.isObject()) return false;
    std::string before = accountKey(auth);
    auth = next;
    if (accountKey(next) == before) return false;
    ++accountGeneration;
    if (before.empty()) return false;
    forgetAccount(*this);
    repaint();
    return true;
}

void AppState::loginRefused() {
    if (!isLoggedIn()) return;
    // The core drops a login on every 401 of a request that carried it.
    if (!adoptAuth(parseJson(takeCoreString(coreApi().qv_auth())))) return;
    reloadForAccount();
    showLoginDialog();
    showErrorToast("请先登录");
}

}  // namespace qv
