// Known-answer tests of the libgcrypt wrappers: published vectors only.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "internal/apiclient/crypto.h"
#include "internal/apiclient/tests/crypto/test_bytes.h"

namespace qv::apiclient {
namespace {

using testing::fromHex;
using testing::hexOf;
using testing::key32;

// RFC 7748 section 5.2: scalar times u-coordinate, both little-endian.
TEST(X25519, Rfc7748ScalarMultiplication) {
    // The last byte of vector 2's u is 0x93, so its top bit is set. X25519 has to ignore that bit;
    // a wrapper that used it in the arithmetic would miss the expected value.
    struct Case {
        const char* name;
        const char* scalar;
        const char* u;
        const char* want;
    } cases[] = {
        {"vector 1", "a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
         "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
         "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
        {"vector 2 (top bit of u set)",
         "4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d",
         "e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493",
         "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crypto::Key32 out{};
        std::string err;
        // A refused exchange ends the test here, with the wrapper's error text, before the
        // untouched output is compared.
        ASSERT_TRUE(crypto::x25519Shared(key32(c.scalar), key32(c.u), out, err)) << err;
        EXPECT_EQ(hexOf(out), c.want);
    }
}

// RFC 7748 section 5.2, the iterated test: k, u := X25519(k, u), k.
TEST(X25519, Rfc7748Iterations) {
    // The 09 comes first because the number is little-endian: this is 9, the u-coordinate of the
    // base point. It starts as both scalar and point.
    crypto::Key32 k = key32("0900000000000000000000000000000000000000000000000000000000000000");
    crypto::Key32 u = k;
    std::string err;
    for (int i = 1; i <= 1000; ++i) {
        crypto::Key32 next{};
        ASSERT_TRUE(crypto::x25519Shared(k, u, next, err)) << err;
        // u must take the old k before k is overwritten. Swapping these two lines would feed the
        // new value into both inputs of the next round.
        u = k;
        k = next;
        // The value after round 1 shows whether a single multiplication is right. The one after
        // round 1000 catches rare carry or reduction errors, since each round feeds the next.
        if (i == 1) {
            EXPECT_EQ(hexOf(k), "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079");
        }
    }
    EXPECT_EQ(hexOf(k), "684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51");
}

// RFC 7748 section 6.1: both sides of one exchange.
TEST(X25519, Rfc7748DiffieHellman) {
    const auto alice = key32("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const auto bob = key32("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    // A public key is the private scalar times the base point, so these two calls are checked
    // against fixed values before the exchange relies on them.
    const auto alicePub = crypto::x25519PublicKey(alice);
    const auto bobPub = crypto::x25519PublicKey(bob);
    EXPECT_EQ(hexOf(alicePub), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(hexOf(bobPub), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");

    crypto::Key32 k1{}, k2{};
    std::string err;
    ASSERT_TRUE(crypto::x25519Shared(alice, bobPub, k1, err)) << err;
    ASSERT_TRUE(crypto::x25519Shared(bob, alicePub, k2, err)) << err;
    EXPECT_EQ(hexOf(k1), "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    // k1 was matched with the fixed value above, so equality here proves both that the sides agree
    // and that they agree on the right secret.
    EXPECT_EQ(hexOf(k2), hexOf(k1));
}

// Points of small order give an all-zero secret, which must be refused.
TEST(X25519, LowOrderPeerKeysAreRefused) {
    struct Case {
        const char* name;
        const char* u;
    } cases[] = {
        {"zero", "0000000000000000000000000000000000000000000000000000000000000000"},
        {"one", "0100000000000000000000000000000000000000000000000000000000000000"},
        {"order 8", "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800"},
    };
    // A valid private key is used, so the refusal can only come from the peer's point. X25519
    // clears the low three bits of the scalar, which makes it a multiple of 8, and that sends even
    // a point of order 8 to zero.
    const auto priv = key32("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crypto::Key32 out{};
        // The mark 0xAB differs from both zero and a fresh Key32{}, so a wrapper that wrote the
        // all-zero secret before refusing it would show.
        out.fill(0xAB);
        std::string err;
        EXPECT_FALSE(crypto::x25519Shared(priv, key32(c.u), out, err));
        EXPECT_FALSE(err.empty());
        EXPECT_EQ(out[0], 0xAB) << "the output is left alone on failure";
    }
}

// RFC 4231, test cases 1, 2, 3 and 6.
TEST(HmacSha256, Rfc4231) {
    // Key and data are std::string and not char pointers, because they are handled as bytes with
    // an explicit length, such as 20 times 0x0b.
    struct Case {
        const char* name;
        std::string key;
        std::string data;
        const char* want;
    } cases[] = {
        {"case 1", std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"case 2", "Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"case 3", std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"case 6 (key longer than a block)", std::string(131, '\xaa'),
         "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 131-byte key of case 6 exceeds the 64-byte block of SHA-256, so HMAC must hash it
        // first. The other keys, of 20 and 4 bytes, are padded instead.
        EXPECT_EQ(crypto::hexLower(crypto::hmacSha256(c.key, c.data)), c.want);
    }
}

TEST(Sha256, Abc) {
    // The comparison is on text, so this checks the digest and its lower-case hex form together.
    EXPECT_EQ(crypto::hexLower(crypto::sha256("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// AES-256 test cases 13, 14 and 15 of the original GCM paper (no AAD).
TEST(AesGcm, PublishedVectors) {
    // cipherAndTag is the ciphertext followed by the 16-byte tag. Case 13 has no plaintext, so its
    // 32 hex digits are the tag alone; case 14 has 16 bytes of each, which makes 64 digits.
    struct Case {
        const char* name;
        const char* key;
        const char* nonce;
        const char* plain;
        const char* cipherAndTag;
    } cases[] = {
        {"case 13, empty", "0000000000000000000000000000000000000000000000000000000000000000",
         "000000000000000000000000", "", "530f8afbc74536b9a963b4f1c4cb738b"},
        {"case 14, one block", "0000000000000000000000000000000000000000000000000000000000000000",
         "000000000000000000000000", "00000000000000000000000000000000",
         "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"},
        {"case 15, four blocks", "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
         "cafebabefacedbaddecaf888",
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
         "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
         "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad"
         "b094dac5d93471bdec1a502270e3cc6c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string sealed, opened, err;
        // GCM gives the same output for the same key, nonce and plaintext, which is why the sealed
        // bytes can be compared exactly.
        ASSERT_TRUE(
            crypto::aesGcmSeal(key32(c.key), fromHex(c.nonce), fromHex(c.plain), sealed, err))
            << err;
        EXPECT_EQ(crypto::hexLower(sealed), c.cipherAndTag);
        // The output of the seal is opened, not the table's text, so this also shows that the two
        // functions agree on where the tag sits.
        ASSERT_TRUE(crypto::aesGcmOpen(key32(c.key), fromHex(c.nonce), sealed, opened, err)) << err;
        EXPECT_EQ(crypto::hexLower(opened), c.plain);

        // Reused handles give the same bytes, frame after frame.
        crypto::GcmHandles handles;
        // One object does both sealing and opening in all three rounds, so a nonce or counter left
        // over from one call would change the bytes of the next.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            std::string again, back;
            ASSERT_TRUE(handles.seal(key32(c.key), fromHex(c.nonce), fromHex(c.plain), again, err))
                << err;
            EXPECT_EQ(crypto::hexLower(again), c.cipherAndTag);
            ASSERT_TRUE(handles.open(key32(c.key), fromHex(c.nonce), again, back, err)) << err;
            EXPECT_EQ(crypto::hexLower(back), c.plain);
        }
    }
}

// A failed open (bad tag, bad nonce) leaves the reused handle fit for the next
// frame, and concurrent callers each get a handle of their own.
TEST(AesGcm, ReusedHandlesAfterFailuresAndAcrossThreads) {
    const auto key = key32("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    const std::string nonce = fromHex("cafebabefacedbaddecaf888");
    crypto::GcmHandles handles;
    std::string sealed, opened, err;
    ASSERT_TRUE(handles.seal(key, nonce, "a frame's plaintext", sealed, err)) << err;
    std::string bad = sealed;
    // The last byte belongs to the tag, so the ciphertext is intact and only the tag check can
    // refuse the frame.
    bad.back() ^= 1;
    EXPECT_FALSE(handles.open(key, nonce, bad, opened, err));
    // This nonce has five bytes instead of twelve, so the call fails for another reason than the
    // one before.
    EXPECT_FALSE(handles.open(key, "short", sealed, opened, err));
    // The unchanged frame must open after both failures, with the same handles object.
    ASSERT_TRUE(handles.open(key, nonce, sealed, opened, err)) << err;
    EXPECT_EQ(opened, "a frame's plaintext");

    std::vector<std::thread> threads;
    // The threads only count failures here, and the main thread makes the check. An ASSERT inside
    // the lambda would leave just the lambda, not the test.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run. The
        // rest is shared by reference and outlives them through the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const std::string plain =
                    "thread " + std::to_string(t) + " frame " + std::to_string(i);
                // Each frame gets its own nonce, since GCM loses its protection when a nonce
                // repeats under one key.
                const std::string n = crypto::nonceBytes(12);
                std::string s, o, e;
                // The terms run left to right and stop at the first failure, so open only sees a
                // frame that was sealed and the texts are only compared after a good open.
                if (!handles.seal(key, n, plain, s, e) || !handles.open(key, n, s, o, e) ||
                    o != plain) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(AesGcm, AnyChangedByteFailsTheTag) {
    const auto key = key32("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    const std::string nonce = fromHex("cafebabefacedbaddecaf888");
    std::string sealed, opened, err;
    ASSERT_TRUE(crypto::aesGcmSeal(key, nonce, "seventeen bytes!!", sealed, err));
    // The 17 bytes of plaintext and the 16-byte tag make 33, so the positions tried are 0, the
    // first byte of ciphertext, and 32, the last byte of the tag.
    for (std::size_t at : {std::size_t(0), sealed.size() - 1}) {
        SCOPED_TRACE(at);
        std::string bad = sealed;
        bad[at] ^= 1;
        // The text is set anew for each position, so a failed open that wrote partial plaintext
        // would be seen.
        opened = "untouched";
        EXPECT_FALSE(crypto::aesGcmOpen(key, nonce, bad, opened, err));
        EXPECT_FALSE(err.empty());
        EXPECT_EQ(opened, "untouched");
    }
    // 15 bytes are one fewer than the tag alone. The length has to be checked before a tag is
    // split off, or the subtraction would wrap around.
    EXPECT_FALSE(crypto::aesGcmOpen(key, nonce, sealed.substr(0, 15), opened, err))
        << "shorter than a tag";
}

TEST(Hex, LowerCase) {
    // The bytes 00 and ff catch output cut at a zero byte and a signed char widened to more than
    // two digits.
    EXPECT_EQ(crypto::hexLower(fromHex("00ff10ABcd")), "00ff10abcd");
    EXPECT_EQ(crypto::hexLower(""), "");
}

TEST(Random, GivesTheAskedLengthAndDiffers) {
    // A length of zero is a valid request and gives an empty string.
    EXPECT_EQ(crypto::randomBytes(0).size(), 0u);
    const std::string a = crypto::randomBytes(32), b = crypto::randomBytes(32);
    EXPECT_EQ(a.size(), 32u);
    // Two honest draws of 32 bytes match with a chance of 1 in 2^256, so equality means the
    // generator repeats itself.
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace qv::apiclient
