// Danmaku list, send and subtitle file. Each call reads the state through
// one snapshot and goes to the danmaku service on its own deadline; the
// transport is shared (it is safe for concurrent calls).
#include <memory>

#include "internal/apiclient/client.h"
#include "internal/apiclient/transport.h"
#include "internal/danmaku/service.h"
#include "internal/device/device.h"
#include "native/core/engine.h"
#include "native/core/qv_core.h"

using qv::core::arg;
using qv::core::coreString;

namespace {

std::shared_ptr<qv::apiclient::HttpTransport> sharedTransport() {
    static const std::shared_ptr<qv::apiclient::HttpTransport> transport = [] {
        qv::apiclient::TransportOptions t;
        t.totalTimeout = qv::apiclient::Millis(20000);
        t.userAgent = qv::device::userAgent();
        return std::shared_ptr<qv::apiclient::HttpTransport>(
            qv::apiclient::makeSystemTransport(t, qv::apiclient::systemClock()));
    }();
    return transport;
}

qv::danmaku::Service serviceOf(const qv::core::Engine&) {
    qv::danmaku::ServiceOptions o;
    o.transport = sharedTransport();
    o.clock = qv::apiclient::systemClock();
    o.userAgent = qv::device::userAgent();
    return qv::danmaku::Service(std::move(o));
}

// Nothing may escape across the C boundary; an unexpected exception (say,
// memory exhausted) becomes the generic reply.
template <typename F>
char* guarded(F body) {
    qv::core::Engine* e = qv::core::engine();
    if (e == nullptr) return coreString(qv::core::kGenericReply);
    try {
        return coreString(body(*e));
    } catch (...) {
        return coreString(qv::core::kGenericReply);
    }
}

}  // namespace

extern "C" {

char* qv_danmaku_ass(int videoId, int episode, int opacity, int videoWidth, int videoHeight) {
    return guarded([&](const qv::core::Engine& e) {
        return serviceOf(e).danmakuASS(e.store->snapshot(), videoId, episode, opacity, videoWidth,
                                       videoHeight);
    });
}

char* qv_danmaku_list(int videoId, int episode) {
    return guarded([&](const qv::core::Engine& e) {
        return serviceOf(e).danmakuList(e.store->snapshot(), videoId, episode);
    });
}

char* qv_send_danmaku(int videoId, int episode, const char* content, int time, const char* color,
                      int type) {
    std::string text = arg(content);
    std::string colour = arg(color);
    return guarded([&](const qv::core::Engine& e) {
        return serviceOf(e).sendDanmaku(e.store->snapshot(), videoId, episode, text, time, colour,
                                        type);
    });
}

}  // extern "C"
