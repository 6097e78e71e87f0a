// Test doubles for the service client: a clock that moves only when told or
// when the client waits, and a transport that plays the service in-process.
// The scripted service speaks the real protocol: it answers the key exchange
// with its own X25519 key, opens sealed requests and seals its replies, so
// tests see the bytes a real peer would see.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "internal/apiclient/clock.h"
#include "internal/apiclient/tests/support/fake_clock.h"
#include "internal/apiclient/crypto.h"
#include "internal/apiclient/pipeline.h"
#include "internal/apiclient/transport.h"
#include "internal/codec/base64.h"

namespace qv::apiclient::testing {

// One call as the scripted service sees it.
struct Call {
    std::string base;       // scheme and host, e.g. "https://api.test"
    std::string path;       // without the query
    std::string query;      // the address's query text, without "?"
    std::string method;     // the HTTP method on the wire
    std::string qvMethod;   // the X-Qv-Method header ("" when absent)
    std::string sessionId;  // of a sealed request ("" when plain)
    std::string plaintext;  // the opened frame, or the plain body
    HttpRequest request;    // as the client sent it
};

// What a handler answers. A sealed call's reply is sealed under the call's
// session unless raw is set.
struct Reply {
    int status = 200;
    std::string body;  // the envelope JSON (or any text)
    bool raw = false;  // send body as it is, even to a sealed call
    std::string contentType;
    Error transportError;          // when set, the call fails in the transport
    std::function<void()> before;  // runs before the reply is made (e.g. clock moves)
};

inline Reply json(int status, const std::string& body) {
    Reply r;
    r.status = status;
    r.body = body;
    return r;
}
inline Reply ok(const std::string& dataJson) {
    return json(200, R"({"code":200,"message":"ok","data":)" + dataJson + "}");
}
inline Reply fail(Error e) {
    Reply r;
    r.transportError = std::move(e);
    return r;
}

class ScriptedService final : public HttpTransport {
  public:
    using Handler = std::function<Reply(const Call&)>;

    explicit ScriptedService(std::string signingKey = "quorvex-test-exchange-key-0000001")
        : signingKey_(std::move(signingKey)) {}

    // Replies to base+path: queued replies are used once each, in order;
    // after the queue runs dry the handler answers (404 when none).
    void on(const std::string& basePath, Handler h) {
        std::lock_guard l(mu_);
        handlers_[basePath] = std::move(h);
    }
    void queue(const std::string& basePath, Reply r) {
        std::lock_guard l(mu_);
        queued_[basePath].push_back(std::move(r));
    }
    // Every base answers the exchange (on by default).
    void answerExchange(bool on) {
        std::lock_guard l(mu_);
        answerExchange_ = on;
    }
    // Calls whose deadline has passed on this clock fail as a real transport's do.
    void useClock(std::shared_ptr<Clock> c) {
        std::lock_guard l(mu_);
        clock_ = std::move(c);
    }
    // Runs inside send() before anything else (for rendezvous in tests).
    void onSend(std::function<void(const HttpRequest&)> f) {
        std::lock_guard l(mu_);
        onSend_ = std::move(f);
    }

    std::vector<Call> calls() {
        std::lock_guard l(mu_);
        return calls_;
    }
    // "base path" of every call, in order, the exchange included.
    std::vector<std::string> trail() {
        std::lock_guard l(mu_);
        std::vector<std::string> t;
        for (const auto& c : calls_) t.push_back(c.base + c.path);
        return t;
    }
    int exchanges() {
        std::lock_guard l(mu_);
        return exchanges_;
    }
    std::vector<std::string> sessionIds() {
        std::lock_guard l(mu_);
        std::vector<std::string> ids;
        for (const auto& [id, key] : sessions_) ids.push_back(id);
        return ids;
    }
    // Seals plaintext under a session the service knows.
    std::string sealFor(const std::string& sessionId, const std::string& plain) {
        crypto::Key32 key;
        {
            std::lock_guard l(mu_);
            key = sessions_.at(sessionId);
        }
        return seal(sessionId, key, plain);
    }

    Error send(const HttpRequest& req, HttpResponse& out) override {
        std::function<void(const HttpRequest&)> hook;
        {
            std::lock_guard l(mu_);
            hook = onSend_;
        }
        if (hook) hook(req);
        if (pastDeadline(req)) return Error::network("context deadline exceeded");

        Call c;
        c.request = req;
        c.method = req.method;
        splitUrl(req.url, c.base, c.path, c.query);
        for (const auto& [k, v] : req.headers) {
            if (k == "X-Qv-Method") c.qvMethod = v;
        }
        std::string contentType;
        for (const auto& [k, v] : req.headers) {
            if (k == "Content-Type") contentType = v;
        }
        std::optional<crypto::Key32> key;
        if (contentType == "application/octet-stream") {
            std::string err = openRequest(req.body, c.sessionId, c.plaintext, key);
            if (!err.empty()) {
                record(c);
                out.status = 403;
                out.body = R"({"code":403,"message":"会话无效或解密失败"})";
                return {};
            }
        } else {
            c.plaintext = req.body;
        }
        record(c);

        Reply r;
        if (c.path == "/app/v1/exchange" && exchangeOn()) {
            r = exchange(c);
        } else {
            r = pick(c);
        }
        if (r.before) r.before();
        if (r.transportError) return r.transportError;
        if (pastDeadline(req)) return Error::network("context deadline exceeded");
        out.status = r.status;
        out.headers.clear();
        if (key && !r.raw) {
            out.body = seal(c.sessionId, *key, r.body);
            out.headers.emplace_back("Content-Type", "application/octet-stream");
        } else {
            out.body = r.body;
            if (!r.contentType.empty()) out.headers.emplace_back("Content-Type", r.contentType);
        }
        if (out.body.size() > req.maxBody) {
            out.body.resize(req.maxBody);
            out.truncated = true;
        }
        return {};
    }

  private:
    static void splitUrl(const std::string& url, std::string& base, std::string& path,
                         std::string& query) {
        auto scheme = url.find("://");
        auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
        base = url.substr(0, slash);
        std::string rest = slash == std::string::npos ? "" : url.substr(slash);
        auto q = rest.find('?');
        path = rest.substr(0, q);
        query = q == std::string::npos ? "" : rest.substr(q + 1);
    }

    bool pastDeadline(const HttpRequest& req) {
        std::shared_ptr<Clock> c;
        {
            std::lock_guard l(mu_);
            c = clock_;
        }
        return c && c->now() >= req.deadline;
    }

    bool exchangeOn() {
        std::lock_guard l(mu_);
        return answerExchange_;
    }

    void record(const Call& c) {
        std::lock_guard l(mu_);
        calls_.push_back(c);
    }

    Reply pick(const Call& c) {
        Handler h;
        {
            std::lock_guard l(mu_);
            auto& q = queued_[c.base + c.path];
            if (!q.empty()) {
                Reply r = std::move(q.front());
                q.pop_front();
                return r;
            }
            auto it = handlers_.find(c.base + c.path);
            if (it != handlers_.end()) h = it->second;
        }
        if (h) return h(c);
        return json(404, R"({"code":404,"message":"not found"})");
    }

    Reply exchange(const Call& c) {
        Json body = Json::parse(c.plaintext, nullptr, false);
        if (!body.is_object()) return json(400, R"({"code":400,"message":"bad json"})");
        std::string pub = body.value("client_public_key", "");
        int64_t ts = body.value("timestamp", int64_t(0));
        std::string want =
            codec::base64Encode(crypto::hmacSha256(signingKey_, pub + "|" + std::to_string(ts)));
        if (want != body.value("signature", "")) {
            return json(403, R"({"code":403,"message":"签名无效"})");
        }
        auto clientPub = codec::base64Decode(pub);
        if (!clientPub || clientPub->size() != 32) {
            return json(400, R"({"code":400,"message":"bad key"})");
        }
        crypto::Key32 priv{}, peer{}, shared{};
        std::string rnd = crypto::randomBytes(32);
        std::copy(rnd.begin(), rnd.end(), priv.begin());
        std::copy(clientPub->begin(), clientPub->end(), peer.begin());
        std::string err;
        if (!crypto::x25519Shared(priv, peer, shared, err)) {
            return json(400, R"({"code":400,"message":"bad key"})");
        }
        crypto::Key32 serverPub = crypto::x25519PublicKey(priv);
        std::string sid;
        {
            std::lock_guard l(mu_);
            ++exchanges_;
            sid = "sid-" + std::to_string(exchanges_);
            sessions_[sid] = shared;
        }
        std::string spub = codec::base64Encode(std::string(serverPub.begin(), serverPub.end()));
        return ok(R"({"server_public_key":")" + spub + R"(","session_id":")" + sid + R"("})");
    }

    std::string openRequest(const std::string& frame, std::string& sid, std::string& plain,
                            std::optional<crypto::Key32>& key) {
        if (frame.size() < 34 || frame.compare(0, 2, "NM") != 0) return "bad frame";
        std::size_t len = static_cast<unsigned char>(frame[4]);
        if (frame.size() < len + 33) return "bad frame";
        sid = frame.substr(5, len);
        {
            std::lock_guard l(mu_);
            auto it = sessions_.find(sid);
            if (it == sessions_.end()) return "unknown session";
            key = it->second;
        }
        std::string err;
        if (!crypto::aesGcmOpen(*key, frame.substr(5 + len, 12), frame.substr(17 + len), plain,
                                err)) {
            return err;
        }
        return {};
    }

    static std::string seal(const std::string& sid, const crypto::Key32& key,
                            const std::string& plain) {
        std::string nonce = crypto::randomBytes(12);
        std::string ct, err;
        crypto::aesGcmSeal(key, nonce, plain, ct, err);
        std::string f = "NM";
        f += char(1);
        f += char(0);
        f += char(sid.size());
        return f + sid + nonce + ct;
    }

    std::string signingKey_;
    std::mutex mu_;
    std::map<std::string, Handler> handlers_;
    std::map<std::string, std::deque<Reply>> queued_;
    std::map<std::string, crypto::Key32> sessions_;
    std::vector<Call> calls_;
    std::function<void(const HttpRequest&)> onSend_;
    std::shared_ptr<Clock> clock_;
    bool answerExchange_ = true;
    int exchanges_ = 0;
};

}  // namespace qv::apiclient::testing
