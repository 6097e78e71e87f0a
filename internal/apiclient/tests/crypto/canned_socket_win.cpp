// Socket calls of the canned-reply server on Winsock.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

#include "internal/apiclient/tests/crypto/canned_socket.h"

namespace qv::apiclient::testing::sock {
namespace {

void startup() {
    // Winsock needs WSAStartup before other socket calls. The once flag makes it run a single
    // time, even when several threads get here together.
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA d;
        WSAStartup(MAKEWORD(2, 2), &d);
    });
}

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(u_short(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int boundPort(SOCKET s) {
    sockaddr_in a{};
    int len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// SOCKET is unsigned, so a failure is found by comparing with INVALID_SOCKET and not by testing
// for a value below zero.
Handle wrap(SOCKET s) { return s == INVALID_SOCKET ? kInvalid : Handle(s); }

}  // namespace

Handle listenLoopback(int& port) {
    startup();
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = loopback(0);
    // A socket that was opened is closed again when bind or listen fails, and port is then left
    // unchanged.
    if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(s, 64) != 0) {
        if (s != INVALID_SOCKET) ::closesocket(s);
        return kInvalid;
    }
    // bind was given port 0, so the real port is known only from here on.
    port = boundPort(s);
    return Handle(s);
}

// There is no startup() here, because a listener can only come from listenLoopback(), which has
// run it already.
Handle acceptOne(Handle listener) { return wrap(::accept(SOCKET(listener), nullptr, nullptr)); }

Handle connectLoopback(int port) {
    startup();
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = loopback(port);
    if (s == INVALID_SOCKET || ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (s != INVALID_SOCKET) ::closesocket(s);
        return kInvalid;
    }
    return Handle(s);
}

long receiveSome(Handle s, char* buf, std::size_t len) {
    // Winsock takes the length as an int, so len must fit in one; the server's buffer of 16384
    // bytes does.
    return ::recv(SOCKET(s), buf, int(len), 0);
}

bool sendAll(Handle s, std::string_view data) {
    // Each round drops the bytes that send took, until none are left. Empty data sends nothing and
    // counts as success.
    while (!data.empty()) {
        const int n = ::send(SOCKET(s), data.data(), int(data.size()), 0);
        if (n <= 0) return false;
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

void closeSocket(Handle s) { ::closesocket(SOCKET(s)); }

bool readable(Handle s, int ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(SOCKET(s), &set);
    // timeval holds seconds and microseconds apart: 20 ms becomes 0 and 20000, and 1500 ms becomes
    // 1 and 500000.
    timeval t{ms / 1000, (ms % 1000) * 1000};
    // Winsock ignores the first argument of select. An orderly end of the stream also counts as
    // readable, and the receive that follows then returns 0.
    return ::select(0, &set, nullptr, nullptr, &t) > 0;
}

void closeWithReset(Handle s) {
    // With linger on and a time of zero, closesocket resets the connection at once and drops
    // unsent data.
    linger l{1, 0};
    ::setsockopt(SOCKET(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
    ::closesocket(SOCKET(s));
}

int unusedPort() {
    // A test may ask for an unused port before any server exists, so this function has to start
    // Winsock itself.
    startup();
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = loopback(0);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    const int port = boundPort(s);
    ::closesocket(s);
    return port;
}

}  // namespace qv::apiclient::testing::sock
