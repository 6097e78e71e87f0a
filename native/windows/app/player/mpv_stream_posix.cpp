/*
 * Moves mpv's IPC bytes over a connected socket without blocking in reads or writes. A thread
 * sleeps only in wait(), which a byte written to the wake pipe ends early; a write that finds the
 * socket full makes the next wait() watch for room too.
 */
#include "native/windows/app/player/mpv_stream_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace qv::player {

UnixSocketStream::UnixSocketStream(int fd) : fd_(fd) {
    int p[2];
    // Both ends are non-blocking, so wake() cannot stall and the draining loop in wait() ends on
    // an empty pipe. If pipe2 fails, wait() polls the socket alone.
    if (::pipe2(p, O_NONBLOCK | O_CLOEXEC) == 0) {
        wakeRead_ = p[0];
        wakeWrite_ = p[1];
    }
}

UnixSocketStream::~UnixSocketStream() {
    close();
    if (wakeRead_ >= 0) ::close(wakeRead_);
    if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

long UnixSocketStream::readSome(char* buffer, size_t cap) {
    if (fd_ < 0) return -1;
    for (;;) {
        ssize_t n = ::recv(fd_, buffer, cap, MSG_DONTWAIT);
        if (n > 0) return static_cast<long>(n);
        if (n == 0) return -1;  // the peer closed
        if (errno == EINTR) continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
}

long UnixSocketStream::writeSome(std::string_view bytes) {
    if (fd_ < 0) return -1;
    for (;;) {
        // With MSG_NOSIGNAL a vanished peer gives an error here instead of a SIGPIPE that would
        // end the process.
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            wantWrite_ = false;
            return static_cast<long>(n);
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            wantWrite_ = true;
            return 0;
        }
        return -1;
    }
}

void UnixSocketStream::wait(int ms) {
    // POLLOUT is asked for only after a full socket; otherwise free room would end each poll at
    // once.
    pollfd fds[2] = {{fd_, static_cast<short>(POLLIN | (wantWrite_ ? POLLOUT : 0)), 0},
                     {wakeRead_, POLLIN, 0}};
    if (fd_ < 0) return;
    ::poll(fds, wakeRead_ >= 0 ? 2 : 1, ms);
    char drain[64];
    while (wakeRead_ >= 0 && ::read(wakeRead_, drain, sizeof drain) > 0) {
    }
}

void UnixSocketStream::wake() {
    if (wakeWrite_ < 0) return;
    char one = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &one, 1);
}

void UnixSocketStream::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace qv::player
