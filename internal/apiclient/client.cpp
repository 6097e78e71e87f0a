// API client set-up, bootstrap and domain recovery. Sections:
//   records     JSON of AppConfig and AppVersion, strict reads
//   addresses   apiDomain and the address checks behind it
//   set-up      New, domain, config, setDomain, applyConfig, diagnostics
//   fetches     fetchConfig, fetchVersion
//   bootstrap   the fallback steps from the stored domain to the entry
//   recovery    recoverDomain and its 30 s rule
#include "internal/apiclient/client.h"

#include <cstdio>
#include <ctime>

#include "internal/codec/text.h"

namespace qv::apiclient {

// ---- records ---------------------------------------------------------------

namespace {

// An absent list becomes null and an empty one becomes []. readCategories turns them back the same
// way, so the difference survives a round trip.
Json categoriesJson(const std::optional<std::vector<Category>>& list) {
    if (!list) return nullptr;
    Json arr = Json::array();
    for (const auto& c : *list) {
        Json o = Json::object();
        o["id"] = c.id;
        o["name"] = c.name;
        arr.push_back(std::move(o));
    }
    return arr;
}

// Strict member reads: a missing member or a null keeps the zero value, any
// other type than the wanted one is an error naming the member.
Error typeError(const std::string& where, const char* want) {
    return Error::other("数据格式无效: " + where + " 应为" + want);
}

// Leaves out untouched when the member is missing or null, so the caller must have reset it. The
// where text is a prefix of the member name, as in "categories[2]." before "id".
Error readText(const Json& obj, const char* key, const std::string& where, std::string& out) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    if (!it->is_string()) return typeError(where + key, "文本");
    out = it->get<std::string>();
    return {};
}

Error readInt(const Json& obj, const char* key, const std::string& where, int64_t& out) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    if (it->is_number_integer()) {
        // A value above INT64_MAX would turn negative in the signed read below:
        // 9223372036854775808 would come out as the smallest int64_t. Numbers with a fraction
        // part, even 1.0, are not integers here and reach the last return.
        if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(INT64_MAX)) {
            return typeError(where + key, "整数");
        }
        out = it->get<int64_t>();
        return {};
    }
    return typeError(where + key, "整数");
}

// Builds the list aside and stores it only when every element was read, so an error never leaves
// half a list in out.
Error readCategories(const Json& obj, const char* key, std::optional<std::vector<Category>>& out) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    if (!it->is_array()) return typeError(key, "列表");
    std::vector<Category> list;
    for (std::size_t i = 0; i < it->size(); ++i) {
        const Json& item = (*it)[i];
        std::string where = std::string(key) + "[" + std::to_string(i) + "].";
        Category c;
        // A null element is not an error: it becomes an empty Category and keeps its place in the
        // list.
        if (!item.is_null()) {
            if (!item.is_object()) return typeError(where, "对象");
            if (auto e = readText(item, "id", where, c.id)) return e;
            if (auto e = readText(item, "name", where, c.name)) return e;
        }
        list.push_back(std::move(c));
    }
    out = std::move(list);
    return {};
}

}  // namespace

Json configJson(const AppConfig& c) {
    Json o = Json::object();
    o["categories"] = categoriesJson(c.categories);
    o["tv_categories"] = categoriesJson(c.tvCategories);
    o["domain"] = c.domain;
    Json d = Json::object();
    d["get"] = c.danmaku.get;
    d["add"] = c.danmaku.add;
    o["danmaku"] = std::move(d);
    return o;
}

Json versionJson(const AppVersion& v) {
    Json o = Json::object();
    o["version"] = v.version;
    o["title"] = v.title;
    o["content"] = v.content;
    o["downlink"] = v.downlink;
    o["must"] = v.must;
    // These four are written only when set. readVersion takes a missing member as empty, so
    // nothing is lost by leaving them out.
    if (!v.domain.empty()) o["domain"] = v.domain;
    if (!v.updateUrl.empty()) o["update_url"] = v.updateUrl;
    if (!v.sha256.empty()) o["sha256"] = v.sha256;
    if (!v.signature.empty()) o["signature"] = v.signature;
    return o;
}

Error readConfig(const Json& j, AppConfig& out) {
    // Clears what an earlier read left, since the member reads skip missing names. After an error
    // out may be partly filled, which is why fetchConfig reads into a local record first.
    out = AppConfig{};
    if (j.is_null()) return {};
    if (!j.is_object()) return typeError("data", "对象");
    if (auto e = readCategories(j, "categories", out.categories)) return e;
    if (auto e = readCategories(j, "tv_categories", out.tvCategories)) return e;
    if (auto e = readText(j, "domain", "", out.domain)) return e;
    auto it = j.find("danmaku");
    if (it != j.end() && !it->is_null()) {
        if (!it->is_object()) return typeError("danmaku", "对象");
        if (auto e = readText(*it, "get", "danmaku.", out.danmaku.get)) return e;
        if (auto e = readText(*it, "add", "danmaku.", out.danmaku.add)) return e;
    }
    return {};
}

Error readVersion(const Json& j, AppVersion& out) {
    out = AppVersion{};
    if (j.is_null()) return {};
    if (!j.is_object()) return typeError("data", "对象");
    if (auto e = readText(j, "version", "", out.version)) return e;
    if (auto e = readText(j, "title", "", out.title)) return e;
    if (auto e = readText(j, "content", "", out.content)) return e;
    if (auto e = readText(j, "downlink", "", out.downlink)) return e;
    if (auto e = readInt(j, "must", "", out.must)) return e;
    if (auto e = readText(j, "domain", "", out.domain)) return e;
    if (auto e = readText(j, "update_url", "", out.updateUrl)) return e;
    if (auto e = readText(j, "sha256", "", out.sha256)) return e;
    if (auto e = readText(j, "signature", "", out.signature)) return e;
    return {};
}

// ---- addresses -------------------------------------------------------------

namespace {

using codec::lowerAscii;

// Domains are compared as plain text throughout this code, so both sides must pass through here:
// "host/" and "host" would otherwise count as different. Letter case is kept and does count.
std::string trimAddress(std::string_view s) {
    s = trimBlanks(s);
    while (!s.empty() && s.back() == '/') s.remove_suffix(1);
    return std::string(s);
}

// The parts the checks need. A port is verified while parsing but not kept, and neither is the
// path.
struct ParsedAddress {
    std::string scheme;  // lower case
    std::string host;    // without port
    bool userInfo = false;
};

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Enough of an address parser for the checks: scheme "://" authority [path].
// Blanks and control characters anywhere, a "%" not followed by two hex
// digits, or a port that is not a number make the address unusable.
std::optional<ParsedAddress> parseAddress(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c <= 0x20 || c == 0x7f) return std::nullopt;
        // The length test comes first so that the two digit reads stay inside the text: "%4" at
        // the end is refused, while "%41" at the end passes.
        if (c == '%' && (i + 2 >= s.size() || !isHexDigit(s[i + 1]) || !isHexDigit(s[i + 2]))) {
            return std::nullopt;
        }
    }
    auto sep = s.find("://");
    if (sep == std::string_view::npos || sep == 0) return std::nullopt;
    ParsedAddress a;
    a.scheme = lowerAscii(s.substr(0, sep));
    for (char c : a.scheme) {
        bool ok =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!ok) return std::nullopt;
    }
    std::string_view rest = s.substr(sep + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) a.userInfo = true;
    // Without an "@" rfind gives npos, and npos + 1 wraps to 0, so the whole authority is taken.
    // With several, the host starts after the last one.
    std::string_view hostPort = authority.substr(authority.rfind('@') + 1);
    std::string_view host = hostPort;
    if (!host.empty() && host.front() == '[') {
        auto close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // A bracketed IPv6 host contains colons itself, so it is cut at the bracket and not at the
        // first colon. The brackets stay part of the host.
        host = hostPort.substr(0, close + 1);
    } else {
        host = hostPort.substr(0, hostPort.find(':'));
    }
    // After the host only ":" and a port number may follow.
    if (std::string_view after = hostPort.substr(host.size()); !after.empty()) {
        if (after.front() != ':') return std::nullopt;
        std::string_view port = after.substr(1);
        // Five digits at most keep the sum below 100000, so it cannot overflow; 65536 is then
        // refused by the range test. A colon with nothing after it is refused here.
        if (port.empty() || port.size() > 5) return std::nullopt;
        unsigned value = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + unsigned(c - '0');
        }
        if (value > 65535) return std::nullopt;
    }
    a.host = std::string(host);
    return a;
}

bool isHttps(std::string_view address) {
    auto a = parseAddress(address);
    return a && a->scheme == "https";
}

// A download page address: http or https, a host, no user information.
std::string validDownlink(std::string_view text) {
    auto a = parseAddress(text);
    if (!a || a->host.empty() || a->userInfo) return {};
    if (a->scheme != "https" && a->scheme != "http") return {};
    return std::string(text);
}

}  // namespace

// Returns the trimmed candidate if it may serve as an API domain, else an empty string, which
// callers read as "refused".
std::string apiDomain(std::string_view candidate, std::string_view entry) {
    std::string c = trimAddress(candidate);
    if (c.empty() || c.find_first_of("?#") != std::string::npos) return {};
    auto a = parseAddress(c);
    if (!a || a->host.empty() || a->userInfo) return {};
    // Plain http is accepted only when the entry is not https itself. An entry that is empty or
    // does not parse counts as not https.
    bool httpAllowed = !isHttps(trimBlanks(entry));
    if (a->scheme == "https" || (a->scheme == "http" && httpAllowed)) return c;
    return {};
}

bool isWebAddress(std::string_view address, bool allowUserInfo) {
    auto a = parseAddress(address);
    if (!a || a->host.empty() || (a->userInfo && !allowUserInfo)) return false;
    return a->scheme == "https" || a->scheme == "http";
}

std::string acceptedDomain(std::string_view candidate, std::string_view entry) {
    std::string c = trimAddress(candidate);
    // The configured entry is accepted as it stands, before the checks of apiDomain. An empty
    // candidate never matches, even when the entry is empty too.
    if (!c.empty() && c == trimAddress(entry)) return c;
    return apiDomain(c, entry);
}

// ---- set-up ----------------------------------------------------------------

Client::Client(Options opts)
    : opts_(std::move(opts)), clock_(opts_.clock ? opts_.clock : systemClock()), session_(clock_) {
    // Trimmed first, because the stored domain is judged against it and bootstrap compares domain_
    // with it.
    entry_ = trimAddress(opts_.entryUrl);
    std::string stored = apiDomain(opts_.domain, entry_);
    // Kept apart because domain_ may equal the entry in both cases: bootstrap probes a stored
    // domain first but skips the probe on a bare entry.
    startedOnStoredDomain_ = !stored.empty();
    domain_ = stored.empty() ? entry_ : stored;
    if (opts_.transport) {
        http_ = opts_.transport;
    } else {
        TransportOptions t;
        t.userAgent = opts_.userAgent;
        http_ = makeSystemTransport(t, clock_);
    }
}

std::shared_ptr<Client> Client::New(Options opts) {
    return std::make_shared<Client>(std::move(opts));
}

// Returns a copy made under the lock, so the caller's text stays valid while another thread
// switches domains.
std::string Client::domain() const {
    std::shared_lock lock(mu_);
    return domain_;
}

AppConfig Client::config() const {
    std::shared_lock lock(mu_);
    return config_;
}

void Client::setDomain(std::string_view domain) {
    // Only a validated address (or the entry itself) ever receives our calls
    // and the bearer token they carry.
    std::string next = acceptedDomain(domain, entry_);
    // A refused address changes nothing and reports nothing; calls go on to the present domain.
    if (next.empty()) return;
    bool changed;
    {
        std::unique_lock lock(mu_);
        changed = domain_ != next;
        domain_ = next;
    }
    // The session belongs to the domain that was left, so it goes only when the domain really
    // changed. mu_ is already released here.
    if (changed) session_.clear();
}

void Client::applyConfig(const AppConfig& config) {
    // Must come before the block below: setDomain takes mu_ itself, and locking it twice in one
    // thread would deadlock.
    setDomain(config.domain);
    {
        std::unique_lock lock(mu_);
        config_ = config;
        configAdopted_ = true;
    }
    // Called on each adoption, even if the domain stayed the same, and outside mu_, so the
    // callback may read domain() and config(). bootstrap and recoverDomain still hold recoverMu_
    // at this point, so it must not wait for a thread that needs either.
    if (opts_.onDomainChange) opts_.onDomainChange(config);
}

void Client::diag(const std::string& text) const {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    char stamp[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 5 print as 2024/06.
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string line = stamp + ("[apiclient] " + text);
    if (opts_.diagnostics) {
        opts_.diagnostics(line);
    } else {
        line += '\n';
        // Text and line end go out in one write, so lines from several threads do not mix.
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
}

// ---- fetches ---------------------------------------------------------------

namespace {

// The success rule of the plain endpoints: 200, code 200, data not null.
Error plainData(const Envelope& env, const Json*& data) {
    if (env.httpStatus != 200 || env.code != 200 || !env.data || env.data->is_null()) {
        return Error::other(env.message);
    }
    // Points into env, so the envelope must outlive every use of data.
    data = &*env.data;
    return {};
}

}  // namespace

// Fetches the configuration from base and writes out only on success.
Error Client::fetchConfig(MonoTime deadline, const std::string& base, AppConfig& out) {
    Envelope env;
    if (auto e = doPlain(deadline, base, "GET", "/app/v1/config", {}, std::nullopt, env)) return e;
    const Json* data = nullptr;
    if (auto e = plainData(env, data)) return e;
    AppConfig c;
    if (auto e = readConfig(*data, c)) return e;
    std::string d = acceptedDomain(c.domain, entry_);
    // A configuration that names no domain, or a refused one, stands for the address that served
    // it. Callers can therefore use c.domain without a test for empty.
    c.domain = d.empty() ? trimAddress(base) : d;
    out = std::move(c);
    return {};
}

// Works like fetchConfig, but a missing or refused domain stays empty here: bootstrap reads that
// as "no newer domain named".
Error Client::fetchVersion(MonoTime deadline, const std::string& base, AppVersion& out) {
    Envelope env;
    Query q{{"platform", {"windows"}}};
    if (auto e = doPlain(deadline, base, "GET", "/app/v1/version", q, std::nullopt, env)) return e;
    const Json* data = nullptr;
    if (auto e = plainData(env, data)) return e;
    AppVersion v;
    if (auto e = readVersion(*data, v)) return e;
    // Judged against the entry, as every domain is: an https entry never
    // lets a version record move the token to an http domain.
    v.domain = acceptedDomain(v.domain, entry_);
    v.version = std::string(trimBlanks(v.version));
    // A bad download address only empties this field; the rest of the version record stays usable.
    v.downlink = validDownlink(trimBlanks(v.downlink));
    out = std::move(v);
    return {};
}

// ---- bootstrap -------------------------------------------------------------

BootstrapOutcome Client::bootstrap(MonoTime deadline) {
    // Held through all the requests below, so that bootstrap and recoverDomain never switch
    // domains at the same time. The order is recoverMu_ first, then mu_.
    std::lock_guard hold(recoverMu_);
    BootstrapOutcome r;
    std::string cur;
    bool nothingLearned;
    {
        std::shared_lock lock(mu_);
        cur = domain_;
        // True only on a first start: no stored domain was accepted, no configuration adopted yet,
        // and the client stands on the entry. Probing it first would gain nothing, as step 2 asks
        // it anyway.
        nothingLearned = cur == entry_ && !startedOnStoredDomain_ && !configAdopted_;
    }
    const std::string& entry = entry_;

    // 1. Probe the domain we stand on, unless it is the bare entry.
    if (!nothingLearned) {
        AppVersion v;
        if (auto e = fetchVersion(deadline, cur, v)) {
            diag("缓存域名探活失败 " + cur + ": " + e.text + "，回退入口");
        } else {
            r.version = std::move(v);
        }
    }

    // 2. Without a version, ask the entry where to go.
    std::optional<AppConfig> entryConfig;
    if (!r.version) {
        AppConfig ec;
        if (auto e = fetchConfig(deadline, entry, ec)) {
            // The one place where a failed request ends the bootstrap at once: neither the old
            // domain nor the entry has answered.
            r.error = e.wrapped("入口获取配置失败: ");
            return r;
        }
        entryConfig = ec;
        // Either the domain the entry named or, if it named none, the entry itself.
        cur = ec.domain;
        AppVersion v;
        if (auto e = fetchVersion(deadline, cur, v)) {
            // Not fatal: the configuration is still fetched and applied, and the outcome just
            // carries no version.
            diag("版本检查失败: " + e.text);
        } else {
            r.version = std::move(v);
        }
    }

    // 3-4. The version may name a newer domain.
    bool versionNamedDomain = r.version && !r.version->domain.empty();
    // Standing on A with a version that names B, the target is B; with no name in it, the target
    // stays A.
    std::string target = versionNamedDomain ? r.version->domain : cur;
    AppConfig config;
    Error err;
    // The entry's configuration was already fetched in step 2, so a second request is saved.
    if (target == entry && entryConfig) {
        config = *entryConfig;
    } else {
        err = fetchConfig(deadline, target, config);
    }

    // 5. The named domain failed: stay where we were.
    if (err && target != cur) {
        diag("新域名配置不可用，沿用 " + cur + ": " + err.text);
        if (cur == entry && entryConfig) {
            config = *entryConfig;
            err = {};
        } else {
            err = fetchConfig(deadline, cur, config);
        }
        // From here on target is the domain tried last. Step 6 compares with it, and the version's
        // domain must not be written back after it has failed.
        target = cur;
    }

    // 6. Still nothing: the entry's own configuration.
    if (err && target != entry) {
        diag("业务配置不可用，回退入口: " + err.text);
        if (entryConfig) {
            config = *entryConfig;
            err = {};
        } else {
            err = fetchConfig(deadline, entry, config);
        }
        // The entry may still name the very domain that just failed; the client then stays on the
        // entry. A different name is kept without being tried here.
        if (!err && config.domain == target) config.domain = entry;
    } else if (!err && versionNamedDomain) {
        // The domain from the version wins over the one in the configuration: if the version names
        // B and B's configuration names C, the client uses B. After step 5 target is the old
        // domain, so that one is written.
        config.domain = target;
    }

    // 7-8.
    if (err) {
        // r.version may be set all the same, so a caller can have a version together with an
        // error.
        r.error = err.wrapped("获取业务配置失败: ");
        return r;
    }
    // Applied before the move below, which leaves config without its contents.
    applyConfig(config);
    r.config = std::move(config);
    return r;
}

// ---- recovery --------------------------------------------------------------

bool Client::recoverDomain(MonoTime deadline) {
    // Threads that fail together queue here. The first one asks the entry; the others then find a
    // recent attempt and take over its result.
    std::lock_guard hold(recoverMu_);
    MonoTime now = clock_->now();
    // The span counts from the start of the last attempt, failed or not: after one at 0 s, a call
    // at 29 s gets the old answer and a call at 30 s asks again.
    if (lastRecover_ && now - *lastRecover_ < std::chrono::seconds(30)) return lastRecoverOK_;
    lastRecover_ = now;
    // Set before the request so that each early return below leaves a failure on record.
    lastRecoverOK_ = false;
    if (entry_.empty()) return false;
    diag("当前域名不可用 " + domain() + "，向入口重新获取: " + entry_);
    AppConfig config;
    if (auto e = fetchConfig(deadline, entry_, config)) {
        diag("入口获取配置失败: " + e.text);
        return false;
    }
    applyConfig(config);
    // applyConfig clears the session only when the domain changed; this also clears it when the
    // entry names the same domain again.
    session_.clear();
    lastRecoverOK_ = true;
    diag("已切换到下发域名: " + config.domain);
    return true;
}

}  // namespace qv::apiclient
