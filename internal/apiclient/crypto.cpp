// libgcrypt wrappers for the sealed exchange, and the hex text form.
//
// Sections: initialisation; random and digests; X25519; AES-256-GCM; hex.
#include "internal/apiclient/crypto.h"

#include <gcrypt.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "internal/device/crypto_init.h"

namespace qv::apiclient::crypto {

// ---- initialisation --------------------------------------------------------

void ensureInit() { device::initCrypto(); }

namespace {

// Wraps libgcrypt's random, digest, X25519 and AES-256-GCM calls behind strings and fixed-size
// keys. A caller's output is written after the last step has worked; a failure gives false with
// err filled, or an empty or zeroed value where there is no err. The one-shot GCM calls and the
// pooled GcmHandles share sealWith and openWith, which put a new nonce on an already keyed handle,
// so one handle can serve many frames.
std::string gcryText(const char* what, gcry_error_t e) {
    return std::string(what) + ": " + gcry_strerror(e);
}

// Closing a handle also wipes the key material in it, so early returns rely on this owner.
struct CipherCloser {
    void operator()(gcry_cipher_hd_t h) const { gcry_cipher_close(h); }
};
using CipherHandle = std::unique_ptr<std::remove_pointer_t<gcry_cipher_hd_t>, CipherCloser>;

struct MacCloser {
    void operator()(gcry_mac_hd_t h) const { gcry_mac_close(h); }
};
using MacHandle = std::unique_ptr<std::remove_pointer_t<gcry_mac_hd_t>, MacCloser>;

}  // namespace

// ---- random and digests ----------------------------------------------------

std::string randomBytes(std::size_t n) {
    ensureInit();
    std::string out(n, '\0');
    if (n > 0) gcry_randomize(out.data(), n, GCRY_STRONG_RANDOM);
    return out;
}

std::string nonceBytes(std::size_t n) {
    ensureInit();
    std::string out(n, '\0');
    if (n > 0) gcry_create_nonce(out.data(), n);
    return out;
}

std::string sha256(std::string_view data) {
    ensureInit();
    std::string out(32, '\0');
    gcry_md_hash_buffer(GCRY_MD_SHA256, out.data(), data.data(), data.size());
    return out;
}

std::string hmacSha256(std::string_view key, std::string_view data) {
    ensureInit();
    gcry_mac_hd_t raw = nullptr;
    // Failures give an empty string, which a caller can tell from a real result by its length of
    // 32.
    if (gcry_mac_open(&raw, GCRY_MAC_HMAC_SHA256, 0, nullptr) != 0) return {};
    MacHandle h(raw);
    // An empty key is valid HMAC input; libgcrypt wants a non-null pointer.
    static const char kEmpty = 0;
    if (gcry_mac_setkey(h.get(), key.empty() ? &kEmpty : key.data(), key.size()) != 0) return {};
    if (gcry_mac_write(h.get(), data.data(), data.size()) != 0) return {};
    std::string out(32, '\0');
    // Goes in as the room in out and comes back as the number of bytes written.
    size_t len = out.size();
    if (gcry_mac_read(h.get(), out.data(), &len) != 0 || len != 32) return {};
    return out;
}

// ---- X25519 ----------------------------------------------------------------
// gcry_ecc_mul_point takes and gives the RFC 7748 little-endian u-coordinate
// and clamps the scalar itself; a null point means the base point 9.

Key32 x25519PublicKey(const Key32& priv) {
    ensureInit();
    Key32 pub{};
    if (gcry_ecc_mul_point(GCRY_ECC_CURVE25519, pub.data(), priv.data(), nullptr) != 0) return {};
    return pub;
}

bool x25519Shared(const Key32& priv, const Key32& peerPublic, Key32& out, std::string& err) {
    ensureInit();
    // Kept local so that out is untouched when the result is refused below.
    Key32 shared{};
    gcry_error_t e =
        gcry_ecc_mul_point(GCRY_ECC_CURVE25519, shared.data(), priv.data(), peerPublic.data());
    if (e != 0) {
        err = gcryText("x25519", e);
        return false;
    }
    // A low-order peer key yields zero; the library does not refuse it itself.
    unsigned char acc = 0;
    // Combining all 32 bytes without an early exit takes the same time whatever the secret is.
    for (uint8_t b : shared) acc |= b;
    if (acc == 0) {
        err = "x25519: bad peer public key (all-zero shared secret)";
        return false;
    }
    out = shared;
    return true;
}

// ---- AES-256-GCM -----------------------------------------------------------

namespace {

constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

// A new handle keyed for key.
bool openGcm(const Key32& key, CipherHandle& out, std::string& err) {
    ensureInit();
    gcry_cipher_hd_t raw = nullptr;
    gcry_error_t e = gcry_cipher_open(&raw, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0);
    if (e != 0) {
        err = gcryText("aes-gcm", e);
        return false;
    }
    // The handle gets its owner before the key is set, so a failed setkey still closes it.
    out.reset(raw);
    if ((e = gcry_cipher_setkey(raw, key.data(), key.size())) != 0) {
        err = gcryText("aes-gcm", e);
        return false;
    }
    return true;
}

// Prepares a keyed handle for one frame. This checks the nonce's length and not its use: GCM
// breaks down when a nonce repeats under one key, so the caller must pass a new one for each seal.
bool setNonce(gcry_cipher_hd_t h, std::string_view nonce, std::string& err) {
    if (nonce.size() != kNonceSize) {
        err = "aes-gcm: nonce must be 12 bytes";
        return false;
    }
    // The reset drops the previous frame's state and keeps the key, which is what makes reuse of a
    // handle possible.
    gcry_error_t e = gcry_cipher_reset(h);
    if (e == 0) e = gcry_cipher_setiv(h, nonce.data(), nonce.size());
    if (e != 0) {
        err = gcryText("aes-gcm", e);
        return false;
    }
    return true;
}

bool sealWith(gcry_cipher_hd_t h, std::string_view nonce, std::string_view plain,
              std::string& cipherAndTag, std::string& err) {
    if (!setNonce(h, nonce, err)) return false;
    // Ciphertext and tag share one buffer: 5 bytes of plaintext give 21 bytes, with the tag
    // starting at offset 5.
    std::string out(plain.size() + kTagSize, '\0');
    // Marks the next encrypt call as the last one, since the whole frame goes in at once.
    gcry_error_t e = gcry_cipher_final(h);
    if (e == 0 && !plain.empty())
        e = gcry_cipher_encrypt(h, out.data(), plain.size(), plain.data(), plain.size());
    if (e == 0) e = gcry_cipher_gettag(h, out.data() + plain.size(), kTagSize);
    if (e != 0) {
        err = gcryText("aes-gcm", e);
        return false;
    }
    cipherAndTag = std::move(out);
    return true;
}

bool openWith(gcry_cipher_hd_t h, std::string_view nonce, std::string_view cipherAndTag,
              std::string& plain, std::string& err) {
    // Without this check the subtraction for n would wrap around for a short input; exactly 16
    // bytes is a valid frame with empty plaintext.
    if (cipherAndTag.size() < kTagSize) {
        err = "aes-gcm: ciphertext shorter than its tag";
        return false;
    }
    if (!setNonce(h, nonce, err)) return false;
    const std::size_t n = cipherAndTag.size() - kTagSize;
    std::string out(n, '\0');
    gcry_error_t e = gcry_cipher_final(h);
    if (e == 0 && n > 0) e = gcry_cipher_decrypt(h, out.data(), n, cipherAndTag.data(), n);
    // The tag can be checked after decryption only, so the text stays in out and reaches plain
    // when the tag has matched.
    if (e == 0) e = gcry_cipher_checktag(h, cipherAndTag.data() + n, kTagSize);
    if (e != 0) {
        err = gcryText("aes-gcm", e);
        return false;
    }
    plain = std::move(out);
    return true;
}

}  // namespace

bool aesGcmSeal(const Key32& key, std::string_view nonce, std::string_view plain,
                std::string& cipherAndTag, std::string& err) {
    CipherHandle h;
    return openGcm(key, h, err) && sealWith(h.get(), nonce, plain, cipherAndTag, err);
}

bool aesGcmOpen(const Key32& key, std::string_view nonce, std::string_view cipherAndTag,
                std::string& plain, std::string& err) {
    CipherHandle h;
    return openGcm(key, h, err) && openWith(h.get(), nonce, cipherAndTag, plain, err);
}

// No seal or open may still be running: a handle on loan is not in idle_ and would come back to a
// destroyed pool.
GcmHandles::~GcmHandles() {
    for (gcry_cipher_hd_t h : idle_) gcry_cipher_close(h);
}

// An idle handle is returned without looking at key, since it was keyed when it was opened. Null
// means that opening a new one failed, with the reason in err.
gcry_cipher_hd_t GcmHandles::take(const Key32& key, std::string& err) {
    {
        std::lock_guard lock(mu_);
        if (!idle_.empty()) {
            gcry_cipher_hd_t h = idle_.back();
            idle_.pop_back();
            return h;
        }
    }
    // Opening happens outside the lock, so other threads can take and give meanwhile. The pool
    // grows to the largest number of calls that ran at once.
    CipherHandle h;
    if (!openGcm(key, h, err)) return nullptr;
    return h.release();
}

void GcmHandles::give(gcry_cipher_hd_t h) {
    std::lock_guard lock(mu_);
    idle_.push_back(h);
}

bool GcmHandles::seal(const Key32& key, std::string_view nonce, std::string_view plain,
                      std::string& cipherAndTag, std::string& err) {
    gcry_cipher_hd_t h = take(key, err);
    if (h == nullptr) return false;
    bool ok = sealWith(h, nonce, plain, cipherAndTag, err);
    // The handle goes back after a failure too, because setNonce resets it before its next frame.
    give(h);
    return ok;
}

bool GcmHandles::open(const Key32& key, std::string_view nonce, std::string_view cipherAndTag,
                      std::string& plain, std::string& err) {
    gcry_cipher_hd_t h = take(key, err);
    if (h == nullptr) return false;
    bool ok = openWith(h, nonce, cipherAndTag, plain, err);
    give(h);
    return ok;
}

// ---- hex -------------------------------------------------------------------

std::string hexLower(std::string_view data) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    // The unsigned type keeps bytes from 0x80 up from becoming negative indexes; 0xAF gives index
    // 10 and then 15, so "af".
    for (unsigned char c : data) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

}  // namespace qv::apiclient::crypto
