// The side panel's window as the portable side-panel code reaches it: the
// Windows child window with its comment EDIT (side_win.cpp) or a test's
// fake. The whole panel is repainted through the player window's seam
// (PlayerWindowOps::repaintSidePanel); this seam holds what only the side
// panel has. Until one is installed there is no panel: nothing shows and
// the comment is empty.
#pragma once

#include <string>

#include "native/windows/app/player/player_state.h"

namespace qv::player {

class SideWindowOps {
  public:
    virtual ~SideWindowOps() = default;
    // The panel exists and is visible.
    virtual bool visible() = 0;
    // Repaints one box of the panel (client pixels, right and bottom outside).
    virtual void invalidateBox(const PixelBox& box) = 0;
    virtual void captureMouse() = 0;
    // Only when the panel holds the capture.
    virtual void releaseMouse() = 0;

    // The rating dialog's comment EDIT.
    virtual std::string commentText() = 0;
    virtual void setCommentText(const std::string& utf8) = 0;
    virtual bool commentFocused() = 0;
    virtual void focusComment() = 0;
    // Hidden when it shows.
    virtual void hideComment() = 0;

    // The keyboard back to the player window.
    virtual void focusPlayer() = 0;
};

// The panel in use: the installed one, else one that does nothing.
SideWindowOps& sideWindow();
// Null: no panel.
void setSideWindow(SideWindowOps* window);

// The whole panel repainted (no background erase).
void invalidateSidePanel();

}  // namespace qv::player
