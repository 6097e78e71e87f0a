// From the core and the settings to the schedule: the list reply read into
// sorted items (on the worker), and the danmaku settings the player keeps.
//
//   danmakuItemsFrom     the reply of qv_danmaku_list as time-sorted items
//   DanmakuSettings      enabled, colour and font size from the settings JSON
//   danmakuOpacityFrom   the layer's opacity setting
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "native/windows/app/danmaku/danmaku_schedule.h"
#include "native/windows/app/shell/base/json_value.h"

namespace qv::dm {

// The members "time", "mode", "text" and "color" of each element of the
// array "items"; a missing or non-array "items", a null reply or bad JSON
// give none. "time" is a number or numeric text (anything else reads 0);
// items whose time is not finite or is negative are dropped. Sorted by time,
// equal times in the reply's order.
std::vector<DanmakuItem> danmakuItemsFrom(std::string_view reply);
std::vector<DanmakuItem> danmakuItemsFrom(const JsonValue& reply);

inline constexpr int32_t kMinDanmakuFontSize = 14;
inline constexpr int32_t kMaxDanmakuFontSize = 40;

struct DanmakuSettings {
    bool enabled = true;
    std::string colorSpec = "#FFFFFF";
    int32_t fontSize = 22;  // DIP, 14 to 40
};

// "danmaku_enabled" (on unless present and false), "danmaku_color" ("#FFFFFF"
// when empty), "danmaku_font_size" (clamped to 14..40, 22 when absent).
DanmakuSettings danmakuSettingsFrom(const JsonValue& settings);

// "danmaku_opacity" as an integer, 80 when absent (the renderer clamps it).
int32_t danmakuOpacityFrom(const JsonValue& settings);

}  // namespace qv::dm
