#include "native/windows/app/controller/tests/support/fake_player.h"

#include "native/windows/app/player/playback.h"

namespace qv {

namespace controllertest {

std::vector<std::string>& playerCalls() {
    static std::vector<std::string> calls;
    return calls;
}

}  // namespace controllertest

void playEpisodeAt(AppState&, int32_t line, int32_t episodeIndex) {
    controllertest::playerCalls().push_back("playEpisodeAt " + std::to_string(line) + " " +
                                            std::to_string(episodeIndex));
}

void togglePause(AppState&) { controllertest::playerCalls().push_back("togglePause"); }
void syncPlaybackState(AppState&) { controllertest::playerCalls().push_back("syncPlaybackState"); }
void showPlayerWindow(AppState&) { controllertest::playerCalls().push_back("showPlayerWindow"); }
void closePlayer(AppState&) { controllertest::playerCalls().push_back("closePlayer"); }
void applyPlayerVolume(AppState&, int32_t volume) {
    controllertest::playerCalls().push_back("applyPlayerVolume " + std::to_string(volume));
}
void applyDanmakuSettings(AppState&) {
    controllertest::playerCalls().push_back("applyDanmakuSettings");
}

}  // namespace qv
