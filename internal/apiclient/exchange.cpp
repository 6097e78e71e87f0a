// The key exchange that gives the sealed session: one exchange at a time per
// client, and callers that queue behind it use its session.
#include "internal/apiclient/client.h"

namespace qv::apiclient {

// Gets a sealed session by trading keys with the service. ensureSession first looks without
// exchangeMu_, so a call with a fresh session does not queue; otherwise it locks, looks again and
// runs exchange, which begins a key pair, posts it through doPlain and completes the session from
// the reply. exchange itself takes no lock, so a direct caller is not kept apart from others.
Error Client::ensureSession(MonoTime deadline, Snapshot& out) {
    auto fresh = [&] {
        if (!session_.ready() || session_.expiringSoon()) return false;
        out = session_.snapshot();
        return bool(out);
    };
    if (fresh()) return {};
    std::lock_guard hold(exchangeMu_);
    // Another thread may have finished an exchange while we waited.
    if (fresh()) return {};
    if (Error e = exchange(deadline)) return e;
    out = session_.snapshot();
    if (!out) return Error::other("加密会话未建立");
    return {};
}

Error Client::exchange(MonoTime deadline) {
    ExchangeStart start = session_.begin(opts_.signingKey);
    if (start.clientPublicKey.empty()) return Error::other("密钥生成失败");
    Json req = Json::object();
    req["client_public_key"] = start.clientPublicKey;
    req["signature"] = start.signature;
    req["timestamp"] = start.timestamp;

    Envelope env;
    if (Error e = doPlain(deadline, domain(), "POST", "/app/v1/exchange", {}, req.dump(), env)) {
        // The wrap keeps the kind, so doOnce still sees a network failure as worth another try.
        return e.wrapped("密钥交换请求失败: ");
    }
    if (env.code != 200) return Error::other("密钥交换被拒绝: " + env.message);

    std::string serverKey, sessionId;
    // Missing data ends here; null data, or a null or missing member, leaves its text empty for
    // complete to judge.
    if (!env.data) return Error::other("密钥交换响应无效: 缺少 data");
    const Json& d = *env.data;
    if (!d.is_null()) {
        if (!d.is_object()) return Error::other("密钥交换响应无效: data 应为对象");
        for (auto [key, dst] :
             {std::pair{"server_public_key", &serverKey}, std::pair{"session_id", &sessionId}}) {
            auto it = d.find(key);
            if (it == d.end() || it->is_null()) continue;
            if (!it->is_string()) {
                return Error::other(std::string("密钥交换响应无效: ") + key + " 应为文本");
            }
            *dst = it->get<std::string>();
        }
    }
    std::string err = session_.complete(start, serverKey, sessionId);
    if (!err.empty()) return Error::other(err);
    return {};
}

}  // namespace qv::apiclient
