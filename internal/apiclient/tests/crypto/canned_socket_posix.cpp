// Socket calls of the canned-reply server on POSIX.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include "internal/apiclient/tests/crypto/canned_socket.h"

namespace qv::apiclient::testing::sock {
namespace {

sockaddr_in loopback(int port) {
    // The braces zero the fields that are not set below. Port 0 asks the system to pick a free
    // port at bind.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int boundPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // After a bind to port 0 the socket's own address holds the port that was picked. It is stored
    // in network byte order, so ntohs turns it back.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

}  // namespace

Handle listenLoopback(int& port) {
    // A peer that goes away mid-write must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    // The checks run in order and stop at the first failure, so bind and listen are not tried on a
    // bad descriptor. On failure port is left as it was.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(fd, 64) != 0) {
        if (fd >= 0) ::close(fd);
        return kInvalid;
    }
    port = boundPort(fd);
    return fd;
}

Handle acceptOne(Handle listener) {
    const int fd = ::accept(int(listener), nullptr, nullptr);
    return fd < 0 ? kInvalid : fd;
}

Handle connectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(port);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) ::close(fd);
        return kInvalid;
    }
    return fd;
}

long receiveSome(Handle s, char* buf, std::size_t len) { return long(::recv(int(s), buf, len, 0)); }

bool sendAll(Handle s, std::string_view data) {
    // send may take only part of the data, so the view is cut by what was taken: 10 bytes with 4
    // sent leaves 6 for the next round.
    while (!data.empty()) {
        // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
        // SIGPIPE.
        const ssize_t n = ::send(int(s), data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

void closeSocket(Handle s) { ::close(int(s)); }

bool readable(Handle s, int ms) {
    pollfd p{int(s), POLLIN, 0};
    // poll also reports a hangup or an error that was not asked for, so the receive that follows
    // returns at once. A timeout gives 0 and a failed poll -1, and both count as not readable.
    return ::poll(&p, 1, ms) > 0;
}

void closeWithReset(Handle s) {
    // Linger switched on with a time of zero makes close drop unsent data and send a reset.
    linger l{1, 0};
    ::setsockopt(int(s), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(int(s));
}

int unusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The port must be read while the socket is still bound. The socket never listens, so it
    // accepts no connection.
    const int port = boundPort(fd);
    ::close(fd);
    return port;
}

}  // namespace qv::apiclient::testing::sock
