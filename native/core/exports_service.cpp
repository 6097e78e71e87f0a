// qv_bootstrap and qv_request. Placeholder until the service client lands.
#include "native/core/engine.h"
#include "native/core/qv_core.h"

using qv::core::coreString;
using qv::core::kGenericReply;

extern "C" {
char* qv_bootstrap(void) { return coreString(kGenericReply); }
char* qv_request(const char*, const char*, const char*, const char*) {
    return coreString(
        "{\"code\":0,\"message\":\"请求失败\",\"error\":{\"type\":\"network_error\",\"detail\":\"请求失败\"}}");
}
}
