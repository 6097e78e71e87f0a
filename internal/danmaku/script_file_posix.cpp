/*
 * Stores a script as a new file below the temporary folder. writeScriptFile takes the folder from
 * scriptFolder, has makeDirs create it, opens an unused name and writes until all bytes are taken.
 * Each step that fails ends the call with a text from failure().
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "internal/danmaku/script_file.h"

namespace qv::danmaku {
namespace {

std::string failure(const char* op, const std::string& path, int err) {
    return std::string(op) + " " + path + ": " + std::strerror(err);
}

// mkdir -p with mode 0755.
std::string makeDirs(const std::string& dir) {
    // Starts at 1 so that a leading "/" gives no empty part: "/tmp/a" makes "/tmp", then "/tmp/a".
    for (std::size_t i = 1; i <= dir.size(); ++i) {
        if (i != dir.size() && dir[i] != '/') continue;
        std::string part = dir.substr(0, i);
        // EEXIST is also reported for a plain file; the stat call after the loop settles whether
        // the full path is a folder.
        if (::mkdir(part.c_str(), 0755) == 0 || errno == EEXIST) continue;
        return failure("mkdir", part, errno);
    }
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return failure("mkdir", dir, errno);
    if (!S_ISDIR(st.st_mode)) return failure("mkdir", dir, ENOTDIR);
    return {};
}

}  // namespace

std::string scriptFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/quorvex-danmaku";
}

std::string writeScriptFile(std::string_view text, int64_t unixNanos, std::string& path) {
    const std::string dir = scriptFolder();
    if (std::string err = makeDirs(dir); !err.empty()) return err;
    int fd = -1;
    // A shared temp folder: never follow a link planted under our name and
    // never write into someone else's file.
    for (int tries = 0; fd < 0; ++tries, ++unixNanos) {
        path = dir + "/dm-" + std::to_string(unixNanos) + ".ass";
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a taken name is tried again, for at most 1001 names; other errors end the call at
        // once.
        if (fd < 0 && (errno != EEXIST || tries >= 1000)) return failure("open", path, errno);
    }
    std::size_t done = 0;
    while (done < text.size()) {
        // write() may take fewer bytes than asked, so done moves on by what it reports.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // errno is saved before close() can change it. A return of 0 sets no errno, so EIO
            // stands in.
            int err = n < 0 ? errno : EIO;
            ::close(fd);
            return failure("write", path, err);
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts.
    if (::close(fd) != 0) return failure("close", path, errno);
    return {};
}

}  // namespace qv::danmaku
