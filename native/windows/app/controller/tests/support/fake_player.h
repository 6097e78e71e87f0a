// The player's operations as the controller's tests see them: each call is
// recorded as one line ("playEpisodeAt 1 2", "showPlayerWindow", ...).
#pragma once

#include <string>
#include <vector>

namespace qv::controllertest {

std::vector<std::string>& playerCalls();

}  // namespace qv::controllertest
