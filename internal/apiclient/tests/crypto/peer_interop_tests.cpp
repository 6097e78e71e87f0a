// Interop with an independent peer (peer.py on Python's `cryptography`): the
// exchange signature, the shared secret and frames in both directions.
#include <gtest/gtest.h>

#include <cstdio>

#include "internal/apiclient/session.h"
#include "internal/apiclient/tests/support/fake_clock.h"
#include "internal/apiclient/tests/crypto/test_bytes.h"
#include "internal/codec/base64.h"

namespace qv::apiclient {
namespace {

#ifndef _WIN32

// status stays -1 when the command could not be started, so a check for 0 also covers that case.
struct PeerResult {
    int status = -1;
    std::string out;  // the result line, without its line break
};

// Arguments are hex, Base64 or the test key: no quote characters in them.
PeerResult peer(const std::string& args) {
    // The whole line goes through the shell, so callers wrap Base64 and the signing key with
    // quoted(). Hex and plain words need no quotes.
    const std::string cmd =
        std::string("'") + QV_PEER_PYTHON + "' '" + QV_PEER_SCRIPT + "' " + args;
    PeerResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // pclose gives the wait status, which is 0 only when the command ended normally with exit code
    // 0.
    r.status = pclose(p);
    while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == '\r')) r.out.pop_back();
    return r;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

TEST(PeerInterop, ExchangeAndFramesBothWays) {
    const std::string signingKey = "quorvex-test-exchange-key-0000001";
    auto clock = std::make_shared<testing::FakeClock>();
    // The session's clock is set to the same second that is passed to the peer below. The
    // signature covers the time, so a different value would make the two differ.
    clock->setUnix(1767225600);
    CryptoSession session(clock);

    const ExchangeStart start = session.begin(signingKey);
    const PeerResult sig =
        peer("sign " + quoted(signingKey) + " 1767225600 " + quoted(start.clientPublicKey));
    ASSERT_EQ(sig.status, 0);
    EXPECT_EQ(sig.out, start.signature) << "the service recomputes the same signature";

    const PeerResult pair = peer("keypair");
    ASSERT_EQ(pair.status, 0);
    // The peer prints its private key, one blank and its public key on a single line.
    const std::size_t blank = pair.out.find(' ');
    ASSERT_NE(blank, std::string::npos);
    const std::string serverPriv = pair.out.substr(0, blank);
    const std::string serverPub = pair.out.substr(blank + 1);

    const std::string sid = "3f9a0c6e2b7d4e81a5c9f0d2b4e6a8c1";
    ASSERT_EQ(session.complete(start, serverPub, sid), "");
    const Snapshot s = session.snapshot();

    const PeerResult shared = peer("shared " + serverPriv + " " + quoted(start.clientPublicKey));
    ASSERT_EQ(shared.status, 0);
    // The peer works from its private key and our public key, the session from the reverse, so
    // equal hex shows that both reach the same secret.
    EXPECT_EQ(shared.out, testing::hexOf(s.keys->key));

    const std::string key = testing::hexOf(s.keys->key);
    const std::string sidHex = crypto::hexLower(sid);
    // Plaintexts travel as hex, so their quotes and non-ASCII bytes never reach the shell. The
    // last one returns as 6000 digits, more than the 4096-byte buffer in peer() holds, and so
    // needs its read loop.
    const std::string plains[] = {"{}", "{\"q\":\"中文 & more\",\"page\":\"1\"}",
                                  std::string(3000, 'p')};
    for (const std::string& plain : plains) {
        SCOPED_TRACE(plain.substr(0, 20));
        std::string frame;
        // seal, open and complete report success with an empty string; other text is the error.
        ASSERT_EQ(CryptoSession::seal(s, plain, frame), "");
        const PeerResult opened =
            peer("open " + key + " " + sidHex + " " + crypto::hexLower(frame));
        ASSERT_EQ(opened.status, 0);
        EXPECT_EQ(opened.out, crypto::hexLower(plain)) << "our frame opens in the peer";

        const PeerResult sealed =
            peer("seal " + key + " " + sidHex + " " + crypto::hexLower(plain));
        ASSERT_EQ(sealed.status, 0);
        std::string back;
        // The peer's output is hex and has to be turned back into bytes before the session can
        // open it.
        ASSERT_EQ(CryptoSession::open(s, testing::fromHex(sealed.out), back), "");
        EXPECT_EQ(back, plain) << "the peer's frame opens here";
    }
}

TEST(PeerInterop, TheyRefuseWhatWeRefuse) {
    // The all-zero point: both sides refuse the exchange.
    const PeerResult r = peer("shared " + std::string(64, '7') + " " +
                              quoted(codec::base64Encode(std::string(32, '\0'))) + " 2>/dev/null");
    // The peer shows a refusal by its exit code. Its error text is expected here, so the command
    // sends it to /dev/null.
    EXPECT_NE(r.status, 0);
    crypto::Key32 out{};
    std::string err;
    EXPECT_FALSE(
        crypto::x25519Shared(testing::key32(std::string(64, '7')), crypto::Key32{}, out, err));
}

#else

// The test keeps its name on this platform and shows up as skipped instead of vanishing from the
// list.
TEST(PeerInterop, ExchangeAndFramesBothWays) {
    GTEST_SKIP() << "Python peer interop runs in the native tree; under Wine the client's round "
                    "trips against the fake service cover it";
}

#endif

}  // namespace
}  // namespace qv::apiclient
