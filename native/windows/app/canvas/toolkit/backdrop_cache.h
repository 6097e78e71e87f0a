// The blurred copies of backdrop pictures that the page canvas makes for
// drawBlurredImage: one per picture address, kept as plain pixels so that
// nothing of GDI+ outlives GDI+ when the process ends. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qv::canvas {

// 32-bit premultiplied ARGB, rows top down, no padding.
struct BlurredBitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

class BackdropCache {
  public:
    // More entries than this after an insertion leave only the new one: a
    // cheap bound for a cache that only ever needs the title on screen.
    static constexpr std::size_t kLimit = 24;

    // Null when the address has no copy yet.
    const BlurredBitmap* find(std::string_view address) const;
    const BlurredBitmap& insert(std::string address, BlurredBitmap bitmap);
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

  private:
    std::map<std::string, BlurredBitmap, std::less<>> entries_;
};

// The cache of the installed toolkit objects.
BackdropCache& backdropCache();

}  // namespace qv::canvas
