// The side panel on Windows: the QuorvexSide child window of the player
// window, its window procedure, its paint into the kept 32-bit DIB copied
// to the window, and the rating dialog's comment EDIT (subclassed, placed
// over the painted box after each paint). What is painted and what the
// mouse does are portable (side_paint.h, side_input.h); this file makes the
// Windows calls.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <functional>

#include "native/windows/app/canvas/toolkit/dib_surface_win.h"
#include "native/windows/app/player/side/text_measure_cache.h"

namespace qv::player {

// What the panel's paint keeps between paints besides its bitmap (which is
// a graphics object of the base set).
struct SidePanelWin {
    TextMeasureCache measures;
    // The comment EDIT's background, the program's (made at start-up).
    HBRUSH editBrush = nullptr;
    std::function<void()> paintObserver;
};

LRESULT CALLBACK sidePanelWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK sideEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Paints the panel (WM_PAINT).
void paintSidePanel(HWND window);

// Makes the hidden comment EDIT inside the side panel (once, after the
// panel's window exists) and installs the Windows panel as the side seam.
void createSideCommentEdit();
void installSideWindow();

void setSideEditBrush(HBRUSH brush);
// Called after every paint (the smoke build traces the panel's state).
void setSidePanelPaintObserver(std::function<void()> observer);

// The kept bitmap (empty before the first paint).
const canvas::DibSurface& sidePanelImage();
void releaseSidePanelImage();

}  // namespace qv::player

#endif  // _WIN32
