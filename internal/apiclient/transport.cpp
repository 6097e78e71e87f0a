// The portable part of the HTTP transports: header look-up, request checks,
// proxy choice, time budget and error texts.
#include <algorithm>
#include <charconv>
#include <vector>

#include "internal/apiclient/transport_common.h"
#include "internal/codec/text.h"

namespace qv::apiclient {
namespace {

using codec::equalsIgnoringAsciiCase;
using codec::lowerAscii;

// HTTP's optional white space around a header value (and the CR of a line
// end), not the wider sense of blank.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // CR is dropped at the end only: header blocks are split at the line feed, which leaves the CR
    // of each line behind.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool isTokenChar(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
}

bool isToken(std::string_view s) {
    // The emptiness test is needed because all_of is true for an empty range.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return isTokenChar(c); });
}

}  // namespace

// Returns the first match in the order received. An absent header and one with an empty value both
// read as an empty string.
std::string HttpResponse::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (equalsIgnoringAsciiCase(k, name)) return v;
    return {};
}

namespace transport_detail {

// Refuses what would change the shape of the request on the wire, before anything is sent. A CR or
// LF in a header value, for one, would end that line and start another.
Error checkRequest(const HttpRequest& req) {
    if (!isToken(req.method)) return Error::other("invalid HTTP method");
    for (const auto& [name, value] : req.headers) {
        if (!isToken(name)) return Error::other("invalid HTTP header name");
        // Read as unsigned so that UTF-8 bytes from 0x80 up stay large. As signed chars they would
        // be negative, fall below 0x20 and be refused.
        for (unsigned char c : value)
            if ((c < 0x20 && c != '\t') || c == 0x7F)
                return Error::other("invalid value for header " + name);
    }
    for (unsigned char c : req.url)
        if (c <= 0x20 || c == 0x7F) return Error::other("invalid URL: blank or control character");
    const std::string head = lowerAscii(std::string_view(req.url).substr(0, 8));
    if (head.rfind("http://", 0) != 0 && head.rfind("https://", 0) != 0)
        return Error::other("unsupported protocol scheme in URL");
    return Error::none();
}

namespace {

bool isLoopback(std::string_view host) {
    const std::string h = lowerAscii(host);
    if (h == "localhost" || h == "::1" || h == "[::1]") return true;
    if (h.size() > 10 && h.compare(h.size() - 10, 10, ".localhost") == 0) return true;
    // Requiring digits and dots throughout keeps a name such as "127.example.com" from counting as
    // loopback.
    return h.rfind("127.", 0) == 0 && std::all_of(h.begin(), h.end(), [](char c) {
               return c == '.' || (c >= '0' && c <= '9');
           });
}

// Splits "name:port" or "[v6]:port"; a bare IPv6 address keeps its colons.
void splitPort(std::string& host, int& port) {
    const std::size_t colon = host.rfind(':');
    if (colon == std::string::npos) return;
    const bool bracketed = host.front() == '[';
    // In brackets, the last colon starts a port only right after ']': "[::1]:8080" is split,
    // "[::1]" is left whole. Without brackets there must be a single colon, so "::1" stays whole
    // too.
    if (bracketed ? (colon == 0 || host[colon - 1] != ']') : host.find(':') != colon) return;
    std::from_chars(host.data() + colon + 1, host.data() + host.size(), port);
    host.resize(colon);
}

std::string unbracketed(std::string h) {
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') return h.substr(1, h.size() - 2);
    return h;
}

// One NO_PROXY entry against the target.
bool noProxyMatches(std::string_view entry, std::string_view host, int port) {
    std::string e = lowerAscii(trim(entry));
    if (e.empty()) return false;
    int entryPort = 0;
    splitPort(e, entryPort);
    e = unbracketed(e);
    // "*.example.com" becomes ".example.com" and then follows the leading-dot rule below.
    if (e.rfind("*.", 0) == 0) e.erase(0, 1);
    // An entry without a port keeps entryPort at 0 and so applies to every port.
    if (e.empty() || (entryPort != 0 && entryPort != port)) return false;

    const std::string h = unbracketed(lowerAscii(host));
    const bool endsWith = h.size() > e.size() && h.compare(h.size() - e.size(), e.size(), e) == 0;
    // ".example.com" matches "api.example.com" but not "example.com", since endsWith demands a
    // longer host.
    if (e.front() == '.') return endsWith;
    // "example.com" matches itself and "api.example.com". In "myexample.com" the character before
    // the suffix is 'y', not a dot, so it does not match.
    return h == e || (endsWith && h[h.size() - e.size() - 1] == '.');
}

}  // namespace

// An empty result means a direct connection. Loopback hosts and NO_PROXY are judged before the
// proxy variables, so they win over any proxy that is set.
std::string proxyFor(const ProxyEnv& env, std::string_view scheme, std::string_view host,
                     int port) {
    if (host.empty() || isLoopback(host)) return {};
    const std::string_view no = trim(env.noProxy);
    if (no == "*") return {};
    std::size_t at = 0;
    // After the last entry comma equals the size, so at moves one past it and the loop ends. An
    // empty list still takes one pass, whose empty entry matches nothing.
    while (at <= no.size()) {
        const std::size_t comma = std::min(no.find(',', at), no.size());
        if (noProxyMatches(no.substr(at, comma - at), host, port)) return {};
        at = comma + 1;
    }
    std::string proxy(trim(equalsIgnoringAsciiCase(scheme, "https") ? env.https : env.http));
    if (proxy.empty()) return {};
    if (proxy.find("://") == std::string::npos) proxy = "http://" + proxy;
    return proxy;
}

bool httpProxyHostPort(std::string_view proxyUrl, std::string& hostPort) {
    if (!equalsIgnoringAsciiCase(proxyUrl.substr(0, 7), "http://")) return false;
    std::string_view rest = proxyUrl.substr(7);
    rest = rest.substr(0, std::min(rest.find('/'), rest.size()));
    const std::size_t at = rest.rfind('@');
    if (at != std::string_view::npos) rest.remove_prefix(at + 1);
    if (rest.empty()) return false;
    hostPort = std::string(rest);
    const std::size_t colon = hostPort.rfind(':');
    const std::size_t bracket = hostPort.rfind(']');
    // A colon before the ']' belongs to the IPv6 address and is not a port, so "[::1]" becomes
    // "[::1]:80".
    if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket))
        hostPort += ":80";
    return true;
}

// The budget ends at the request's deadline or at start plus totalLimit, whichever is earlier.
// With a 30 s limit, a deadline 5 s after the start and 2 s gone, 3000 ms are left.
Millis timeLeft(MonoTime now, MonoTime start, const HttpRequest& req, Millis totalLimit) {
    const MonoTime end = std::min(req.deadline, start + totalLimit);
    if (end <= now) return Millis(0);
    // Round up, so a budget under a millisecond still reads as time left.
    return std::chrono::ceil<Millis>(end - now);
}

Error failure(const HttpRequest& req, Failure f, std::string_view detail) {
    std::string text = req.method + " \"" + req.url + "\": ";
    switch (f) {
        case Failure::Deadline:
            text += "deadline exceeded";
            break;
        case Failure::NoSuchHost:
            text += "no such host";
            break;
        case Failure::Refused:
            text += "connection refused";
            break;
        case Failure::Reset:
            text += "connection reset";
            break;
        case Failure::Unreachable:
            text += "network is unreachable";
            break;
        case Failure::Tls:
            text += "tls: handshake failed";
            break;
        case Failure::Certificate:
            text += "tls: certificate verification failed";
            break;
        case Failure::CutShort:
            text += "unexpected EOF";
            break;
        case Failure::Network:
            text += "network failure";
            break;
        case Failure::BadAddress:
            text += "invalid address";
            break;
    }
    if (!detail.empty()) {
        text += " (";
        text += detail;
        text += ")";
    }
    // Two failures have kinds of their own; the rest, a passed deadline included, count as
    // Network.
    const ErrorKind kind = f == Failure::CutShort     ? ErrorKind::UnexpectedEof
                           : f == Failure::BadAddress ? ErrorKind::Other
                                                      : ErrorKind::Network;
    return Error{kind, std::move(text)};
}

Headers parseHeaderLines(std::string_view block) {
    Headers out;
    std::size_t at = 0;
    bool first = true;
    while (at < block.size()) {
        std::size_t end = block.find('\n', at);
        if (end == std::string_view::npos) end = block.size();
        const std::string_view line = block.substr(at, end - at);
        at = end + 1;
        // Just the first line can be skipped as a status line; a later one starting with "HTTP/"
        // is treated like any other line.
        if (first && line.rfind("HTTP/", 0) == 0) {
            first = false;
            continue;
        }
        first = false;
        const std::size_t colon = line.find(':');
        // Drops lines with no name, among them the blank line that ends the block. Splitting at
        // the first colon keeps later ones in the value, as in a Location URL.
        if (colon == std::string_view::npos || colon == 0) continue;
        out.emplace_back(std::string(trim(line.substr(0, colon))),
                         std::string(trim(line.substr(colon + 1))));
    }
    return out;
}

bool shorterThanAnnounced(const HttpRequest& req, const HttpResponse& resp) {
    // A body cut at the cap is short by choice, and a HEAD reply announces a length without
    // sending a body.
    if (resp.truncated || equalsIgnoringAsciiCase(req.method, "HEAD")) return false;
    if (resp.status < 200 || resp.status == 204 || resp.status == 304) return false;
    const std::string cl = resp.header("Content-Length");
    if (cl.empty()) return false;
    unsigned long long n = 0;
    const auto [p, ec] = std::from_chars(cl.data(), cl.data() + cl.size(), n);
    // A length that overflows or has other characters after the digits is not used to judge the
    // body.
    if (ec != std::errc() || p != cl.data() + cl.size()) return false;
    // The larger of the two counts is compared, so either one reaching the announced length is
    // enough. 10 bytes against an announced 100 give true.
    return std::max<std::uint64_t>(resp.body.size(), resp.bodyBytes) < n;
}

}  // namespace transport_detail
}  // namespace qv::apiclient
