/*
 * Fills two hook tables so that the program and the player can call into each other. The lambdas
 * keep the state's address, not a copy, so the state must outlive the last call through either
 * table.
 */
#include "native/windows/app/shell/program/player_wiring.h"

#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/playback.h"
#include "native/windows/app/player/playback_controller.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/program/main_window.h"

namespace qv {

void connectPlayer(AppState& state) {
    AppState* s = &state;
    PlayerHooks& program = playerHooks();
    program.closePlayer = [s] { closePlayer(*s); };
    program.syncPlaybackState = [s] { syncPlaybackState(*s); };
    program.reportWatchTime = [s] { s->reportWatchTime(); };
    // A teardown that is already installed stays, so stopping mpv is only the default.
    if (!program.teardown) program.teardown = [] { player::stopMpv(); };

    player::installPlaybackHandlers(state);
    player::PlayerHooks& hooks = player::playerHooks();
    hooks.openVipCentre = [s] { s->navigate(Route{PageKind::Vip, "", 0}); };
    hooks.bringMainToFront = [s] { s->bringToFront(); };
}

}  // namespace qv
