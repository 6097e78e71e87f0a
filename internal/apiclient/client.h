// The API client: finds the current service domain from the entry address
// (bootstrap), moves to a new one when the current one stops answering
// (recovery), and sends every call through the request pipeline with the
// sealed exchange. Sections:
//   records    AppConfig, Category, DanmakuConfig, AppVersion and their JSON
//   Options    what the engine gives a client
//   Client     set-up, bootstrap and recovery (client.cpp), the pipeline
//              (pipeline.cpp), the key exchange (exchange.cpp)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "internal/apiclient/clock.h"
#include "internal/apiclient/error.h"
#include "internal/apiclient/pipeline.h"
#include "internal/apiclient/session.h"
#include "internal/apiclient/transport.h"

namespace qv::apiclient {

// ---- records ---------------------------------------------------------------

struct Category {
    std::string id;
    std::string name;
};

struct DanmakuConfig {
    std::string get;
    std::string add;
};

struct AppConfig {
    std::optional<std::vector<Category>> categories;  // null when the reply had none
    std::optional<std::vector<Category>> tvCategories;
    std::string domain;
    DanmakuConfig danmaku;
};

struct AppVersion {
    std::string version;
    std::string title;
    std::string content;
    std::string downlink;
    int64_t must = 0;
    std::string domain;     // left out when empty
    std::string updateUrl;  // left out when empty
    std::string sha256;     // left out when empty
    std::string signature;  // left out when empty
};

Json configJson(const AppConfig& c);
Json versionJson(const AppVersion& v);
// Strict reads of the service's JSON (a null member reads as empty); on a
// wrong type they return an error naming the member.
Error readConfig(const Json& j, AppConfig& out);
Error readVersion(const Json& j, AppVersion& out);

// The valid base address named by candidate, or "": https (http too when the
// entry itself is not https), a host, no user information, no "?" or "#".
std::string apiDomain(std::string_view candidate, std::string_view entry);
// An absolute http:// or https:// address (scheme in any case) with a host
// that parses: no blanks, valid escapes, a numeric port. User information
// ("user@") only when allowUserInfo.
bool isWebAddress(std::string_view address, bool allowUserInfo = true);
// A domain the client may move to: the entry itself, or what apiDomain accepts.
std::string acceptedDomain(std::string_view candidate, std::string_view entry);

// ---- Options ---------------------------------------------------------------

struct Options {
    std::string entryUrl;
    std::string domain;  // the stored domain
    std::string deviceId;
    std::function<std::string()> tokenProvider;
    std::function<int64_t()> userIdProvider;
    std::function<void(const AppConfig&)> onDomainChange;
    // A call that carried tokenSent got HTTP 401.
    std::function<void(const std::string& tokenSent)> onUnauthorized;
    std::string signingKey;                    // exchange signing key; never logged
    std::shared_ptr<HttpTransport> transport;  // the system transport when null
    std::shared_ptr<Clock> clock;              // the system clock when null
    std::string userAgent;
    std::function<std::string()> deviceName;
    // Receives each whole diagnostic line; standard error when null.
    std::function<void(const std::string&)> diagnostics;
};

struct BootstrapOutcome {
    std::optional<AppVersion> version;
    AppConfig config;
    Error error;
};

// ---- Client ----------------------------------------------------------------

class Client {
  public:
    static std::shared_ptr<Client> New(Options opts);

    const std::string& entry() const { return entry_; }
    std::string domain() const;
    AppConfig config() const;
    Clock& clock() const { return *clock_; }
    CryptoSession& session() { return session_; }

    // Moves to a new domain (validated like a configured one; an invalid or
    // empty text is ignored); a change drops the sealed session.
    void setDomain(std::string_view domain);
    void applyConfig(const AppConfig& config);
    Error fetchConfig(MonoTime deadline, const std::string& base, AppConfig& out);
    Error fetchVersion(MonoTime deadline, const std::string& base, AppVersion& out);
    BootstrapOutcome bootstrap(MonoTime deadline);
    bool recoverDomain(MonoTime deadline);

    // One service call with retries and one recovery (pipeline.cpp).
    Error Do(MonoTime deadline, std::string_view method, std::string_view path, const Query& query,
             const Body& body, Envelope& out);
    // The body of qv_request: a 45 s deadline, the envelope as JSON text.
    std::string request(std::string_view method, std::string_view path, std::string_view queryJson,
                        std::string_view bodyJson);
    // One unsealed call on an explicit base: no retry, recovery or opening.
    Error doPlain(MonoTime deadline, const std::string& base, std::string_view method,
                  std::string_view path, const Query& query, const Body& body, Envelope& out);

    // The sealed session (exchange.cpp): reuse a fresh one or run one exchange.
    Error ensureSession(MonoTime deadline, Snapshot& out);
    Error exchange(MonoTime deadline);

    // A diagnostic line: local date and time, then "[apiclient] " and text.
    void diag(const std::string& text) const;

    explicit Client(Options opts);

  private:
    enum class Outcome { Result, Final, TryAgain };
    struct Attempt {
        Outcome outcome = Outcome::Final;
        Error error;
        // The service certainly did not act on the call (not connected, or
        // it rejected the session); a call that is not a read may be re-sent.
        bool notActedOn = false;
        std::string failText;  // the error when a try-again must end the call
    };

    Error doRequest(MonoTime deadline, const std::string& method, const std::string& path,
                    const Query& query, const Body& body, Envelope& out, bool& notActedOn);
    Attempt doOnce(MonoTime deadline, const std::string& method, const std::string& path,
                   const Query& query, const Body& body, Envelope& out);
    Error buildRequest(MonoTime deadline, const std::string& base, const std::string& method,
                       const std::string& path, const Query& query, const Body& body,
                       const Snapshot* sealWith, HttpRequest& req, std::string& tokenSent);
    void applyCommonHeaders(HttpRequest& req, std::string& tokenSent) const;

    Options opts_;
    std::string entry_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<HttpTransport> http_;

    mutable std::shared_mutex mu_;  // domain_, config_, configAdopted_
    std::string domain_;
    AppConfig config_;
    bool configAdopted_ = false;
    bool startedOnStoredDomain_ = false;

    CryptoSession session_;
    std::mutex exchangeMu_;
    std::mutex recoverMu_;
    std::optional<MonoTime> lastRecover_;
    bool lastRecoverOK_ = false;
};

}  // namespace qv::apiclient
