// What the rest of the program asks of the player. The player defines these;
// the action controller and the main window only call them, on the UI thread.
// Playing an episode and the watch-time report are AppState's operations
// (playVod, playEpisodeAt, reportWatchTime), which the player carries out
// through the Playback seam that start-up installs.
#pragma once

#include <cstdint>

#include "native/windows/app/shell/model/app_seams.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv::player {

// Carries out AppState's playback operations.
Playback& playerPlayback();

}  // namespace qv::player

namespace qv {

// The mini-player bar's buttons and the player window.
void togglePause(AppState& state);
void syncPlaybackState(AppState& state);
void showPlayerWindow(AppState& state);
void closePlayer(AppState& state);

// The stored settings changed: the player takes over the volume (0..100)
// and the danmaku settings (enabled, size, opacity, colour).
void applyPlayerVolume(AppState& state, int32_t volume);
void applyDanmakuSettings(AppState& state);

}  // namespace qv
