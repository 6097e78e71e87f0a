// The update launcher's exported functions. Placeholder until the launcher lands.
#include "native/core/engine.h"
#include "native/core/qv_core.h"

using qv::core::coreString;

extern "C" {
void qv_update_start(const char*) {}
char* qv_update_status(void) { return coreString("null"); }
void qv_update_ready(void) {}
}
