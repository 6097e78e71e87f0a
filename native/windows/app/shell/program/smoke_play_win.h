// The smoke build's road to a playing episode without clicks: once the
// program is ready it logs in as the given user, opens the title's detail
// page and plays its first episode through AppState::playEpisodeAt, writing
// each step to stderr. Only the smoke build turns it on (QV_SMOKE_PLAY).
#pragma once

#include <cstdint>
#include <string>

namespace qv {

struct SmokePlay {
    int32_t vodId = 0;           // 0: off
    std::string user, password;  // empty: play logged out
};

// Reads QV_SMOKE_PLAY ("<vod id>" or "<vod id>:<user>:<password>").
SmokePlay smokePlayFromEnvironment();

// Starts the steps on a 500 ms timer of the UI thread.
void startSmokePlay(const SmokePlay& play);

}  // namespace qv
