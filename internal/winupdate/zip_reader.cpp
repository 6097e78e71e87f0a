/*
 * Lists the entries of a ZIP archive and unpacks them one at a time in small pieces. open finds
 * the end record at the tail of the file, loads the central directory it points to and turns each
 * header into a ZipEntry. extract then goes from an entry to its local header and streams the data
 * into the caller's sink. The start of the central directory, noted by open, is the upper bound
 * for all entry data. The archive keeps a pointer to the ReadFile, which must outlive it.
 */
#include "internal/winupdate/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace qv::winupdate {

namespace {

// Signatures as u32 reads them, low byte first: 0x06054b50 is stored as 50 4b 05 06.
constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kLocalSig = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;

uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The bytes are widened before the shift, because a top byte of 0x80 or more shifted by 24 would
// not fit a signed int.
uint32_t u32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// readAt may deliver less than asked, so the loop goes on until n bytes are in. A read of zero
// bytes means the file ended early and counts as a failure.
bool readFully(ReadFile& f, uint64_t offset, void* buf, size_t n) {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        size_t got = 0;
        if (!f.readAt(offset, p, n, got) || got == 0) return false;
        p += got;
        n -= got;
        offset += got;
    }
    return true;
}

}  // namespace

EntryKind ZipEntry::kind() const {
    if (!name.empty() && name.back() == '/') return EntryKind::Directory;
    const uint32_t mode = externalAttributes >> 16;
    // Made on Unix with a file type in the mode (Python's writestr leaves
    // the type out and gives only permissions: then the DOS bits decide).
    if ((madeBy >> 8) == 3 && (mode & 0170000) != 0) {
        // The mask keeps the file type and drops the permissions: 0100644 becomes 0100000, a
        // regular file, while a symbolic link's 0120777 becomes 0120000 and falls to Other.
        switch (mode & 0170000) {
            case 0100000:
                return EntryKind::Regular;
            case 0040000:
                return EntryKind::Directory;
            default:
                return EntryKind::Other;
        }
    }
    const uint32_t dos = externalAttributes & 0xffff;
    if (dos & 0x10) return EntryKind::Directory;
    if (dos & (0x40 | 0x400)) return EntryKind::Other;  // device, reparse point
    return EntryKind::Regular;
}

std::optional<ZipArchive> ZipArchive::open(ReadFile& file, uint64_t size, std::string& err) {
    ZipArchive zip(file, size);
    if (size < kEndSize) {
        err = "too short for a ZIP archive";
        return std::nullopt;
    }
    // The end record sits in the last 22 + 65535 (comment) bytes.
    const uint64_t tail = std::min<uint64_t>(size, kEndSize + 0xffff);
    std::vector<unsigned char> buf(static_cast<size_t>(tail));
    if (!readFully(file, size - tail, buf.data(), buf.size())) {
        err = "read error";
        return std::nullopt;
    }
    // Starts one too high because the loop condition lowers it before use: the first position
    // tried is the last one where a whole record fits, the final one is 0.
    size_t at = buf.size() - kEndSize + 1;
    bool found = false;
    while (at-- > 0) {
        // The comment length must lead exactly to the end of the file, so signature bytes that
        // merely occur inside a comment are normally passed over.
        if (u32(&buf[at]) == kEndSig && at + kEndSize + u16(&buf[at + 20]) == buf.size()) {
            found = true;
            break;
        }
    }
    if (!found) {
        err = "no end of central directory";
        return std::nullopt;
    }
    const unsigned char* end = &buf[at];
    // Turns the index in buf into a file offset. For 100000 bytes without a comment, tail is 65557
    // and at is 65535, giving 34443 + 65535 = 99978, which is 22 before the end.
    const uint64_t endOffset = size - tail + at;
    const uint16_t disk = u16(end + 4), cdDisk = u16(end + 6);
    const uint16_t onDisk = u16(end + 8), count = u16(end + 10);
    const uint32_t cdSize = u32(end + 12), cdOffset = u32(end + 16);
    if (disk != 0 || cdDisk != 0 || onDisk != count) {
        err = "multi-disk archive";
        return std::nullopt;
    }
    // Fields filled with ones are Zip64's sign that the real value is stored elsewhere. The Zip64
    // locator is 20 bytes long and sits right before the end record; at >= 20 keeps that lookup
    // inside buf.
    if (count == 0xffff || cdSize == 0xffffffff || cdOffset == 0xffffffff ||
        (endOffset >= 20 && at >= 20 && u32(&buf[at - 20]) == kZip64LocatorSig)) {
        err = "Zip64 archive";
        return std::nullopt;
    }
    // Added in 64 bits, since a 32-bit sum could wrap to a small number and pass. The check also
    // keeps the allocation below within the archive's size.
    if (static_cast<uint64_t>(cdOffset) + cdSize > endOffset) {
        err = "central directory out of bounds";
        return std::nullopt;
    }
    std::vector<unsigned char> cd(cdSize);
    if (cdSize > 0 && !readFully(file, cdOffset, cd.data(), cd.size())) {
        err = "read error";
        return std::nullopt;
    }
    zip.centralStart_ = cdOffset;
    size_t pos = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (pos + kCentralSize > cd.size() || u32(&cd[pos]) != kCentralSig) {
            err = "damaged central directory";
            return std::nullopt;
        }
        const unsigned char* h = &cd[pos];
        ZipEntry e;
        e.madeBy = u16(h + 4);
        e.flags = u16(h + 8);
        e.method = u16(h + 10);
        e.crc = u32(h + 16);
        e.compressedSize = u32(h + 20);
        e.size = u32(h + 24);
        const size_t nameLen = u16(h + 28), extraLen = u16(h + 30), commentLen = u16(h + 32);
        e.externalAttributes = u32(h + 38);
        e.localHeaderOffset = u32(h + 42);
        if (u16(h + 34) != 0 || e.compressedSize == 0xffffffff || e.size == 0xffffffff ||
            e.localHeaderOffset == 0xffffffff) {
            err = "Zip64 or multi-disk entry";
            return std::nullopt;
        }
        // The three variable fields follow the fixed header; their lengths must fit before the
        // name is copied and pos moves on.
        if (pos + kCentralSize + nameLen + extraLen + commentLen > cd.size()) {
            err = "damaged central directory";
            return std::nullopt;
        }
        e.name.assign(reinterpret_cast<const char*>(h + kCentralSize), nameLen);
        pos += kCentralSize + nameLen + extraLen + commentLen;
        zip.entries_.push_back(std::move(e));
    }
    return zip;
}

// Sizes, method and CRC come from the central directory entry. e.size is not looked at here, so a
// caller that relies on it has to compare it with written.
std::string ZipArchive::extract(const ZipEntry& e, uint64_t limit, const Sink& sink,
                                uint64_t& written) const {
    written = 0;
    if (e.flags & 0x1) return "encrypted entry";
    if (e.method != 0 && e.method != 8) return "unsupported compression method";
    unsigned char local[kLocalSize];
    if (e.localHeaderOffset + kLocalSize > centralStart_ ||
        !readFully(*file_, e.localHeaderOffset, local, sizeof local) || u32(local) != kLocalSig) {
        return "damaged local header";
    }
    if (u16(local + 6) & 0x1) return "encrypted entry";
    // The local header has its own name and extra lengths, which can differ from the central ones,
    // so the data start is computed from these.
    const uint64_t dataStart = e.localHeaderOffset + kLocalSize + u16(local + 26) + u16(local + 28);
    // The data lies before the central directory.
    if (dataStart > centralStart_ || e.compressedSize > centralStart_ - dataStart) {
        return "entry data out of bounds";
    }

    constexpr size_t kPiece = 128 * 1024;
    std::vector<char> in(kPiece), out(kPiece);
    uint64_t readPos = dataStart;
    uint64_t inLeft = e.compressedSize;
    uLong crc = crc32(0, nullptr, 0);
    // Passes on what still fits and sets full when data was left over. With limit 100 and written
    // 90, a piece of 20 delivers 10 and sets full; a piece of 10 fits and does not. written never
    // passes limit, so room cannot wrap.
    auto deliver = [&](const char* p, size_t n, bool& full) -> bool {
        const uint64_t room = limit - written;
        full = n > room;
        const size_t take = full ? static_cast<size_t>(room) : n;
        if (take > 0) {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(p), static_cast<uInt>(take));
            if (!sink(p, take)) return false;
            written += take;
        }
        return true;
    };

    if (e.method == 0) {
        while (inLeft > 0) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(inLeft, kPiece));
            if (!readFully(*file_, readPos, in.data(), n)) return "read error";
            readPos += n;
            inLeft -= n;
            bool full = false;
            if (!deliver(in.data(), n, full)) return "write error";
            // Leaves before the CRC check, since crc covers just the part delivered.
            if (full) return "";
        }
    } else {
        z_stream z{};
        // Negative window bits select raw deflate: ZIP entries carry no zlib header or trailer.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return "inflate init failed";
        struct End {
            z_stream* z;
            ~End() { inflateEnd(z); }
        } endGuard{&z};
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            if (z.avail_in == 0) {
                if (inLeft == 0) return "deflate stream cut short";
                const size_t n = static_cast<size_t>(std::min<uint64_t>(inLeft, kPiece));
                if (!readFully(*file_, readPos, in.data(), n)) return "read error";
                readPos += n;
                inLeft -= n;
                z.next_in = reinterpret_cast<Bytef*>(in.data());
                z.avail_in = static_cast<uInt>(n);
            }
            // The output buffer is reused from its start on each pass, as deliver has already
            // handed on the previous piece. A pass may produce nothing; deliver then skips the
            // sink.
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) return "damaged deflate stream";
            const size_t produced = out.size() - z.avail_out;
            bool full = false;
            if (!deliver(out.data(), produced, full)) return "write error";
            if (full) return "";
        }
    }
    // By now the sink has received all the data, so on a mismatch the caller must discard what it
    // wrote.
    if (crc != e.crc) return "CRC mismatch";
    return "";
}

}  // namespace qv::winupdate
