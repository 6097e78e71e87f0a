// Sections: the HTTP exchange, the comment list, sending, the subtitle file.
#include "internal/danmaku/service.h"

#include <chrono>

#include "internal/apiclient/client.h"
#include "internal/apiclient/pipeline.h"
#include "internal/danmaku/ass.h"
#include "internal/danmaku/items.h"
#include "internal/danmaku/script_file.h"
#include "internal/danmaku/text.h"

namespace qv::danmaku {
namespace {

const char* const kBadReply = "弹幕服务返回异常";

// Redirects are followed for the danmaku calls only, a few hops at most.
constexpr int kMaxRedirects = 5;

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// 301, 302 and 303 turn a request with a body into a GET without one, as
// browsers do; 307 and 308 repeat the request as it was.
bool dropsBody(int status, std::string_view method) {
    return status != 307 && status != 308 && method != "GET" && method != "HEAD";
}

int64_t systemUnixNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Service::Service(ServiceOptions opts) : opts_(std::move(opts)) {
    if (!opts_.clock) opts_.clock = apiclient::systemClock();
    if (!opts_.unixNanos) opts_.unixNanos = &systemUnixNanos;
}

// ---- the exchange ----------------------------------------------------------

Fetched Service::external(std::string_view method, const std::string& address,
                          const std::optional<std::string>& body) const {
    apiclient::HttpRequest req;
    req.method = std::string(method);
    req.url = address;
    // One deadline for the whole exchange, redirects included.
    req.deadline = opts_.clock->now() + opts_.timeout;
    req.maxBody = opts_.maxReply;
    req.headers = {{"Accept", "application/json"}, {"User-Agent", opts_.userAgent}};
    if (body) {
        req.headers.emplace_back("Content-Type", "application/json");
        req.body = *body;
    }
    apiclient::HttpResponse resp;
    for (int hop = 0;; ++hop) {
        resp = {};
        if (apiclient::Error err = opts_.transport->send(req, resp)) {
            return {"", apiclient::friendlyError(err)};
        }
        const std::string location = resp.header("Location");
        if (!isRedirect(resp.status) || location.empty()) break;
        if (hop == kMaxRedirects) return {"", "弹幕服务重定向次数过多"};
        // The next hop gets nothing the first request did not carry: only an
        // absolute address, no user information (it would become a login).
        if (!apiclient::isWebAddress(location, false)) return {"", "弹幕服务重定向地址无效"};
        req.url = location;
        if (dropsBody(resp.status, req.method)) {
            req.method = "GET";
            req.body.clear();
            std::erase_if(req.headers, [](const auto& h) { return h.first == "Content-Type"; });
        }
    }
    // A reply cut at the size cap is not the service's reply, even when the
    // part that was read happens to parse.
    if (resp.truncated) return {"", kBadReply};
    std::string text = repairJsonText(resp.body);
    if (!isJson(text)) return {"", kBadReply};
    return {std::move(text), ""};
}

Fetched Service::fetchDanmakuRaw(const config::State& state, int videoId, int episode) const {
    if (state.danmakuGet.empty()) return {"", "弹幕地址未配置"};
    // The stored address as it is, only its trailing "/" dropped.
    std::string base = state.danmakuGet;
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (!apiclient::isWebAddress(base)) return {"", "弹幕地址无效"};
    return external("GET", base + "/" + std::to_string(videoId) + "." + std::to_string(episode),
                    std::nullopt);
}

// ---- the list --------------------------------------------------------------

std::string Service::danmakuList(const config::State& state, int videoId, int episode) const {
    Fetched raw = fetchDanmakuRaw(state, videoId, episode);
    if (!raw.ok()) return "{\"error\":" + jsonString(raw.error) + ",\"items\":[]}";
    return itemsJson(parseDanmakuItems(raw.text));
}

// ---- sending ---------------------------------------------------------------

std::string Service::sendDanmaku(const config::State& state, int videoId, int episode,
                                 std::string_view content, int time, std::string_view color,
                                 int type) const {
    if (state.danmakuAdd.empty()) return "{\"code\":-1,\"msg\":\"弹幕发送地址未配置\"}";
    if (!apiclient::isWebAddress(state.danmakuAdd)) {
        return "{\"code\":-1,\"msg\":\"弹幕发送地址无效\"}";
    }
    const config::Auth& auth = state.auth;
    const bool loggedIn = !isBlank(auth.token);
    std::string username = "游客";
    if (loggedIn && !isBlank(auth.nickname)) {
        username = auth.nickname;
    } else if (loggedIn && !isBlank(auth.username)) {
        username = auth.username;
    }
    apiclient::Json body = apiclient::Json::object();
    body["color"] = isBlank(color) ? std::string("#FFFFFF") : std::string(color);
    body["content"] = std::string(content);
    body["episode"] = episode;
    body["time"] = time;
    body["type"] = type;
    body["user_id"] = loggedIn ? auth.userId : 0;
    body["username"] = username;
    body["video_id"] = videoId;

    // The address exactly as stored.
    Fetched reply = external("POST", state.danmakuAdd,
                             body.dump(-1, ' ', false, apiclient::Json::error_handler_t::replace));
    if (!reply.ok()) return "{\"code\":-1,\"msg\":" + jsonString(reply.error) + "}";
    return reply.text;
}

// ---- the subtitle file -----------------------------------------------------

std::string Service::danmakuASS(const config::State& state, int videoId, int episode, int opacity,
                                int videoWidth, int videoHeight) const {
    auto failed = [](std::string_view text) {
        return "{\"count\":0,\"error\":" + jsonString(text) + ",\"path\":\"\"}";
    };
    Fetched raw = fetchDanmakuRaw(state, videoId, episode);
    if (!raw.ok()) return failed(raw.error);
    std::vector<Item> items = parseDanmakuItems(raw.text);
    if (items.empty()) return "{\"path\":\"\",\"count\":0}";

    LayoutOptions options = DefaultOptions();
    if (opacity > 0) options.opacity = opacity;
    if (videoWidth > 0 && videoHeight > 0) {
        options.playResX = 1920;
        options.playResY = static_cast<int64_t>(1920.0 * videoHeight / videoWidth);
    }
    std::string path;
    if (std::string err = writeScriptFile(BuildASS(items, options), opts_.unixNanos(), path);
        !err.empty()) {
        return failed(err);
    }
    return "{\"count\":" + std::to_string(items.size()) + ",\"path\":" + jsonString(path) + "}";
}

}  // namespace qv::danmaku
