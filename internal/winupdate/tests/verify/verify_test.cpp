// Which offered releases pass verification, and the text of each refusal.
#include "internal/winupdate/verify.h"

#include <gtest/gtest.h>

#include "internal/codec/base64.h"
#include "internal/winupdate/tests/release_signer.h"

namespace qv::winupdate {
namespace {

using testing::kTestContext;
using testing::ReleaseSigner;

// Checks the three decisions behind accepting a release: whether a version parses, whether a
// request is a newer release signed by the configured key, and whether a hex text matches a raw
// digest. Each table gives the exact text expected, with an empty one for success. The request
// cases start from a valid, signed request and spoil one thing, so a refusal can be traced to that
// one check.
TEST(ParseVersion, AcceptsOnlyThreeThirtyOneBitNumbers) {
    struct Case {
        const char* text;
        const char* err;  // "" when accepted
    } cases[] = {
        {"1.0.6", ""},
        {"01.0.0", ""},
        {"2147483647.0.0", ""},
        {"1.1", "版本号应为 x.y.z"},
        {"1.0.6.1", "版本号应为 x.y.z"},
        {"", "版本号应为 x.y.z"},
        {"1.0.-1", "版本号无效"},
        {"1. 0.6", "版本号无效"},
        {"1.0.6-beta", "版本号无效"},
        {"2147483648.0.0", "版本号无效"},
        {"1..6", "版本号无效"},
        {"+1.0.6", "版本号无效"},
    };
    // The wrong number of parts and a bad part have different texts: "1..6" has three parts with
    // an empty middle one, so it is a bad number. The limit is 2147483647, and one more is
    // refused.
    for (const Case& c : cases) {
        std::string err;
        auto v = parseVersion(c.text, err);
        EXPECT_EQ(v.has_value(), *c.err == '\0') << c.text;
        EXPECT_EQ(err, c.err) << c.text;
    }
}

class VerifyTest : public ::testing::Test {
  protected:
    // Signing comes last because the signature covers the version and the digest text. A test that
    // changes either of them afterwards must sign again, or expect the signature to be refused.
    Request request(const std::string& current, const std::string& version) const {
        Request r;
        r.parent = 42;
        r.current = current;
        r.version = version;
        r.url = "https://example.invalid/pkg.zip";
        r.sha256 = std::string(64, 'a');
        signer_.signRequest(r);
        return r;
    }
    ReleaseSigner signer_;
};

TEST_F(VerifyTest, RefusesWhatIsNotANewerSignedRelease) {
    const std::string key = signer_.publicKeyText();
    ReleaseSigner other(true);
    struct Case {
        const char* name;
        Request req;
        std::string key;
        std::string context;
        const char* want;
    };
    // Signed again over the upper-case text, so the signature matches the digest exactly as
    // written.
    Request upperSigned = request("1.0.6", "1.0.7");
    upperSigned.sha256 = std::string(64, 'A');
    signer_.signRequest(upperSigned);
    Request upperChecked = upperSigned;
    upperChecked.sha256 = std::string(64, 'a');  // same digest, other text
    // The two malformed digests are signed again as well. Their signatures are good, which leaves
    // the form of the digest as the only reason to refuse.
    Request shortSha = request("1.0.6", "1.0.7");
    shortSha.sha256.pop_back();
    signer_.signRequest(shortSha);
    Request notHex = request("1.0.6", "1.0.7");
    notHex.sha256[0] = 'g';
    signer_.signRequest(notHex);
    Request badBase64 = request("1.0.6", "1.0.7");
    badBase64.signature = "not base64!";
    Request shortSig = request("1.0.6", "1.0.7");
    // Valid Base64 that decodes to one byte less than the 64 of an Ed25519 signature.
    shortSig.signature = codec::base64Encode(std::string(63, 'x'));
    Request otherVersion = request("1.0.6", "1.0.7");
    otherVersion.version = "1.0.8";  // signed for 1.0.7

    // As text "1.0.10" sorts before "1.0.9", so the second case passes only if the parts are
    // compared as numbers. Keys of 31 and 33 bytes sit on both sides of the 32 that Ed25519 uses.
    // The other key is well formed, so it gets the signature text and not the one for a missing
    // key.
    const Case cases[] = {
        {"newer, signed", request("1.0.6", "1.0.7"), key, kTestContext, ""},
        {"numbers, not text", request("1.0.9", "1.0.10"), key, kTestContext, ""},
        {"upper-case digest signed as such", upperSigned, key, kTestContext, ""},
        {"same version", request("1.0.6", "1.0.6"), key, kTestContext, "不能安装相同或更早的版本"},
        {"older", request("1.1.0", "1.0.9"), key, kTestContext, "不能安装相同或更早的版本"},
        {"bad current", request("1.0", "1.0.7"), key, kTestContext, "版本号应为 x.y.z"},
        {"bad offered", request("1.0.6", "1.0.7-rc"), key, kTestContext, "版本号无效"},
        {"no key configured", request("1.0.6", "1.0.7"), "", kTestContext,
         "更新程序未配置有效的发布公钥"},
        {"key of 31 bytes", request("1.0.6", "1.0.7"), codec::base64Encode(std::string(31, 'k')),
         kTestContext, "更新程序未配置有效的发布公钥"},
        {"key of 33 bytes", request("1.0.6", "1.0.7"), codec::base64Encode(std::string(33, 'k')),
         kTestContext, "更新程序未配置有效的发布公钥"},
        {"digest of 63 digits", shortSha, key, kTestContext, "缺少有效的更新包 SHA-256"},
        {"digest not hex", notHex, key, kTestContext, "缺少有效的更新包 SHA-256"},
        {"signature not Base64", badBase64, key, kTestContext, "更新包签名无效，已停止更新"},
        {"signature of 63 bytes", shortSig, key, kTestContext, "更新包签名无效，已停止更新"},
        {"another key", request("1.0.6", "1.0.7"), other.publicKeyText(), kTestContext,
         "更新包签名无效，已停止更新"},
        {"context off by one byte", request("1.0.6", "1.0.7"), key, "QuorvexNative/win/x64/v2\n",
         "更新包签名无效，已停止更新"},
        {"digest text re-cased", upperChecked, key, kTestContext, "更新包签名无效，已停止更新"},
        {"version not the signed one", otherVersion, key, kTestContext,
         "更新包签名无效，已停止更新"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(verifyRequest(c.req, c.key, c.context), c.want) << c.name;
    }
}

// Three raw bytes need exactly six hex digits. Five digits and a trailing "g" must give false,
// just as a differing last digit does.
TEST(SameDigest, IgnoresLetterCaseOnly) {
    const std::string digest("\x01\xab\xff", 3);
    EXPECT_TRUE(sameDigest("01abff", digest));
    EXPECT_TRUE(sameDigest("01ABFF", digest));
    EXPECT_FALSE(sameDigest("01abfe", digest));
    EXPECT_FALSE(sameDigest("01abf", digest));
    EXPECT_FALSE(sameDigest("01abfg", digest));
}

}  // namespace
}  // namespace qv::winupdate
