// The few socket calls the canned-reply server needs, one file per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv::apiclient::testing::sock {

using Handle = std::intptr_t;
constexpr Handle kInvalid = -1;

// A listener on 127.0.0.1 with a port the system picks.
Handle listenLoopback(int& port);
Handle acceptOne(Handle listener);
Handle connectLoopback(int port);
// Bytes read, 0 at the end of the stream, below 0 on failure.
long receiveSome(Handle s, char* buf, std::size_t len);
bool sendAll(Handle s, std::string_view data);
void closeSocket(Handle s);
// True when data (or the end of the stream) is waiting, within `ms`.
bool readable(Handle s, int ms);
// Closes so that the peer sees a reset instead of an orderly end.
void closeWithReset(Handle s);
// A loopback port that nothing listens on.
int unusedPort();

}  // namespace qv::apiclient::testing::sock
