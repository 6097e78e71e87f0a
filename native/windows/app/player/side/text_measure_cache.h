// Text measurements kept between paints. Under Wine a GDI+ measurement costs
// about as much as drawing the text, and the side panel measures every label
// and comment on each paint (a hover repaints it all); the fonts never change
// while the program runs, so a text's size at a font size is asked once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "native/windows/app/canvas/toolkit/page_canvas.h"

namespace qv::player {

class TextMeasureCache {
  public:
    // More entries than this and the cache starts again.
    static constexpr size_t kLimit = 2048;
    // Longer texts are measured each time: keys stay small.
    static constexpr size_t kLongestText = 4096;

    float text(canvas::PageCanvas& c, std::string_view text, float size, bool bold);
    float wrapped(canvas::PageCanvas& c, std::string_view text, float size, float width);
    size_t size() const { return values_.size(); }

  private:
    std::unordered_map<std::string, float> values_;
};

// A canvas that draws through another and measures through the cache.
class CachedMeasureCanvas final : public canvas::PageCanvas {
  public:
    CachedMeasureCanvas(canvas::PageCanvas& inner, TextMeasureCache& cache)
        : inner_(inner), cache_(cache) {}

    float measureText(std::string_view text, float size, bool bold) override {
        return cache_.text(inner_, text, size, bold);
    }
    float measureWrapped(std::string_view text, float size, float width) override {
        return cache_.wrapped(inner_, text, size, width);
    }

    void fillRoundRect(const canvas::Rect& r, const canvas::PageBrush& brush,
                       float radius) override {
        inner_.fillRoundRect(r, brush, radius);
    }
    void strokeRoundRect(const canvas::Rect& figure, canvas::Color c, float radius,
                         float pen) override {
        inner_.strokeRoundRect(figure, c, radius, pen);
    }
    void fillClipped(const canvas::Rect& r, const canvas::PageBrush& brush, float radius) override {
        inner_.fillClipped(r, brush, radius);
    }
    void drawText(const canvas::Rect& r, std::string_view text, const canvas::PageBrush& brush,
                  float size, int align, bool bold, bool wrap) override {
        inner_.drawText(r, text, brush, size, align, bold, wrap);
    }
    void drawGlyph(char16_t ch, const canvas::Rect& r, canvas::Color c, float size) override {
        inner_.drawGlyph(ch, r, c, size);
    }
    void drawIcon(const std::vector<canvas::IconPart>& parts, canvas::Color c, float pen) override {
        inner_.drawIcon(parts, c, pen);
    }
    std::optional<canvas::PageImage> image(std::string_view address) override {
        return inner_.image(address);
    }
    bool imageFailed(std::string_view address) override { return inner_.imageFailed(address); }
    void drawImage(const canvas::PageImage& image, const canvas::Rect& clip, float radius,
                   const canvas::Rect& dest) override {
        inner_.drawImage(image, clip, radius, dest);
    }
    void fillPath(std::string_view data, float scale, float dx, float dy,
                  const canvas::PageBrush& brush) override {
        inner_.fillPath(data, scale, dx, dy, brush);
    }
    void strokePath(std::string_view data, float scale, float dx, float dy, canvas::Color c,
                    float pen) override {
        inner_.strokePath(data, scale, dx, dy, c, pen);
    }
    canvas::Rect clipBounds() override { return inner_.clipBounds(); }
    bool clipEmpty() override { return inner_.clipEmpty(); }

  private:
    canvas::PageCanvas& inner_;
    TextMeasureCache& cache_;
};

}  // namespace qv::player
