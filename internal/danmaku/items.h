// Bullet comments as the service sends them, read into uniform Items, and
// the list JSON that qv_danmaku_list returns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::danmaku {

struct Item {
    std::string text;   // trimmed, never empty
    double time = 0;    // seconds from the start of the episode
    int mode = 0;       // 1 fixed at the top, 2 fixed at the bottom, else scrolling
    std::string color;  // as danmakuColor gives it
};

// Reads {"data": [...]} or a bare array of entries with the members "text"
// (or "content"), "time", "mode" (or "type") and "color", each of any JSON
// type, names matched without regard to case (the last of duplicates wins).
// The order of the reply stays. Anything else gives the empty list.
std::vector<Item> parseDanmakuItems(std::string_view text);

// {"items":[{"color","mode","text","time"},...]}
std::string itemsJson(const std::vector<Item>& items);

// A JSON number the way the list writes "time": shortest round-trip form,
// integers without a fraction, exponents only below 1e-6 or from 1e21.
std::string jsonNumber(double v);

// A JSON string literal; invalid UTF-8 is written as U+FFFD.
std::string jsonString(std::string_view s);

}  // namespace qv::danmaku
