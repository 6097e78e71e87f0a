// The player window as the portable player code reaches it, recorded: its
// showing, hiding, full screen and the main window's return to the front as
// lines in call order, the rest as titles and counts. Installed for the life
// of the object.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "native/windows/app/player/player_window.h"

namespace qv::playertest {

struct FakePlayerWindow final : player::PlayerWindowOps {
    // "create video", "present", "hide", "fullscreen", "windowed", "main to front", "present
    // timer MS", "kill present timer", the overlay's: "capture", "release",
    // "click timer", "kill click timer", "maximize", "minimize", "close",
    // "drag caption", "drag top", and the danmaku input's: "host shown",
    // "host hidden", "focus input"
    std::vector<std::string> window;
    std::vector<std::string> titles;
    bool shown = true;
    player::ScreenPoint cursor{-5, -5};
    bool foreground = true;
    int creates = 0;
    int layouts = 0;
    int spinnerUpdates = 0;
    int redraws = 0;
    int sideRepaints = 0;
    int cursorHides = 0;
    int fades = 0;
    float dpiScale = 1;
    int overlayPaints = 0;
    int blends = 0;
    int fadeStops = 0;
    bool isMaximized = false;
    bool inputFocused = false;
    uint64_t doubleClick = 500;
    // The danmaku input: its text, and the host as last placed.
    std::string inputText;
    bool hostShown = false;
    player::PixelBox hostBox;
    int32_t hostEditTop = 0, hostEditHeight = 0;

    FakePlayerWindow() { player::setPlayerWindow(this); }
    ~FakePlayerWindow() override { player::setPlayerWindow(nullptr); }
    FakePlayerWindow(const FakePlayerWindow&) = delete;
    FakePlayerWindow& operator=(const FakePlayerWindow&) = delete;

    void create() override { ++creates; }
    void createVideo() override { window.push_back("create video"); }
    void setTitle(const std::string& text) override { titles.push_back(text); }
    // Called after "present" is recorded (a test looks at the world then).
    std::function<void()> onPresent;
    void present() override {
        window.push_back("present");
        if (onPresent) onPresent();
    }
    void hide() override { window.push_back("hide"); }
    bool playerShown() override { return shown; }
    void setFullscreen(bool on) override { window.push_back(on ? "fullscreen" : "windowed"); }
    void layout() override { ++layouts; }
    void updateSpinner() override { ++spinnerUpdates; }
    void requestOverlayRedraw() override { ++redraws; }
    void repaintSidePanel() override { ++sideRepaints; }
    void bringMainToFront() override { window.push_back("main to front"); }
    player::ScreenPoint cursorPos() override { return cursor; }
    bool playerIsForeground() override { return foreground; }
    void hideCursor() override { ++cursorHides; }
    void startFadeTimer() override { ++fades; }
    void setPresentTimer(uint64_t ms) override {
        window.push_back("present timer " + std::to_string(ms));
    }
    void killPresentTimer() override { window.push_back("kill present timer"); }
    float scale() override { return dpiScale; }
    void paintOverlay() override { ++overlayPaints; }
    void blendOverlay() override { ++blends; }
    void stopFadeTimer() override { ++fadeStops; }
    void captureMouse() override { window.push_back("capture"); }
    void releaseMouse() override { window.push_back("release"); }
    // The player in front takes the keyboard from the danmaku input.
    void bringPlayerToFront() override { inputFocused = false; }
    void setClickTimer() override { window.push_back("click timer"); }
    void killClickTimer() override { window.push_back("kill click timer"); }
    uint64_t doubleClickMs() override { return doubleClick; }
    bool maximized() override { return isMaximized; }
    void toggleMaximize() override { window.push_back("maximize"); }
    void minimize() override { window.push_back("minimize"); }
    void postClose() override { window.push_back("close"); }
    void startWindowDrag(bool topEdge) override {
        window.push_back(topEdge ? "drag top" : "drag caption");
    }
    bool danmakuInputFocused() override { return inputFocused; }
    std::string danmakuInputText() override { return inputText; }
    void clearDanmakuInput() override { inputText.clear(); }
    bool danmakuHostShown() override { return hostShown; }
    void showDanmakuHost(const player::PixelBox& box, int32_t editTop,
                         int32_t editHeight) override {
        if (!hostShown) window.push_back("host shown");
        hostShown = true;
        hostBox = box;
        hostEditTop = editTop;
        hostEditHeight = editHeight;
    }
    void hideDanmakuHost() override {
        window.push_back("host hidden");
        hostShown = false;
    }
    void focusDanmakuInput() override {
        window.push_back("focus input");
        inputFocused = true;
    }
};

}  // namespace qv::playertest
