// mpv's IPC over a Unix socket (the native tree): how the protocol is tested
// against Debian's real mpv.
#pragma once

#ifndef _WIN32

#include "native/windows/app/player/mpv_ipc.h"

namespace qv::player {

// Owns a connected AF_UNIX stream socket; reads never wait.
class UnixSocketStream final : public MpvByteStream {
  public:
    explicit UnixSocketStream(int fd) : fd_(fd) {}
    ~UnixSocketStream() override;
    UnixSocketStream(const UnixSocketStream&) = delete;
    UnixSocketStream& operator=(const UnixSocketStream&) = delete;

    long readSome(char* buffer, size_t cap) override;
    bool writeAll(std::string_view bytes) override;
    void close();

  private:
    int fd_;
};

}  // namespace qv::player

#endif
