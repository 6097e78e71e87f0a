// The client of the danmaku service, a service apart from the main API: one
// address to read an episode's comments, one to post a comment, both from
// the service configuration, used as stored. Calls go in the clear (no sealed
// frame, no API headers, no retries), each on its own 20 s deadline; replies must be JSON
// of at most 16 MiB. Behind the three exported functions qv_danmaku_list,
// qv_send_danmaku and qv_danmaku_ass.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "internal/apiclient/clock.h"
#include "internal/apiclient/transport.h"
#include "internal/config/store.h"

namespace qv::danmaku {

struct ServiceOptions {
    // Never follows redirects itself: external() follows them.
    std::shared_ptr<apiclient::HttpTransport> transport;
    std::shared_ptr<apiclient::Clock> clock;
    std::string userAgent;
    apiclient::Millis timeout{20000};
    std::size_t maxReply = 16u << 20;
    // Wall time in nanoseconds since 1970 for the subtitle file names.
    std::function<int64_t()> unixNanos;
};

// A reply text, or the error text for the user.
struct Fetched {
    std::string text;
    std::string error;
    bool ok() const { return error.empty(); }
};

class Service {
  public:
    explicit Service(ServiceOptions opts);

    // One exchange with the service; the HTTP status is not looked at.
    // Redirects (301, 302, 303, 307, 308) are followed up to five times, only
    // to absolute http(s) addresses without user information.
    Fetched external(std::string_view method, const std::string& address,
                     const std::optional<std::string>& body) const;
    // GET <danmaku_get>/<videoId>.<episode>
    Fetched fetchDanmakuRaw(const config::State& state, int videoId, int episode) const;

    // {"items":[...]} or {"error":...,"items":[]}
    std::string danmakuList(const config::State& state, int videoId, int episode) const;
    // The service's reply, or {"code":-1,"msg":...}
    std::string sendDanmaku(const config::State& state, int videoId, int episode,
                            std::string_view content, int time, std::string_view color,
                            int type) const;
    // Writes the episode's comments as an ASS script to a temp file:
    // {"count":N,"path":...}, {"path":"","count":0} for none, or
    // {"count":0,"error":...,"path":""}
    std::string danmakuASS(const config::State& state, int videoId, int episode, int opacity,
                           int videoWidth, int videoHeight) const;

  private:
    ServiceOptions opts_;
};

}  // namespace qv::danmaku
