// Account calls and form validation. Placeholder: every call answers with its
// failure reply until the account calls land.
#include "native/core/engine.h"
#include "native/core/qv_core.h"

using qv::core::coreString;
using qv::core::kGenericReply;

extern "C" {
char* qv_auth_field_error(const char*, const char*, const char*) { return nullptr; }
char* qv_login(const char*, const char*, int) { return coreString(kGenericReply); }
char* qv_register(const char*, const char*, const char*, const char*) {
    return coreString(kGenericReply);
}
char* qv_logout(void) { return coreString("{\"ok\":true}"); }
char* qv_refresh_profile(void) { return coreString(kGenericReply); }
}
