/*
 * Checks a package against its expected SHA-256 and extracts the manifest files from it. unpack
 * hashes the whole package first, then opens the same ReadFile as a ZIP, and only then creates
 * files, in manifest order. Output paths are built from kManifest, never from names in the
 * archive. The first failure ends the run with its text in the result, and files already written
 * stay where they are.
 */
#include "internal/winupdate/unpack.h"

#include <gcrypt.h>

#include <map>
#include <optional>

#include "internal/apiclient/crypto.h"
#include "internal/winupdate/verify.h"
#include "internal/winupdate/zip_reader.h"

namespace qv::winupdate {

namespace {

const char kBadHash[] = "更新包校验失败，请重新下载";

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

// Gives the raw 32-byte digest, not hex. It returns false when hashing can't start, a read fails
// or the package is over limit; digest is then left unchanged, but size may already have moved.
bool hashPackage(ReadFile& package, uint64_t limit, std::string& digest, uint64_t& size) {
    apiclient::crypto::ensureInit();
    gcry_md_hd_t md = nullptr;
    if (gcry_md_open(&md, GCRY_MD_SHA256, 0) != 0) return false;
    struct Close {
        gcry_md_hd_t md;
        ~Close() { gcry_md_close(md); }
    } close{md};
    // Large reads keep the hash close to the disk's speed.
    std::vector<char> buf(1 << 20);
    size = 0;
    while (size <= limit) {
        size_t got = 0;
        // Asking for one byte past limit tells a file of exactly that size from a longer one. With
        // a limit of 10, a file of 10 bytes ends on an empty read, while one of 11 brings size to
        // 11 and is refused.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(buf.size(), limit + 1 - size));
        if (!package.readAt(size, buf.data(), want, got)) return false;
        if (got == 0) break;
        gcry_md_write(md, buf.data(), got);
        size += got;
    }
    if (size > limit) return false;
    // The bytes belong to the hash handle, so they are copied before Close releases it on return.
    digest.assign(reinterpret_cast<const char*>(gcry_md_read(md, GCRY_MD_SHA256)), 32);
    return true;
}

// Returns an empty string when the file is an x64 program and not a DLL, otherwise the text to
// show.
std::string checkExecutable(FileSystem& fs, const fs::path& path) {
    std::string err;
    auto file = fs.openRead(path, err);
    auto invalid = [](const std::string& why) { return "无效的 Windows 程序: " + why; };
    if (!file) return invalid(err);
    // readAt may return less than asked, so this loops until n bytes are in; reaching the end of
    // the file first counts as failure.
    auto read = [&](uint64_t off, unsigned char* buf, size_t n) {
        while (n > 0) {
            size_t got = 0;
            if (!file->readAt(off, buf, n, got) || got == 0) return false;
            buf += got;
            n -= got;
            off += got;
        }
        return true;
    };
    unsigned char dos[64];
    if (!read(0, dos, sizeof dos)) return invalid("too short for a PE image");
    if (dos[0] != 'M' || dos[1] != 'Z') return invalid("not a PE image (no MZ header)");
    // The offset is stored low byte first: 80 00 00 00 means 128. The top byte is widened to
    // unsigned before the shift so it can't run into the sign bit of an int.
    const uint32_t peOffset = static_cast<uint32_t>(dos[60]) | dos[61] << 8 | dos[62] << 16 |
                              static_cast<uint32_t>(dos[63]) << 24;
    unsigned char pe[24];
    if (!read(peOffset, pe, sizeof pe) || pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 ||
        pe[3] != 0) {
        return invalid("not a PE image (no PE header)");
    }
    const unsigned machine = pe[4] | pe[5] << 8;
    const unsigned characteristics = pe[22] | pe[23] << 8;
    if (machine != 0x8664 || (characteristics & 0x2000) != 0) return "更新包不适用于 Windows x64";
    return "";
}

UnpackResult unpack(FileSystem& fs, ReadFile& package, std::string_view sha256Text,
                    const fs::path& dest, uint64_t budget) {
    UnpackResult out;
    std::string digest;
    uint64_t size = 0;
    if (!hashPackage(package, kSizeLimit, digest, size) || !sameDigest(sha256Text, digest)) {
        out.error = kBadHash;
        return out;
    }
    std::string why;
    auto zip = ZipArchive::open(package, size, why);
    if (!zip) {
        out.error = "更新包不是有效的 ZIP 文件";
        return out;
    }
    // One entry means a program-only package; any other count must equal the whole manifest.
    // Repeated names can't slip through: four entries with one name twice leave at most three
    // keys, so a lookup below fails.
    const size_t expected = zip->entries().size() == 1 ? 1 : kManifest.size();
    if (zip->entries().size() != expected) {
        out.error = "更新包文件数不正确";
        return out;
    }
    // Names from the archive are only keys here; a later entry of a name wins.
    std::map<std::string, const ZipEntry*, std::less<>> byName;
    for (const ZipEntry& e : zip->entries()) byName[e.name] = &e;

    uint64_t left = budget;
    for (size_t i = 0; i < expected; ++i) {
        const std::string name(kManifest[i]);
        auto it = byName.find(name);
        // The declared size is held against the remaining budget before the file is created.
        if (it == byName.end() || it->second->kind() != EntryKind::Regular ||
            it->second->size > left) {
            out.error = "更新包缺少或包含无效文件：" + name;
            return out;
        }
        const ZipEntry& e = *it->second;
        const fs::path target = joinName(dest, name);
        if (std::string err = fs.createDirectories(target.parent_path()); !err.empty()) {
            out.error = err;
            return out;
        }
        std::string err;
        auto file = fs.createExclusive(target, err);
        if (!file) {
            out.error = err;
            return out;
        }
        // One byte past the declared size is enough to tell it lied.
        uint64_t written = 0;
        std::string copyErr = zip->extract(
            e, e.size + 1, [&](const char* p, size_t n) { return file->write(p, n); }, written);
        // Closed even when extraction failed, and before checkExecutable opens the same path
        // again. A failed close counts as a failed extraction.
        const bool closed = file->close();
        if (!copyErr.empty() || !closed || written > left || written != e.size) {
            out.error = "解压失败：" + name;
            return out;
        }
        if (endsWith(name, ".exe")) {
            if (std::string bad = checkExecutable(fs, target); !bad.empty()) {
                out.error = bad;
                return out;
            }
        }
        // This can't wrap below zero, because written was just checked against left.
        left -= written;
        out.names.push_back(name);
    }
    return out;
}

}  // namespace qv::winupdate
