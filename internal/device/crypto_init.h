// libgcrypt's one set-up per process (version check, initialisation
// finished), for every part that uses it: the device id, the state file's
// protection, the sealed exchange. Safe to call from any thread, any number
// of times.
#pragma once

namespace qv::device {

void initCrypto();

}  // namespace qv::device
