// Exported account functions: form validation, login, registration, logout
// and profile refresh (the operations themselves are in account.cpp).
#include <exception>
#include <memory>

#include "internal/apiclient/client.h"
#include "native/core/account.h"
#include "native/core/engine.h"
#include "native/core/form_rules.h"
#include "native/core/qv_core.h"

using qv::core::arg;
using qv::core::coreString;
using qv::core::kGenericReply;

namespace {

// Runs op on the engine's store and the client current at the start of the
// call; the generic reply before qv_init has succeeded.
template <typename Op>
char* withEngine(Op op) {
    qv::core::Engine* e = qv::core::engine();
    if (e == nullptr) return coreString(kGenericReply);
    std::shared_ptr<qv::apiclient::Client> client = e->currentClient();
    if (client == nullptr) return coreString(kGenericReply);
    try {
        return coreString(op(*e->store, *client));
    } catch (const std::exception&) {
        return coreString(kGenericReply);
    }
}

}  // namespace

extern "C" {

char* qv_auth_field_error(const char* field, const char* value, const char* other) {
    const std::string message = qv::core::authFieldError(arg(field), arg(value), arg(other));
    return message.empty() ? nullptr : coreString(message);
}

char* qv_login(const char* identifier, const char* password, int remember) {
    return withEngine([&](qv::config::Store& s, qv::apiclient::Client& c) {
        return qv::core::login(s, c, arg(identifier), arg(password), remember != 0);
    });
}

char* qv_register(const char* username, const char* email, const char* password, const char* code) {
    return withEngine([&](qv::config::Store& s, qv::apiclient::Client& c) {
        return qv::core::registerAccount(s, c, arg(username), arg(email), arg(password), arg(code));
    });
}

char* qv_logout(void) {
    // Always {"ok":true}: with no engine there is no login to end.
    if (qv::core::engine() == nullptr) return coreString("{\"ok\":true}");
    return withEngine(
        [](qv::config::Store& s, qv::apiclient::Client& c) { return qv::core::logout(s, c); });
}

char* qv_refresh_profile(void) {
    return withEngine([](qv::config::Store& s, qv::apiclient::Client& c) {
        return qv::core::refreshProfile(s, c);
    });
}
}
