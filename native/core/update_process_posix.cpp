// Native stand-in of the update platform: the Linux build never runs an
// update (the program file is not QuorvexNative.exe), so it only reports its
// own path; the readiness answer works as on Windows.
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "native/core/update_launcher.h"
#include "native/core/update_ready.h"

namespace qv::core::update {

namespace {

class PosixPlatform final : public UpdatePlatform {
  public:
    std::optional<std::string> executablePath() override {
        std::string buf(4096, '\0');
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n <= 0) return std::nullopt;
        buf.resize(static_cast<size_t>(n));
        return buf;
    }
    int64_t processId() override { return ::getpid(); }
    std::unique_ptr<UpdaterProcess> startUpdater(const std::string&, const std::string&,
                                                 std::string& err) override {
        err = "无法启动 Updater.exe，请检查安装目录";
        return nullptr;
    }
};

}  // namespace

UpdatePlatform& systemUpdatePlatform() {
    static PosixPlatform platform;
    return platform;
}

void acknowledgeUpdater() {
    const char* v = ::getenv("QUORVEX_UPDATE_ACK");
    if (v == nullptr || std::string(v) != "1") return;
    ::unsetenv("QUORVEX_UPDATE_ACK");
    std::string line = readyLine() + "\n";
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace qv::core::update
