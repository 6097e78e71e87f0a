// A loopback listener for the transport tests that answers with fixed bytes.
// It is no HTTP server: it keeps what arrives up to the blank line that ends a
// request head (and the body its Content-Length announces) so the test can
// look at the bytes on the wire, then writes the reply it was given.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "internal/apiclient/tests/crypto/canned_socket.h"

namespace qv::apiclient::testing {

struct CannedReply {
    std::string bytes;      // written as they are
    bool keepOpen = false;  // read another request on the same connection
    bool hold = false;      // write nothing until the server stops
    bool reset = false;     // reset the connection instead of replying
};

// "HTTP/1.1 <statusLine>", the given header lines, Content-Length, the body.
std::string reply(const std::string& statusLine, const std::string& headerLines,
                  const std::string& body, bool close = true);

class CannedServer {
  public:
    explicit CannedServer(std::vector<CannedReply> script);  // the last reply repeats
    ~CannedServer();
    CannedServer(const CannedServer&) = delete;
    CannedServer& operator=(const CannedServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path = "/") const;

    struct Received {
        int connection;     // 1 for the first accepted connection
        std::string bytes;  // head and body as they arrived
    };
    std::vector<Received> received();
    int connections();

  private:
    void run();
    bool serve(sock::Handle c, int connection);  // true: end with a reset
    long receive(sock::Handle c, char* buf, std::size_t len);
    CannedReply next();

    std::vector<CannedReply> script_;
    std::size_t nextReply_ = 0;
    int port_ = 0;
    sock::Handle listener_ = sock::kInvalid;
    std::mutex mu_;
    std::condition_variable stopped_;
    bool stop_ = false;
    int connections_ = 0;
    std::vector<Received> received_;
    std::thread thread_;
};

}  // namespace qv::apiclient::testing
