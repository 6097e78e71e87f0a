// Stands where QuorvexNative.exe would, for the whole-update test: the real
// core launcher and readiness answer, built in with a version of its own
// (QV_APP_VERSION), and a log of what happened.
//   (no arguments)  answers the updater, logs "started VERSION ack=0|1", ends
//   --update        also starts the update offered in $QV_E2E_OFFER, logs
//                   every status and ends at "ready", as the GUI does
//                   (unless $QV_E2E_OLD_MODE is "stay")
// $QV_E2E_NEW_MODE changes the answer of a new version: "silent" ends
// without one, "hang" never gives one, "wrong" announces another version.
#include <windows.h>

#include <cstdio>
#include <string>

#include "internal/winutil/wide.h"
#include "native/core/update_launcher.h"
#include "native/core/update_ready.h"

namespace {

std::wstring env(const wchar_t* name) {
    wchar_t buf[32768];
    DWORD n = GetEnvironmentVariableW(name, buf, 32768);
    return n > 0 && n < 32768 ? std::wstring(buf, n) : std::wstring();
}

void log(const std::string& line) {
    const std::wstring path = env(L"QV_E2E_LOG");
    if (path.empty()) return;
    if (FILE* f = _wfopen(path.c_str(), L"ab")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    using namespace qv::core::update;
    const bool ack = env(L"QUORVEX_UPDATE_ACK") == L"1";
    const std::wstring mode = env(L"QV_E2E_NEW_MODE");
    // Logged first: the updater may end a new version as soon as it answered.
    log(std::string("started ") + QV_APP_VERSION + " ack=" + (ack ? "1" : "0"));
    const bool isNew = std::string(QV_APP_VERSION) != QV_E2E_OLD_VERSION;
    if (isNew && mode == L"silent") {
        // Says nothing and ends, as a new version that fails at start.
    } else if (isNew && mode == L"hang") {
        Sleep(120000);  // says nothing and stays: the updater's wait runs out
    } else if (isNew && mode == L"wrong") {
        if (ack) {
            const char line[] = "QuorvexReady:9.9.9\n";
            DWORD wrote = 0;
            WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, sizeof line - 1, &wrote, nullptr);
        }
    } else {
        acknowledgeUpdater();
    }
    if (argc < 2 || std::wstring(argv[1]) != L"--update") return 0;

    auto offer = parseVersionRecord(qv::winutil::toUtf8(env(L"QV_E2E_OFFER")));
    if (!offer) {
        log("bad offer");
        return 1;
    }
    std::string err =
        runUpdater(systemUpdatePlatform(), *offer, [](const qv::winupdate::Status& s) {
            log("status " + qv::winupdate::encodeStatus(s));
            // The GUI closes at "ready" so the updater can replace it; with
            // $QV_E2E_OLD_MODE "stay" it does not, and the updater gives up.
            if (s.stage == "ready" && env(L"QV_E2E_OLD_MODE") != L"stay") ExitProcess(0);
        });
    if (!err.empty()) log("launcher error " + err);
    return 0;
}
