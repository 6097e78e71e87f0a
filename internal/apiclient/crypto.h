// Thin wrappers over libgcrypt for what the sealed exchange needs, plus the
// hex text form (Base64 is in internal/codec). Nothing here is hand-made
// cryptography.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct gcry_cipher_handle;

namespace qv::apiclient::crypto {

using Key32 = std::array<uint8_t, 32>;

// libgcrypt's one set-up (device::initCrypto); every function below calls it.
void ensureInit();

// Strong random bytes (keys).
std::string randomBytes(std::size_t n);
// Unpredictable bytes for nonces and IVs, from libgcrypt's separate nonce
// generator: as unique, far cheaper per call, and it leaves the key
// generator's state alone.
std::string nonceBytes(std::size_t n);

std::string sha256(std::string_view data);                            // 32 raw bytes
std::string hmacSha256(std::string_view key, std::string_view data);  // 32 raw bytes

// X25519 (RFC 7748). Private keys are 32 random bytes (clamped inside).
Key32 x25519PublicKey(const Key32& priv);
// The shared secret; an all-zero result (low-order peer key) is an error.
bool x25519Shared(const Key32& priv, const Key32& peerPublic, Key32& out, std::string& err);

// AES-256-GCM, 12-byte nonce, 16-byte tag appended to the ciphertext, no AAD.
bool aesGcmSeal(const Key32& key, std::string_view nonce, std::string_view plain,
                std::string& cipherAndTag, std::string& err);
bool aesGcmOpen(const Key32& key, std::string_view nonce, std::string_view cipherAndTag,
                std::string& plain, std::string& err);

// AES-256-GCM as above, for many frames under one key: the libgcrypt handles
// are opened and keyed once and reused (opening one, which also stirs the
// random pool, costs more than sealing a small frame). Safe for concurrent
// calls; each takes a handle of its own. Every call must pass the same key.
class GcmHandles {
  public:
    GcmHandles() = default;
    ~GcmHandles();
    GcmHandles(const GcmHandles&) = delete;
    GcmHandles& operator=(const GcmHandles&) = delete;

    bool seal(const Key32& key, std::string_view nonce, std::string_view plain,
              std::string& cipherAndTag, std::string& err);
    bool open(const Key32& key, std::string_view nonce, std::string_view cipherAndTag,
              std::string& plain, std::string& err);

  private:
    gcry_cipher_handle* take(const Key32& key, std::string& err);
    void give(gcry_cipher_handle* h);

    std::mutex mu_;
    std::vector<gcry_cipher_handle*> idle_;
};

std::string hexLower(std::string_view data);

}  // namespace qv::apiclient::crypto
