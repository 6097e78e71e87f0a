// libgcrypt wrappers (stub; filled in next).
#include "internal/apiclient/crypto.h"

namespace qv::apiclient::crypto {

void ensureInit() {}
std::string randomBytes(std::size_t n) { return std::string(n, '\0'); }
std::string sha256(std::string_view) { return std::string(32, '\0'); }
std::string hmacSha256(std::string_view, std::string_view) { return std::string(32, '\0'); }
Key32 x25519PublicKey(const Key32&) { return {}; }
bool x25519Shared(const Key32&, const Key32&, Key32&, std::string& err) {
    err = "not implemented";
    return false;
}
bool aesGcmSeal(const Key32&, std::string_view, std::string_view, std::string&, std::string& err) {
    err = "not implemented";
    return false;
}
bool aesGcmOpen(const Key32&, std::string_view, std::string_view, std::string&, std::string& err) {
    err = "not implemented";
    return false;
}
std::string base64Encode(std::string_view) { return {}; }
std::optional<std::string> base64Decode(std::string_view) { return std::nullopt; }
std::string hexLower(std::string_view) { return {}; }

}  // namespace qv::apiclient::crypto
