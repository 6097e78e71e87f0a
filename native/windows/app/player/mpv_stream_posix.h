// mpv's IPC over a Unix socket (the native tree): how the protocol is tested
// against Debian's real mpv.
#pragma once

#ifndef _WIN32

#include "native/windows/app/player/mpv_ipc.h"

namespace qv::player {

// Owns a connected AF_UNIX stream socket; reads and writes never wait, and
// wait() polls the socket and a wake pipe of its own.
class UnixSocketStream final : public MpvByteStream {
  public:
    explicit UnixSocketStream(int fd);
    ~UnixSocketStream() override;
    UnixSocketStream(const UnixSocketStream&) = delete;
    UnixSocketStream& operator=(const UnixSocketStream&) = delete;

    long readSome(char* buffer, size_t cap) override;
    long writeSome(std::string_view bytes) override;
    // The kernel holds what send took: nothing is ever on its way here.
    size_t writePending() override { return 0; }
    void wait(int ms) override;
    void wake() override;
    void close();

  private:
    int fd_;
    int wakeRead_ = -1, wakeWrite_ = -1;
    bool wantWrite_ = false;  // the last write found the socket full
};

}  // namespace qv::player

#endif
