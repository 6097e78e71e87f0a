// The ASS (script type v4.00+) subtitle builder: scrolling comments move
// right to left in lanes over the upper part of the picture, top and bottom
// comments stand still in lanes of their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/danmaku/items.h"

namespace qv::danmaku {

struct LayoutOptions {
    int64_t playResX = 1920;  // script pixels; both resolutions reset when either is below 1
    int64_t playResY = 1080;
    int fontSize = 44;          // reset when below 1
    double scrollDuration = 9;  // seconds; reset when 0 or less
    double fixedDuration = 4;   // seconds; reset when 0 or less
    int opacity = 80;           // percent; reset when outside 1..100
    double area = 0.5;          // share of the height for scrolling lanes; reset outside (0, 1]
};

LayoutOptions DefaultOptions();

// The whole script. Comments with blank text are left out; the rest are
// placed in time order (stable); one that finds no lane is dropped.
std::string BuildASS(const std::vector<Item>& items, LayoutOptions options);

// "H:MM:SS.ss"; negative times print as 0.
std::string assTime(double seconds);
// Doubles backslashes, makes braces full-width, removes CR, turns LF into a
// blank, so a comment can never open an override block.
std::string escapeASS(std::string_view text);
// "\c&HBBGGRR&" for a colour other than white, or "".
std::string assColor(std::string_view color);

}  // namespace qv::danmaku
