// What the mouse does on the side panel, free of Windows calls: hover,
// press and release, the wheel, which points are the player's caption, and
// the 100 ms tick's share (the equaliser and the poster wait). Positions
// are panel pixels.
#pragma once

#include <cstdint>

namespace qv::player {

void sideMouseMove(float x, float y);
void sideMouseLeave();
void sidePress(float x, float y);
void sideRelease(float x, float y);
void sideCaptureLost();
// delta: the signed wheel delta (120 a notch).
void sideWheel(int32_t delta);

enum class SideHit { Client, Caption };
// Where a point of a panel w pixels wide lands: the top 32 DIP band (but
// the window buttons) belongs to the player window's caption, unless the
// player is in full screen or a dialog is open.
SideHit sideHitTest(float x, float y, float w, float s);

// Step of the player window's 100 ms tick (timerTicks already counted):
// the playing cell repainted while it moves, the whole panel every fourth
// tick while a picture is on its way.
void tickSidePanel();

}  // namespace qv::player
