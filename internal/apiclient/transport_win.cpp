// The HTTP transport on WinHTTP, in asynchronous mode: every step of an
// exchange is started here and finished by the status callback, and the
// sender waits for it only as long as the call has time left. WinHTTP's own
// time-outs are not relied on (Wine ignores the receive time-out), and a
// blocked synchronous call could not be cut short.
//
// Sections: text conversion; handle owner; exchange state and callback;
// transport.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "internal/apiclient/transport_common.h"
#include "internal/winutil/handles.h"
#include "internal/winutil/wide.h"

namespace qv::apiclient {
namespace {

using namespace transport_detail;

// Text crosses between UTF-8 and UTF-16 only through winutil.
std::wstring widen(std::string_view s) { return winutil::toWide(s); }
std::string narrow(std::wstring_view s) { return winutil::toUtf8(s); }

std::string envFirst(const wchar_t* upper, const wchar_t* lower) {
    for (const wchar_t* name : {upper, lower}) {
        const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
        if (n <= 1) continue;
        std::wstring v(n, L'\0');
        const DWORD got = GetEnvironmentVariableW(name, v.data(), n);
        v.resize(got);
        if (!v.empty()) return narrow(v);
    }
    return {};
}

using Internet = winutil::InternetHandle;

// ---- exchange state and callback ---------------------------------------------

enum class Step { None, Sent, HeadersIn, DataIn, Read, Failed };

// Shared by the sender and the callback. It lives until both are done with
// it: the sender drops its share when it returns, the request handle when
// WinHTTP reports it closing, which may come after a late completion.
struct Exchange {
    std::atomic<int> refs{1};
    winutil::Handle event{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    Step step = Step::None;  // written by the callback before the event is set
    DWORD error = 0;
    DWORD bytesRead = 0;  // of the last read, or what a query found waiting
    std::string body;     // the request body, kept alive until sent
    std::vector<char> buffer = std::vector<char>(64 * 1024);

    void retain() { refs.fetch_add(1); }
    void release() {
        if (refs.fetch_sub(1) == 1) delete this;
    }
    void finish(Step s, DWORD err = 0, DWORD bytes = 0) {
        step = s;
        error = err;
        bytesRead = bytes;
        SetEvent(event.get());
    }
};

struct ExchangeRelease {
    void operator()(Exchange* x) const { x->release(); }
};

void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
    auto* x = reinterpret_cast<Exchange*>(context);
    if (!x) return;  // the connect handle carries no exchange
    switch (status) {
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
            x->finish(Step::Sent);
            break;
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
            x->finish(Step::HeadersIn);
            break;
        case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
            x->finish(Step::DataIn, 0, *static_cast<DWORD*>(info));
            break;
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
            x->finish(Step::Read, 0, length);
            break;
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
            x->finish(Step::Failed, static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError);
            break;
        case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
            x->release();
            break;
        default:
            break;
    }
}

Failure failureOf(DWORD err) {
    switch (err) {
        case ERROR_WINHTTP_TIMEOUT:
        case WSAETIMEDOUT:
            return Failure::Deadline;
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            return Failure::NoSuchHost;
        case ERROR_WINHTTP_CANNOT_CONNECT:
        case WSAECONNREFUSED:
            return Failure::Refused;
        // Wine passes some socket errors through as they are.
        case ERROR_WINHTTP_CONNECTION_ERROR:
        // A peer that drops the connection before any reply: under load
        // Wine reports it as an unreadable reply rather than a reset.
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
        case WSAECONNRESET:
        case WSAECONNABORTED:
            return Failure::Reset;
        case WSAENETUNREACH:
        case WSAEHOSTUNREACH:
            return Failure::Unreachable;
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
        case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        case ERROR_WINHTTP_SECURE_INVALID_CERT:
        case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
            return Failure::Certificate;
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
            return Failure::Tls;
        case ERROR_WINHTTP_INVALID_URL:
        case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
            return Failure::BadAddress;
        default:
            return Failure::Network;
    }
}

std::string winhttpDetail(DWORD err) { return "winhttp error " + std::to_string(err); }

// ---- transport -----------------------------------------------------------------

class WinHttpTransport final : public HttpTransport {
  public:
    WinHttpTransport(const TransportOptions& opts, std::shared_ptr<Clock> clock)
        : opts_(opts), clock_(std::move(clock)) {
        proxies_.http = envFirst(L"HTTP_PROXY", L"http_proxy");
        proxies_.https = envFirst(L"HTTPS_PROXY", L"https_proxy");
        proxies_.noProxy = envFirst(L"NO_PROXY", L"no_proxy");
    }

    Error send(const HttpRequest& req, HttpResponse& out) override {
        out = HttpResponse{};
        if (Error e = checkRequest(req)) return e;
        const MonoTime start = clock_->now();
        if (timeLeft(start, start, req, opts_.totalTimeout).count() <= 0)
            return failure(req, Failure::Deadline);

        // Split the address.
        const std::wstring wurl = widen(req.url);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        parts.dwHostNameLength = DWORD(-1);
        parts.dwUrlPathLength = DWORD(-1);
        parts.dwExtraInfoLength = DWORD(-1);
        parts.dwSchemeLength = DWORD(-1);
        if (!WinHttpCrackUrl(wurl.c_str(), DWORD(wurl.size()), 0, &parts) ||
            parts.dwHostNameLength == 0)
            return failure(req, Failure::BadAddress, winhttpDetail(GetLastError()));
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
        std::wstring extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        extra = extra.substr(0, extra.find(L'#'));  // a fragment is not sent
        target += extra;
        if (target.empty()) target = L"/";
        const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

        // The proxy is chosen here, by our reading of the variables.
        const std::string scheme =
            narrow(std::wstring_view(parts.lpszScheme, parts.dwSchemeLength));
        const std::string proxy = proxyFor(proxies_, scheme, narrow(host), parts.nPort);
        std::string proxyHostPort;
        if (!proxy.empty() && !httpProxyHostPort(proxy, proxyHostPort))
            return Error::other("unsupported proxy address " + proxy);
        const HINTERNET session = sessionFor(proxyHostPort);
        if (!session) return lastError(req);

        Internet connect(WinHttpConnect(session, host.c_str(), parts.nPort, 0));
        if (!connect) return lastError(req);

        std::unique_ptr<Exchange, ExchangeRelease> x(new Exchange);
        const std::wstring method = widen(req.method);
        Internet request(WinHttpOpenRequest(connect.get(), method.c_str(), target.c_str(), nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                            (secure ? WINHTTP_FLAG_SECURE : 0) |
                                                WINHTTP_FLAG_ESCAPE_DISABLE |
                                                WINHTTP_FLAG_ESCAPE_DISABLE_QUERY));
        if (!request) return lastError(req);
        // From here the handle holds a share of the exchange until it closes.
        DWORD_PTR context = reinterpret_cast<DWORD_PTR>(x.get());
        x->retain();
        if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context,
                              sizeof context)) {
            x->release();
            return failure(req, Failure::Network, winhttpDetail(GetLastError()));
        }
        if (Error e = prepare(req, request.get(), start)) return e;

        bool headDone = false;
        Error e = exchange(req, request.get(), *x, start, out, headDone);
        if (!e && shorterThanAnnounced(req, out))
            e = failure(req, Failure::CutShort, "body shorter than its Content-Length");
        // The request handle closes first (it is declared last), then the connection.
        return e;
    }

  private:
    static Error lastError(const HttpRequest& req) {
        const DWORD err = GetLastError();
        return failure(req, failureOf(err), winhttpDetail(err));
    }

    // One session per proxy in use ("" for none), each with its own pool of
    // connections: Wine ignores a proxy set on a request handle.
    HINTERNET sessionFor(const std::string& proxyHostPort) {
        std::lock_guard lock(mu_);
        Internet& s = sessions_[proxyHostPort];
        if (!s) {
            const std::wstring agent = widen(opts_.userAgent);
            const std::wstring proxy = widen(proxyHostPort);
            s.reset(WinHttpOpen(
                agent.empty() ? nullptr : agent.c_str(),
                proxy.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy.c_str(), WINHTTP_NO_PROXY_BYPASS,
                WINHTTP_FLAG_ASYNC));
            if (s) {
                WinHttpSetStatusCallback(
                    s.get(), onStatus,
                    WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES, 0);
            }
        }
        return s.get();
    }

    // Redirects off, WinHTTP time-outs as a backstop, headers.
    Error prepare(const HttpRequest& req, HINTERNET request, MonoTime start) {
        DWORD feature = WINHTTP_DISABLE_REDIRECTS;
        if (!WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof feature))
            return failure(req, Failure::Network, winhttpDetail(GetLastError()));

        const int left = int(timeLeft(clock_->now(), start, req, opts_.totalTimeout).count());
        const int connectMs = std::min(left, int(opts_.connectTimeout.count()));
        // No resolve time-out: with one, Wine resolves on a thread-pool thread of
        // its own, which then idles for seconds; await() holds the deadline.
        WinHttpSetTimeouts(request, 0, connectMs, left, left);

        for (const auto& [name, value] : req.headers) {
            const std::wstring line = widen(name + ": " + value);
            if (!WinHttpAddRequestHeaders(request, line.c_str(), DWORD(line.size()),
                                          WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
                return Error::other("invalid HTTP header " + name);
        }
        return Error::none();
    }

    // Waits for the step in flight; on running out of time the caller's
    // handle owner closes the request, which ends the step.
    Error await(const HttpRequest& req, Exchange& x, Step want, MonoTime start, bool headDone) {
        const Millis left = timeLeft(clock_->now(), start, req, opts_.totalTimeout);
        if (left.count() <= 0 ||
            WaitForSingleObject(x.event.get(), DWORD(left.count())) != WAIT_OBJECT_0)
            return failure(req, Failure::Deadline);
        if (x.step == want) return Error::none();
        const Failure f = x.step == Step::Failed ? failureOf(x.error) : Failure::Network;
        const std::string detail = winhttpDetail(x.error);
        if (headDone && f != Failure::Deadline)
            return failure(req, Failure::CutShort,
                           f == Failure::Reset ? "connection reset: " + detail : detail);
        return failure(req, f, detail);
    }

    Error exchange(const HttpRequest& req, HINTERNET request, Exchange& x, MonoTime start,
                   HttpResponse& out, bool& headDone) {
        x.body = req.body;
        LPVOID body = x.body.empty() ? WINHTTP_NO_REQUEST_DATA : x.body.data();
        const DWORD len = DWORD(x.body.size());
        if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, len, len,
                                reinterpret_cast<DWORD_PTR>(&x))) {
            const DWORD err = GetLastError();
            return failure(req, failureOf(err), winhttpDetail(err));
        }
        if (Error e = await(req, x, Step::Sent, start, false)) return e;

        if (!WinHttpReceiveResponse(request, nullptr)) {
            const DWORD err = GetLastError();
            return failure(req, failureOf(err), winhttpDetail(err));
        }
        if (Error e = await(req, x, Step::HeadersIn, start, false)) return e;
        headDone = true;

        DWORD status = 0, size = sizeof status;
        WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
        out.status = int(status);
        size = 0;
        WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                            nullptr, &size, WINHTTP_NO_HEADER_INDEX);
        if (GetLastError() == ERROR_INSUFFICIENT_BUFFER && size > 0) {
            std::wstring raw(size / sizeof(wchar_t), L'\0');
            if (WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF,
                                    WINHTTP_HEADER_NAME_BY_INDEX, raw.data(), &size,
                                    WINHTTP_NO_HEADER_INDEX)) {
                raw.resize(size / sizeof(wchar_t));
                out.headers = parseHeaderLines(narrow(raw));
            }
        }

        for (;;) {
            // Read only what has arrived: Wine completes a read only once its
            // buffer is full, so a slow body would otherwise come in 64 KiB
            // steps or not at all.
            if (!WinHttpQueryDataAvailable(request, nullptr)) {
                const DWORD err = GetLastError();
                return failure(req, Failure::CutShort, winhttpDetail(err));
            }
            if (Error e = await(req, x, Step::DataIn, start, true)) return e;
            if (x.bytesRead == 0) return Error::none();
            const DWORD want = std::min(x.bytesRead, DWORD(x.buffer.size()));
            if (!WinHttpReadData(request, x.buffer.data(), want, nullptr)) {
                const DWORD err = GetLastError();
                return failure(req, Failure::CutShort, winhttpDetail(err));
            }
            if (Error e = await(req, x, Step::Read, start, true)) return e;
            if (x.bytesRead == 0) return Error::none();
            out.bodyBytes += x.bytesRead;
            if (req.onBody) {
                if (!req.onBody(out.status, out.headers,
                                std::string_view(x.buffer.data(), x.bytesRead)))
                    return Error::other(req.method + " \"" + req.url + "\": body refused");
                continue;
            }
            const std::size_t room = req.maxBody - std::min(req.maxBody, out.body.size());
            if (x.bytesRead > room) {
                out.body.append(x.buffer.data(), room);
                out.truncated = true;
                return Error::none();  // closing the request drops the rest
            }
            out.body.append(x.buffer.data(), x.bytesRead);
        }
    }

    const TransportOptions opts_;
    const std::shared_ptr<Clock> clock_;
    ProxyEnv proxies_;
    std::mutex mu_;
    std::map<std::string, Internet> sessions_;
};

}  // namespace

std::unique_ptr<HttpTransport> makeSystemTransport(const TransportOptions& opts,
                                                   std::shared_ptr<Clock> clock) {
    return std::make_unique<WinHttpTransport>(opts, std::move(clock));
}

}  // namespace qv::apiclient
