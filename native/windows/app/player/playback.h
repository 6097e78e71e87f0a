// What the rest of the program asks of the player. The player defines these;
// the action controller and the main window only call them, on the UI thread.
#pragma once

#include <cstdint>

#include "native/windows/app/shell/model/app_state.h"

namespace qv {

// Plays episode episodeIndex (from 0) of play line `line` of the detail
// page's title; the player applies the VIP and free-episode rules. The
// caller opens the VIP centre when the outcome asks for it.
void playEpisodeAt(AppState& state, int32_t line, int32_t episodeIndex);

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
