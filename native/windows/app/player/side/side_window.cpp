/*
 * Routes side-panel calls to the window object registered in the player's shared objects, or to a
 * do-nothing one when the pointer is null. The pointer is looked up again on each call and nothing
 * here deletes it. Whole-panel repaints go through the player window instead.
 */
#include "native/windows/app/player/side/side_window.h"

#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/player_window.h"

namespace qv::player {

namespace {

class NoSideWindow final : public SideWindowOps {
  public:
    bool visible() override { return false; }
    void invalidateBox(const PixelBox&) override {}
    void captureMouse() override {}
    void releaseMouse() override {}
    std::string commentText() override { return {}; }
    void setCommentText(const std::string&) override {}
    bool commentFocused() override { return false; }
    void focusComment() override {}
    void hideComment() override {}
    void focusPlayer() override {}
};

}  // namespace

SideWindowOps& sideWindow() {
    // One instance can serve every caller because it keeps no state.
    static NoSideWindow none;
    SideWindowOps* window = playerObjects().sideWindow;
    return window != nullptr ? *window : none;
}

void setSideWindow(SideWindowOps* window) { playerObjects().sideWindow = window; }

void invalidateSidePanel() { playerWindow().repaintSidePanel(); }

}  // namespace qv::player
