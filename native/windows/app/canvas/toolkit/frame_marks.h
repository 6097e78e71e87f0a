// What a frame drew, one mark per drawing (where it can put pixels, and a
// digest of how it looks there), so that two frames can be compared: a wheel
// step moves the last frame's pixels with the page and paints anew only
// where the moved frame and the new one differ.
//
//   FrameMark, MarkingCanvas   marks of the drawings that go through a canvas
//   changedBoxes               where two frames differ, one moved by a step
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "native/windows/app/canvas/toolkit/hit_regions.h"
#include "native/windows/app/canvas/toolkit/page_canvas.h"

namespace qv::canvas {

// One drawing: the box it can touch (the canvas's own bounds for it, as it
// decides what is out of view) and a digest of everything else that decides
// its pixels, taken relative to that box, so that the same drawing moved
// has the same digest.
struct FrameMark {
    Rect bounds;
    uint64_t look = 0;
    // A plain rectangle of one colour: its pixels depend only on which lie
    // inside it, so two of them match wherever they agree (the window's
    // background, larger than the page, matches itself after a step).
    bool plainFill = false;
};

// The bounds of a line icon's strokes, without their pen.
Rect iconBounds(const std::vector<IconPart>& parts);

// A drawing kept to be drawn later on a canvas.
using KeptDrawing = std::function<void(PageCanvas&)>;

// A canvas that marks every drawing asked of it and passes it on to another
// canvas, or only marks it (draws false), or keeps it to be drawn later
// (keep set): a frame laid out to be compared before it is drawn. Measures,
// pictures and the clip always come from the other canvas. A kept picture's
// handle is valid until the image cache next changes (on the UI thread).
class MarkingCanvas final : public PageCanvas {
  public:
    explicit MarkingCanvas(PageCanvas& inner) : inner_(inner) {}

    bool draws = true;
    std::vector<KeptDrawing>* keep = nullptr;
    std::vector<FrameMark> marks;

    void fillRoundRect(const Rect& r, const PageBrush& brush, float radius) override;
    void strokeRoundRect(const Rect& figure, Color c, float radius, float pen) override;
    void fillClipped(const Rect& r, const PageBrush& brush, float radius) override;
    void drawText(const Rect& r, std::string_view text, const PageBrush& brush, float size,
                  int align, bool bold, bool wrap) override;
    float measureText(std::string_view text, float size, bool bold) override;
    float measureWrapped(std::string_view text, float size, float width) override;
    void drawGlyph(char16_t ch, const Rect& r, Color c, float size) override;
    void drawIcon(const std::vector<IconPart>& parts, Color c, float pen) override;
    std::optional<PageImage> image(std::string_view address) override;
    void drawImage(const PageImage& image, const Rect& clip, float radius,
                   const Rect& dest) override;
    void drawBlurredImage(const PageImage& image, std::string_view address, const Rect& clip,
                          float radius, const Rect& dest) override;
    // Draws nothing, so it marks nothing; it always reaches the other canvas.
    void restImage(std::string_view address, const Rect& clip, float radius) override {
        inner_.restImage(address, clip, radius);
    }
    void expectImages(std::vector<ExpectedImage> next) override {
        inner_.expectImages(std::move(next));
    }
    void fillPath(std::string_view data, float scale, float dx, float dy,
                  const PageBrush& brush) override;
    void strokePath(std::string_view data, float scale, float dx, float dy, Color c,
                    float pen) override;
    Rect clipBounds() override { return inner_.clipBounds(); }
    bool clipEmpty() override { return inner_.clipEmpty(); }

  private:
    PageCanvas& inner_;
};

// Where the frame `after` differs from `before` moved up by shift pixels
// (down for a negative shift), within kept: the pixels of the content that
// the step moves instead of painting. A drawing of either frame that the
// other has not, at the same place and with the same look, makes its bounds
// within kept, rounded out to whole pixels, a box. The boxes may overlap.
std::vector<PixelRect> changedBoxes(const std::vector<FrameMark>& before,
                                    const std::vector<FrameMark>& after, const PixelRect& kept,
                                    int32_t shift);

}  // namespace qv::canvas
