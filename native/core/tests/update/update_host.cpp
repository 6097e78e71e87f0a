// A program that stands where QuorvexNative.exe would, for the launcher tests.
//   update_host update   starts an update and prints every new status until
//                        it reaches "ready" or "error"
//   update_host ack      answers the updater twice, then runs "child"
//   update_host child    says whether QUORVEX_UPDATE_ACK reached it
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "native/core/qv_core.h"

namespace {

std::string takeStatus() {
    char* s = qv_update_status();
    std::string out = s ? s : "";
    qv_free(s);
    return out;
}

int runUpdate() {
    qv_update_start(
        R"({"version":"1.0.7","title":"t","content":"c","downlink":"https://example.invalid/page",)"
        R"("must":0,"update_url":" https://example.invalid/pkg.zip ","sha256":" abc ","signature":"sig"})");
    std::string last;
    for (int i = 0; i < 3000; ++i) {  // at most about 30 s
        std::string now = takeStatus();
        if (now != last) {
            std::printf("%s\n", now.c_str());
            std::fflush(stdout);
            last = now;
        }
        if (now.find("\"stage\":\"ready\"") != std::string::npos ||
            now.find("\"stage\":\"error\"") != std::string::npos) {
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 3;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "update") return runUpdate();
    if (mode == "ack") {
        qv_update_ready();
        qv_update_ready();
        std::fflush(stdout);
        std::string cmd = std::string("\"") + argv[0] + "\" child";
        return std::system(cmd.c_str()) == 0 ? 0 : 4;
    }
    if (mode == "child") {
        const char* v = std::getenv("QUORVEX_UPDATE_ACK");
        std::printf("child sees ack: %s\n", v && *v ? v : "(none)");
        return 0;
    }
    return 1;
}
