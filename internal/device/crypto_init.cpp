#include "internal/device/crypto_init.h"

#include <gcrypt.h>

#include <mutex>

namespace qv::device {

void initCrypto() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Another part of the process may have finished the set-up already.
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) return;
        gcry_check_version(GCRYPT_VERSION);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

}  // namespace qv::device
