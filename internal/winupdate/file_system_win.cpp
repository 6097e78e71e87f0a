// The file system on Windows: Win32 calls on UTF-16 paths. Examination reads
// the attributes and the reparse tag itself, because std::filesystem on mingw
// reports a link or junction as what it points to.
#include <windows.h>

#include "internal/winupdate/file_system.h"
#include "internal/winutil/handles.h"
#include "internal/winutil/system_message.h"

namespace qv::winupdate {

namespace {

using winutil::Handle;

// Takes the code as a value, read by the caller right after the failing call, before another API
// call can overwrite it.
std::string failed(const char* op, const fs::path& p, DWORD err) {
    return std::string(op) + " " + pathText(p) + ": " + winutil::systemMessage(err);
}

// Reads at explicit offsets through a handle it owns; the handle closes with the object.
class WinRead final : public ReadFile {
  public:
    explicit WinRead(Handle h) : h_(std::move(h)) {}
    bool readAt(uint64_t offset, void* buf, size_t n, size_t& got) override {
        // On a handle opened for synchronous use, OVERLAPPED merely carries the start position,
        // split into two 32-bit halves: offset 0x100000005 gives Offset 5 and OffsetHigh 1.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD read = 0;
        // The API counts in 32 bits, so a request is capped at 1 GiB. A shorter read is within the
        // contract of readAt, and the caller sees the size in got.
        DWORD want = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
        if (!::ReadFile(h_.get(), buf, want, &read, &at)) {
            // Reading at or past the end with an explicit offset fails with this code; the
            // interface wants it as success with got 0.
            if (GetLastError() == ERROR_HANDLE_EOF) {
                got = 0;
                return true;
            }
            return false;
        }
        got = read;
        return true;
    }

  private:
    Handle h_;
};

// Owns the handle until close() resets it; the destructor's later close() then finds it empty and
// does nothing.
class WinWrite final : public WriteFile {
  public:
    explicit WinWrite(Handle h) : h_(std::move(h)) {}
    ~WinWrite() override { close(); }
    bool write(const void* data, size_t n) override {
        const char* p = static_cast<const char*>(data);
        while (n > 0) {
            // Larger buffers go out in pieces of at most 1 GiB, because the count is a DWORD. A
            // write that succeeds with 0 bytes is treated as failure, or the loop would never end.
            DWORD chunk = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
            DWORD wrote = 0;
            if (!::WriteFile(h_.get(), p, chunk, &wrote, nullptr) || wrote == 0) return false;
            p += wrote;
            n -= wrote;
        }
        return true;
    }
    bool close() override {
        if (!h_) return true;
        // Flushing comes before the handle is released and decides the result; the handle is
        // closed even when the flush fails.
        bool ok = FlushFileBuffers(h_.get()) != 0;
        h_.reset();
        return ok;
    }

  private:
    Handle h_;
};

class WinFileSystem final : public FileSystem {
  public:
    // Combines two looks at the entry, by path and by handle, and answers Regular or Directory
    // only when neither shows anything special. Missing with an error text means the kind could
    // not be found out, so callers must test error first.
    Examined examine(const fs::path& p) override {
        DWORD attrs = GetFileAttributesW(p.c_str());
        if (attrs == INVALID_FILE_ATTRIBUTES) {
            DWORD err = GetLastError();
            if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) {
                return {EntryKind::Missing, ""};
            }
            return {EntryKind::Missing, failed("examine", p, err)};
        }
        // The path's attributes alone miss links on some file systems; the
        // entry itself, opened without following it, carries its reparse tag.
        // (Wine shows a link to a folder only in the path's attributes.)
        Handle h(CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        // The entry can vanish between the two calls, so not found means missing here as well.
        if (!h) {
            DWORD err = GetLastError();
            if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) {
                return {EntryKind::Missing, ""};
            }
            return {EntryKind::Missing, failed("examine", p, err)};
        }
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (!GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
            return {EntryKind::Missing, failed("examine", p, GetLastError())};
        }
        // Joining both sets lets a mark seen by either one decide. The test for Other must come
        // before the directory test, because a junction carries the directory attribute too.
        attrs |= tag.FileAttributes;
        // Links and junctions are reparse points; devices show as such too.
        if (tag.ReparseTag != 0 ||
            (attrs & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) ||
            GetFileType(h.get()) != FILE_TYPE_DISK) {
            return {EntryKind::Other, ""};
        }
        if (attrs & FILE_ATTRIBUTE_DIRECTORY) return {EntryKind::Directory, ""};
        return {EntryKind::Regular, ""};
    }
    std::string createDirectories(const fs::path& p) override {
        std::error_code ec;
        fs::create_directories(p, ec);
        return ec ? "mkdir " + pathText(p) + ": " + ec.message() : "";
    }
    // MOVEFILE_COPY_ALLOWED is not given either, so a file cannot move to another volume; both
    // paths must lie on the same one.
    std::string rename(const fs::path& from, const fs::path& to) override {
        // Without MOVEFILE_REPLACE_EXISTING an existing target is refused.
        if (!MoveFileExW(from.c_str(), to.c_str(), 0)) {
            return "rename " + pathText(from) + " " + pathText(to) + ": " +
                   winutil::systemMessage(GetLastError());
        }
        return "";
    }
    std::string remove(const fs::path& p) override {
        return DeleteFileW(p.c_str()) ? "" : failed("remove", p, GetLastError());
    }
    std::unique_ptr<WriteFile> createExclusive(const fs::path& p, std::string& err) override {
        // Share mode 0 keeps everyone else from opening the file while this handle lives, so the
        // writer must be closed before openRead() on the same path can succeed.
        Handle h(CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h) {
            err = failed("open", p, GetLastError());
            return nullptr;
        }
        return std::make_unique<WinWrite>(std::move(h));
    }
    std::unique_ptr<ReadFile> openRead(const fs::path& p, std::string& err) override {
        // Sharing for reading alone means that nobody can open the file to write or delete it
        // while the reader exists.
        Handle h(CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!h) {
            err = failed("open", p, GetLastError());
            return nullptr;
        }
        return std::make_unique<WinRead>(std::move(h));
    }
};

}  // namespace

// A single stateless instance, built on first use.
FileSystem& systemFileSystem() {
    static WinFileSystem fs;
    return fs;
}

}  // namespace qv::winupdate
