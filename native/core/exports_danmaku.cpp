// Danmaku list, send and subtitle file. Placeholder until the danmaku client lands.
#include "native/core/engine.h"
#include "native/core/qv_core.h"

using qv::core::coreString;

extern "C" {
char* qv_danmaku_ass(int, int, int, int, int) {
    return coreString("{\"count\":0,\"path\":\"\",\"error\":\"弹幕服务不可用\"}");
}
char* qv_danmaku_list(int, int) { return coreString("{\"error\":\"弹幕服务不可用\",\"items\":[]}"); }
char* qv_send_danmaku(int, int, const char*, int, const char*, int) {
    return coreString("{\"code\":-1,\"msg\":\"弹幕服务不可用\"}");
}
}
