// Joins the player to the program: the main window's timer and shut-down
// reach the playback through the program's player hooks, and the player
// reaches the main window's pages through its own.
#pragma once

namespace qv {

class AppState;

void connectPlayer(AppState& state);

}  // namespace qv
