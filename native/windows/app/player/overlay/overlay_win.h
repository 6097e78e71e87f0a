// The overlay window on Windows: the layered, non-activating QuorvexOverlay
// kept over the video, its window procedure, and its paint into the kept
// 32-bit DIB handed to the window manager with per-pixel and constant alpha.
// What the mouse does and what is painted are portable (overlay_input.h,
// overlay_paint.h); this file makes the Windows calls.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <functional>

namespace qv::canvas {
class DibSurface;
}  // namespace qv::canvas

namespace qv::player {

LRESULT CALLBACK overlayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Repaints the overlay now (clears the pending redraw first).
void paintOverlay();
// The paint into the kept bitmap alone, without handing it over; false when
// there is nothing to paint (no overlay, the player hidden, no video area).
bool paintOverlayImage();
// Shows the kept bitmap again at the overlay's place and overlayAlpha.
void blendOverlay();
// The overlay's kept image (empty before the first paint).
const canvas::DibSurface& overlayImage();
void releaseOverlayImage();

// Called after every overlay paint or blend, also one that found the player
// hidden (the smoke build traces the overlay's state).
void setOverlayPaintObserver(std::function<void()> observer);

}  // namespace qv::player

#endif  // _WIN32
