// An AppState on the fake platform and core, with every hook it calls
// recorded, and the text of named fields taken from a map.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "native/windows/app/shell/app_state.h"
#include "native/windows/app/shell/tests/fakes/shell_test_env.h"

namespace qv::shelltest {

struct HookLog {
    int loadPage = 0;
    int showLoginDialog = 0;
    int reloadProfile = 0;
    std::vector<int32_t> volumes;
    int danmakuApplied = 0;
    struct Comments {
        int32_t generation;
        int32_t commentPage;
        ApiResponse response;
    };
    std::vector<Comments> comments;
};

struct AppStateEnv : ShellTestEnv {
    AppState state;
    HookLog hooks;
    std::map<std::string, std::string> fields;

    AppStateEnv() {
        state.mainWindow = window;
        AppHooks& h = appHooks();
        h.loadPage = [this](AppState&) { ++hooks.loadPage; };
        h.showLoginDialog = [this](AppState& s) {
            ++hooks.showLoginDialog;
            s.modal = ModalKind::Login;
        };
        h.reloadProfile = [this](AppState&, Closure) { ++hooks.reloadProfile; };
        h.fieldText = [this](const std::string& name) { return fields[name]; };
        h.onCommentsLoaded = [this](AppState*, int32_t generation, int32_t page, ApiResponse r) {
            hooks.comments.push_back({generation, page, std::move(r)});
        };
        h.applyPlayerVolume = [this](int32_t v) { hooks.volumes.push_back(v); };
        h.applyDanmakuSettings = [this] { ++hooks.danmakuApplied; };
    }
    ~AppStateEnv() { appHooks() = AppHooks{}; }

    // Repaints of the main window so far.
    int repaints() { return platform.invalidations(window); }
    // Every worker task run, then every posted closure, until both are empty.
    void settle() {
        while (platform.runTasks() + platform.runUiQueue() > 0) {
        }
    }
    void login(const std::string& userId = "7") {
        state.auth = parseJson(R"({"token":"t","user_id":)" + userId + "}");
    }
};

}  // namespace qv::shelltest
