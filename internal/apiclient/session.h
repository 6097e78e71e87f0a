// The sealed-frame session of one API client: the X25519 exchange result, the
// AES-256-GCM key and the session id the service gave, with their age rules.
// Frames are sealed and opened against a Snapshot, so one attempt of a call
// uses one session from its request to its reply even if another thread
// replaces the current session meanwhile.
#pragma once

#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "internal/apiclient/clock.h"
#include "internal/apiclient/crypto.h"

namespace qv::apiclient {

struct SessionKeys {
    crypto::Key32 key{};
    std::string sessionId;  // 1 to 255 bytes
    // Cipher handles keyed with key, reused by every frame of the session.
    mutable crypto::GcmHandles gcm;
};

// One attempt's view of the session; empty when there is none.
struct Snapshot {
    std::shared_ptr<const SessionKeys> keys;
    explicit operator bool() const { return keys != nullptr; }
};

// What begin() prepares for the exchange request.
struct ExchangeStart {
    crypto::Key32 priv{};
    std::string clientPublicKey;  // Base64 of the 32-byte public key
    std::string signature;        // Base64 of HMAC-SHA256(key, pub + "|" + ts)
    int64_t timestamp = 0;        // Unix seconds
};

class CryptoSession {
  public:
    explicit CryptoSession(std::shared_ptr<Clock> clock);

    // signingKey: the exchange signing key build setting (never logged).
    ExchangeStart begin(std::string_view signingKey) const;
    // Returns "" on success, otherwise the error text.
    std::string complete(const ExchangeStart& start, std::string_view serverKeyBase64,
                         std::string_view sessionId);

    void clear();
    // Clears only while the current session is still `seen`, so a late failure
    // of an old session does not throw away a newer one.
    void clearIf(const Snapshot& seen);
    bool ready() const;         // a session exists and is under 24 h old
    bool expiringSoon() const;  // no session, or 23 h old or more
    Snapshot snapshot() const;

    // Frame layout: "NM", version 1, reserved 0, L, session id, 12-byte nonce,
    // ciphertext and tag. Both return "" on success, else the error text.
    static std::string seal(const Snapshot& s, std::string_view plain, std::string& frame);
    static std::string open(const Snapshot& s, std::string_view frame, std::string& plain);

  private:
    std::shared_ptr<Clock> clock_;
    mutable std::shared_mutex mu_;
    std::shared_ptr<const SessionKeys> keys_;
    MonoTime createdAt_{};
};

}  // namespace qv::apiclient
