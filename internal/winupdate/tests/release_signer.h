// A release key pair made for one test run, signing the way the release tool
// does: Ed25519 over the context line, the version, a line feed and the
// SHA-256 text. The private half never leaves the test.
#pragma once

#include <gcrypt.h>

#include <string>

// QV_TEST_RELEASE_* come from qv_test_release_key (tests/fakerelease).

#include "internal/apiclient/crypto.h"
#include "internal/codec/base64.h"
#include "internal/winupdate/verify.h"

namespace qv::winupdate::testing {

inline constexpr char kTestContext[] = "QuorvexNative/win/x64/v1\n";

class ReleaseSigner {
  public:
    // The test key pair of tests/fakerelease/test_release_key.txt, or its
    // second pair.
    explicit ReleaseSigner(bool other = false)
        : privateKey_(hexBytes(other ? QV_TEST_RELEASE_OTHER_PRIVATE : QV_TEST_RELEASE_PRIVATE)),
          publicKeyText_(other ? QV_TEST_RELEASE_OTHER_PUBLIC : QV_TEST_RELEASE_PUBLIC) {
        apiclient::crypto::ensureInit();
    }

    const std::string& publicKeyText() const { return publicKeyText_; }

    // Standard Base64 of the 64-byte signature of message.
    std::string sign(const std::string& message) const {
        const std::string q = *codec::base64Decode(publicKeyText_);
        gcry_sexp_t key = nullptr, data = nullptr, sig = nullptr;
        gcry_sexp_build(&key, nullptr,
                        "(private-key (ecc (curve Ed25519) (flags eddsa) (q %b) (d %b)))",
                        static_cast<int>(q.size()), q.data(), static_cast<int>(privateKey_.size()),
                        privateKey_.data());
        gcry_sexp_build(&data, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                        static_cast<int>(message.size()), message.data());
        gcry_pk_sign(&sig, data, key);
        std::string rs = part(sig, "r") + part(sig, "s");
        gcry_sexp_release(key);
        gcry_sexp_release(data);
        gcry_sexp_release(sig);
        return codec::base64Encode(rs);
    }

    // Fills the signature of r for context.
    void signRequest(Request& r, const std::string& context = kTestContext) const {
        r.signature = sign(signedMessage(context, r));
    }

  private:
    static std::string part(gcry_sexp_t sig, const char* name) {
        gcry_sexp_t t = gcry_sexp_find_token(sig, name, 0);
        size_t n = 0;
        const char* d = gcry_sexp_nth_data(t, 1, &n);
        std::string out(d, n);
        gcry_sexp_release(t);
        return out;
    }

    static std::string hexBytes(const char* hex) {
        std::string out;
        for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
            out += static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16));
        }
        return out;
    }

    std::string privateKey_;
    std::string publicKeyText_;
};

}  // namespace qv::winupdate::testing
