// The request pipeline. Sections:
//   text helpers    blanks, UTF-8 repair and cutting
//   envelope        reading and writing the reply envelope
//   paths, queries  normalizePath, method and path checks, queryValues,
//                   anyString, anyFloat, form encoding
//   errors          friendlyError, domainUnreachable, isTransientErr,
//                   reason phrases
//   calls           request, Do, doRequest (the attempts), doOnce,
//                   buildRequest, applyCommonHeaders, doPlain
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "internal/apiclient/client.h"
#include "internal/codec/text.h"

#ifndef QV_APP_VERSION
// Carries one service call from its arguments to a reply envelope. request turns JSON text into a
// Query and a Body and calls Do, which checks method and path, runs doRequest and, when the domain
// looks unreachable, tries one recovery. doRequest repeats doOnce up to three times; doOnce gets a
// session, has buildRequest seal the call, sends it, opens the reply and sorts the outcome.
// Attempt::notActedOn travels back through these layers and decides whether a call that changes
// something may go out again. doPlain stands apart: one unsealed call without retries or recovery.
#define QV_APP_VERSION "1.0.6"
#endif

namespace qv::apiclient {

// ---- text helpers ----------------------------------------------------------

namespace {

using codec::lowerAscii;

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return out;
}

bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid.
std::size_t utf8SeqLen(std::string_view s, std::size_t i) {
    const codec::Utf8Char c = codec::decodeUtf8(s, i);
    return c.valid ? c.length : 0;
}

}  // namespace

std::string_view trimBlanks(std::string_view s) { return codec::trimSpaceBytes(s); }

// A byte that starts no valid sequence becomes U+FFFD and reading goes on at the next byte. Each
// such byte grows to three, so the bytes 61 FF 62 come out as five.
std::string repairUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8SeqLen(s, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

// Cuts to at most max bytes without splitting a character. For a中b (5 bytes) and max 3, s[3] and
// s[2] are continuation bytes, so end stops at 1 and "a" is left. The result points into s, which
// must outlive it.
std::string_view cutUtf8(std::string_view s, std::size_t max) {
    if (s.size() <= max) return s;
    std::size_t end = max;
    // Step back over continuation bytes to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    if (max - end > 3) end = max;  // not UTF-8 anyway; keep the byte cut
    return s.substr(0, end);
}

// ---- envelope --------------------------------------------------------------

namespace {

// Bounds the nesting because dump recurses once per level, so stack use stays limited when a
// parsed value is written out again.
constexpr int kMaxDepth = 1000;

// Parses JSON without exceptions; invalid UTF-8 is repaired first and a
// nesting deeper than kMaxDepth counts as unreadable.
bool parseJson(std::string_view text, Json& out) {
    std::string repaired = repairUtf8(text);
    bool tooDeep = false;
    // Once the limit is passed the callback refuses all that follows, and the flag makes the text
    // unreadable even if the parser still returns a value.
    Json::parser_callback_t depthGuard = [&tooDeep](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxDepth) tooDeep = true;
        return !tooDeep;
    };
    out = Json::parse(repaired, depthGuard, false);
    return !out.is_discarded() && !tooDeep;
}

// A missing or null member is a success that leaves out as it was, so the caller's value serves as
// the default. 1.5, "1" and numbers above INT64_MAX fail.
bool readInt(const Json& o, const char* key, int64_t& out) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return true;
    if (!it->is_number_integer()) return false;
    if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(INT64_MAX)) return false;
    out = it->get<int64_t>();
    return true;
}

bool readText(const Json& o, const char* key, std::string& out) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

}  // namespace

Json envelopeJson(const Envelope& e) {
    Json o = Json::object();
    o["code"] = e.code;
    o["message"] = e.message;
    // Data that is present but null is written as null; data that was absent is left out.
    if (e.data) o["data"] = *e.data;
    if (e.error) {
        Json err = Json::object();
        if (!e.error->type.empty()) err["type"] = e.error->type;
        if (!e.error->detail.empty()) err["detail"] = e.error->detail;
        o["error"] = std::move(err);
    }
    if (e.meta) o["meta"] = *e.meta;
    if (!e.requestId.empty()) o["request_id"] = e.requestId;
    if (e.timestamp != 0) o["timestamp"] = e.timestamp;
    if (e.httpStatus != 0) o["http_status"] = e.httpStatus;
    return o;
}

std::string envelopeText(const Envelope& e) {
    // By default dump throws on invalid UTF-8; the replace handler keeps raw bytes in a message or
    // error text from doing that.
    return envelopeJson(e).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Fills a copy and moves it into env at the end, so a false return leaves env unchanged. A JSON
// null counts as a readable reply without members, while an array or a bare number is refused.
bool parseEnvelope(std::string_view body, Envelope& env) {
    Json j;
    if (!parseJson(body, j)) return false;
    if (j.is_null()) return true;
    if (!j.is_object()) return false;
    Envelope e = env;
    if (!readInt(j, "code", e.code) || !readText(j, "message", e.message)) return false;
    if (auto it = j.find("data"); it != j.end()) e.data = *it;
    if (auto it = j.find("error"); it != j.end() && !it->is_null()) {
        if (!it->is_object()) return false;
        ErrorInfo info;
        if (!readText(*it, "type", info.type) || !readText(*it, "detail", info.detail)) {
            return false;
        }
        e.error = std::move(info);
    }
    if (auto it = j.find("meta"); it != j.end()) e.meta = *it;
    // The caller has already put the HTTP status into env, so an http_status member in the body
    // replaces it.
    if (!readText(j, "request_id", e.requestId) || !readInt(j, "timestamp", e.timestamp) ||
        !readInt(j, "http_status", e.httpStatus)) {
        return false;
    }
    env = std::move(e);
    return true;
}

// ---- paths, queries --------------------------------------------------------

std::string normalizePath(std::string_view path) {
    // Gives "/app/v1/config" for "config", "/config" and "/app/v1/config" alike. The prefix test
    // includes the slash, so "/app/v1x" is not taken as prefixed and becomes "/app/v1/app/v1x".
    std::string p(trimBlanks(path));
    if (p.empty() || p.front() != '/') p.insert(p.begin(), '/');
    if (p.rfind("/app/v1/", 0) == 0 || p == "/app/v1") return p;
    return "/app/v1" + p;
}

// Calls to these paths go unsealed; the exchange has to, as it runs before there is a session. The
// whole text is compared, so "/app/v1/config?x=1" counts as sealed.
bool isPlainPath(std::string_view path) {
    std::string p = normalizePath(path);
    return p == "/app/v1/config" || p == "/app/v1/version" || p == "/app/v1/exchange";
}

// Methods whose arguments travel in the query; their body is not sent. DELETE belongs here but not
// in isPureRead, so it is not freely repeated.
bool isQueryMethod(std::string_view m) { return m == "GET" || m == "DELETE" || m == "HEAD"; }

bool isPureRead(std::string_view m) { return m == "GET" || m == "HEAD"; }

// Accepts the characters HTTP allows in a token. The method may be copied into a header value,
// where a blank or line break would spoil the request.
bool validMethod(std::string_view m) {
    if (m.empty()) return false;
    for (char c : m) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
        if (!ok) return false;
    }
    return true;
}

// Refuses blanks and control characters, which would break the request line. Bytes from 0x80 up
// pass.
bool validPath(std::string_view p) {
    return std::none_of(p.begin(), p.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return c <= 0x20 || c == 0x7f;
    });
}

// Text that is unreadable or not an object gives an empty query and no error, so the call still
// goes out, without parameters.
Query queryValues(std::string_view text) {
    Query q;
    text = trimBlanks(text);
    if (text.empty() || text == "null") return q;
    Json j;
    if (!parseJson(text, j) || !j.is_object()) return q;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.value().is_null()) continue;
        std::string s = anyString(it.value());
        // Empty texts are dropped like nulls, but 0 and false stay as "0" and "false". An array or
        // object travels as its JSON text.
        if (!s.empty()) q[it.key()] = {std::move(s)};
    }
    return q;
}

std::string anyString(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return {};
        case Json::value_t::boolean:
            return v.get<bool>() ? "true" : "false";
        case Json::value_t::number_integer:
            return std::to_string(v.get<int64_t>());
        case Json::value_t::number_unsigned:
            return std::to_string(v.get<uint64_t>());
        case Json::value_t::number_float: {
            // Shortest text that reads back to the same number, never with an
            // exponent: 2.5, 3, 0.25, 100000000000000000000.
            char buf[400];
            // The buffer fits any finite double in fixed form: 1e308 takes 309 digits, and 5e-324
            // takes 326 characters.
            auto r =
                std::to_chars(buf, buf + sizeof buf, v.get<double>(), std::chars_format::fixed);
            return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
        }
        case Json::value_t::string:
            return v.get<std::string>();
        default:
            return v.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

// Reads a number leniently: what cannot be read gives 0, so a caller cannot tell a bad value from
// a real zero.
double anyFloat(const Json& v) {
    switch (v.type()) {
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return v.get<double>();
        case Json::value_t::boolean:
            return v.get<bool>() ? 1 : 0;
        case Json::value_t::string: {
            std::string s(trimBlanks(v.get_ref<const std::string&>()));
            std::string_view t = s;
            // from_chars does not accept a leading plus sign.
            if (!t.empty() && t.front() == '+') t.remove_prefix(1);
            double d = 0;
            auto r = std::from_chars(t.data(), t.data() + t.size(), d);
            // The whole text must be used up, so "2.5" gives 2.5 and "2.5x" gives 0.
            if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return 0;
            return d;
        }
        default:
            return 0;
    }
}

namespace {

// Works byte by byte: "a b&c" becomes "a+b%26c", and 中 becomes "%E4%B8%AD".
void formEscape(std::string& out, std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

}  // namespace

// A key with several values is repeated once per value; a key with an empty list adds nothing.
std::string encodeQuery(const Query& q) {
    std::string out;
    for (const auto& [key, values] : q) {
        for (const auto& v : values) {
            if (!out.empty()) out += '&';
            formEscape(out, key);
            out += '=';
            formEscape(out, v);
        }
    }
    return out;
}

// ---- errors ----------------------------------------------------------------

Error deadlineError() { return Error::network("context deadline exceeded"); }

// The first match wins and case matters here. Text that matches nothing is passed on unchanged.
std::string friendlyError(const Error& e) {
    const std::string& t = e.text;
    if (contains(t, "deadline exceeded") || contains(t, "Timeout")) return "网络超时，请检查网络";
    if (contains(t, "no such host")) return "无法解析服务器地址";
    if (contains(t, "connection refused")) return "服务器拒绝连接";
    return t;
}

// Decides whether Do tries a recovery. Api and Network errors count by their kind; other kinds
// count by their text, with ASCII letters lowered first, which is why the last word in the list is
// "非 json".
bool domainUnreachable(const Error& e) {
    if (e.kind == ErrorKind::Api || e.kind == ErrorKind::Network) return true;
    if (!e) return false;
    std::string t = lowerAscii(e.text);
    for (const char* k :
         {"no such host", "connection refused", "connection reset", "network is unreachable",
          "i/o timeout", "tls:", "certificate", "非 json"}) {
        if (contains(t, k)) return true;
    }
    return false;
}

// Decides whether doOnce asks for another attempt. This differs from domainUnreachable: a cut
// stream is worth a retry, but its kind alone does not start a recovery.
bool isTransientErr(const Error& e) {
    if (e.kind == ErrorKind::Api) {
        return e.httpStatus == 502 || e.httpStatus == 503 || e.httpStatus == 504;
    }
    if (e.kind == ErrorKind::Network || e.kind == ErrorKind::UnexpectedEof) return true;
    return e && contains(e.text, "connection reset");
}

// True when the request cannot have reached the service. A reset or time-out gives false, since
// the request may have arrived before it.
bool neverConnected(const Error& e) {
    if (e.kind != ErrorKind::Network) return false;
    std::string t = lowerAscii(e.text);
    return contains(t, "no such host") || contains(t, "connection refused");
}

std::string reasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 101:
            return "Switching Protocols";
        case 102:
            return "Processing";
        case 103:
            return "Early Hints";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 203:
            return "Non-Authoritative Information";
        case 204:
            return "No Content";
        case 205:
            return "Reset Content";
        case 206:
            return "Partial Content";
        case 207:
            return "Multi-Status";
        case 208:
            return "Already Reported";
        case 226:
            return "IM Used";
        case 300:
            return "Multiple Choices";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 305:
            return "Use Proxy";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 402:
            return "Payment Required";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 406:
            return "Not Acceptable";
        case 407:
            return "Proxy Authentication Required";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 411:
            return "Length Required";
        case 412:
            return "Precondition Failed";
        case 413:
            return "Request Entity Too Large";
        case 414:
            return "Request URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 416:
            return "Requested Range Not Satisfiable";
        case 417:
            return "Expectation Failed";
        case 418:
            return "I'm a teapot";
        case 421:
            return "Misdirected Request";
        case 422:
            return "Unprocessable Entity";
        case 423:
            return "Locked";
        case 424:
            return "Failed Dependency";
        case 425:
            return "Too Early";
        case 426:
            return "Upgrade Required";
        case 428:
            return "Precondition Required";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 451:
            return "Unavailable For Legal Reasons";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        case 506:
            return "Variant Also Negotiates";
        case 507:
            return "Insufficient Storage";
        case 508:
            return "Loop Detected";
        case 510:
            return "Not Extended";
        case 511:
            return "Network Authentication Required";
        default:
            // An unlisted status leaves the message of a blank reply empty.
            return "";
    }
}

// ---- calls -----------------------------------------------------------------

namespace {

constexpr std::size_t kMaxReply = 32u << 20;      // API calls
// This is the limit in doPlain; a plain path that goes through Do gets kMaxReply from
// buildRequest.
constexpr std::size_t kMaxPlainReply = 4u << 20;  // config, version, exchange

// Builds the text to seal. For a query method it is an object with the first value of each key as
// text, such as {"page":"2"}; otherwise it is the body, or "{}" when that is blank, so the frame
// holds some JSON.
std::string buildPlaintext(const std::string& method, const Query& query, const Body& body) {
    if (isQueryMethod(method)) {
        Json o = Json::object();
        for (const auto& [key, values] : query) {
            if (!values.empty()) o[key] = values.front();
        }
        return o.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    if (body && !trimBlanks(*body).empty()) return *body;
    return "{}";
}

// No JSON text begins with N, so this prefix cannot match a readable plain reply.
bool looksLikeFrame(std::string_view body) { return body.size() >= 2 && body.substr(0, 2) == "NM"; }

}  // namespace

std::string Client::request(std::string_view method, std::string_view path,
                            std::string_view queryJson, std::string_view bodyJson) {
    // One deadline covers the attempts, the waits between them, the recovery and the second round.
    MonoTime deadline = clock_->now() + std::chrono::seconds(45);
    Body body;
    if (!trimBlanks(bodyJson).empty()) body = std::string(bodyJson);
    Envelope env;
    Error e = Do(deadline, method, path, queryValues(queryJson), body, env);
    if (!e) return envelopeText(env);
    Envelope failed;
    failed.message = friendlyError(e);
    // Failures come back in the same envelope form: a readable message for the user and the raw
    // text in detail.
    failed.error = ErrorInfo{"network_error", e.text};
    return envelopeText(failed);
}

Error Client::Do(MonoTime deadline, std::string_view method, std::string_view path,
                 const Query& query, const Body& body, Envelope& out) {
    // The method tests below compare capitals, so "get" must become "GET" first.
    std::string m = upper(method);
    std::string p = normalizePath(path);
    if (!validMethod(m)) return Error::other("请求方法无效");
    if (!validPath(p)) return Error::other("请求路径无效");
    bool notActedOn = false;
    Error e = doRequest(deadline, m, p, query, body, out, notActedOn);
    // recoverDomain runs when an error points at the domain, also for a call that will not be sent
    // again; e is then still returned.
    if (e && domainUnreachable(e) && recoverDomain(deadline)) {
        // A call that changes something goes out again only when the service
        // certainly did not act on it.
        if (isPureRead(m) || notActedOn) {
            // Clears whatever the first round left in out. The second round has its own three
            // attempts, but no further recovery follows it.
            out = Envelope{};
            return doRequest(deadline, m, p, query, body, out, notActedOn);
        }
    }
    return e;
}

// Runs up to three attempts with waits of 500 ms and 1000 ms between them. A read may be repeated
// after any try-again; another call goes on only while its last attempt was surely not acted on.
Error Client::doRequest(MonoTime deadline, const std::string& method, const std::string& path,
                        const Query& query, const Body& body, Envelope& out, bool& notActedOn) {
    const bool read = isPureRead(method);
    notActedOn = true;
    Error last;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        Attempt a = doOnce(deadline, method, path, query, body, out);
        // One attempt that may have been acted on makes the whole round count as such.
        notActedOn = notActedOn && a.notActedOn;
        if (a.outcome == Outcome::Result) return {};
        if (a.outcome == Outcome::Final) return a.error;
        // Some try-again outcomes carry only failText, so last keeps the latest real error for the
        // end of the loop.
        if (a.error) last = a.error;
        // For example, a POST answered with 502 ends here, while one answered with 503 is tried
        // again.
        if (!read && !a.notActedOn) {
            return a.error ? a.error : Error::other(a.failText);
        }
        if (attempt == 3) break;
        MonoTime now = clock_->now();
        if (now >= deadline) return deadlineError();
        auto wait = std::chrono::milliseconds(attempt == 1 ? 500 : 1000);
        // False means the deadline came during the wait, so no further attempt is started.
        if (!clock_->sleepUntil(now + wait, deadline)) return deadlineError();
    }
    return last ? last : Error::other("请求失败");
}

// Makes one attempt and sorts it: Result fills out, Final ends the round, TryAgain lets doRequest
// decide. Attempt starts as Final with notActedOn false, so a path that sets neither is not
// repeated.
Client::Attempt Client::doOnce(MonoTime deadline, const std::string& method,
                               const std::string& path, const Query& query, const Body& body,
                               Envelope& out) {
    Attempt a;
    // Read anew for each attempt, so a retry uses a domain that has changed in between.
    const std::string base = domain();
    const bool sealed = !isPlainPath(path);

    // One session from seal to open, whatever other threads do meanwhile.
    Snapshot snap;
    if (sealed) {
        if (Error e = ensureSession(deadline, snap)) {
            // exchange keeps the error kind when it wraps, so a network failure during the
            // exchange leads to another attempt, while a refused one ends the round.
            a.outcome = isTransientErr(e) ? Outcome::TryAgain : Outcome::Final;
            a.error = e;
            a.notActedOn = true;  // the call itself was not sent
            return a;
        }
    } else {
        // A plain call takes the session as it is, without starting an exchange, in case the reply
        // comes as a frame.
        snap = session_.snapshot();
    }

    HttpRequest req;
    std::string tokenSent;
    if (Error e = buildRequest(deadline, base, method, path, query, body, sealed ? &snap : nullptr,
                               req, tokenSent)) {
        a.error = e;
        a.notActedOn = true;
        return a;
    }

    HttpResponse resp;
    if (Error e = http_->send(req, resp)) {
        a.outcome = isTransientErr(e) ? Outcome::TryAgain : Outcome::Final;
        a.error = e;
        a.notActedOn = neverConnected(e);
        return a;
    }

    std::string replyBody = std::move(resp.body);
    // Either sign is enough: a frame is opened even when the content type does not announce it.
    if (contains(resp.header("Content-Type"), "application/octet-stream") ||
        looksLikeFrame(replyBody)) {
        std::string plain;
        std::string err = CryptoSession::open(snap, replyBody, plain);
        if (!err.empty()) {
            diag("响应解密失败: " + err);
            // Gives up the session this call used, so the next attempt can get a new one through
            // ensureSession.
            session_.clearIf(snap);
            a.outcome = Outcome::TryAgain;
            a.failText = "响应解密失败: " + err;
            return a;  // a reply came: the service may have acted
        }
        replyBody = std::move(plain);
    }

    Envelope env;
    env.httpStatus = resp.status;
    // A blank reply still gives a usable envelope: HTTP 204 becomes code 204 with "No Content".
    if (trimBlanks(replyBody).empty()) {
        env.code = resp.status;
        env.message = reasonPhrase(resp.status);
    } else if (!parseEnvelope(replyBody, env)) {
        // Cut before the repair, so the excerpt covers at most 200 bytes of the reply; if all were
        // invalid, it would grow to 600.
        std::string excerpt = repairUtf8(cutUtf8(trimBlanks(replyBody), 200));
        // The attempt stays Final, but domainUnreachable finds "非 JSON" in this text, so a web
        // page in place of an envelope leads Do to a recovery.
        a.error = Error::other("服务端返回非 JSON（HTTP " + std::to_string(resp.status) +
                               "）: " + excerpt);
        return a;
    }
    if (env.code == 0) env.code = resp.status;

    // A 403 means a retry only with one of the phrases below in its message; any other 403 goes to
    // the caller as a result.
    if (resp.status == 403) {
        if (!sealed && contains(env.message, "加密传输")) {
            a.outcome = Outcome::TryAgain;
            a.notActedOn = true;
            a.failText = "请求失败";
            return a;
        }
        // The service could not open the frame or did not know the session, so it did not act, and
        // even a POST may go out again under a new session.
        if (sealed && (contains(env.message, "解密") || contains(env.message, "会话"))) {
            session_.clearIf(snap);
            a.outcome = Outcome::TryAgain;
            a.notActedOn = true;
            a.failText = "请求失败";
            return a;
        }
    }
    // The token that was sent is passed along, so the receiver can compare it with its current
    // one. The 401 envelope itself still goes to the caller as a result.
    if (resp.status == 401 && !tokenSent.empty() && opts_.onUnauthorized) {
        opts_.onUnauthorized(tokenSent);
    }
    // These three become errors even with a readable envelope. Other statuses, 500 included, are
    // results that the caller judges by code.
    if (resp.status == 502 || resp.status == 503 || resp.status == 504) {
        a.outcome = Outcome::TryAgain;
        a.error = Error{ErrorKind::Api, env.message, int(env.code), resp.status};
        // 503 says the service did not take the call on.
        a.notActedOn = resp.status == 503;
        return a;
    }
    out = std::move(env);
    a.outcome = Outcome::Result;
    return a;
}

// Fills req for either form: with sealWith the arguments go into a frame, with null they go as
// plain query and JSON body. tokenSent receives the token for the 401 handling in doOnce.
Error Client::buildRequest(MonoTime deadline, const std::string& base, const std::string& method,
                           const std::string& path, const Query& query, const Body& body,
                           const Snapshot* sealWith, HttpRequest& req, std::string& tokenSent) {
    // The path starts with a slash, so base must not end with one.
    req.url = base + path;
    req.method = method;
    req.deadline = deadline;
    req.maxBody = kMaxReply;
    req.headers.emplace_back("Accept", "application/json");
    const bool queryMethod = isQueryMethod(method);
    if (sealWith) {
        std::string frame;
        std::string err =
            CryptoSession::seal(*sealWith, buildPlaintext(method, query, body), frame);
        if (!err.empty()) return Error::other(err);
        if (queryMethod) {
            // The query travels inside the frame; the method in a header.
            req.headers.emplace_back("X-Qv-Method", method);
            // The frame needs a body, so a sealed GET, HEAD or DELETE travels as POST.
            req.method = "POST";
        } else if (!query.empty()) {
            // For methods with a body the query stays in the address; the frame holds just the
            // body.
            req.url += "?" + encodeQuery(query);
        }
        req.headers.emplace_back("Content-Type", "application/octet-stream");
        req.body = std::move(frame);
    } else {
        if (!query.empty()) req.url += "?" + encodeQuery(query);
        if (body && !queryMethod) {
            req.headers.emplace_back("Content-Type", "application/json");
            req.body = *body;
        }
    }
    applyCommonHeaders(req, tokenSent);
    return {};
}

// The token and user id are asked for on each request, so a sign-in or sign-out takes effect with
// the next attempt.
void Client::applyCommonHeaders(HttpRequest& req, std::string& tokenSent) const {
    req.headers.emplace_back("User-Agent", opts_.userAgent);
    req.headers.emplace_back("X-Platform", "windows");
    req.headers.emplace_back("X-Device-Id", opts_.deviceId);
    req.headers.emplace_back("X-Device-Name", opts_.deviceName ? opts_.deviceName() : "");
    req.headers.emplace_back("X-App-Version", QV_APP_VERSION);
    std::string token = opts_.tokenProvider ? opts_.tokenProvider() : "";
    token = std::string(trimBlanks(token));
    // A blank token sends no Authorization header and leaves tokenSent as it was, empty in both
    // callers, so a 401 then does not reach onUnauthorized.
    if (!token.empty()) {
        req.headers.emplace_back("Authorization", "Bearer " + token);
        tokenSent = token;
    }
    int64_t uid = opts_.userIdProvider ? opts_.userIdProvider() : 0;
    // Zero or a negative id means no user, and the header is left out.
    if (uid > 0) req.headers.emplace_back("X-User-Id", std::to_string(uid));
}

// The path is used as given, without normalizePath, so it must include "/app/v1". A readable reply
// is a success whatever its status: the caller has to check code, as exchange does.
Error Client::doPlain(MonoTime deadline, const std::string& base, std::string_view method,
                      std::string_view path, const Query& query, const Body& body, Envelope& out) {
    HttpRequest req;
    // Trailing slashes are dropped because base may be an address as it was entered; the path
    // brings its own.
    std::string_view b = base;
    while (!b.empty() && b.back() == '/') b.remove_suffix(1);
    req.url = std::string(b) + std::string(path);
    if (!query.empty()) req.url += "?" + encodeQuery(query);
    req.method = std::string(method);
    req.deadline = deadline;
    req.maxBody = kMaxPlainReply;
    req.headers.emplace_back("Accept", "application/json");
    if (body) {
        req.headers.emplace_back("Content-Type", "application/json");
        req.body = *body;
    }
    std::string tokenSent;
    applyCommonHeaders(req, tokenSent);
    HttpResponse resp;
    if (Error e = http_->send(req, resp)) return e;
    Envelope env;
    env.httpStatus = resp.status;
    // Unlike doOnce, a blank reply is an error here, since the caller needs the envelope's
    // content.
    if (trimBlanks(resp.body).empty() || !parseEnvelope(resp.body, env)) {
        return Error::other("HTTP " + std::to_string(resp.status) + " 非 JSON 响应");
    }
    if (env.code == 0) env.code = resp.status;
    out = std::move(env);
    return {};
}

}  // namespace qv::apiclient
