// Token protection with the user profile's data protection (DPAPI).
#include <windows.h>

// After windows.h, whose types it uses.
#include <wincrypt.h>

#include "internal/config/protect.h"

namespace qv::config {

namespace {

struct LocalBlob {
    DATA_BLOB b{};
    ~LocalBlob() {
        if (b.pbData) LocalFree(b.pbData);
    }
};

DATA_BLOB view(std::string_view s) {
    DATA_BLOB b;
    b.cbData = static_cast<DWORD>(s.size());
    b.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(s.data()));
    return b;
}

}  // namespace

std::optional<std::string> protectToken(std::string_view token) {
    DATA_BLOB in = view(token);
    LocalBlob out;
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out.b)) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(out.b.pbData), out.b.cbData);
}

std::optional<std::string> unprotectToken(std::string_view blob) {
    DATA_BLOB in = view(blob);
    LocalBlob out;
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out.b)) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(out.b.pbData), out.b.cbData);
}

bool looksProtected(std::string_view bytes) {
    // A protected blob opens with its format version, 1 as a little-endian
    // 32-bit number, and is never shorter than its fixed headers.
    static constexpr std::string_view kVersion("\x01\x00\x00\x00", 4);
    return bytes.size() >= 40 && bytes.substr(0, 4) == kVersion;
}

}  // namespace qv::config
