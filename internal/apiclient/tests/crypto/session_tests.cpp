// The sealed-frame session: exchange start and completion, age rules, frame
// layout and the ordered checks of opening.
#include <gtest/gtest.h>

#include <functional>

#include "internal/apiclient/session.h"
#include "internal/apiclient/tests/support/fake_clock.h"
#include "internal/apiclient/tests/crypto/test_bytes.h"
#include "internal/codec/base64.h"

namespace qv::apiclient {
namespace {

using namespace std::chrono_literals;
using testing::FakeClock;
using testing::fromHex;
using testing::hexOf;
using testing::key32;

// Drives a CryptoSession through its life on a fake clock: begin signs a fresh public key,
// complete turns a start, a server key and a session id into keys, and seal and open work on a
// Snapshot of those keys. A fixed key pair makes the shared secret known in advance, so it can be
// compared byte for byte. The fixture's establish gives a test its working session. Since seal and
// open take the Snapshot as an argument, a test can keep using an older one after the session has
// moved on. Errors come back as texts, with an empty string for success.
constexpr char kSigningKey[] = "quorvex-test-exchange-key-0000001";

// RFC 7748 section 6.1 keys: the client holds Alice's, the service Bob's.
const char kClientPriv[] = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";
const char kServerPub[] = "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f";
// The X25519 result of the two keys above. The session key is compared with it unchanged, so a
// hash or derivation step put between the exchange and the key would fail the test.
const char kShared[] = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";

// 32 key bytes become 44 Base64 characters, the last one a '=' of padding. One refusal row cuts
// this text to 43 characters to drop exactly that.
std::string serverKeyText(const char* hex = kServerPub) {
    return codec::base64Encode(fromHex(hex));
}

// Sets the private key and leaves the other fields at their defaults, so the tests rely on
// complete needing nothing else from the start.
ExchangeStart fixedStart() {
    ExchangeStart s;
    s.priv = key32(kClientPriv);
    return s;
}

class SessionTest : public ::testing::Test {
  protected:
    // Must stay above session: members are initialised in declaration order, and session's
    // initialiser reads this pointer.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    CryptoSession session{clock};

    // Uses EXPECT because the ASSERT macros return void and cannot stand in a function with a
    // result. A failed completion is reported here, and the caller still gets whatever snapshot
    // exists.
    Snapshot establish(const std::string& sid) {
        EXPECT_EQ(session.complete(fixedStart(), serverKeyText(), sid), "");
        return session.snapshot();
    }
};

TEST_F(SessionTest, BeginSignsThePublicKeyTextAndTimestamp) {
    clock->setUnix(1767225600);
    const ExchangeStart s = session.begin(kSigningKey);
    EXPECT_EQ(s.timestamp, 1767225600);

    const std::optional<std::string> pub = codec::base64Decode(s.clientPublicKey);
    ASSERT_TRUE(pub.has_value());
    ASSERT_EQ(pub->size(), 32u);
    EXPECT_EQ(crypto::hexLower(*pub), hexOf(crypto::x25519PublicKey(s.priv)));

    // The MAC covers the Base64 text of the public key, not its 32 raw bytes, then '|' and the
    // timestamp in decimal.
    const std::string mac = crypto::hmacSha256(kSigningKey, s.clientPublicKey + "|1767225600");
    EXPECT_EQ(s.signature, codec::base64Encode(mac));
    // A 32-byte MAC fills 11 groups of three bytes, the last one padded, and 11 * 4 gives 44
    // characters.
    EXPECT_EQ(s.signature.size(), 44u);

    EXPECT_NE(session.begin(kSigningKey).clientPublicKey, s.clientPublicKey)
        << "fresh key pair each time";
    EXPECT_FALSE(session.ready()) << "begin alone makes no session";
}

TEST_F(SessionTest, CompleteUsesTheRawSharedSecretAsKey) {
    const Snapshot s = establish("sess-1");
    ASSERT_TRUE(s);
    EXPECT_EQ(hexOf(s.keys->key), kShared);
    EXPECT_EQ(s.keys->sessionId, "sess-1");
    EXPECT_TRUE(session.ready());
    EXPECT_FALSE(session.expiringSoon());
}

// Each row starts from a working session "old": a failure must leave it be.
TEST_F(SessionTest, CompleteChecksInOrder) {
    // The first row breaks both inputs, a 31-byte key and an empty id, so getting the key's
    // message proves that the key is judged first. Ids of 255 and 256 bytes sit on either side of
    // the largest length the frame's single length byte can hold.
    struct Case {
        const char* name;
        std::string serverKey;
        std::string sessionId;
        const char* want;  // nullptr: the library's own refusal text
    } cases[] = {
        {"31-byte key is judged before the session id", codec::base64Encode(std::string(31, 'k')),
         "", "服务端公钥格式无效"},
        {"33-byte key", codec::base64Encode(std::string(33, 'k')), "sid", "服务端公钥格式无效"},
        {"not Base64", "not base64!", "sid", "服务端公钥格式无效"},
        {"unpadded Base64", serverKeyText().substr(0, 43), "sid", "服务端公钥格式无效"},
        {"empty session id", serverKeyText(), "", "服务端会话ID无效"},
        {"256-byte session id", serverKeyText(), std::string(256, 's'), "服务端会话ID无效"},
        {"all-zero server key", codec::base64Encode(std::string(32, '\0')), "sid", nullptr},
        {"255-byte session id", serverKeyText(), std::string(255, 's'), ""},
        {"valid", serverKeyText(), "new", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Renewed for each row, because a row that succeeds replaces "old" and would spoil the
        // check of the next one.
        establish("old");
        const std::string err = session.complete(fixedStart(), c.serverKey, c.sessionId);
        // The library's wording is not pinned down; it must merely be non-empty and differ from
        // both of the session's own messages.
        if (c.want == nullptr) {
            EXPECT_NE(err, "");
            EXPECT_NE(err, "服务端公钥格式无效");
            EXPECT_NE(err, "服务端会话ID无效");
        } else {
            EXPECT_EQ(err, c.want);
        }
        // The null test has to come first, since building a std::string from a null pointer is
        // undefined.
        const bool ok = c.want != nullptr && std::string(c.want).empty();
        EXPECT_EQ(session.snapshot().keys->sessionId, ok ? c.sessionId : "old");
    }
}

TEST_F(SessionTest, AgeRules) {
    // Both limits are inclusive: at exactly 23 h the session starts to count as expiring, and at
    // exactly 24 h it stops being ready. Between the two it is usable and expiring at once.
    struct Case {
        const char* name;
        std::chrono::minutes age;
        bool ready;
        bool expiring;
    } cases[] = {
        {"fresh", 0min, true, false}, {"22 h 59 min", 22h + 59min, true, false},
        {"23 h", 23h, true, true},    {"23 h 30 min", 23h + 30min, true, true},
        {"24 h", 24h, false, true},   {"25 h", 25h, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new completion sets the age back to zero. Without it the advances would add up, and
        // the "23 h" row would run at 45 h 59 min.
        establish("sid");
        clock->advance(c.age);
        EXPECT_EQ(session.ready(), c.ready);
        EXPECT_EQ(session.expiringSoon(), c.expiring);
    }
    session.clear();
    EXPECT_FALSE(session.ready());
    EXPECT_TRUE(session.expiringSoon()) << "no session counts as expiring";
    EXPECT_FALSE(session.snapshot());
}

TEST_F(SessionTest, AgeCountsFromTheLatestCompletion) {
    establish("first");
    // This age lies inside the expiring window, so a session that kept the first completion's time
    // would still report expiringSoon below.
    clock->advance(23h + 30min);
    establish("second");
    EXPECT_TRUE(session.ready());
    EXPECT_FALSE(session.expiringSoon());
}

TEST_F(SessionTest, ClearIfKeepsANewerSession) {
    const Snapshot old = establish("old");
    const Snapshot current = establish("new");

    // The argument says which session failed. It is no longer the current one, so the call must
    // change nothing.
    session.clearIf(old);
    ASSERT_TRUE(session.ready()) << "a late failure of the old session keeps the new one";
    EXPECT_EQ(session.snapshot().keys->sessionId, "new");

    session.clearIf(Snapshot{});
    EXPECT_TRUE(session.ready()) << "an attempt that had no session clears nothing";

    session.clearIf(current);
    EXPECT_FALSE(session.ready());
    EXPECT_FALSE(session.snapshot());
}

TEST_F(SessionTest, SealLaysOutTheFrameAndOpensAgain) {
    const Snapshot s = establish("sess-42");
    const std::string plains[] = {"", "{}", "{\"名\":\"值\"}", std::string(65536, 'x')};
    for (const std::string& plain : plains) {
        SCOPED_TRACE(plain.size());
        std::string frame;
        ASSERT_EQ(CryptoSession::seal(s, plain, frame), "");
        // 33 is the fixed part: 5 header bytes, a 12-byte nonce and a 16-byte tag. The 7 bytes of
        // "sess-42" follow the header, so the nonce starts at 5 + 7 = 12, and "{}" makes a frame
        // of 42 bytes.
        ASSERT_EQ(frame.size(), 33 + 7 + plain.size());
        // The explicit length 5 is needed because the fourth byte is NUL and would otherwise end
        // the literal.
        EXPECT_EQ(frame.substr(0, 5), std::string("NM\x01\x00\x07", 5));
        EXPECT_EQ(frame.substr(5, 7), "sess-42");

        std::string again;
        ASSERT_EQ(CryptoSession::seal(s, plain, again), "");
        EXPECT_NE(frame.substr(12, 12), again.substr(12, 12)) << "fresh nonce per frame";

        // Preset so that the row with the empty plaintext shows open really overwrote the output.
        std::string opened = "untouched";
        ASSERT_EQ(CryptoSession::open(s, frame, opened), "");
        EXPECT_EQ(opened, plain);
    }
    std::string frame;
    EXPECT_EQ(CryptoSession::seal(Snapshot{}, "{}", frame), "加密会话未建立");
}

// The frame the service would send: our key, our session id.
TEST_F(SessionTest, OpenChecksInOrder) {
    const Snapshot s = establish("sid-1");
    std::string good;
    ASSERT_EQ(CryptoSession::seal(s, "{\"code\":200}", good), "");

    // Fills a frame up to the fixed 33 bytes with a chosen id length. An id of even one byte needs
    // 34, so no length from 1 to 255 can fit.
    auto frameOf33 = [](uint8_t idLen) {
        std::string f = std::string("NM\x01\x00", 4) + char(idLen);
        f.resize(33, 'z');
        return f;
    };
    // Rows that break two things at once fix the order: magic before version, and length before
    // session. The intact frame has 5 + 5 + 12 + 12 + 16 = 50 bytes for the id "sid-1" and a
    // 12-byte plaintext.
    struct Case {
        const char* name;
        std::function<std::string()> frame;
        bool withSession;
        const char* want;  // "" opens; nullptr: the cipher's own refusal
    } cases[] = {
        {"32-byte frame", [&] { return good.substr(0, 32); }, true, "加密帧过短"},
        {"32 bytes of junk are short before anything else", [] { return std::string(32, 'X'); },
         true, "加密帧过短"},
        {"bad magic",
         [&] {
             auto f = good;
             f[1] = 'X';
             return f;
         },
         true, "加密帧标识无效"},
        {"magic before version",
         [&] {
             auto f = good;
             f[0] = 'X';
             f[2] = 2;
             return f;
         },
         true, "加密帧标识无效"},
        {"version 2",
         [&] {
             auto f = good;
             f[2] = 2;
             return f;
         },
         true, "不支持的加密帧版本"},
        {"L = 0",
         [&] {
             auto f = good;
             f[4] = 0;
             return f;
         },
         true, "加密帧长度无效"},
        {"L beyond the frame",
         [&] {
             auto f = good;
             // An id of 200 bytes would need a frame of at least 233 bytes, and this one has 50.
             f[4] = char(200);
             return f;
         },
         true, "加密帧长度无效"},
        {"length before session",
         [&] {
             auto f = good;
             f[4] = 0;
             return f;
         },
         false, "加密帧长度无效"},
        {"no session", [&] { return good; }, false, "加密会话未建立"},
        {"session id differs",
         [&] {
             auto f = good;
             // Index 9 is the last id byte, 5 header bytes plus 4, so the frame now names "sid-2".
             f[9] = '2';
             return f;
         },
         true, "响应会话ID不匹配"},
        {"session id of another length",
         [&] {
             auto f = good;
             // 50 bytes are still enough for a 4-byte id, so the length check passes and the id
             // "sid-" is what fails to match.
             f[4] = 4;
             return f;
         },
         true, "响应会话ID不匹配"},
        {"tampered tag",
         [&] {
             auto f = good;
             f.back() ^= 0x01;
             return f;
         },
         true, nullptr},
        {"tampered ciphertext",
         [&] {
             auto f = good;
             // Index 22 is the first ciphertext byte, right after header, id and nonce.
             f[5 + 5 + 12] ^= 0x80;
             return f;
         },
         true, nullptr},
        {"reserved byte not 0 still opens",
         [&] {
             auto f = good;
             // That the frame still opens shows this byte is neither compared with 0 nor covered
             // by the tag.
             f[3] = 7;
             return f;
         },
         true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string plain = "untouched";
        const std::string err =
            CryptoSession::open(c.withSession ? s : Snapshot{}, c.frame(), plain);
        if (c.want == nullptr) {
            EXPECT_NE(err, "");
            // A refused frame must not leave partly decrypted text in the caller's string.
            EXPECT_EQ(plain, "untouched");
        } else {
            EXPECT_EQ(err, c.want);
            EXPECT_EQ(plain, *c.want ? "untouched" : "{\"code\":200}");
        }
    }
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int idLen = 1; idLen <= 255; ++idLen) {
        std::string plain;
        ASSERT_EQ(CryptoSession::open(s, frameOf33(uint8_t(idLen)), plain), "加密帧长度无效")
            << "33-byte frame with L=" << idLen;
    }
}

TEST_F(SessionTest, AFrameOfAnEarlierSessionDoesNotOpenUnderTheNewOne) {
    const Snapshot old = establish("sid-old");
    std::string frame;
    ASSERT_EQ(CryptoSession::seal(old, "{}", frame), "");
    const Snapshot current = establish("sid-new");

    std::string plain;
    // Both sessions come from the same fixed keys and so share one raw secret. The id comparison
    // is therefore the one thing that refuses this frame; the cipher alone would accept it.
    EXPECT_EQ(CryptoSession::open(current, frame, plain), "响应会话ID不匹配");
    EXPECT_EQ(CryptoSession::open(old, frame, plain), "")
        << "the attempt's own snapshot still opens it";
}

}  // namespace
}  // namespace qv::apiclient
