// The overlay's popup menus: the speed list, the quality list and the
// danmaku style panel (font size, colour, gradient); the quality options the
// control bar shares; the VIP prompt's action for a locked quality.
//
//   options     QualityOption, buildQualityOptions, formatSpeed
//   opening     openSpeedMenu, openQualityMenu, toggleStylePanel, closePopupMenu
//   clicks      runPopupRow, chooseFontSize, chooseDanmakuColor, selectQualityItem
//   painting    paintPopupMenu
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "native/windows/app/canvas/toolkit/page_canvas.h"
#include "native/windows/app/player/player_state.h"

namespace qv::player {

// ---- options ------------------------------------------------------------------------------

struct QualityOption {
    std::string buttonLabel;
    std::string menuLabel;
    bool vip = false;
    bool locked = false;
    int32_t bitrate = 0;
    std::string url;
};

// One per entry of the last play-address reply's "quality_urls", in order.
std::vector<QualityOption> buildQualityOptions();

// "2.0x" for whole speeds, else the shortest form ("1.25x").
std::string formatSpeed(double speed);

inline constexpr std::array<int32_t, 5> kDanmakuFontSizes = {18, 22, 26, 30, 36};
inline constexpr std::array<const char*, 8> kDanmakuColors = {
    "#FFFFFF", "#FF0000", "#00FF00", "#0000FF", "#FFFF00", "#FF00FF", "#00FFFF", "#FFA500"};
inline constexpr std::array<const char*, 8> kDanmakuGradients = {
    "linear-gradient(90deg, #ff0000, #ff7f00)",
    "linear-gradient(90deg, #00ff00, #0000ff)",
    "linear-gradient(90deg, #ff00ff, #00ffff)",
    "linear-gradient(90deg, #ffd700, #ff69b4)",
    "linear-gradient(90deg, #ff0000, #ffff00, #00ff00)",
    "linear-gradient(90deg, #00d4ff, #0066ff)",
    "linear-gradient(90deg, #ff6b6b, #ffd93d)",
    "linear-gradient(90deg, #a8edea, #fed6e3)"};
inline constexpr std::array<double, 6> kPlaybackSpeeds = {2, 1.5, 1.25, 1, 0.75, 0.5};

// Equal to the current danmaku colour, ignoring case and surrounding blanks.
bool isCurrentDanmakuColor(std::string_view colour);

// ---- opening ------------------------------------------------------------------------------

// Each closes its own list when it is open, else (re)builds and opens it.
void openSpeedMenu();
void openQualityMenu();
void toggleStylePanel();
void closePopupMenu();

// ---- clicks -------------------------------------------------------------------------------

void runPopupRow(int32_t row);
void chooseFontSize(int32_t index);
void chooseDanmakuColor(int32_t index);
void selectQualityItem(int32_t index);
void openVipFromPrompt();

// ---- painting -----------------------------------------------------------------------------

// The open menu at overlay size w x h and scale s, with its regions.
void paintPopupMenu(canvas::PageCanvas& c, float w, float h, float s);

}  // namespace qv::player
