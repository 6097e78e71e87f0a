// Sections: helpers | painting one comment | scaling | sprites | the scene
#include "native/windows/app/player/danmaku/danmaku_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv::player {

// ---- helpers ------------------------------------------------------------------------

namespace {

// Turns text coverage into one premultiplied image per comment, shrinks such images, and composes
// those on show into a frame that keeps its content between calls. The painter lays shifted
// outline copies first, then the fill, and packs the sum. The scene holds bare sprite pointers, so
// a sprite must be removed before it is destroyed. Raising, removing and clearing only edit lists;
// compose turns these into boxes to redraw and records where each sprite landed, for the next call
// to compare with. The frame handed to compose must have the size last given to resize.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;  // straight, 0 to 1
};

Rgba fromStop(uint32_t rrggbbaa) {
    return {static_cast<float>((rrggbbaa >> 24) & 0xFF) / 255.0f,
            static_cast<float>((rrggbbaa >> 16) & 0xFF) / 255.0f,
            static_cast<float>((rrggbbaa >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rrggbbaa & 0xFF) / 255.0f};
}

// Clamping first keeps a value slightly above 1 from spilling into the next channel in pack. For
// example 0.5 gives 127.5, which rounds to 128.
uint32_t channel(float v) {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Premultiplied values to one pixel.
uint32_t pack(float r, float g, float b, float a) {
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// A box turned inside out counts as empty too; intersection returns such boxes for inputs that do
// not meet.
bool emptyBox(const PixelBox& b) { return b.left >= b.right || b.top >= b.bottom; }

// Empty operands are left out instead of merged, as an empty box at 0,0 would stretch the result
// to the frame's corner.
PixelBox unite(const PixelBox& a, const PixelBox& b) {
    if (emptyBox(a)) return b;
    if (emptyBox(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// dst over src-over: d = s + d * (255 - a) / 255, two channels at a time.
uint32_t over(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    // An opaque source hides d completely and a clear d adds nothing, so both cases skip the
    // arithmetic.
    if (a == 255 || d == 0) return s;
    const uint32_t ia = 255 - a;
    // Rounded division by 255 without dividing: add 128, add the value's own high byte, keep the
    // high byte. For 200 * 127 = 25400 this gives 25528 + 99 = 25627, and 25627 >> 8 = 100. The
    // largest sum, 65153 + 254, still fits in 16 bits, so the two lanes never mix.
    uint32_t rb = (d & 0x00FF00FFu) * ia + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((d >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
    // No final shift here: alpha and green belong in the high byte of each lane, where the result
    // already stands.
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    // A plain sum cannot carry between channels while s is premultiplied: its channels are at most
    // a, and d's share is at most 255 - a.
    return s + (rb | ag);
}

}  // namespace

// ---- painting one comment -------------------------------------------------------------

namespace {

// The fill's colour at a point: the first stop, or along the gradient line.
class Fill {
  public:
    explicit Fill(const dm::DanmakuLook& look) : stops_(look.stops), gradient_(look.gradient) {
        // With at least one stop, at() can read front() and back() without checks.
        if (stops_.empty()) stops_.push_back({});
        // Searching in at() needs rising positions. A stable sort keeps stops at the same position
        // in their given order, which decides the colours on either side of a hard edge.
        std::stable_sort(
            stops_.begin(), stops_.end(),
            [](const GradientStop& a, const GradientStop& b) { return a.position < b.position; });
        start_ = look.gradientStart;
        dx_ = look.gradientEnd.x - start_.x;
        dy_ = look.gradientEnd.y - start_.y;
        length2_ = dx_ * dx_ + dy_ * dy_;
        // Taken from the look's own list, not the sorted copy, so it is the first stop as written;
        // opaque white when there is none.
        solid_ = fromStop(look.stops.empty() ? 0xFFFFFFFFu : look.stops.front().colour);
    }
    bool solid() const { return !gradient_ || stops_.size() < 2; }
    Rgba solidColour() const { return solid_; }
    Rgba at(float x, float y) const {
        // Projects the point onto the gradient line: 0 at its start, 1 at its end. From (0,0) to
        // (0,20), y = 5.5 gives 110 / 400 = 0.275. A line without length would divide by zero, so
        // it stays at 0.
        float t = length2_ > 0 ? ((x - start_.x) * dx_ + (y - start_.y) * dy_) / length2_ : 0;
        t = std::clamp(t, 0.0f, 1.0f);
        if (t <= stops_.front().position) return fromStop(stops_.front().colour);
        // Stops at the first stop at or beyond t and mixes it with the one before. With stops at
        // 0.2 and 0.6, t = 0.3 gives w = 0.25, a quarter of the way to the later colour.
        for (size_t i = 1; i < stops_.size(); ++i) {
            const GradientStop& hi = stops_[i];
            if (t > hi.position) continue;
            const GradientStop& lo = stops_[i - 1];
            const float span = hi.position - lo.position;
            const float w = span > 0 ? (t - lo.position) / span : 1;
            const Rgba a = fromStop(lo.colour), b = fromStop(hi.colour);
            return {a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w, a.b + (b.b - a.b) * w,
                    a.a + (b.a - a.a) * w};
        }
        return fromStop(stops_.back().colour);
    }

  private:
    std::vector<GradientStop> stops_;
    bool gradient_;
    dm::DanmakuPoint start_;
    float dx_ = 0, dy_ = 0, length2_ = 0;
    Rgba solid_;
};

// The coverage moved by (ox, oy), read with bilinear weights.
class ShiftedCoverage {
  public:
    // floor, not truncation, keeps the fractions from 0 up to 1 for negative offsets as well:
    // -1.25 becomes -2 whole pixels and 0.75.
    ShiftedCoverage(const CoverageMask& mask, float ox, float oy) : mask_(mask) {
        const float fx = std::floor(ox), fy = std::floor(oy);
        ix_ = static_cast<int32_t>(fx);
        iy_ = static_cast<int32_t>(fy);
        wx_ = ox - fx;
        wy_ = oy - fy;
    }
    // At pixel (x, y): the coverage at (x - ox, y - oy), 0 to 1.
    float at(int32_t x, int32_t y) const {
        const int32_t sx = x - ix_, sy = y - iy_;
        // Pixel (sx, sy) of the shifted image mixes four of the mask's.
        const float a = read(sx, sy), b = read(sx - 1, sy);
        const float c = read(sx, sy - 1), d = read(sx - 1, sy - 1);
        // The fraction goes to the left neighbour because the image moves right: with wx_ = 0.25,
        // a pixel takes 0.75 of a and 0.25 of b.
        const float top = a * (1 - wx_) + b * wx_;
        const float bottom = c * (1 - wx_) + d * wx_;
        return (top * (1 - wy_) + bottom * wy_) / 255.0f;
    }

  private:
    float read(int32_t x, int32_t y) const {
        // Outside the mask there is no ink, so shifted copies may reach past its edges without
        // checks in at().
        if (x < 0 || y < 0 || x >= mask_.width || y >= mask_.height) return 0;
        return mask_.alpha[static_cast<size_t>(y) * static_cast<size_t>(mask_.width) +
                           static_cast<size_t>(x)];
    }
    // Held by reference, so the mask must outlive this object.
    const CoverageMask& mask_;
    int32_t ix_ = 0, iy_ = 0;
    float wx_ = 0, wy_ = 0;
};

}  // namespace

LayerImage paintDanmakuLook(const CoverageMask& text, const dm::DanmakuLook& look) {
    LayerImage out;
    out.width = std::max(look.width, 0);
    out.height = std::max(look.height, 0);
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    std::vector<ShiftedCoverage> outline;
    outline.reserve(look.outline.size());
    for (const dm::DanmakuPoint& p : look.outline) {
        // The mask already has the text at origin, so only the difference is a shift: an outline
        // point at x = 2 with origin.x = 3 moves the copy by -1.
        outline.emplace_back(text, p.x - look.origin.x, p.y - look.origin.y);
    }
    const ShiftedCoverage body(text, 0, 0);
    const Fill fill(look);
    const Rgba solid = fill.solidColour();
    const float outlineAlpha = std::clamp(look.outlineAlpha, 0.0f, 1.0f);

    for (int32_t y = 0; y < out.height; ++y) {
        for (int32_t x = 0; x < out.width; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (const ShiftedCoverage& copy : outline) {
                // Black brings no colour of its own, so each copy only dims what is there and
                // raises alpha. Two full copies at alpha 0.5 give 0.5, then 0.5 + 0.5 * 0.5 =
                // 0.75.
                const float s = outlineAlpha * copy.at(x, y);
                if (s <= 0) continue;
                r *= 1 - s;
                g *= 1 - s;
                b *= 1 - s;
                a = s + a * (1 - s);
            }
            const float cover = body.at(x, y);
            if (cover > 0) {
                // The half pixel samples the gradient at the pixel's centre.
                const Rgba c = fill.solid() ? solid : fill.at(x + 0.5f, y + 0.5f);
                // The stop's alpha and the coverage multiply into one weight. Colours are straight
                // up to here; multiplying them by s makes the result premultiplied, as over()
                // needs.
                const float s = c.a * cover;
                r = c.r * s + r * (1 - s);
                g = c.g * s + g * (1 - s);
                b = c.b * s + b * (1 - s);
                a = s + a * (1 - s);
            }
            if (a > 0) {
                out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) +
                           static_cast<size_t>(x)] = pack(r, g, b, a);
            }
        }
    }
    return out;
}

// ---- scaling --------------------------------------------------------------------------------

namespace {

// Along one axis: for each of n cells of `ratio` source pixels, the source
// pixels it covers and by how much.
struct Span {
    int32_t first = 0;
    std::vector<float> weights;
};

// n must be positive. The weights of a cell add up to about 1, so a flat colour keeps its value.
std::vector<Span> spans(int32_t source, int32_t n) {
    const double ratio = static_cast<double>(source) / n;
    std::vector<Span> out(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const double lo = i * ratio, hi = (i + 1) * ratio;
        Span& s = out[static_cast<size_t>(i)];
        s.first = static_cast<int32_t>(std::floor(lo));
        // The test against source matters when rounding leaves hi just above the last pixel;
        // without it the callers would read past the row.
        for (int32_t j = s.first; j < source && j < hi; ++j) {
            // The overlap of the cell with pixel j. From 3 pixels to 2 the ratio is 1.5: cell 0
            // takes 1 / 1.5 of pixel 0 and 0.5 / 1.5 of pixel 1.
            const double w = std::min<double>(hi, j + 1) - std::max<double>(lo, j);
            s.weights.push_back(static_cast<float>(w / ratio));
        }
    }
    return out;
}

}  // namespace

LayerImage scaleLayerImage(const LayerImage& image, float s) {
    LayerImage out;
    // Written as a negation so that NaN is refused too; the result is then an image of 0 x 0.
    if (image.width <= 0 || image.height <= 0 || !(s > 0)) return out;
    // A very small scale would round to 0, which spans() cannot divide by.
    out.width = std::max(1, static_cast<int32_t>(std::lround(image.width * s)));
    out.height = std::max(1, static_cast<int32_t>(std::lround(image.height * s)));
    const std::vector<Span> across = spans(image.width, out.width);
    const std::vector<Span> down = spans(image.height, out.height);
    // Across first, into four float channels per pixel.
    std::vector<float> rows(static_cast<size_t>(out.width) * static_cast<size_t>(image.height) * 4);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint32_t* src = &image.pixels[static_cast<size_t>(y) * image.width];
        for (int32_t x = 0; x < out.width; ++x) {
            const Span& sp = across[static_cast<size_t>(x)];
            float acc[4] = {0, 0, 0, 0};
            // Averaging premultiplied values lets clear pixels lower the alpha without tinting the
            // colour.
            for (size_t k = 0; k < sp.weights.size(); ++k) {
                const uint32_t p = src[sp.first + static_cast<int32_t>(k)];
                for (int c = 0; c < 4; ++c) {
                    acc[c] += sp.weights[k] * static_cast<float>((p >> (8 * c)) & 0xFF);
                }
            }
            float* dst = &rows[(static_cast<size_t>(y) * out.width + x) * 4];
            std::memcpy(dst, acc, sizeof acc);
        }
    }
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    for (int32_t y = 0; y < out.height; ++y) {
        const Span& sp = down[static_cast<size_t>(y)];
        for (int32_t x = 0; x < out.width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < sp.weights.size(); ++k) {
                const float* p =
                    &rows[(static_cast<size_t>(sp.first + static_cast<int32_t>(k)) * out.width +
                           x) *
                          4];
                for (int c = 0; c < 4; ++c) acc[c] += sp.weights[k] * p[c];
            }
            // Rounding waits until both passes are done, so the first pass loses nothing to whole
            // numbers.
            uint32_t v = 0;
            for (int c = 0; c < 4; ++c) {
                v |= static_cast<uint32_t>(std::lround(std::clamp(acc[c], 0.0f, 255.0f)))
                     << (8 * c);
            }
            out.pixels[static_cast<size_t>(y) * out.width + x] = v;
        }
    }
    return out;
}

// ---- sprites ----------------------------------------------------------------------------------

float LayerSprite::xAt(double wall) const {
    if (!motion) return x;
    // A clock reading before the start holds the sprite at startX instead of running the motion
    // backwards.
    const double elapsed = std::max(0.0, wall - motion->wallStart);
    // From the end on, endX is returned exactly, not the line's own value. Before that, startX 800
    // and slope -100 put the sprite at 550 after 2.5 seconds.
    if (!(elapsed < motion->seconds)) return motion->endX;
    return static_cast<float>(motion->startX + motion->slope * elapsed);
}

bool LayerSprite::movingAt(double wall) const {
    // Also true before wallStart, where the difference is negative, so a motion about to begin
    // keeps the frames coming.
    return motion && wall - motion->wallStart < motion->seconds;
}

// ---- the scene ----------------------------------------------------------------------------------

void DanmakuLayerScene::resize(int32_t width, int32_t height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // The recorded boxes belong to the old frame size; the full redraw makes them needless.
    drawn_.clear();
    erased_.clear();
    whole_ = true;
}

// Leaves a box to erase only if the last composition drew the sprite; one not yet drawn or off the
// frame has no entry. Stopping at the first match is enough, since raise keeps each sprite in the
// list once.
void DanmakuLayerScene::forget(const LayerSprite* sprite) {
    for (size_t i = 0; i < drawn_.size(); ++i) {
        if (drawn_[i].sprite != sprite) continue;
        erased_.push_back(drawn_[i].box);
        drawn_.erase(drawn_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

void DanmakuLayerScene::raise(LayerSprite* sprite) {
    // Taking it out first keeps the pointer single and drops its drawn record, so the next
    // composition treats it as new and paints it in its new order.
    remove(sprite);
    shown_.push_back(sprite);
}

void DanmakuLayerScene::remove(const LayerSprite* sprite) {
    // Its place is drawn again: what lies under it shows, and a new sprite
    // made where it was is never taken for it.
    forget(sprite);
    std::erase(shown_, sprite);
}

void DanmakuLayerScene::clear() {
    // The boxes are kept so that the next composition wipes what these sprites left in the frame.
    for (const Drawn& d : drawn_) erased_.push_back(d.box);
    drawn_.clear();
    shown_.clear();
}

bool DanmakuLayerScene::moving(double wall) const {
    return std::any_of(shown_.begin(), shown_.end(),
                       [wall](const LayerSprite* s) { return s->movingAt(wall); });
}

namespace {

bool intersects(const PixelBox& a, const PixelBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

PixelBox intersection(const PixelBox& a, const PixelBox& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

}  // namespace

PixelBox DanmakuLayerScene::compose(double wall, uint32_t* frame) {
    const auto stride = static_cast<size_t>(width_);
    const PixelBox whole{0, 0, width_, height_};

    // Where each sprite is now, in whole pixels on the frame (empty when off it).
    struct Place {
        const LayerSprite* sprite;
        int32_t x0, y0;  // its image's top-left
        PixelBox box;
    };
    std::vector<Place> places;
    places.reserve(shown_.size());
    for (const LayerSprite* s : shown_) {
        const LayerImage& img = s->shown();
        const float fx = s->xAt(wall);
        // A sprite off the frame still gets a place, with an empty box: if it was drawn last time,
        // the difference below erases its old position.
        Place p{s, 0, 0, {}};
        // Converting NaN or infinity to an integer is undefined, so such positions count as off
        // the frame.
        if (std::isfinite(fx) && std::isfinite(s->y)) {
            // Far off the frame (a huge offset) is simply not on it.
            const double left = std::round(static_cast<double>(fx));
            const double top = std::round(static_cast<double>(s->y));
            // Compared as doubles before the casts, so a huge offset never reaches an int32_t.
            if (left < width_ && top < height_ && left + img.width > 0 && top + img.height > 0) {
                p.x0 = static_cast<int32_t>(left);
                p.y0 = static_cast<int32_t>(top);
                p.box = intersection({p.x0, p.y0, p.x0 + img.width, p.y0 + img.height}, whole);
            }
        }
        places.push_back(p);
    }

    // What to draw again: the whole frame, or where sprites moved, came or went.
    std::vector<PixelBox> dirty;
    if (whole_) {
        dirty.push_back(whole);
        whole_ = false;
        erased_.clear();
    } else {
        dirty = std::move(erased_);
        // The list was moved from, and its content is unspecified until it is cleared.
        erased_.clear();
        for (const Place& p : places) {
            // Sprites are matched by address; no match means one that was not on the last frame.
            auto last = std::find_if(drawn_.begin(), drawn_.end(),
                                     [&p](const Drawn& d) { return d.sprite == p.sprite; });
            if (last == drawn_.end()) {
                dirty.push_back(p.box);
            } else if (!(last->box == p.box)) {
                // Overlapping places are joined so that the shared part is drawn once: an image
                // 100 wide moving 2 pixels redraws 102 columns. Places apart stay separate,
                // sparing the gap between them.
                if (intersects(last->box, p.box)) {
                    dirty.push_back(unite(last->box, p.box));
                } else {
                    dirty.push_back(last->box);
                    dirty.push_back(p.box);
                }
            }
        }
    }
    drawn_.clear();
    for (const Place& p : places) {
        // Only visible sprites are recorded, so one that returns to the frame counts as new.
        if (!emptyBox(p.box)) drawn_.push_back({p.sprite, p.box});
    }

    PixelBox changed;
    for (const PixelBox& r0 : dirty) {
        const PixelBox r = intersection(r0, whole);
        if (emptyBox(r)) continue;
        // The result bounds all parts, so it can include pixels between them that did not change.
        changed = unite(changed, r);
        // Cleared before drawing, or translucent edges would blend over their own earlier copy and
        // grow darker frame by frame.
        for (int32_t y = r.top; y < r.bottom; ++y) {
            std::memset(frame + static_cast<size_t>(y) * stride + static_cast<size_t>(r.left), 0,
                        static_cast<size_t>(r.right - r.left) * sizeof(uint32_t));
        }
        // Every sprite over this part, bottom first, only inside it. The
        // first lands on clear pixels, where blending is copying.
        bool first = true;
        // Each part is rebuilt from every sprite that meets it, so parts that overlap come out the
        // same whichever is done last.
        for (const Place& p : places) {
            if (emptyBox(p.box) || !intersects(p.box, r)) continue;
            const PixelBox part = intersection(p.box, r);
            const LayerImage& img = p.sprite->shown();
            const auto n = static_cast<size_t>(part.right - part.left);
            for (int32_t y = part.top; y < part.bottom; ++y) {
                const uint32_t* src =
                    &img.pixels[static_cast<size_t>(y - p.y0) * static_cast<size_t>(img.width) +
                                static_cast<size_t>(part.left - p.x0)];
                uint32_t* dst =
                    frame + static_cast<size_t>(y) * stride + static_cast<size_t>(part.left);
                if (first) {
                    // Copied whole, zeros included, which is right only because the part was just
                    // cleared.
                    std::memcpy(dst, src, n * sizeof(uint32_t));
                    continue;
                }
                for (size_t x = 0; x < n; ++x) {
                    // A zero pixel leaves the destination as it is, so the empty areas around
                    // glyphs cost no blending.
                    if (src[x] != 0) dst[x] = over(src[x], dst[x]);
                }
            }
            first = false;
        }
    }
    return changed;
}

}  // namespace qv::player
