// The HTTP transport on libcurl: one exchange per send on an easy handle taken
// from a small pool, so connections stay alive between calls.
#include <curl/curl.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "internal/apiclient/transport_common.h"

namespace qv::apiclient {
namespace {

using namespace transport_detail;

// Sends an HTTP request through libcurl and turns the outcome into a filled reply or an Error with
// the agreed key words. A send checks the request, works out its time budget, chooses a proxy for
// the target, borrows a handle, configures it and runs it. While curl runs, the callbacks record
// progress in an Exchange on the sender's stack, and the sender reads its flags together with
// curl's result code to tell a refused or cut body from a real failure. Concurrent sends share the
// list of idle handles, which a mutex guards; a borrowed handle belongs to one send until it is
// released.
constexpr std::size_t kMaxIdleHandles = 20;

struct SlistFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

struct UrlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::string envFirst(const char* upper, const char* lower) {
    for (const char* name : {upper, lower})
        if (const char* v = std::getenv(name); v && *v) return v;
    return {};
}

// What the callbacks fill while curl runs.
struct Exchange {
    HttpResponse* out = nullptr;
    std::size_t maxBody = 0;
    const BodySink* sink = nullptr;
    bool refused = false;   // the sink said stop
    bool headDone = false;  // a final (non-1xx) reply head arrived
    int headStatus = 0;
    bool replayable = false;  // a method that may be sent twice
    int sends = 0;
};

// libcurl sends a request again by itself when a reused connection dies
// before any reply; the service may have acted on the first one. Only methods
// that are safe to repeat get that second send.
int onSend(void* user, char*, char*, int, int) {
    auto* x = static_cast<Exchange*>(user);
    // Counts sends within one exchange: a POST passes at 1 and is aborted at 2, while a GET passes
    // both times. The abort comes back as CURLE_ABORTED_BY_CALLBACK, which mapError reports as a
    // reset.
    ++x->sends;
    return x->sends > 1 && !x->replayable ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

// Returning anything other than len makes curl stop with CURLE_WRITE_ERROR. Both deliberate stops
// use this, so each sets its own flag first for send to tell them apart from a genuine failure.
size_t onBody(char* data, size_t size, size_t n, void* user) {
    auto* x = static_cast<Exchange*>(user);
    const std::size_t len = size * n;
    x->out->bodyBytes += len;
    // The pointer is set even when the caller gave no sink, so the function behind it has to be
    // tested as well.
    if (x->sink && *x->sink) {
        if ((*x->sink)(x->headStatus, x->out->headers, std::string_view(data, len))) return len;
        x->refused = true;
        return 0;
    }
    std::string& body = x->out->body;
    // With maxBody 100 and 90 bytes kept, room is 10: a piece of 25 adds 10 bytes and marks the
    // reply as cut, while a piece of exactly 10 fits and does not. The std::min keeps the unsigned
    // subtraction from wrapping. bodyBytes counts the whole piece, so it can exceed the size of
    // the body.
    const std::size_t room = x->maxBody - std::min(x->maxBody, body.size());
    if (len > room) {
        body.append(data, room);
        x->out->truncated = true;
        return 0;  // stops the transfer; the cut reply is still the result
    }
    body.append(data, len);
    return len;
}

// curl hands over one complete header line per call, not null-terminated. The status line, the
// blank line that ends a head and ordinary fields each take their own branch.
size_t onHeader(char* data, size_t size, size_t n, void* user) {
    auto* x = static_cast<Exchange*>(user);
    const std::string_view line(data, size * n);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new head (after a 100 Continue, say) replaces the one before.
        x->out->headers.clear();
        const std::size_t sp = line.find(' ');
        // For "HTTP/1.1 200 OK" the space is at 8 and the three characters from 9 give 200. A
        // status line without a space gives 0, which never counts as a final head.
        x->headStatus = sp == std::string_view::npos
                            ? 0
                            : std::atoi(std::string(line.substr(sp + 1, 3)).c_str());
    } else if (line == "\r\n" || line == "\n") {
        // The blank line after a 100 leaves headDone false, so a failure while waiting for the
        // real reply is not taken for a body cut short.
        if (x->headStatus >= 200) x->headDone = true;
    } else {
        for (auto& h : parseHeaderLines(line)) x->out->headers.push_back(std::move(h));
    }
    return size * n;
}

class CurlTransport final : public HttpTransport {
  public:
    CurlTransport(const TransportOptions& opts, std::shared_ptr<Clock> clock)
        : opts_(opts), clock_(std::move(clock)) {
        static std::once_flag once;
        // The flag is static, so global set-up runs once per process however many transports are
        // made, and before this transport creates its first handle.
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        proxies_.http = envFirst("HTTP_PROXY", "http_proxy");
        proxies_.https = envFirst("HTTPS_PROXY", "https_proxy");
        proxies_.noProxy = envFirst("NO_PROXY", "no_proxy");
    }

    ~CurlTransport() override {
        // Only handles at rest are in the list; one in use belongs to its send. The list is read
        // here without the lock, so no send may still be running.
        for (CURL* h : idle_) curl_easy_cleanup(h);
    }

    Error send(const HttpRequest& req, HttpResponse& out) override {
        out = HttpResponse{};
        if (Error e = checkRequest(req)) return e;
        const MonoTime start = clock_->now();
        const Millis left = timeLeft(start, start, req, opts_.totalTimeout);
        // This check must come before configure: curl takes a time-out of 0 as no limit at all.
        if (left.count() <= 0) return failure(req, Failure::Deadline);

        std::string scheme, host;
        int port = 0;
        // Needed only for the proxy choice; curl gets the original address and parses it again
        // itself.
        if (!splitTarget(req.url, scheme, host, port)) return failure(req, Failure::BadAddress);

        CURL* h = acquire();
        if (!h) return failure(req, Failure::Network, "cannot create a transfer");
        Exchange x{&out, req.maxBody, &req.onBody};
        // PUT and DELETE are left out, so a second send of either is aborted just like that of a
        // POST.
        x.replayable = req.method == "GET" || req.method == "HEAD" || req.method == "OPTIONS" ||
                       req.method == "TRACE";
        char errbuf[CURL_ERROR_SIZE] = {};
        Slist headers;
        configure(h, req, left, proxyFor(proxies_, scheme, host, port), x, errbuf, headers);

        const CURLcode rc = curl_easy_perform(h);
        // Both values are read before release, since after that the handle may already be serving
        // another thread.
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        long osErrno = 0;
        curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno);
        release(h);

        // Tested before rc, because a refusal also arrives as CURLE_WRITE_ERROR and would
        // otherwise be mapped to a network failure or a cut body.
        if (x.refused) {
            out.status = int(status);
            return Error::other(req.method + " \"" + req.url + "\": body refused");
        }
        // A write error with truncated set is the stop that onBody asked for at maxBody, so it
        // goes on as a result and not as an error.
        if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && out.truncated)) {
            if (x.headDone) out.status = x.headStatus;  // the reply had started
            return mapError(req, rc, int(osErrno), x.headDone, errbuf);
        }
        out.status = int(status);
        if (shorterThanAnnounced(req, out))
            return failure(req, Failure::CutShort, "body shorter than its Content-Length");
        return Error::none();
    }

  private:
    static bool splitTarget(const std::string& url, std::string& scheme, std::string& host,
                            int& port) {
        std::unique_ptr<CURLU, UrlFree> u(curl_url());
        if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
        char* part = nullptr;
        if (curl_url_get(u.get(), CURLUPART_SCHEME, &part, 0) != CURLUE_OK) return false;
        scheme = part;
        curl_free(part);
        if (curl_url_get(u.get(), CURLUPART_HOST, &part, 0) != CURLUE_OK) return false;
        host = part;
        curl_free(part);
        // With CURLU_DEFAULT_PORT an address that names no port yields that of its scheme, such as
        // 443 for https, so proxyFor gets a real port number.
        if (curl_url_get(u.get(), CURLUPART_PORT, &part, CURLU_DEFAULT_PORT) != CURLUE_OK)
            return false;
        port = std::atoi(part);
        curl_free(part);
        return true;
    }

    // Runs on a handle that is new or was reset, so options left unset have curl's defaults. curl
    // keeps pointers to x, errbuf, the header list and the request body, so all of them must live
    // until the transfer ends.
    void configure(CURL* h, const HttpRequest& req, Millis left, const std::string& proxy,
                   Exchange& x, char* errbuf, Slist& headers) {
        curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
#else
        curl_easy_setopt(h, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        // Keeps curl from using signals for its time-outs, which would not work with many threads
        // sending at once.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        // The pooled handles all belong to this transport, so this never changes.
        if (!opts_.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, opts_.caFile.c_str());
        // An empty proxy turns off curl's own reading of the environment.
        curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
        // Without this, the 200 a proxy gives to CONNECT would reach onHeader and set headDone,
        // and a later TLS failure would be reported as a cut body.
        curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

        // With 4000 ms left and a connect limit of 10000 ms, connecting gets 4000; with 30000 left
        // it gets 10000. The casts matter because curl_easy_setopt is variadic and reads a long.
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                         long(std::min(left, opts_.connectTimeout).count()));
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(left.count()));
        curl_easy_setopt(h, CURLOPT_EXPECT_100_TIMEOUT_MS, 1000L);
        curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, 30L);
        curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, 30L);
        curl_easy_setopt(h, CURLOPT_MAXAGE_CONN, 90L);
        curl_easy_setopt(h, CURLOPT_MAXCONNECTS, 1L);  // per pooled handle

        const std::string& m = req.method;
        // NOBODY also tells curl not to wait for a body, which naming the method through
        // CUSTOMREQUEST would not do. A body given with HEAD is not sent.
        if (m == "HEAD") {
            curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        } else if (m == "GET" && req.body.empty()) {
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        } else if (!req.body.empty() || m == "POST" || m == "PUT" || m == "PATCH") {
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            // curl does not copy these bytes. The explicit size lets the body hold zero bytes, and
            // an empty POST goes out with length 0.
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body.data());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(req.body.size()));
            // CUSTOMREQUEST changes only the method name, so PUT, PATCH or a GET with a body is
            // sent the way a POST is.
            if (m != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, m.c_str());
        } else {
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, m.c_str());
        }

        bool hasAgent = false, hasType = false, hasAccept = false;
        curl_slist* list = nullptr;
        for (const auto& [name, value] : req.headers) {
            hasAgent |= curlHeaderIs(name, "User-Agent");
            hasType |= curlHeaderIs(name, "Content-Type");
            hasAccept |= curlHeaderIs(name, "Accept");
            // "Name;" is curl's way of sending a header with an empty value.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            list = curl_slist_append(list, line.c_str());
        }
        // Send only what the caller gave: no form type, no Accept: */*.
        if (!hasType) list = curl_slist_append(list, "Content-Type:");
        if (!hasAccept) list = curl_slist_append(list, "Accept:");
        if (!hasAgent && !opts_.userAgent.empty())
            curl_easy_setopt(h, CURLOPT_USERAGENT, opts_.userAgent.c_str());
        // Ownership passes to the Slist in send, because curl reads the list during the transfer,
        // after this method has returned.
        headers.reset(list);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &x);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &x);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, onSend);
        curl_easy_setopt(h, CURLOPT_PREREQDATA, &x);
    }

    static bool curlHeaderIs(const std::string& a, const char* b) {
        return curl_strequal(a.c_str(), b) != 0;
    }

    // Sorts curl's result into a Failure, using the system error number where one curl code covers
    // several causes. Time-outs stay Deadline even after the reply head is in.
    static Error mapError(const HttpRequest& req, CURLcode rc, int osErrno, bool headDone,
                          const char* errbuf) {
        // curl leaves the buffer empty for some failures; its general text for the code then
        // stands in.
        const std::string detail = *errbuf ? errbuf : curl_easy_strerror(rc);
        Failure f = Failure::Network;
        switch (rc) {
            case CURLE_OPERATION_TIMEDOUT:
                return failure(req, Failure::Deadline, detail);
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_RESOLVE_PROXY:
                f = Failure::NoSuchHost;
                break;
            case CURLE_COULDNT_CONNECT:
                f = osErrno == ENETUNREACH || osErrno == EHOSTUNREACH ? Failure::Unreachable
                    : osErrno == ETIMEDOUT                            ? Failure::Deadline
                                                                      : Failure::Refused;
                break;
            case CURLE_SEND_ERROR:
            case CURLE_RECV_ERROR:
                f = osErrno == ECONNRESET || osErrno == EPIPE ? Failure::Reset : Failure::Network;
                break;
            case CURLE_ABORTED_BY_CALLBACK:  // only onSend aborts
                return failure(req, Failure::Reset,
                               "connection closed before the reply; not sent again");
            case CURLE_PARTIAL_FILE:
                f = Failure::CutShort;
                break;
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CACERT_BADFILE:
            case CURLE_SSL_ISSUER_ERROR:
            case CURLE_SSL_INVALIDCERTSTATUS:
            case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
                f = Failure::Certificate;
                break;
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_SSL_CERTPROBLEM:
            case CURLE_SSL_CIPHER:
            case CURLE_SSL_ENGINE_NOTFOUND:
                f = Failure::Tls;
                break;
            case CURLE_UNSUPPORTED_PROTOCOL:
            case CURLE_URL_MALFORMAT:
                return failure(req, Failure::BadAddress, detail);
            default:
                break;
        }
        // Once the reply head is in, any other failure cuts the body short.
        if (headDone && f != Failure::Deadline)
            return failure(req, Failure::CutShort,
                           f == Failure::Reset ? "connection reset: " + detail : detail);
        return failure(req, f, detail);
    }

    // Takes the handle used last, whose connection is the most likely to be still open. Returns
    // null when curl cannot create a new one.
    CURL* acquire() {
        {
            std::lock_guard lock(mu_);
            if (!idle_.empty()) {
                CURL* h = idle_.back();
                idle_.pop_back();
                return h;
            }
        }
        return curl_easy_init();
    }

    // Reset keeps the handle's live connection for the next exchange.
    void release(CURL* h) {
        // Reset also drops the pointers to the finished send's stack objects, so it must come
        // before the handle is offered to other threads.
        curl_easy_reset(h);
        std::lock_guard lock(mu_);
        // If 25 sends end together, 20 handles are kept and 5 are closed along with their
        // connections.
        if (idle_.size() < kMaxIdleHandles) {
            idle_.push_back(h);
            return;
        }
        curl_easy_cleanup(h);
    }

    const TransportOptions opts_;
    const std::shared_ptr<Clock> clock_;
    ProxyEnv proxies_;
    // Guards idle_ only; the options and proxy settings do not change after construction and are
    // read without it.
    std::mutex mu_;
    std::vector<CURL*> idle_;
};

}  // namespace

// Each call gives a transport with its own handle pool and its own reading of the proxy variables,
// so connections are not shared between two of them.
std::unique_ptr<HttpTransport> makeSystemTransport(const TransportOptions& opts,
                                                   std::shared_ptr<Clock> clock) {
    return std::make_unique<CurlTransport>(opts, std::move(clock));
}

}  // namespace qv::apiclient
