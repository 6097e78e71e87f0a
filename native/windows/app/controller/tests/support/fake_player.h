// The player's operations as the controller's tests see them: each call is
// recorded as one line ("playEpisodeAt 1 2", "showPlayerWindow", ...), those
// of playback.h linked in its place, AppState's playback operations through
// the Playback seam the controller's world installs.
#pragma once

#include <string>
#include <vector>

#include "native/windows/app/shell/model/app_seams.h"

namespace qv::controllertest {

std::vector<std::string>& playerCalls();
Playback& recordingPlayback();

}  // namespace qv::controllertest
