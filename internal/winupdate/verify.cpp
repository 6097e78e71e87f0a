/*
 * Checks an update request in a fixed order: both version numbers, then the release key, the
 * digest text and last the signature over version and digest. verifyRequest stops at the first
 * check that fails and returns its message; no state is kept between calls. Because the signature
 * covers the SHA-256 text, a package that sameDigest matches against that text is tied to the
 * release key too.
 */
#include "internal/winupdate/verify.h"

#include <gcrypt.h>

#include <charconv>

#include "internal/apiclient/crypto.h"
#include "internal/codec/base64.h"
#include "internal/codec/text.h"

namespace qv::winupdate {

namespace {

using codec::hexDigitValue;

// Null on an odd length or a non-hex character. An empty text gives an empty string, so the caller
// checks the length. Example: "4f" gives 4 << 4 | 15 = 79.
std::optional<std::string> decodeHex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string out(text.size() / 2, '\0');
    for (size_t i = 0; i < out.size(); ++i) {
        int hi = hexDigitValue(text[2 * i]), lo = hexDigitValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<char>(hi << 4 | lo);
    }
    return out;
}

struct Sexp {
    gcry_sexp_t s = nullptr;
    ~Sexp() { gcry_sexp_release(s); }
};

// sig must hold 64 bytes: both 32-byte halves, r and s, are read without a length check here.
bool ed25519Verify(std::string_view key, std::string_view message, std::string_view sig) {
    apiclient::crypto::ensureInit();
    Sexp pub, data, sv;
    if (gcry_sexp_build(&pub.s, nullptr, "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))",
                        static_cast<int>(key.size()), key.data()) != 0 ||
        gcry_sexp_build(&data.s, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                        static_cast<int>(message.size()), message.data()) != 0 ||
        gcry_sexp_build(&sv.s, nullptr, "(sig-val (eddsa (r %b) (s %b)))", 32, sig.data(), 32,
                        sig.data() + 32) != 0) {
        return false;
    }
    return gcry_pk_verify(sv.s, data.s, pub.s) == 0;
}

}  // namespace

std::optional<Version> parseVersion(std::string_view text, std::string& err) {
    Version v{};
    size_t part = 0, start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        std::string_view piece =
            text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        // Pieces after the third are counted but not parsed, so v[part] stays within the array.
        if (part < 3) {
            uint32_t n = 0;
            bool digits = !piece.empty();
            for (char c : piece) digits = digits && c >= '0' && c <= '9';
            auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
            if (!digits || ec != std::errc() || p != piece.data() + piece.size() ||
                n > 2147483647u) {
                // Counting the parts comes first: "1.0.6.1" is a shape error.
                size_t dots = 0;
                for (char c : text) dots += c == '.';
                // "1.x.2" has two dots, so a part is at fault; "1.x" has one, so the shape is.
                err = dots != 2 ? "版本号应为 x.y.z" : "版本号无效";
                return std::nullopt;
            }
            v[part] = n;
        }
        ++part;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (part != 3) {
        err = "版本号应为 x.y.z";
        return std::nullopt;
    }
    return v;
}

// Version and digest go in exactly as the request spells them, so "1.02.3" and "1.2.3" need
// different signatures although they parse alike. Nothing is put between contextLine and the
// version.
std::string signedMessage(std::string_view contextLine, const Request& r) {
    std::string m(contextLine);
    m += r.version;
    m += '\n';
    m += r.sha256;
    return m;
}

std::string verifyRequest(const Request& r, std::string_view publicKey,
                          std::string_view contextLine) {
    std::string err;
    auto current = parseVersion(r.current, err);
    if (!current) return err;
    auto offered = parseVersion(r.version, err);
    if (!offered) return err;
    // Arrays compare part by part as numbers, so 1.10.0 is newer than 1.9.9.
    if (!(*offered > *current)) return "不能安装相同或更早的版本";

    auto key = codec::base64Decode(publicKey);
    if (!key || key->size() != 32) return "更新程序未配置有效的发布公钥";
    auto digest = decodeHex(r.sha256);
    if (!digest || digest->size() != 32) return "缺少有效的更新包 SHA-256";
    auto sig = codec::base64Decode(r.signature);
    // The size test has to come before ed25519Verify, which reads 64 bytes.
    if (!sig || sig->size() != 64 || !ed25519Verify(*key, signedMessage(contextLine, r), *sig)) {
        return "更新包签名无效，已停止更新";
    }
    return "";
}

bool sameDigest(std::string_view text, std::string_view digest) {
    static const char kHex[] = "0123456789abcdef";
    if (text.size() != 2 * digest.size()) return false;
    unsigned diff = 0;
    for (size_t i = 0; i < digest.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(digest[i]);
        // Upper-case letters fold to lower case; digits are left as they are.
        unsigned hi = static_cast<unsigned char>(text[2 * i]);
        unsigned lo = static_cast<unsigned char>(text[2 * i + 1]);
        // Folding is limited to A-F: setting 0x20 on every byte would turn 0x10 into '0' and let
        // it match.
        hi |= (hi >= 'A' && hi <= 'F') ? 0x20u : 0u;
        lo |= (lo >= 'A' && lo <= 'F') ? 0x20u : 0u;
        diff |= hi ^ static_cast<unsigned char>(kHex[b >> 4]);
        diff |= lo ^ static_cast<unsigned char>(kHex[b & 15]);
    }
    return diff == 0;
}

}  // namespace qv::winupdate
