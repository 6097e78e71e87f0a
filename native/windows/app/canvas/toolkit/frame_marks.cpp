#include "native/windows/app/canvas/toolkit/frame_marks.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "native/windows/app/canvas/toolkit/path_builder.h"

namespace qv::canvas {

namespace {

// Lengths are compared to a 64th of a pixel; the same drawing moved by whole
// pixels lands on the same 64ths, and any that does not only costs a repaint.
int64_t quantized(float v) {
    const double scaled = std::clamp(static_cast<double>(v) * 64.0, -1e15, 1e15);
    return std::isnan(scaled) ? 0 : std::llround(scaled);
}

// FNV-1a over what decides a drawing's pixels.
class Digest {
  public:
    explicit Digest(int kind) { add(static_cast<uint64_t>(kind)); }

    Digest& add(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            hash_ ^= (v >> (8 * i)) & 0xff;
            hash_ *= 0x100000001b3ull;
        }
        return *this;
    }
    Digest& length(float v) { return add(static_cast<uint64_t>(quantized(v))); }
    // A point or rect relative to the drawing's box.
    Digest& at(float x, float y, const Rect& box) { return length(x - box.x).length(y - box.y); }
    Digest& rect(const Rect& r, const Rect& box) {
        return at(r.x, r.y, box).length(r.width).length(r.height);
    }
    Digest& text(std::string_view s) {
        add(s.size());
        for (char c : s) add(static_cast<unsigned char>(c));
        return *this;
    }
    Digest& brush(const PageBrush& b, const Rect& box) {
        add(static_cast<uint64_t>(b.kind));
        if (b.kind == PageBrush::Kind::Solid) return add(b.color);
        add(b.start).add(b.end).add(b.hasMiddle ? b.middle : 0).add(b.hasMiddle ? 1 : 0);
        add(b.stops.size());
        for (Color stop : b.stops) add(stop);
        add(b.mirrored ? 1 : 0);
        return add(static_cast<uint64_t>(b.mode)).rect(b.area, box);
    }
    uint64_t value() const { return hash_; }

  private:
    uint64_t hash_ = 0xcbf29ce484222325ull;
};

enum Kind { kFill = 1, kStroke, kClipped, kText, kGlyph, kIcon, kImage, kBlurred, kPath };

// The bounds of a path's points, control points included (a curve stays
// within them).
class BoundsSink final : public PathSink {
  public:
    void startFigure() override {}
    void closeFigure() override {}
    void addLine(float x1, float y1, float x2, float y2) override {
        add(x1, y1);
        add(x2, y2);
    }
    void addBezier(float x1, float y1, float cx1, float cy1, float cx2, float cy2, float x2,
                   float y2) override {
        add(x1, y1);
        add(cx1, cy1);
        add(cx2, cy2);
        add(x2, y2);
    }
    void addArc(float x, float y, float d, float, float) override {
        add(x, y);
        add(x + d, y + d);
    }
    void addRectangle(const Rect& r) override {
        add(r.x, r.y);
        add(r.x + r.width, r.y + r.height);
    }
    Rect bounds() const {
        if (left_ > right_) return Rect{};
        return Rect{left_, top_, right_ - left_, bottom_ - top_};
    }

  private:
    void add(float x, float y) {
        left_ = std::min(left_, x);
        top_ = std::min(top_, y);
        right_ = std::max(right_, x);
        bottom_ = std::max(bottom_, y);
    }
    float left_ = 1e30f, top_ = 1e30f, right_ = -1e30f, bottom_ = -1e30f;
};

Rect pathBounds(std::string_view data, float scale, float dx, float dy) {
    BoundsSink sink;
    PathBuilder(sink).addSvgPath(data, scale, dx, dy);
    return sink.bounds();
}

Rect grown(const Rect& r, float by) {
    return Rect{r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

bool empty(const Rect& r) { return r.width <= 0 || r.height <= 0; }

}  // namespace

Rect iconBounds(const std::vector<IconPart>& parts) {
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    auto add = [&](float x, float y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    };
    for (const IconPart& part : parts) {
        switch (part.kind) {
            case IconPart::Kind::Line:
                add(part.a.x, part.a.y);
                add(part.b.x, part.b.y);
                break;
            case IconPart::Kind::FilledPolygon:
                for (const PointF& pt : part.polygon) add(pt.x, pt.y);
                break;
            default:
                add(part.box.x, part.box.y);
                add(part.box.x + part.box.width, part.box.y + part.box.height);
                break;
        }
    }
    if (left > right) return Rect{};
    return Rect{left, top, right - left, bottom - top};
}

// ---- marking canvas ---------------------------------------------------------------------

void MarkingCanvas::fillRoundRect(const Rect& r, const PageBrush& brush, float radius) {
    marks.push_back(FrameMark{r, Digest(kFill).rect(r, r).brush(brush, r).length(radius).value(),
                              brush.kind == PageBrush::Kind::Solid && radius < 0.5f});
    if (keep) {
        keep->push_back([=](PageCanvas& c) { c.fillRoundRect(r, brush, radius); });
    } else if (draws) {
        inner_.fillRoundRect(r, brush, radius);
    }
}

void MarkingCanvas::strokeRoundRect(const Rect& figure, Color c, float radius, float pen) {
    // The pen is centred on the figure.
    const Rect bounds = grown(figure, pen / 2);
    marks.push_back(FrameMark{
        bounds, Digest(kStroke).rect(figure, bounds).add(c).length(radius).length(pen).value()});
    if (keep) {
        keep->push_back([=](PageCanvas& to) { to.strokeRoundRect(figure, c, radius, pen); });
    } else if (draws) {
        inner_.strokeRoundRect(figure, c, radius, pen);
    }
}

void MarkingCanvas::fillClipped(const Rect& r, const PageBrush& brush, float radius) {
    marks.push_back(
        FrameMark{r, Digest(kClipped).rect(r, r).brush(brush, r).length(radius).value()});
    if (keep) {
        keep->push_back([=](PageCanvas& c) { c.fillClipped(r, brush, radius); });
    } else if (draws) {
        inner_.fillClipped(r, brush, radius);
    }
}

void MarkingCanvas::drawText(const Rect& r, std::string_view text, const PageBrush& brush,
                             float size, int align, bool bold, bool wrap) {
    Digest d(kText);
    d.rect(r, r).text(text).brush(brush, r).length(size);
    d.add(static_cast<uint64_t>(align)).add(bold ? 1 : 0).add(wrap ? 1 : 0);
    marks.push_back(FrameMark{r, d.value()});
    if (keep) {
        keep->push_back([=, text = std::string(text)](PageCanvas& c) {
            c.drawText(r, text, brush, size, align, bold, wrap);
        });
    } else if (draws) {
        inner_.drawText(r, text, brush, size, align, bold, wrap);
    }
}

float MarkingCanvas::measureText(std::string_view text, float size, bool bold) {
    return inner_.measureText(text, size, bold);
}

float MarkingCanvas::measureWrapped(std::string_view text, float size, float width) {
    return inner_.measureWrapped(text, size, width);
}

void MarkingCanvas::drawGlyph(char16_t ch, const Rect& r, Color c, float size) {
    // Glyphs are not cut to their box: they may reach past it by their size.
    const Rect bounds = grown(r, size);
    marks.push_back(
        FrameMark{bounds, Digest(kGlyph).rect(r, bounds).add(ch).add(c).length(size).value()});
    if (keep) {
        keep->push_back([=](PageCanvas& to) { to.drawGlyph(ch, r, c, size); });
    } else if (draws) {
        inner_.drawGlyph(ch, r, c, size);
    }
}

void MarkingCanvas::drawIcon(const std::vector<IconPart>& parts, Color c, float pen) {
    const Rect bounds = grown(iconBounds(parts), pen / 2);
    Digest d(kIcon);
    d.add(c).length(pen).add(parts.size());
    for (const IconPart& part : parts) {
        d.add(static_cast<uint64_t>(part.kind));
        d.at(part.a.x, part.a.y, bounds).at(part.b.x, part.b.y, bounds).rect(part.box, bounds);
        d.length(part.startAngle).length(part.sweep).add(part.polygon.size());
        for (const PointF& pt : part.polygon) d.at(pt.x, pt.y, bounds);
    }
    marks.push_back(FrameMark{bounds, d.value()});
    if (keep) {
        keep->push_back([=](PageCanvas& to) { to.drawIcon(parts, c, pen); });
    } else if (draws) {
        inner_.drawIcon(parts, c, pen);
    }
}

std::optional<PageImage> MarkingCanvas::image(std::string_view address) {
    return inner_.image(address);
}

void MarkingCanvas::drawImage(const PageImage& image, const Rect& clip, float radius,
                              const Rect& dest) {
    Digest d(kImage);
    d.add(reinterpret_cast<uintptr_t>(image.handle)).length(image.width).length(image.height);
    d.rect(clip, clip).rect(dest, clip).length(radius);
    marks.push_back(FrameMark{clip, d.value()});
    if (keep) {
        keep->push_back([=](PageCanvas& c) { c.drawImage(image, clip, radius, dest); });
    } else if (draws) {
        inner_.drawImage(image, clip, radius, dest);
    }
}

void MarkingCanvas::drawBlurredImage(const PageImage& image, std::string_view address,
                                     const Rect& clip, float radius, const Rect& dest) {
    Digest d(kBlurred);
    d.add(reinterpret_cast<uintptr_t>(image.handle)).text(address);
    d.rect(clip, clip).rect(dest, clip).length(radius);
    marks.push_back(FrameMark{clip, d.value()});
    if (keep) {
        keep->push_back([=, address = std::string(address)](PageCanvas& c) {
            c.drawBlurredImage(image, address, clip, radius, dest);
        });
    } else if (draws) {
        inner_.drawBlurredImage(image, address, clip, radius, dest);
    }
}

void MarkingCanvas::fillPath(std::string_view data, float scale, float dx, float dy,
                             const PageBrush& brush) {
    const Rect bounds = pathBounds(data, scale, dx, dy);
    Digest d(kPath);
    d.text(data).length(scale).at(dx, dy, bounds).brush(brush, bounds);
    marks.push_back(FrameMark{bounds, d.value()});
    if (keep) {
        keep->push_back([=, data = std::string(data)](PageCanvas& c) {
            c.fillPath(data, scale, dx, dy, brush);
        });
    } else if (draws) {
        inner_.fillPath(data, scale, dx, dy, brush);
    }
}

void MarkingCanvas::strokePath(std::string_view data, float scale, float dx, float dy, Color c,
                               float pen) {
    const Rect bounds = grown(pathBounds(data, scale, dx, dy), pen / 2);
    Digest d(kPath + 1);
    d.text(data).length(scale).at(dx, dy, bounds).add(c).length(pen);
    marks.push_back(FrameMark{bounds, d.value()});
    if (keep) {
        keep->push_back([=, data = std::string(data)](PageCanvas& to) {
            to.strokePath(data, scale, dx, dy, c, pen);
        });
    } else if (draws) {
        inner_.strokePath(data, scale, dx, dy, c, pen);
    }
}

// ---- comparing frames ----------------------------------------------------------------------

std::vector<PixelRect> changedBoxes(const std::vector<FrameMark>& before,
                                    const std::vector<FrameMark>& after, const PixelRect& kept,
                                    int32_t shift) {
    const Rect area{static_cast<float>(kept.left), static_cast<float>(kept.top),
                    static_cast<float>(kept.right - kept.left),
                    static_cast<float>(kept.bottom - kept.top)};
    // A drawing by where it lies (in the new frame's place) and how it looks:
    // how many more the new frame has than the old, and the box it touches.
    using Key = std::tuple<int64_t, int64_t, int64_t, int64_t, uint64_t>;
    std::map<Key, std::pair<int, Rect>> drawings;
    auto count = [&](const FrameMark& m, float moveUp, int n) {
        Rect b{m.bounds.x, m.bounds.y - moveUp, m.bounds.width, m.bounds.height};
        // Edge pixels (anti-aliased, or cut by a fraction) lie inside the
        // bounds' whole pixels, which the boxes are rounded out to.
        const Rect touched = overlap(b, area);
        if (empty(touched)) return;
        if (m.plainFill) b = overlap(b, area);
        auto& entry = drawings[Key{quantized(b.x), quantized(b.y), quantized(b.width),
                                   quantized(b.height), m.look}];
        entry.first += n;
        entry.second = touched;
    };
    for (const FrameMark& m : before) count(m, static_cast<float>(shift), -1);
    for (const FrameMark& m : after) count(m, 0, 1);

    std::vector<PixelRect> boxes;
    for (const auto& [key, entry] : drawings) {
        if (entry.first == 0) continue;
        const Rect& r = entry.second;
        boxes.push_back(
            PixelRect{std::max(kept.left, static_cast<int32_t>(std::floor(r.x))),
                      std::max(kept.top, static_cast<int32_t>(std::floor(r.y))),
                      std::min(kept.right, static_cast<int32_t>(std::ceil(r.x + r.width))),
                      std::min(kept.bottom, static_cast<int32_t>(std::ceil(r.y + r.height)))});
    }
    return boxes;
}

}  // namespace qv::canvas
