// Token protection without DPAPI: AES-256-GCM under a random key that only
// the current user can read ($XDG_CONFIG_HOME or ~/.config, quorvex/token.key,
// mode 0600). Blob: "QVT1", 12-byte nonce, ciphertext, 16-byte tag.
#include <fcntl.h>
#include <gcrypt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "internal/config/protect.h"
#include "internal/device/crypto_init.h"

namespace qv::config {

namespace {

// The magic stands in the clear at the front of the blob and Cipher::open also feeds it to GCM as
// associated data, so changing it makes every blob already stored unreadable. The fixed parts add
// 32 bytes: a 10-byte token becomes 4 + 12 + 10 + 16 = 42 bytes.
constexpr std::string_view kMagic = "QVT1";
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

using device::initCrypto;

// A variable that is set but empty counts as unset. The empty result means there is no place for a
// key, and userKey then gives nullopt.
std::string keyFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/quorvex";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/quorvex";
    return "";
}

bool readKey(const std::string& path, std::string& key) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The spare byte exposes a file that is too long: 33 or more bytes read as 33 and are refused,
    // as are a short file and a read error (-1).
    char buf[kKeySize + 1];
    ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    if (n != static_cast<ssize_t>(kKeySize)) return false;
    key.assign(buf, kKeySize);
    return true;
}

// The user's key; made on first use when create is set.
std::optional<std::string> userKey(bool create) {
    const std::string dir = keyFolder();
    if (dir.empty()) return std::nullopt;
    const std::string path = dir + "/token.key";
    std::string key;
    if (readKey(path, key)) return key;
    if (!create) return std::nullopt;

    // Only the last two folder levels are made. The mkdir results are ignored because an existing
    // folder is the normal case; a real failure shows when the key file is opened.
    std::string parent = dir.substr(0, dir.find_last_of('/'));
    mkdir(parent.c_str(), 0700);
    mkdir(dir.c_str(), 0700);
    // O_EXCL keeps an existing key from being overwritten, which would leave tokens protected
    // under it unopenable.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Another process may have made it a moment ago.
        if (errno == EEXIST && readKey(path, key)) return key;
        return std::nullopt;
    }
    key.resize(kKeySize);
    gcry_randomize(key.data(), key.size(), GCRY_STRONG_RANDOM);
    bool ok = write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    ok = close(fd) == 0 && ok;
    if (!ok) {
        // A partial key left behind would be refused by readKey and would block O_EXCL on later
        // calls.
        unlink(path.c_str());
        return std::nullopt;
    }
    return key;
}

// Owns the libgcrypt handle, so early returns, including those after a half-finished open, release
// it.
struct Cipher {
    gcry_cipher_hd_t h = nullptr;
    ~Cipher() {
        if (h) gcry_cipher_close(h);
    }
    bool open(const std::string& key, std::string_view nonce) {
        return gcry_cipher_open(&h, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) == 0 &&
               gcry_cipher_setkey(h, key.data(), key.size()) == 0 &&
               gcry_cipher_setiv(h, nonce.data(), nonce.size()) == 0 &&
               gcry_cipher_authenticate(h, kMagic.data(), kMagic.size()) == 0;
    }
};

}  // namespace

std::optional<std::string> protectToken(std::string_view token) {
    initCrypto();
    auto key = userKey(true);
    if (!key) return std::nullopt;
    std::string nonce(kNonceSize, '\0');
    // The key is long-lived, so each call needs a new nonce: GCM loses its protection when one
    // repeats under the same key.
    gcry_create_nonce(nonce.data(), nonce.size());
    Cipher c;
    if (!c.open(*key, nonce)) return std::nullopt;
    std::string body(token);
    std::string tag(kTagSize, '\0');
    // Encryption is in place (null input, length 0), so body keeps its length; the tag exists only
    // after the data has passed through.
    if (gcry_cipher_final(c.h) != 0 ||
        gcry_cipher_encrypt(c.h, body.data(), body.size(), nullptr, 0) != 0 ||
        gcry_cipher_gettag(c.h, tag.data(), tag.size()) != 0) {
        return std::nullopt;
    }
    return std::string(kMagic) + nonce + body + tag;
}

std::optional<std::string> unprotectToken(std::string_view blob) {
    if (!looksProtected(blob)) return std::nullopt;
    initCrypto();
    // Reading never makes a key, since a new one could not open an existing blob.
    auto key = userKey(false);
    if (!key) return std::nullopt;
    std::string_view nonce = blob.substr(kMagic.size(), kNonceSize);
    std::string_view tag = blob.substr(blob.size() - kTagSize);
    // looksProtected has ensured at least 32 bytes, so this subtraction cannot wrap; exactly 32
    // gives an empty body.
    std::string body(blob.substr(kMagic.size() + kNonceSize,
                                 blob.size() - kMagic.size() - kNonceSize - kTagSize));
    Cipher c;
    if (!c.open(*key, nonce)) return std::nullopt;
    // body holds decrypted bytes before the tag is checked, so it may be returned only after
    // checktag succeeds.
    if (gcry_cipher_final(c.h) != 0 ||
        gcry_cipher_decrypt(c.h, body.data(), body.size(), nullptr, 0) != 0 ||
        gcry_cipher_checktag(c.h, tag.data(), tag.size()) != 0) {
        return std::nullopt;
    }
    return body;
}

bool looksProtected(std::string_view bytes) {
    return bytes.size() >= kMagic.size() + kNonceSize + kTagSize &&
           bytes.substr(0, kMagic.size()) == kMagic;
}

}  // namespace qv::config
