// Sealing and opening a 64 KiB frame through the session, against raw
// libgcrypt AES-256-GCM encryption and decryption of the same size: the
// difference is what the frame layer costs on top of the cipher.
#include <benchmark/benchmark.h>
#include <gcrypt.h>

#include "internal/apiclient/session.h"

namespace {

using namespace qv::apiclient;

// Shared by both benchmarks as plaintext length and as bytes counted per round, so their
// throughput figures stay comparable.
constexpr std::size_t kBody = 64 * 1024;

// Time stands still and a sleep returns true at once, so nothing here waits on real time.
class StillClock final : public Clock {
  public:
    MonoTime now() override { return {}; }
    int64_t unixSeconds() override { return 0; }
    bool sleepUntil(MonoTime, MonoTime) override { return true; }
};

// One session supplies both ends: the second start only lends its public key. The single snapshot
// then both seals and opens, so each round decrypts the frame it just made.
void BM_SessionSealOpen64K(benchmark::State& state) {
    CryptoSession session(std::make_shared<StillClock>());
    const ExchangeStart start = session.begin("bench-signing-key");
    const ExchangeStart peer = session.begin("bench-signing-key");
    // Any valid peer key will do: the other side's public key from its own start.
    if (!session.complete(start, peer.clientPublicKey, "bench-session").empty()) {
        state.SkipWithError("no session");
        return;
    }
    const Snapshot snap = session.snapshot();
    const std::string plain(kBody, 'p');
    std::string frame, opened;
    for (auto _ : state) {
        // An empty string means success; if sealing fails, the open is skipped.
        if (!CryptoSession::seal(snap, plain, frame).empty() ||
            !CryptoSession::open(snap, frame, opened).empty()) {
            state.SkipWithError("seal or open failed");
            return;
        }
        benchmark::DoNotOptimize(opened.data());
    }
    // A round counts its 64 KiB once although it is sealed and opened: 1000 rounds report
    // 65,536,000 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBody));
}
BENCHMARK(BM_SessionSealOpen64K);

void BM_RawGcmEncryptDecrypt64K(benchmark::State& state) {
    crypto::ensureInit();
    gcry_cipher_hd_t h = nullptr;
    if (gcry_cipher_open(&h, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) != 0) {
        state.SkipWithError("no cipher");
        return;
    }
    const std::string key(32, 'k'), nonce(12, 'n'), plain(kBody, 'p');
    std::string sealed(kBody, '\0'), opened(kBody, '\0');
    unsigned char tag[16];
    gcry_cipher_setkey(h, key.data(), key.size());
    for (auto _ : state) {
        // Reset drops the previous message's state but keeps the key, so key setup stays outside
        // the timed loop; the nonce must be set again.
        gcry_cipher_reset(h);
        gcry_cipher_setiv(h, nonce.data(), nonce.size());
        // Marks the next encrypt call as the message's last, so it has to come before it.
        gcry_cipher_final(h);
        gcry_cipher_encrypt(h, sealed.data(), kBody, plain.data(), kBody);
        gcry_cipher_gettag(h, tag, sizeof tag);
        gcry_cipher_reset(h);
        gcry_cipher_setiv(h, nonce.data(), nonce.size());
        gcry_cipher_final(h);
        gcry_cipher_decrypt(h, opened.data(), kBody, sealed.data(), kBody);
        // The tag can be checked only after the decrypt has processed the data. Leaving by break,
        // not return, still reaches the close below.
        if (gcry_cipher_checktag(h, tag, sizeof tag) != 0) {
            state.SkipWithError("tag check failed");
            break;
        }
        benchmark::DoNotOptimize(opened.data());
    }
    gcry_cipher_close(h);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBody));
}
BENCHMARK(BM_RawGcmEncryptDecrypt64K);

}  // namespace

BENCHMARK_MAIN();
