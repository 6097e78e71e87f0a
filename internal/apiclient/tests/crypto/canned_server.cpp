/*
 * Plays a script of fixed replies to HTTP clients on loopback. One thread accepts connections and
 * serves them one after another, so a connection that stays open keeps the next one waiting. For
 * each request it records the bytes that came, takes the next scripted reply, and then sends it,
 * holds the connection or asks for a reset. The records, the counters and the stop mark are shared
 * with the test's thread under one mutex. The destructor sets the mark, wakes a waiting accept or
 * hold, and joins the thread before it closes the listener.
 */
#include "internal/apiclient/tests/crypto/canned_server.h"

#include <cstdlib>

namespace qv::apiclient::testing {
namespace {

// Content-Length of a request head, 0 when it names none.
std::size_t announcedLength(const std::string& head) {
    std::string lower = head;
    for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // The line break in the search text ties the match to the start of a header line, so
    // "X-Content-Length:" does not count.
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    // 17 is the length of the search text: two bytes of line break and fifteen of
    // "content-length:". strtoull skips blanks after the colon and stops at the line's end.
    return std::size_t(std::strtoull(lower.c_str() + at + 17, nullptr, 10));
}

}  // namespace

std::string reply(const std::string& statusLine, const std::string& headerLines,
                  const std::string& body, bool close) {
    // Each line in headerLines must bring its own line break, because the next header follows
    // directly. The length comes from body, so headerLines should not name one.
    return "HTTP/1.1 " + statusLine + "\r\n" + headerLines +
           "Content-Length: " + std::to_string(body.size()) + "\r\n" +
           (close ? "Connection: close\r\n" : "") + "\r\n" + body;
}

CannedServer::CannedServer(std::vector<CannedReply> script) : script_(std::move(script)) {
    // port_ is set before the thread starts and not changed later, so url() can read it without
    // the lock. If listening fails, no thread is started.
    listener_ = sock::listenLoopback(port_);
    if (listener_ != sock::kInvalid) thread_ = std::thread([this] { run(); });
}

CannedServer::~CannedServer() {
    {
        // Setting the mark under the lock keeps a hold in serve() from missing the notify between
        // its check of stop_ and its sleep.
        std::lock_guard lock(mu_);
        stop_ = true;
    }
    stopped_.notify_all();
    // Wakes the accept call; the loop then sees the stop mark.
    const sock::Handle wake = sock::connectLoopback(port_);
    // The listener is closed only after the join, so run() cannot call accept on a closed handle.
    if (thread_.joinable()) thread_.join();
    if (wake != sock::kInvalid) sock::closeSocket(wake);
    if (listener_ != sock::kInvalid) sock::closeSocket(listener_);
}

std::string CannedServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<CannedServer::Received> CannedServer::received() {
    std::lock_guard lock(mu_);
    return received_;
}

int CannedServer::connections() {
    std::lock_guard lock(mu_);
    return connections_;
}

// Like a plain receive, but gives up once the server stops: a client may keep
// its connection open for reuse until long after the test is over.
long CannedServer::receive(sock::Handle c, char* buf, std::size_t len) {
    for (;;) {
        {
            std::lock_guard lock(mu_);
            if (stop_) return 0;
        }
        // Waiting in steps of 20 ms lets the loop look at stop_ again. The 0 returned on a stop
        // looks like the end of the stream to serve().
        if (sock::readable(c, 20)) return sock::receiveSome(c, buf, len);
    }
}

CannedReply CannedServer::next() {
    std::lock_guard lock(mu_);
    if (script_.empty()) return {};
    // The index counts requests across connections and is held at the last entry: a script of two
    // gives entries 0, 1, 1, 1. An empty script gives a default reply, which sends no bytes and
    // closes.
    const CannedReply r = script_[std::min(nextReply_, script_.size() - 1)];
    ++nextReply_;
    return r;
}

void CannedServer::run() {
    for (;;) {
        const sock::Handle c = sock::acceptOne(listener_);
        if (c == sock::kInvalid) return;
        int connection = 0;
        {
            std::lock_guard lock(mu_);
            // The connection accepted here may be the destructor's own wake-up call, so it is
            // closed without being counted.
            if (stop_) {
                sock::closeSocket(c);
                return;
            }
            connection = ++connections_;
        }
        const bool reset = serve(c, connection);
        if (reset)
            sock::closeWithReset(c);
        else
            sock::closeSocket(c);
    }
}

bool CannedServer::serve(sock::Handle c, int connection) {
    // Bytes that arrive beyond one request stay here for the next round, so requests sent back to
    // back are not lost.
    std::string pending;
    char buf[16384];
    for (;;) {
        // One request: its head, then as many body bytes as it announces.
        std::size_t headEnd;
        while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
            const long n = receive(c, buf, sizeof buf);
            if (n <= 0) return false;
            pending.append(buf, std::size_t(n));
        }
        // The 4 is the blank line's "\r\n\r\n". With it found at 60 and a length of 5, total is
        // 69. The head passed on keeps the line break that ends its last header.
        const std::size_t total = headEnd + 4 + announcedLength(pending.substr(0, headEnd + 2));
        while (pending.size() < total) {
            const long n = receive(c, buf, sizeof buf);
            // A body that ends early is still recorded, with the bytes that did arrive.
            if (n <= 0) break;
            pending.append(buf, std::size_t(n));
        }
        {
            // The request is recorded before the reply goes out, so a client that has its reply
            // can already find the request in received().
            std::lock_guard lock(mu_);
            received_.push_back({connection, pending.substr(0, total)});
        }
        pending.erase(0, std::min(total, pending.size()));

        const CannedReply r = next();
        if (r.hold) {
            std::unique_lock lock(mu_);
            stopped_.wait(lock, [this] { return stop_; });
            return false;
        }
        if (r.reset) return true;
        sock::sendAll(c, r.bytes);
        if (!r.keepOpen) return false;
    }
}

}  // namespace qv::apiclient::testing
