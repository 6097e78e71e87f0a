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
    req.deadline = opts_.clock->now() + opts_.timeout;
    req.maxBody = opts_.maxReply;
    req.headers = {{"Accept", "application/json"}, {"User-Agent", opts_.userAgent}};
    if (body) {
        req.headers.emplace_back("Content-Type", "application/json");
        req.body = *body;
    }
    apiclient::HttpResponse resp;
    if (apiclient::Error err = opts_.transport->send(req, resp)) {
        return {"", apiclient::friendlyError(err)};
    }
    // A reply cut at the size cap is not the service's reply, even when the
    // part that was read happens to parse.
    if (resp.truncated) return {"", kBadReply};
    std::string text = repairJsonText(resp.body);
    if (!isJson(text)) return {"", kBadReply};
    return {std::move(text), ""};
}

Fetched Service::fetchDanmakuRaw(const config::State& state, int videoId, int episode) const {
    std::string base = apiclient::apiDomain(state.danmakuGet, opts_.entryUrl);
    if (base.empty()) return {"", "弹幕地址未配置"};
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
    if (apiclient::apiDomain(state.danmakuAdd, opts_.entryUrl).empty()) {
        return "{\"code\":-1,\"msg\":\"弹幕发送地址未配置\"}";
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

    // The address exactly as configured (only surrounding blanks dropped).
    Fetched reply = external("POST", std::string(apiclient::trimBlanks(state.danmakuAdd)),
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
