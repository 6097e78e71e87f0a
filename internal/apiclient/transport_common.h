// What the libcurl and WinHTTP transports share: the request checks, the
// proxy choice from the environment, the time budget of one exchange, the
// error texts with their key words and the parsing of a received header
// block. Each platform file only moves bytes.
#pragma once

#include <string>
#include <string_view>

#include "internal/apiclient/transport.h"

namespace qv::apiclient::transport_detail {

// Refuses, with kind Other, what must never reach the request line or a header
// line: a method that is not a token, a header name that is not a token, a
// header value with control characters, an address that is not http(s) or
// that holds blanks or control characters.
Error checkRequest(const HttpRequest& req);

// The proxy variables as read once from the environment (upper-case name
// first, then the lower-case one).
struct ProxyEnv {
    std::string http;     // HTTP_PROXY / http_proxy
    std::string https;    // HTTPS_PROXY / https_proxy
    std::string noProxy;  // NO_PROXY / no_proxy
};

// The proxy address for a target, "" for a direct connection. Loopback hosts
// are never proxied; NO_PROXY holds "*" or comma-separated host names
// (matching the name and its subdomains, a leading "." or "*." allowed), IP
// addresses, each optionally with ":port". A proxy given without a scheme is
// taken as http://.
std::string proxyFor(const ProxyEnv& env, std::string_view scheme, std::string_view host, int port);

// "host:port" of a proxy address, user information dropped; false when the
// address is not an http:// proxy (the only kind WinHTTP can use).
bool httpProxyHostPort(std::string_view proxyUrl, std::string& hostPort);

// Time left for one exchange: the request's deadline capped by the total
// limit counted from `start`.
Millis timeLeft(MonoTime now, MonoTime start, const HttpRequest& req, Millis totalLimit);

// Error texts: `METHOD "url": ` followed by the key word and a detail.
enum class Failure {
    Deadline,     // "deadline exceeded"
    NoSuchHost,   // "no such host"
    Refused,      // "connection refused"
    Reset,        // "connection reset"
    Unreachable,  // "network is unreachable"
    Tls,          // "tls: ..."
    Certificate,  // "tls: ... certificate ..."
    CutShort,     // "unexpected EOF", kind UnexpectedEof
    Network,      // another failure of the network layer
    BadAddress,   // kind Other
};
Error failure(const HttpRequest& req, Failure f, std::string_view detail = {});

// Header lines ("Name: value" separated by CRLF or LF) after the status line;
// lines without a colon are skipped.
Headers parseHeaderLines(std::string_view block);

// True when a reply announced a Content-Length that the body falls short of.
bool shorterThanAnnounced(const HttpRequest& req, const HttpResponse& resp);

}  // namespace qv::apiclient::transport_detail
