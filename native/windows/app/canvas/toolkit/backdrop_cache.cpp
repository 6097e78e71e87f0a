#include "native/windows/app/canvas/toolkit/backdrop_cache.h"

#include <algorithm>
#include <cmath>

#include "native/windows/app/canvas/toolkit/page_canvas.h"
#include "native/windows/app/canvas/toolkit/toolkit_objects.h"

namespace qv::canvas {

int32_t blurredHeight(int32_t width, float imageWidth, float imageHeight) {
    if (imageWidth <= 0 || imageHeight <= 0) return 2;
    double aspect = static_cast<double>(imageWidth) / imageHeight;
    double rows = std::round(width / aspect);
    double tallest = static_cast<double>(width) * kBlurredTallest;
    return static_cast<int32_t>(std::clamp(rows, 2.0, std::max(2.0, tallest)));
}

const BlurredBitmap* BackdropCache::find(std::string_view address) const {
    auto it = entries_.find(address);
    return it == entries_.end() ? nullptr : &it->second;
}

const BlurredBitmap& BackdropCache::insert(std::string address, BlurredBitmap bitmap) {
    auto it = entries_.insert_or_assign(std::move(address), std::move(bitmap)).first;
    if (entries_.size() > kLimit) {
        std::string keep = it->first;
        BlurredBitmap kept = std::move(it->second);
        entries_.clear();
        it = entries_.emplace(std::move(keep), std::move(kept)).first;
    }
    return it->second;
}

BackdropCache& backdropCache() { return toolkitObjects().backdrops; }

}  // namespace qv::canvas
