// The sealed-frame session: exchange start and completion, age rules, and the
// frame's sealing and opening.
#include "internal/apiclient/session.h"

#include <algorithm>
#include <charconv>
#include <mutex>

#include "internal/codec/base64.h"
#include "internal/codec/text.h"

namespace qv::apiclient {
namespace {

constexpr std::size_t kHeadSize = 5;  // "NM", version, reserved, L
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kMaxSessionId = 255;
constexpr uint8_t kVersion = 1;

// Between 23 and 24 hours both ready() and expiringSoon() are true, which leaves an hour to renew
// while the old key still works. At exactly 24 hours ready() turns false.
constexpr auto kReadyAge = std::chrono::hours(24);
constexpr auto kRenewAge = std::chrono::hours(23);

}  // namespace

CryptoSession::CryptoSession(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

// Touches no member but the clock, so an exchange can start while another session is in use. The
// private key lives only in the returned struct, and the same struct must be given to complete().
ExchangeStart CryptoSession::begin(std::string_view signingKey) const {
    ExchangeStart s;
    const std::string priv = crypto::randomBytes(s.priv.size());
    std::copy(priv.begin(), priv.end(), s.priv.begin());
    const crypto::Key32 pub = crypto::x25519PublicKey(s.priv);
    s.clientPublicKey = codec::base64Encode(
        std::string_view(reinterpret_cast<const char*>(pub.data()), pub.size()));
    s.timestamp = clock_->unixSeconds();

    // The signature covers the Base64 text of the public key, not its 32 raw bytes, so the
    // encoding has to come first.
    const std::string message = s.clientPublicKey + "|" + codec::decimal(s.timestamp);
    s.signature = codec::base64Encode(crypto::hmacSha256(signingKey, message));
    return s;
}

// Every check and the key agreement run before the lock is taken, so a failed exchange leaves the
// current session in place and readers don't wait for the curve arithmetic.
std::string CryptoSession::complete(const ExchangeStart& start, std::string_view serverKeyBase64,
                                    std::string_view sessionId) {
    const std::optional<std::string> serverKey = codec::base64Decode(serverKeyBase64);
    if (!serverKey || serverKey->size() != 32) return "服务端公钥格式无效";
    if (sessionId.empty() || sessionId.size() > kMaxSessionId) return "服务端会话ID无效";

    crypto::Key32 peer{};
    std::copy(serverKey->begin(), serverKey->end(), peer.begin());
    auto keys = std::make_shared<SessionKeys>();
    std::string err;
    if (!crypto::x25519Shared(start.priv, peer, keys->key, err)) return err;
    // The shared secret is the AES-256 key as it is; the service does the same.
    keys->sessionId = std::string(sessionId);

    const MonoTime now = clock_->now();
    std::unique_lock lock(mu_);
    // The whole object is swapped, never edited, so snapshots taken earlier keep the old key and
    // id alive together.
    keys_ = std::move(keys);
    createdAt_ = now;
    return "";
}

void CryptoSession::clear() {
    std::unique_lock lock(mu_);
    keys_.reset();
    createdAt_ = {};
}

void CryptoSession::clearIf(const Snapshot& seen) {
    std::unique_lock lock(mu_);
    // Compares object identity, not key contents. The snapshot keeps its object alive, so a newer
    // session cannot reuse that address. An empty snapshot clears nothing.
    if (!seen.keys || keys_ != seen.keys) return;
    keys_.reset();
    createdAt_ = {};
}

bool CryptoSession::ready() const {
    const MonoTime now = clock_->now();
    std::shared_lock lock(mu_);
    return keys_ != nullptr && now - createdAt_ < kReadyAge;
}

bool CryptoSession::expiringSoon() const {
    const MonoTime now = clock_->now();
    std::shared_lock lock(mu_);
    return keys_ == nullptr || now - createdAt_ >= kRenewAge;
}

Snapshot CryptoSession::snapshot() const {
    std::shared_lock lock(mu_);
    return Snapshot{keys_};
}

std::string CryptoSession::seal(const Snapshot& s, std::string_view plain, std::string& frame) {
    if (!s) return "加密会话未建立";
    const std::string nonce = crypto::nonceBytes(kNonceSize);
    std::string sealed;
    std::string err;
    if (!s.keys->gcm.seal(s.keys->key, nonce, plain, sealed, err)) return err;

    const std::string& sid = s.keys->sessionId;
    std::string out;
    out.reserve(kHeadSize + sid.size() + nonce.size() + sealed.size());
    out += "NM";
    out += char(kVersion);
    out += char(0);
    // One byte is enough because complete() refuses ids over 255 bytes.
    out += char(uint8_t(sid.size()));
    out += sid;
    out += nonce;
    out += sealed;
    frame = std::move(out);
    return "";
}

std::string CryptoSession::open(const Snapshot& s, std::string_view frame, std::string& plain) {
    // The first size check makes the five head bytes readable before the id length is known.
    const std::size_t minSize = kHeadSize + kNonceSize + kTagSize;  // 33, before the id
    if (frame.size() < minSize) return "加密帧过短";
    if (frame[0] != 'N' || frame[1] != 'M') return "加密帧标识无效";
    if (uint8_t(frame[2]) != kVersion) return "不支持的加密帧版本";
    const std::size_t idLen = uint8_t(frame[4]);
    // With a 36-byte id the frame needs at least 69 bytes: the nonce starts at 41 and the sealed
    // part at 53, leaving 16 for the tag. The substr calls below rely on this.
    if (idLen == 0 || frame.size() < idLen + minSize) return "加密帧长度无效";
    if (!s) return "加密会话未建立";
    // Checked before decryption, so a reply for another session gets its own error text instead of
    // a failed tag.
    if (frame.substr(kHeadSize, idLen) != s.keys->sessionId) return "响应会话ID不匹配";

    const std::string_view nonce = frame.substr(kHeadSize + idLen, kNonceSize);
    const std::string_view sealed = frame.substr(kHeadSize + idLen + kNonceSize);
    std::string err;
    if (!s.keys->gcm.open(s.keys->key, nonce, sealed, plain, err)) return err;
    return "";
}

}  // namespace qv::apiclient
