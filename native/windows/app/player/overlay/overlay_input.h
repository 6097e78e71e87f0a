// What the mouse does on the overlay, free of Windows calls: hover, press and
// release with their capture, the seek and volume drags, the caption and
// double clicks, the rules while a popup menu or the VIP prompt is open, and
// the fade. Positions are overlay pixels; the window (PlayerWindowOps) is
// reached through playerWindow() and the clock through tickCount().
//
//   input       overlayMouseMove, overlayPress, overlayRelease,
//               overlayCaptureLost, overlayMouseLeave, videoClickTimerFired
//   drags       seekFractionFromX, volumeFromSlider
//   zone        isInControlZone, overlayCursor
//   fade        runOverlayFadeStep
//   prompt      closeVipPrompt
#pragma once

#include <cstdint>

#include "native/windows/app/player/player_state.h"

namespace qv::player {

// A single click on the video pauses this long after it, unless a second
// click makes it a double click first.
inline constexpr uint64_t kVideoClickMs = 230;
inline constexpr int32_t kDoubleClickSlopPx = 7;
inline constexpr int32_t kCaptionClickSlopPx = 5;
inline constexpr float kOverlayCaptionDip = 36;
inline constexpr float kControlZoneDip = 96;

void overlayMouseMove(float x, float y);
void overlayPress(float x, float y);
void overlayRelease(float x, float y);
void overlayCaptureLost();
void overlayMouseLeave();
// Timer 4 ran out: the remembered click was a single one.
void videoClickTimerFired();

void seekFractionFromX(float x);
void volumeFromSlider(float x);

// The cursor (screen pixels) over the bottom of the video or the side-panel handle.
bool isInControlZone(ScreenPoint cursor, float scale);

enum class OverlayCursor { Arrow, SizeNorthSouth, Hidden };
// y: the cursor below the top of the video, in pixels.
OverlayCursor overlayCursor(float y);

// One step of timer 2.
void runOverlayFadeStep();

void closeVipPrompt();

}  // namespace qv::player
