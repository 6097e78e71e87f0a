// One HTTP exchange through the platform's HTTP stack (libcurl on Linux,
// WinHTTP on Windows). Both implementations give the same error kinds and the
// same key words in their texts, never follow redirects, honour the proxy
// variables of the environment and end a call at its deadline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "internal/apiclient/clock.h"
#include "internal/apiclient/error.h"

namespace qv::apiclient {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Receives a reply body piece by piece instead of keeping it, with the
// reply's status and headers; returning false ends the exchange.
using BodySink = std::function<bool(int status, const Headers& headers, std::string_view piece)>;

struct HttpRequest {
    std::string method;               // upper case, no control characters or spaces
    std::string url;                  // absolute http:// or https:// address
    Headers headers;                  // names in canonical form, one value each
    std::string body;                 // sent when not empty, or always for POST/PUT/PATCH
    MonoTime deadline;                // the call's own deadline; the transport adds its 30 s cap
    std::size_t maxBody = 32u << 20;  // a longer body is cut at this size
    BodySink onBody;                  // when set, the body goes here and maxBody does not apply
};

struct HttpResponse {
    int status = 0;   // set once the reply head is in, also when the body then fails
    Headers headers;  // as received; look-ups ignore case
    std::string body;
    bool truncated = false;       // the body was cut at maxBody
    std::uint64_t bodyBytes = 0;  // received, whether kept or handed to onBody

    // First value of a header, compared without regard to case; "" when absent.
    std::string header(const std::string& name) const;
};

// Texts of transport errors contain these key words, which the pipeline's
// rules and user texts rely on:
//   time-out or deadline  -> "deadline exceeded" (Error kind Network)
//   name not resolved     -> "no such host"       (Network)
//   connection refused    -> "connection refused" (Network)
//   connection reset      -> "connection reset"   (Network)
//   stream cut short      -> "unexpected EOF"     (UnexpectedEof)
//   bad address / method  -> kind Other
//   onBody said stop      -> "body refused"       (Other)
struct TransportOptions {
    Millis connectTimeout{10000};
    Millis totalTimeout{30000};  // per exchange: connect, send and read
    std::string userAgent;       // default User-Agent when a request has none
    // Tests only: a PEM file of the certificate authorities to trust in place
    // of the system store (libcurl; the Windows build always uses the system
    // store).
    std::string caFile;
};

class HttpTransport {
  public:
    virtual ~HttpTransport() = default;
    // Thread-safe: many threads may send through one transport at once.
    virtual Error send(const HttpRequest& req, HttpResponse& out) = 0;
};

// libcurl natively, WinHTTP in the Windows build.
std::unique_ptr<HttpTransport> makeSystemTransport(const TransportOptions& opts,
                                                   std::shared_ptr<Clock> clock);

}  // namespace qv::apiclient
