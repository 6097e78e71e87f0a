/*
 * Turns an update request into extracted files: it verifies the request, downloads the package
 * into the work folder, and unpacks it into "new" there. Redirects are followed by hand, so that
 * each target passes the same address check as the first one. The body goes to disk piece by piece
 * while size and progress are watched. The file is closed before it is opened again for unpacking,
 * and the first failure ends the run with its text in the result.
 */
#include "internal/winupdate/prepare.h"

#include <charconv>

#include "internal/apiclient/crypto.h"
#include "internal/apiclient/transport_common.h"
#include "internal/winupdate/unpack.h"
#include "internal/winupdate/verify.h"

namespace qv::winupdate {

namespace {

const char kMustBeHttps[] = "更新包必须使用 HTTPS 下载地址";
const char kNoConnection[] = "无法连接更新服务器，请检查网络后重试";
const char kTooLarge[] = "更新包超过 512 MB";

// These are views into the text given to splitUrl(), which must outlive them.
struct UrlParts {
    std::string_view scheme, authority, rest;  // rest: path, query, fragment
};

bool splitUrl(std::string_view url, UrlParts& out) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alpha && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
            return false;
        }
    }
    out.scheme = url.substr(0, colon);
    std::string_view after = url.substr(colon + 1);
    if (after.substr(0, 2) != "//") {
        out.authority = {};
        out.rest = after;
        return true;
    }
    after.remove_prefix(2);
    const size_t end = after.find_first_of("/?#");
    out.authority = after.substr(0, end);
    out.rest = end == std::string_view::npos ? std::string_view() : after.substr(end);
    return true;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The first Content-Length decides. A missing, negative or partly numeric value such as "12a"
// gives -1, meaning unknown.
int64_t announcedLength(const apiclient::Headers& headers) {
    for (const auto& [name, value] : headers) {
        if (!equalsNoCase(name, "Content-Length")) continue;
        int64_t n = -1;
        auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        return ec == std::errc() && p == value.data() + value.size() && n >= 0 ? n : -1;
    }
    return -1;
}

// Other 3xx codes, 304 for example, are not followed and end as an HTTP error.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

apiclient::TransportOptions downloadTransportOptions() {
    apiclient::TransportOptions o;
    o.totalTimeout = kDownloadLimit;
    o.userAgent = "QuorvexUpdater";
    return o;
}

// Returns "" for an acceptable address and the same message for every objection. It serves both
// the request's address and each redirect target.
std::string checkReleaseUrl(std::string_view url) {
    // Unsigned, so that bytes from 0x80 up are not taken for negative values and refused as
    // control characters.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) return kMustBeHttps;
    }
    UrlParts u;
    if (!splitUrl(url, u) || !equalsNoCase(u.scheme, "https")) return kMustBeHttps;
    if (u.authority.find('@') != std::string_view::npos) return kMustBeHttps;
    std::string_view host = u.authority;
    std::string_view port;
    // An IPv6 host has colons of its own, so the port is sought after the bracket: "[::1]:8443"
    // gives host ::1 and port ":8443". Other hosts split at their last colon.
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        if (close == std::string_view::npos) return kMustBeHttps;
        port = host.substr(close + 1);
        host = host.substr(1, close - 1);
        if (!port.empty() && port.front() != ':') return kMustBeHttps;
    } else if (const size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        port = host.substr(colon);
        host = host.substr(0, colon);
    }
    if (!port.empty()) {
        port.remove_prefix(1);
        for (char c : port) {
            if (c < '0' || c > '9') return kMustBeHttps;
        }
    }
    return host.empty() ? kMustBeHttps : "";
}

std::string resolveLocation(std::string_view base, std::string_view location) {
    UrlParts loc;
    if (splitUrl(location, loc)) return std::string(location);
    UrlParts b;
    if (!splitUrl(base, b)) return std::string(location);
    const std::string origin = std::string(b.scheme) + "://" + std::string(b.authority);
    if (location.substr(0, 2) == "//") return std::string(b.scheme) + ":" + std::string(location);
    if (!location.empty() && location.front() == '/') return origin + std::string(location);
    std::string_view path = b.rest.substr(0, b.rest.find_first_of("?#"));
    if (!location.empty() && location.front() == '?')
        return origin + std::string(path) + std::string(location);
    const size_t slash = path.rfind('/');
    std::string dir =
        slash == std::string_view::npos ? "/" : std::string(path.substr(0, slash + 1));
    return origin + dir + std::string(location);
}

Prepared prepare(apiclient::HttpTransport& http, apiclient::Clock& clock, FileSystem& fs,
                 const ReleaseKeys& keys, const fs::path& workDir, const StatusWriter& status,
                 const Request& req) {
    auto fail = [](std::string e) { return Prepared{{}, std::move(e)}; };
    // Nothing is fetched or written until the request has passed this check and its address the
    // next.
    if (std::string e = verifyRequest(req, keys.publicKey, keys.contextLine); !e.empty()) {
        return fail(e);
    }
    if (std::string e = checkReleaseUrl(req.url); !e.empty()) return fail(e);

    const fs::path packagePath =
        workDir /
        ("download-" + apiclient::crypto::hexLower(apiclient::crypto::randomBytes(8)) + ".zip");
    std::unique_ptr<WriteFile> file;
    int64_t total = -1;
    uint64_t received = 0;
    bool reported = false;
    apiclient::MonoTime lastReport{};
    // The file is made once a 200 reply is in, as the body starts.
    auto startFile = [&](const apiclient::Headers& headers) -> std::string {
        total = announcedLength(headers);
        // An unknown length is -1 and passes here; the running count in onBody then enforces the
        // limit.
        if (total > static_cast<int64_t>(kSizeLimit)) return kTooLarge;
        std::string err;
        file = fs.createExclusive(packagePath, err);
        return file ? "" : err;
    };

    // One deadline is set for all requests together, so redirects do not extend the time.
    const apiclient::MonoTime deadline = clock.now() + kDownloadLimit;
    std::string url = req.url;
    for (int requests = 1;; ++requests) {
        apiclient::HttpRequest hr;
        hr.method = "GET";
        hr.url = url;
        hr.deadline = deadline;
        if (requests == 1 && apiclient::transport_detail::checkRequest(hr)) {
            return fail("下载地址无效");
        }
        bool headIn = false;  // a 200 reply's body has started
        std::string stopped;  // why we stopped the body
        hr.onBody = [&](int code, const apiclient::Headers& headers, std::string_view piece) {
            // Returning false stops the transfer, and the status is dealt with after send().
            if (code != 200) return false;  // only a 200 reply's body is wanted
            if (!headIn) {
                headIn = true;
                if (stopped = startFile(headers); !stopped.empty()) return false;
            }
            received += piece.size();
            // Counted before writing, so the file never grows past the limit even if the announced
            // length was missing or too low.
            if (received > kSizeLimit) {
                stopped = kTooLarge;
                return false;
            }
            if (!file->write(piece.data(), piece.size())) {
                stopped = "write " + pathText(packagePath) + ": write failed";
                return false;
            }
            const apiclient::MonoTime now = clock.now();
            // The first piece is reported at once, later ones at least 200 ms apart. A non-empty
            // answer from status stops the download with that text.
            if (!reported || now - lastReport >= apiclient::Millis(200)) {
                reported = true;
                lastReport = now;
                if (stopped = status({"download", static_cast<int64_t>(received), total, ""});
                    !stopped.empty()) {
                    return false;
                }
            }
            return true;
        };
        apiclient::HttpResponse resp;
        const apiclient::Error e = http.send(hr, resp);
        // Looked at before the transport's error, since stopping the body may itself make send()
        // fail and would hide the real cause.
        if (!stopped.empty()) return fail(stopped);
        // The reply has started once its head is in (the transport then sets
        // the status): a later failure, the time limit included, interrupts
        // the download. Other replies go on to their status below.
        if (e && resp.status == 0) return fail(kNoConnection);
        if (e && resp.status == 200) {
            // The transfer can fail before a piece arrives and startFile() runs, so the announced
            // size is checked here to give the more exact message.
            if (announcedLength(resp.headers) > static_cast<int64_t>(kSizeLimit))
                return fail(kTooLarge);
            return fail("更新下载中断，请重试");
        }

        if (isRedirect(resp.status)) {
            const std::string location = resp.header("Location");
            if (!location.empty()) {
                // Resolved against the address just fetched, not the first one, so chains of
                // relative redirects work.
                const std::string next = resolveLocation(url, location);
                // Only https without user information, and at most 5 requests.
                if (!checkReleaseUrl(next).empty() || requests >= 5) return fail(kNoConnection);
                url = next;
                continue;
            }
        }
        if (resp.status != 200)
            return fail("更新下载失败 (HTTP " + std::to_string(resp.status) + ")");
        // onBody never ran, so the size check and the creation of the file happen now; the close
        // below needs a file.
        if (!headIn) {  // an empty body: no piece came
            if (std::string err = startFile(resp.headers); !err.empty()) return fail(err);
        }
        break;
    }
    // A write error may show up only on closing. The exclusive handle must also be gone before
    // openRead() can open the same path on Windows.
    if (!file->close()) return fail("close " + pathText(packagePath) + ": write failed");
    file.reset();
    if (std::string e = status({"verify", 0, 0, ""}); !e.empty()) return fail(e);

    std::string err;
    auto package = fs.openRead(packagePath, err);
    if (!package) return fail(err);
    // The expected hash from the verified request goes along with the open file, and names and
    // error are passed on unchanged.
    UnpackResult r = unpack(fs, *package, req.sha256, workDir / "new");
    return {std::move(r.names), std::move(r.error)};
}

}  // namespace qv::winupdate
