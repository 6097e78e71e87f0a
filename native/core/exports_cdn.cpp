// The CDN watch's exported functions. Placeholder until the watch lands.
#include "native/core/engine.h"
#include "native/core/qv_core.h"

using qv::core::coreString;

extern "C" {
void qv_cdn_load(const char*, const char*, const char*, int) {}
int qv_cdn_segment(const char*) { return 0; }
char* qv_cdn_failure(const char*) { return nullptr; }
char* qv_cdn_reason(const char* message, int* switchable) {
    if (switchable) *switchable = 0;
    return coreString(message ? message : "");
}
void qv_cdn_loaded(int) {}
char* qv_cdn_poll(double, double, double, double, int, int, int) { return nullptr; }
}
