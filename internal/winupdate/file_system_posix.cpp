// The file system natively: POSIX calls, so exclusive creation and
// examination without following links are exactly what they say.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "internal/winupdate/file_system.h"

namespace qv::winupdate {

namespace {

// The error code comes in as a value because building the text may itself change errno.
std::string failed(const char* op, const fs::path& p, int err) {
    return std::string(op) + " " + pathText(p) + ": " + std::strerror(err);
}

// Owns the descriptor and closes it when destroyed.
class PosixRead final : public ReadFile {
  public:
    explicit PosixRead(int fd) : fd_(fd) {}
    ~PosixRead() override { ::close(fd_); }
    bool readAt(uint64_t offset, void* buf, size_t n, size_t& got) override {
        ssize_t r;
        do {
            // pread takes its own offset and leaves the file position alone, so reads may come in
            // any order. A signal before any data gives EINTR and the read is repeated.
            r = ::pread(fd_, buf, n, static_cast<off_t>(offset));
        } while (r < 0 && errno == EINTR);
        if (r < 0) return false;
        got = static_cast<size_t>(r);
        return true;
    }

  private:
    int fd_;
};

// Owns a descriptor until close(), after which fd_ is -1. The leading :: on the system calls is
// needed, as a bare write or close here would name the methods.
class PosixWrite final : public WriteFile {
  public:
    explicit PosixWrite(int fd) : fd_(fd) {}
    ~PosixWrite() override { close(); }
    bool write(const void* data, size_t n) override {
        const char* p = static_cast<const char*>(data);
        while (n > 0) {
            // The kernel may take less than asked: of 10 bytes it may accept 4, and the loop goes
            // on with the other 6. A result of 0 counts as failure, so the loop cannot spin.
            ssize_t w = ::write(fd_, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            p += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    }
    bool close() override {
        // A second call, such as the destructor's after an explicit close, does nothing and
        // reports success.
        if (fd_ < 0) return true;
        int rc = ::close(fd_);
        // Cleared even when closing failed, since the number may by then belong to another file.
        fd_ = -1;
        return rc == 0;
    }

  private:
    int fd_;
};

class PosixFileSystem final : public FileSystem {
  public:
    Examined examine(const fs::path& p) override {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0) {
            // ENOTDIR means a parent in the path is not a folder, so nothing can exist below it;
            // that counts as missing, not as an error.
            if (errno == ENOENT || errno == ENOTDIR) return {EntryKind::Missing, ""};
            return {EntryKind::Missing, failed("lstat", p, errno)};
        }
        if (S_ISREG(st.st_mode)) return {EntryKind::Regular, ""};
        if (S_ISDIR(st.st_mode)) return {EntryKind::Directory, ""};
        return {EntryKind::Other, ""};
    }
    std::string createDirectories(const fs::path& p) override {
        std::error_code ec;
        // Creates missing parents too, and leaves ec clear when the folder is already there.
        fs::create_directories(p, ec);
        return ec ? "mkdir " + pathText(p) + ": " + ec.message() : "";
    }
    std::string rename(const fs::path& from, const fs::path& to) override {
        // rename(2) would replace; the updater holds the update lock, so a
        // check first is enough to keep "never replace".
        struct stat st;
        if (::lstat(to.c_str(), &st) == 0) return failed("rename", to, EEXIST);
        if (::rename(from.c_str(), to.c_str()) != 0) {
            return "rename " + pathText(from) + " " + pathText(to) + ": " + std::strerror(errno);
        }
        return "";
    }
    std::string remove(const fs::path& p) override {
        // unlink takes the entry itself away, so a link goes and its target stays.
        return ::unlink(p.c_str()) == 0 ? "" : failed("remove", p, errno);
    }
    std::unique_ptr<WriteFile> createExclusive(const fs::path& p, std::string& err) override {
        // O_EXCL makes the existence check and the creation one step. O_CLOEXEC keeps the
        // descriptor out of programs started later, and mode 0700 lets the owner run the file.
        int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
        if (fd < 0) {
            err = failed("open", p, errno);
            return nullptr;
        }
        return std::make_unique<PosixWrite>(fd);
    }
    std::unique_ptr<ReadFile> openRead(const fs::path& p, std::string& err) override {
        int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            err = failed("open", p, errno);
            return nullptr;
        }
        return std::make_unique<PosixRead>(fd);
    }
};

}  // namespace

// The object holds no state, so one instance, built at the first call, serves every caller.
FileSystem& systemFileSystem() {
    static PosixFileSystem fs;
    return fs;
}

}  // namespace qv::winupdate
