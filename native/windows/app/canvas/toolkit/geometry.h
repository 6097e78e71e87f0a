// Rectangles and colours as every painter of the program uses them.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qv::canvas {

// x, y, width, height in the caller's pixels. contains() is half-open: the
// left and top edges are inside, the right and bottom edges outside; every
// hover and hit test goes through it.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    bool contains(float px, float py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
    bool operator==(const Rect&) const = default;
};

// What a and b share; width and height 0 where they do not meet.
inline Rect overlap(const Rect& a, const Rect& b) {
    const float left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width);
    const float bottom = std::min(a.y + a.height, b.y + b.height);
    return Rect{left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
}

// Colours are 0xAABBGGRR: red in the low byte, alpha on top.
using Color = uint32_t;

// The same colour as GDI+ wants it, 0xAARRGGBB: the four bytes reversed,
// then rotated right by 8 bits.
constexpr uint32_t toArgb(Color c) {
    uint32_t reversed =
        ((c & 0xffu) << 24) | ((c & 0xff00u) << 8) | ((c >> 8) & 0xff00u) | (c >> 24);
    return (reversed >> 8) | (reversed << 24);
}

constexpr Color opaqueColor(Color c) { return c | 0xff000000u; }

// #RRGGBB at an alpha (0..255), the way colours are written down.
constexpr Color rgb(uint32_t rrggbb, uint32_t alpha = 255) {
    return (alpha << 24) | ((rrggbb & 0xffu) << 16) | (rrggbb & 0xff00u) | ((rrggbb >> 16) & 0xffu);
}

// The same colour with alpha a (0..255).
constexpr Color withAlpha(Color c, uint32_t a) { return (c & 0x00ffffffu) | (a << 24); }

// White with alpha fraction x 255, rounded and clamped to 0..255.
Color whiteWithAlpha(double fraction);

}  // namespace qv::canvas
