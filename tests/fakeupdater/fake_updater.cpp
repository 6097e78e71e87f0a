// Stand-in for Updater.exe: reads the request from standard input like the
// real one, writes it to $QV_FAKE_UPDATER_DUMP, then writes the status lines
// that $QV_FAKE_UPDATER_MODE names and exits.
//   happy    download (1 MiB of 50 MiB), verify, ready
//   error    download, then an error line
//   silent   nothing at all
//   garbage  a line that is not a status
#include <cstdio>
#include <cstdlib>
#include <string>

#include "internal/winupdate/records.h"

int main() {
    std::string input;
    char buf[4096];
    size_t n;
    while (input.size() < 64 * 1024 && (n = std::fread(buf, 1, sizeof buf, stdin)) > 0) {
        input.append(buf, n);
    }
    if (const char* dump = std::getenv("QV_FAKE_UPDATER_DUMP")) {
        if (FILE* f = std::fopen(dump, "wb")) {
            std::fwrite(input.data(), 1, input.size(), f);
            std::fclose(f);
        }
    }
    auto req = qv::winupdate::decodeRequest(input);
    if (!req || req->parent <= 0) return 2;

    const char* modeEnv = std::getenv("QV_FAKE_UPDATER_MODE");
    std::string mode = modeEnv ? modeEnv : "happy";
    auto line = [](const qv::winupdate::Status& s) {
        std::printf("%s\n", qv::winupdate::encodeStatus(s).c_str());
        std::fflush(stdout);
    };
    if (mode == "silent") return 0;
    if (mode == "garbage") {
        std::printf("this is not a status\n");
        return 0;
    }
    line({"download", 1 << 20, 50 << 20, ""});
    if (mode == "error") {
        line({"error", 0, 0, "已有更新正在进行，请稍后重试"});
        return 1;
    }
    line({"verify", 0, 0, ""});
    line({"ready", 0, 0, ""});
    return 0;
}
