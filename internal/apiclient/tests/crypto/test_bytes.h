// Byte helpers of the crypto tests: hex literals in, raw strings out.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "internal/apiclient/crypto.h"

namespace qv::apiclient::testing {

// Turns hex literals into raw byte strings or 32-byte keys, and keys back into lower-case hex for
// comparison; malformed input throws std::invalid_argument, so a mistyped constant stops the test
// instead of yielding a wrong key.
inline std::string fromHex(std::string_view hex) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::invalid_argument("not hex");
    };
    if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex length");
    std::string out;
    // Stepping by two stays in bounds because odd lengths were refused above. "4a" gives 4 << 4 |
    // 10, the byte 74.
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out += char(nibble(hex[i]) << 4 | nibble(hex[i + 1]));
    return out;
}

inline crypto::Key32 key32(std::string_view hex) {
    const std::string raw = fromHex(hex);
    if (raw.size() != 32) throw std::invalid_argument("not 32 bytes");
    crypto::Key32 k{};
    for (std::size_t i = 0; i < 32; ++i) k[i] = uint8_t(raw[i]);
    return k;
}

inline std::string hexOf(const crypto::Key32& k) {
    return crypto::hexLower(std::string_view(reinterpret_cast<const char*>(k.data()), k.size()));
}

}  // namespace qv::apiclient::testing
