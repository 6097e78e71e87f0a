/*
 * Plays a title without clicks by way of a small state machine that a timer on the UI thread
 * drives. Each tick looks at the shared progress and either waits or takes one step: log in, open
 * the detail page, play. The login call runs on a worker, which posts its reply back to the UI
 * thread, where the step moves on.
 */
#include "native/windows/app/shell/program/smoke_play_win.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "native/windows/app/player/playback.h"
#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/request_layer.h"
#include "native/windows/app/shell/program/program_objects.h"

namespace qv {

enum class SmokeStep { WaitReady, LoggingIn, Open, WaitTitle, Done };

struct SmokeProgress {
    SmokePlay play;
    SmokeStep step = SmokeStep::WaitReady;
};

namespace {

using Step = SmokeStep;
using Progress = SmokeProgress;

Progress& progress() { return madeOnFirstUse(programObjects().smoke); }

void trace(const std::string& text) {
    std::string line = "smoke " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void CALLBACK onSmokeTimer(HWND, UINT, UINT_PTR id, DWORD) {
    Progress& p = progress();
    AppState& state = AppState::instance();
    switch (p.step) {
        case Step::WaitReady:
            if (!state.ready || state.bootstrapRunning) return;
            if (p.play.user.empty()) {
                p.step = Step::Open;
                return;
            }
            p.step = Step::LoggingIn;
            runDetached([user = p.play.user, password = p.play.password] {
                std::string reply =
                    takeCoreString(coreApi().qv_login(user.c_str(), password.c_str(), 1));
                postToUi([reply] {
                    AppState::instance().auth = parseJson(takeCoreString(coreApi().qv_auth()));
                    trace("login " +
                          std::string(AppState::instance().isLoggedIn() ? "ok" : "failed"));
                    // The step moves on after a failed login too; the trace line alone tells the
                    // two apart.
                    progress().step = Step::Open;
                });
            });
            return;
        case Step::LoggingIn:
            return;
        case Step::Open:
            trace("open " + std::to_string(p.play.vodId));
            state.navigate(Route{PageKind::Detail, "", p.play.vodId});
            p.step = Step::WaitTitle;
            return;
        case Step::WaitTitle:
            if (state.route.page != PageKind::Detail || state.page.pageLoading) return;
            // The loaded page may belong to another title, so its id must match before anything
            // plays.
            if (state.page.data1.member("vod_info").member("id").asInt() != p.play.vodId) return;
            trace("play " + std::to_string(p.play.vodId));
            // The step and the timer are finished before playback starts, so a tick dispatched
            // during that call can't play the episode twice.
            p.step = Step::Done;
            KillTimer(nullptr, id);
            playEpisodeAt(state, 0, 0);
            return;
        case Step::Done:
            return;
    }
}

}  // namespace

SmokePlay smokePlayFromEnvironment() {
    SmokePlay play;
    const char* text = std::getenv("QV_SMOKE_PLAY");
    if (text == nullptr) return play;
    std::string s = text;
    // Only the first two colons separate: "7:kai:a:b" gives title 7, user "kai" and password
    // "a:b". Text that doesn't start with a number gives 0, which means off.
    size_t a = s.find(':');
    play.vodId = std::atoi(s.substr(0, a).c_str());
    if (a != std::string::npos) {
        size_t b = s.find(':', a + 1);
        play.user = s.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        if (b != std::string::npos) play.password = s.substr(b + 1);
    }
    return play;
}

void startSmokePlay(const SmokePlay& play) {
    if (play.vodId <= 0) return;
    progress().play = play;
    // Without a window the system picks the timer's id; the callback receives it and uses it for
    // KillTimer.
    SetTimer(nullptr, 0, 500, onSmokeTimer);
}

}  // namespace qv
