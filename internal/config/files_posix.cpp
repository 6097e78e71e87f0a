// File operations on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "internal/config/files.h"

namespace qv::config::files {

namespace {

std::string failure(const std::string& op, const std::string& path, int e) {
    return op + " " + path + ": " + std::strerror(e);
}

// stat follows symbolic links, so a link to a folder counts as one. A failed lookup counts as no
// folder.
bool isDir(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string appDataFolder() {
    const char* v = std::getenv("APPDATA");
    return v ? std::string(v) : std::string();
}

std::string joinPath(const std::string& dir, const std::string& name) {
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    // A lone "/" survives the trimming and must not get a second separator: "/" and "a" give "/a",
    // "/x//" and "a" give "/x/a". An empty dir gives the bare name.
    if (d.empty() || d.back() == '/') return d + name;
    return d + "/" + name;
}

std::string makeDirs(const std::string& dir) {
    if (dir.empty() || isDir(dir)) return "";
    if (mkdir(dir.c_str(), 0755) == 0) return "";
    // Saved at once, because the later calls can overwrite errno.
    int e = errno;
    if (e == ENOENT) {
        // Trailing slashes go first, or the parent of "a/b/" would come out as "a/b" and not "a".
        std::string parent = dir;
        while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
        size_t cut = parent.find_last_of('/');
        // The recursion ends at a relative name without a slash or directly below the root; there
        // the ENOENT is reported.
        if (cut != std::string::npos && cut > 0) {
            std::string err = makeDirs(parent.substr(0, cut));
            if (!err.empty()) return err;
            if (mkdir(dir.c_str(), 0755) == 0) return "";
            e = errno;
        }
    }
    // Something else may have created the folder since the first check, which is success. An
    // existing non-folder is reported as ENOTDIR, which says more than "exists".
    if (e == EEXIST && isDir(dir)) return "";
    return failure("mkdir", dir, e == EEXIST ? ENOTDIR : e);
}

Read readFile(const std::string& path, std::string& data, std::string& err) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Missing leaves data and err untouched, so a caller can tell a first start from a real
        // failure.
        if (errno == ENOENT) return Read::Missing;
        err = failure("open", path, errno);
        return Read::Failed;
    }
    data.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the call before it read anything, so it is repeated.
            if (errno == EINTR) continue;
            err = failure("read", path, errno);
            close(fd);
            return Read::Failed;
        }
        data.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return Read::Ok;
}

std::string atomicWrite(const std::string& path, const std::string& data) {
    // Placed beside the target, since rename works only within one file system.
    const std::string tmp = path + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return failure("open", tmp, errno);
    size_t done = 0;
    // write may accept fewer bytes than offered, so the loop continues from done.
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            close(fd);
            return failure("write", tmp, e);
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a write error only on close. Checking before the rename keeps such
    // a file from replacing the old one.
    if (close(fd) != 0) return failure("close", tmp, errno);
    if (rename(tmp.c_str(), path.c_str()) != 0) return failure("rename", tmp + " " + path, errno);
    return "";
}

}  // namespace qv::config::files
