/*
 * Records player operations as lines of text in one shared list and plays nothing. The free
 * functions are linked in place of the player's own, while calls on a Playback arrive through the
 * recorder's overrides. Both append to the list that playerCalls returns, so the order between the
 * two kinds is kept. Nothing here empties the list, so a test that compares it whole has to clear
 * it first.
 */
#include "native/windows/app/controller/tests/support/fake_player.h"

#include "native/windows/app/player/playback.h"

namespace qv {

namespace controllertest {

std::vector<std::string>& playerCalls() {
    static std::vector<std::string> calls;
    return calls;
}

Playback& recordingPlayback() {
    struct RecordingPlayback final : Playback {
        void playVod(AppState&, const JsonValue& vod, int32_t line, int32_t index,
                     const std::string& quality, double start) override {
            // std::to_string writes a double with six decimals, so a start of 12.5 is recorded as
            // "12.500000" and expected lines must spell it that way.
            playerCalls().push_back("playVod " + std::to_string(vod.member("id").asInt()) + " " +
                                    std::to_string(line) + " " + std::to_string(index) + " " +
                                    quality + " " + std::to_string(start));
        }
        void playEpisodeAt(AppState&, int32_t line, int32_t index) override {
            playerCalls().push_back("playEpisodeAt " + std::to_string(line) + " " +
                                    std::to_string(index));
        }
        void reportWatchTime(AppState&) override { playerCalls().push_back("reportWatchTime"); }
    };
    static RecordingPlayback playback;
    return playback;
}

}  // namespace controllertest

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
