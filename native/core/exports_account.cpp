// Exported account functions: form validation, login, registration, logout
// and profile refresh (the operations themselves are in account.cpp).
#include "native/core/engine.h"
#include "native/core/form_rules.h"
#include "native/core/qv_core.h"

using qv::core::arg;
using qv::core::coreString;
using qv::core::kGenericReply;

extern "C" {
char* qv_auth_field_error(const char* field, const char* value, const char* other) {
    const std::string message = qv::core::authFieldError(arg(field), arg(value), arg(other));
    return message.empty() ? nullptr : coreString(message);
}
char* qv_login(const char*, const char*, int) { return coreString(kGenericReply); }
char* qv_register(const char*, const char*, const char*, const char*) {
    return coreString(kGenericReply);
}
char* qv_logout(void) { return coreString("{\"ok\":true}"); }
char* qv_refresh_profile(void) { return coreString(kGenericReply); }
}
