// The CDN watch's exported functions. They share the one process-wide watch
// without a lock: the GUI calls them from its UI thread only. Each call reads
// the monotonic clock once.
#include "internal/cdn/process_watch.h"
#include "native/core/engine.h"
#include "native/core/qv_core.h"

using qv::core::arg;
using qv::core::coreString;

namespace {

char* keyResult(const std::optional<std::string>& key) { return key ? coreString(*key) : nullptr; }

}  // namespace

extern "C" {

void qv_cdn_load(const char* key, const char* url, const char* format, int quality) {
    qv::cdn::processWatch().Load(qv::cdn::processNow(), arg(key), arg(url), arg(format), quality);
}

int qv_cdn_segment(const char* logLine) {
    return qv::cdn::processWatch().Log(qv::cdn::processNow(), arg(logLine)) ? 1 : 0;
}

char* qv_cdn_failure(const char* reason) {
    return keyResult(qv::cdn::processWatch().Failure(qv::cdn::processNow(), arg(reason)));
}

char* qv_cdn_reason(const char* message, int* switchable) {
    qv::cdn::Reason r = qv::cdn::processWatch().Classify(qv::cdn::processNow(), arg(message));
    if (switchable) *switchable = r.switchable ? 1 : 0;
    return coreString(r.text);
}

void qv_cdn_loaded(int ok) { qv::cdn::processWatch().Loaded(ok != 0); }

char* qv_cdn_poll(double position, double duration, double bufferedAhead, double downloadSpeed,
                  int loading, int pausedForCache, int suspended) {
    qv::cdn::PlaybackSample s;
    s.position = position;
    s.duration = duration;
    s.bufferedAhead = bufferedAhead;
    s.downloadSpeed = downloadSpeed;
    s.loading = loading != 0;
    s.pausedForCache = pausedForCache != 0;
    s.suspended = suspended != 0;
    return keyResult(qv::cdn::processWatch().Poll(qv::cdn::processNow(), s));
}

}  // extern "C"
