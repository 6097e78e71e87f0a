// The file-system seam of the updater: everything Unpack and Install do to
// files goes through FileSystem, so tests can make any single step fail
// (they run as root, where permissions never refuse anything). Paths are
// std::filesystem paths; their texts in messages are UTF-8.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace qv::winupdate {

namespace fs = std::filesystem;

// What a path is, looked at without following links. Links, junctions,
// devices, pipes and sockets are all Other.
enum class EntryKind { Missing, Regular, Directory, Other };

struct Examined {
    EntryKind kind = EntryKind::Missing;
    std::string error;  // set when the examination itself failed
};

class ReadFile {
  public:
    virtual ~ReadFile() = default;
    // Reads up to n bytes at offset; got is 0 at the end. False on a read error.
    virtual bool readAt(uint64_t offset, void* buf, size_t n, size_t& got) = 0;
};

class WriteFile {
  public:
    virtual ~WriteFile() = default;
    virtual bool write(const void* data, size_t n) = 0;
    // Flushes and closes; false when that failed. Also called by the destructor.
    virtual bool close() = 0;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    virtual Examined examine(const fs::path& p) = 0;
    // Each returns "" or the error text ("operation path: reason").
    virtual std::string createDirectories(const fs::path& p) = 0;
    // Never replaces an existing `to`.
    virtual std::string rename(const fs::path& from, const fs::path& to) = 0;
    virtual std::string remove(const fs::path& p) = 0;
    // Creates a new file; an existing one is an error.
    virtual std::unique_ptr<WriteFile> createExclusive(const fs::path& p, std::string& err) = 0;
    virtual std::unique_ptr<ReadFile> openRead(const fs::path& p, std::string& err) = 0;
};

// The real file system (Win32 calls in the Windows build, POSIX natively).
FileSystem& systemFileSystem();

// UTF-8 text of a path, for messages.
std::string pathText(const fs::path& p);
// A path from UTF-8 text.
fs::path pathFromUtf8(std::string_view text);
// dir joined with a manifest name ("mpv/mpv.exe"), one element at a time so
// the result uses the system's separator throughout.
fs::path joinName(const fs::path& dir, std::string_view name);

}  // namespace qv::winupdate
