// A small reader of ZIP archives over zlib's inflate, for release packages:
// stored and deflated entries only; encrypted entries, Zip64 and archives
// spread over several disks are refused. Every offset and size read from the
// archive is checked against the archive's size before use.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/winupdate/file_system.h"

namespace qv::winupdate {

struct ZipEntry {
    std::string name;  // as stored, forward slashes
    uint16_t madeBy = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;  // declared uncompressed size
    uint32_t externalAttributes = 0;
    uint64_t localHeaderOffset = 0;

    // Regular, Directory or Other (links, devices, pipes, sockets), from the
    // Unix mode when the entry carries one, else the DOS attributes; a name
    // ending in "/" is always a folder.
    EntryKind kind() const;
};

class ZipArchive {
  public:
    // Reads the central directory of an archive of `size` bytes. Null and a
    // reason in err when it is not a ZIP archive this reader accepts.
    static std::optional<ZipArchive> open(ReadFile& file, uint64_t size, std::string& err);

    const std::vector<ZipEntry>& entries() const { return entries_; }

    // Uncompresses an entry into sink, stopping after `limit` bytes or at the
    // end of its data. Returns "" and the byte count in written, or an error
    // (a damaged stream, a CRC mismatch, a sink that said stop). When the data
    // goes on past `limit`, returns "" with written == limit so the caller
    // sees the overflow.
    using Sink = std::function<bool(const char* data, size_t n)>;
    std::string extract(const ZipEntry& e, uint64_t limit, const Sink& sink,
                        uint64_t& written) const;

  private:
    ZipArchive(ReadFile& file, uint64_t size) : file_(&file), size_(size) {}
    ReadFile* file_;
    uint64_t size_;
    uint64_t centralStart_ = 0;
    std::vector<ZipEntry> entries_;
};

}  // namespace qv::winupdate
