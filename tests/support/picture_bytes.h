// Picture files for tests and benchmarks that fill the image cache without a
// download: a 24-bit bottom-up BMP of a gradient, which the cache decodes as
// it would a downloaded poster. The seed shifts the gradient, so that
// pictures differ from each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::testpictures {

inline std::string gradientBmp(int width, int height, int seed) {
    const int row = (width * 3 + 3) & ~3;
    const auto pixels = static_cast<uint32_t>(row * height);
    std::string b(54 + pixels, '\0');
    auto put32 = [&b](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = 24;
    put32(34, pixels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = 54 + static_cast<std::size_t>(y * row + x * 3);
            b[at] = static_cast<char>((x + seed * 9) & 0xff);
            b[at + 1] = static_cast<char>((y + seed * 5) & 0xff);
            b[at + 2] = static_cast<char>((x + y + seed) & 0xff);
        }
    }
    return b;
}

}  // namespace qv::testpictures
