// The application state's object, its accessors and toasts.
//
//   UiState::slot (AppState::instance is in model_objects.cpp)
//   identity accessors      isLoggedIn ... isVip
//   version accessors       updateAvailable, updateRequired, updateHasPackage
//   settings accessors      settingEnabled, settingString
//   money                   balanceCents, shortfallUnits, rechargeAmounts
//   login dialog accessors  loginFieldError, emailCodeCooldown
//   toasts
#include "native/windows/app/shell/model/app_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "native/windows/app/shell/base/money.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/field_texts.h"

namespace qv {

bool pageNeedsLogin(PageKind page) {
    return page >= PageKind::History && page <= PageKind::Recharge;
}

JsonValue* UiState::slot(int number) {
    switch (number) {
        case 1:
            return &data1;
        case 2:
            return &data2;
        case 3:
            return &data3;
        default:
            return nullptr;
    }
}

std::string Route::key() const {
    std::string key = std::to_string(static_cast<int32_t>(page));
    key += ':';
    key += param;
    key += ':';
    key += std::to_string(extra);
    return key;
}

// --- identity ---

bool AppState::isLoggedIn() const { return !auth.member("token").asString().empty(); }

int64_t AppState::userId() const { return auth.member("user_id").asInt64(); }

std::string AppState::displayName() const {
    std::string nickname = auth.member("nickname").asString();
    std::string username = auth.member("username").asString();
    return firstNonBlank({nickname, username, "未登录"});
}

std::string AppState::avatarUrl() const {
    std::string own = auth.member("avatar").asString();
    std::string profiled = profile.member("avatar").asString();
    return firstNonBlank({own, profiled});
}

std::string AppState::avatarInitial() const { return initialOf(displayName()); }

bool AppState::isVip() const {
    if (!isLoggedIn()) return false;
    if (auth.member("is_vip").asBool()) return true;
    if (isFutureTime(profile.member("vip_expire_time").asString())) return true;
    return isFutureTime(auth.member("vip_expire_time").asString());
}

// --- versions ---

namespace {

// Dotted numbers; other bytes are skipped, an empty part counts 0. Numbers
// saturate instead of wrapping, so an absurdly long part still compares big.
std::vector<uint64_t> versionNumbers(std::string_view text) {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    std::vector<uint64_t> numbers;
    uint64_t current = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            uint64_t digit = static_cast<uint64_t>(c - '0');
            current = current > (kMax - digit) / 10 ? kMax : current * 10 + digit;
        } else if (c == '.') {
            numbers.push_back(current);
            current = 0;
        }
    }
    numbers.push_back(current);
    return numbers;
}

bool versionIsNewer(std::string_view candidate, std::string_view running) {
    std::vector<uint64_t> a = versionNumbers(candidate);
    std::vector<uint64_t> b = versionNumbers(running);
    std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        uint64_t x = i < a.size() ? a[i] : 0;
        uint64_t y = i < b.size() ? b[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

}  // namespace

bool AppState::updateAvailable() const {
    std::string version = update.member("version").asString();
    if (version.empty()) return false;
    return versionIsNewer(version, env.member("app_version").asString());
}

bool AppState::updateRequired() const {
    return update.member("must").asInt() == 1 && updateAvailable();
}

bool AppState::updateHasPackage() const {
    for (const char* key : {"update_url", "sha256", "signature"}) {
        if (!update.member(key).asString().empty()) return true;
    }
    return false;
}

// --- settings ---

bool AppState::settingEnabled(const char* key) const {
    const JsonValue& value = settings.member(key);
    return value.isNull() ? true : value.asBool();
}

std::string AppState::settingString(const char* key, const std::string& fallback) const {
    std::string text = settings.member(key).asString();
    return text.empty() ? fallback : text;
}

// --- recharge amounts ---

namespace {

constexpr int32_t kMaxRechargeAmount = 50000;

// The amount of one tile of the service's list; false to skip the element.
bool rechargeAmountOf(const JsonValue& amount, double& out) {
    if (amount.isNumber()) {
        out = amount.asNumber();
        return true;
    }
    if (!amount.isString()) return false;
    std::string text = trimCopy(amount.asString());
    if (text.empty()) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    // Leading zeros aside, more than five digits is out of range anyway.
    std::size_t first = text.find_first_not_of('0');
    if (first == std::string::npos) {
        out = 0;
    } else if (text.size() - first > 9) {
        out = static_cast<double>(kMaxRechargeAmount) + 1;
    } else {
        out = static_cast<double>(std::stoll(text.substr(first)));
    }
    return true;
}

}  // namespace

int64_t AppState::balanceCents() const { return centsOf(profile.member("balance").asNumber()); }

int64_t AppState::shortfallUnits(double price) const {
    return wholeUnitsUp(centsOf(price) - balanceCents());
}

RechargeChoices AppState::rechargeAmounts() const {
    RechargeChoices choices;
    const JsonValue& list = page.data1.member("site_settings").member("vip_recharge_list");
    for (const JsonValue& element : list.asArray()) {
        double value = 0;
        if (!rechargeAmountOf(element.member("amount"), value)) continue;
        if (!(value >= 1 && value <= kMaxRechargeAmount) || value != std::floor(value)) continue;
        int32_t amount = static_cast<int32_t>(value);
        if (std::find(choices.amounts.begin(), choices.amounts.end(), amount) !=
            choices.amounts.end()) {
            continue;
        }
        choices.amounts.push_back(amount);
    }
    if (choices.amounts.empty()) choices.amounts = {10, 30, 50, 100, 200, 500};

    if (payShort) {
        int64_t units = shortfallUnits(payShortPrice);
        if (units > 0) {
            choices.shortfall = static_cast<int32_t>(std::min<int64_t>(units, 2147483647));
            std::erase_if(choices.amounts, [units](int32_t a) { return a <= units; });
            if (units <= kMaxRechargeAmount) {
                choices.amounts.insert(choices.amounts.begin(), choices.shortfall);
            }
        }
    }

    int32_t candidate = page.rechargeAmount > 0 ? page.rechargeAmount
                        : choices.shortfall > 0 ? choices.shortfall
                                                : 10;
    bool listed = std::find(choices.amounts.begin(), choices.amounts.end(), candidate) !=
                  choices.amounts.end();
    if (listed) {
        choices.selected = candidate;
    } else {
        choices.selected = choices.amounts.empty() ? 0 : choices.amounts.front();
    }
    return choices;
}

// --- login dialog ---

std::string AppState::loginFieldError(const std::string& fieldName) const {
    const char* kind = nullptr;
    std::string other;
    if (fieldName == fields::kLoginUser) {
        if (loginMode == LoginMode::Register) {
            if (usernameCheck == UsernameCheckState::Taken) return "该用户名已被注册";
            kind = "username";
        } else {
            kind = "identifier";
        }
    } else if (fieldName == fields::kLoginCode) {
        kind = "code";
    } else if (fieldName == fields::kLoginEmail) {
        kind = "email";
    } else if (fieldName == fields::kLoginConfirm) {
        kind = "confirm";
        other = fieldTexts().text(fields::kLoginPass);
    } else {
        kind = loginMode == LoginMode::Login ? "password" : "new_password";
    }
    std::string value = fieldTexts().text(fieldName);
    return takeCoreString(coreApi().qv_auth_field_error(kind, value.c_str(), other.c_str()));
}

int32_t AppState::emailCodeCooldown() const {
    std::string email = trimCopy(fieldTexts().text(fields::kLoginEmail));
    auto it = emailCooldowns.find({loginMode, email});
    if (it == emailCooldowns.end()) return 0;
    uint64_t now = tickCount();
    if (it->second <= now) return 0;
    return static_cast<int32_t>((it->second - now + 999) / 1000);
}

// --- toasts ---

void AppState::showToast(ToastKind kind, const std::string& text) {
    toastText = text;
    toastKind = kind;
    toastExpiry = tickCount() + kToastMs;
    repaint();
}

void AppState::showErrorToast(const std::string& text) { showToast(ToastKind::Error, text); }

void AppState::showSuccessToast(const std::string& text) { showToast(ToastKind::Success, text); }

void AppState::repaint() const { invalidateWindow(mainWindow); }

void AppState::bringToFront() { shellPlatform().bringToFront(mainWindow); }

}  // namespace qv
