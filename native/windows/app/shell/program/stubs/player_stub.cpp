// Stand-ins for the player's operations (player/playback.h) until the player
// library is linked into the program: playback does nothing yet.
#include "native/windows/app/player/playback.h"

namespace qv {

void playEpisodeAt(AppState&, int32_t, int32_t) {}
void togglePause(AppState&) {}
void syncPlaybackState(AppState&) {}
void showPlayerWindow(AppState&) {}
void closePlayer(AppState&) {}
void applyPlayerVolume(AppState&, int32_t) {}
void applyDanmakuSettings(AppState&) {}

}  // namespace qv
