// Device id, device name and user-agent text.
#include "internal/device/device.h"

#include <gcrypt.h>

#include <array>
#include <mutex>

#include "internal/device/crypto_init.h"

namespace qv::device {

// Fills 16 bytes from libgcrypt, which initCrypto() must have set up first, then writes two hex
// digits for each byte.
std::string NewDeviceID() {
    initCrypto();
    std::array<unsigned char, 16> b{};
    gcry_randomize(b.data(), b.size(), GCRY_STRONG_RANDOM);
    // Byte 6 supplies hex digits 12 and 13, so 0xab becomes 0x4b and digit 12 is '4'; byte 8
    // likewise leaves 8, 9, a or b at digit 16.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (unsigned char c : b) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0x0f]);
    }
    return out;
}

std::string nameForHost(const std::optional<std::string>& host) {
    std::string h = host.value_or("");
    static const std::string suffix = ".local";
    // The size test keeps the unsigned subtraction from wrapping on short names. One suffix at
    // most goes, and a bare ".local" ends up as PC.
    if (h.size() >= suffix.size() &&
        h.compare(h.size() - suffix.size(), suffix.size(), suffix) == 0) {
        h.erase(h.size() - suffix.size());
    }
    if (h.empty()) h = "PC";
    return h + " (Windows amd64)";
}

std::string Name() { return nameForHost(readHostName()); }

const std::string& userAgent() {
    static const std::string ua =
        std::string("Lumavo PC App/") + QV_APP_VERSION + " (windows; amd64)";
    return ua;
}

}  // namespace qv::device
