// Engine start-up (qv_init) and the store-backed exported functions.
// Placeholder until the state store lands.
#include "native/core/engine.h"
#include "native/core/qv_core.h"

namespace qv::core {
Engine* engine() { return nullptr; }
}  // namespace qv::core

using qv::core::coreString;
using qv::core::kGenericReply;

extern "C" {
char* qv_init(void) { return coreString("core not built yet"); }
void qv_online_active(int) {}
void qv_online_stop(void) {}
char* qv_auth(void) { return coreString(kGenericReply); }
char* qv_settings(void) { return coreString(kGenericReply); }
char* qv_user_agent(void) { return coreString(""); }
char* qv_save_settings(const char*) { return coreString(kGenericReply); }
char* qv_reset_settings(void) { return coreString(kGenericReply); }
void qv_set_domain(const char*) {}
char* qv_env(void) { return coreString(kGenericReply); }
char* qv_search_history(void) { return coreString(kGenericReply); }
void qv_add_search_history(const char*) {}
void qv_clear_search_history(void) {}
}
