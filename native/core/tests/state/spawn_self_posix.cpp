#include <spawn.h>
#include <sys/wait.h>

#include <vector>

#include "native/core/tests/state/spawn_self.h"

extern char** environ;

namespace qv::teststate {

int spawnSelf(const std::string& arg) {
    std::string self = "/proc/self/exe";
    std::string a = arg;
    std::vector<char*> argv = {self.data(), a.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace qv::teststate
