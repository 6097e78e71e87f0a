// The side panel's window as the portable side-panel code reaches it,
// recorded: the boxes repainted, the capture, the comment EDIT's text and
// focus, and where the keyboard went. Installed for the life of the object.
#pragma once

#include <string>
#include <vector>

#include "native/windows/app/player/side/side_input.h"
#include "native/windows/app/player/side/side_window.h"

namespace qv::playertest {

struct FakeSideWindow final : player::SideWindowOps {
    bool shown = true;
    std::vector<player::PixelBox> boxes;  // invalidateBox, in call order
    // "capture", "release", "focus comment", "focus player", "hide comment"
    std::vector<std::string> calls;
    std::string comment;
    bool focused = false;
    bool captured = false;

    FakeSideWindow() { player::setSideWindow(this); }
    ~FakeSideWindow() override { player::setSideWindow(nullptr); }
    FakeSideWindow(const FakeSideWindow&) = delete;
    FakeSideWindow& operator=(const FakeSideWindow&) = delete;

    bool visible() override { return shown; }
    void invalidateBox(const player::PixelBox& box) override { boxes.push_back(box); }
    void captureMouse() override {
        captured = true;
        calls.push_back("capture");
    }
    // As on Windows, giving the capture up tells the panel at once.
    void releaseMouse() override {
        calls.push_back("release");
        if (!captured) return;
        captured = false;
        player::sideCaptureLost();
    }
    std::string commentText() override { return comment; }
    void setCommentText(const std::string& utf8) override { comment = utf8; }
    bool commentFocused() override { return focused; }
    void focusComment() override {
        focused = true;
        calls.push_back("focus comment");
    }
    void hideComment() override { calls.push_back("hide comment"); }
    void focusPlayer() override {
        focused = false;
        calls.push_back("focus player");
    }
};

}  // namespace qv::playertest
