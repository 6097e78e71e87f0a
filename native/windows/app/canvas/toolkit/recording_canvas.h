// A PageCanvas that draws nothing and keeps every call, for tests of the
// page layout, widgets and hit regions without a screen. Text is measured by
// a fixed rule: half the size per ASCII character, the whole size per other
// character, so widths are the same on every machine.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/canvas_clip.h"
#include "native/windows/app/canvas/toolkit/page_canvas.h"

namespace qv::canvas {

struct DrawOp {
    enum class Kind {
        FillRoundRect,
        StrokeRoundRect,
        FillClipped,
        Text,
        Glyph,
        Icon,
        Image,
        BlurredImage,
        FillPath,
        StrokePath,
    };
    Kind kind = Kind::FillRoundRect;
    Rect rect;        // the fill, the stroke figure, the layout box, the glyph box; images: dest
    PageBrush brush;  // fills and text
    Color color = 0;  // strokes, glyphs, icons
    float radius = 0;
    float pen = 0;
    std::string text;
    float size = 0;
    int align = 0;
    bool bold = false;
    bool wrap = false;
    char16_t glyph = 0;
    std::vector<IconPart> icon;
    Rect clip;          // images: the rounded clip
    std::string image;  // images: the address
    std::string path;   // paths: the data; rect.x, rect.y the offset, size the scale
    std::string name;   // what the painter named the drawing (empty: unnamed)
};

class RecordingCanvas : public PageCanvas {
  public:
    std::vector<DrawOp> ops;
    // The canvas clip; an empty clip when clipIsEmpty is set.
    Rect clip{0, 0, 100000, 100000};
    bool clipIsEmpty = false;
    // Pictures the image cache "has", by address: width and height.
    std::map<std::string, PageImage> images;
    // Addresses whose pictures failed for good.
    std::set<std::string> failedImages;
    // The addresses of restImage's calls, in order.
    std::vector<std::string> rested;
    // What the last expectImages named.
    std::vector<ExpectedImage> expected;
    // Width of a wide (CJK) character in ems as measureText reports it; a
    // test raises it to stand for a font wider than the usual one.
    float wideCharWidth = 1.0f;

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
    bool imageFailed(std::string_view address) override {
        return failedImages.count(std::string(address)) != 0;
    }
    void drawImage(const PageImage& image, const Rect& clip, float radius,
                   const Rect& dest) override;
    void drawBlurredImage(const PageImage& image, std::string_view address, const Rect& clip,
                          float radius, const Rect& dest) override;
    void restImage(std::string_view address, const Rect&, float) override {
        rested.emplace_back(address);
    }
    void expectImages(std::vector<ExpectedImage> next) override { expected = std::move(next); }
    void fillPath(std::string_view data, float scale, float dx, float dy,
                  const PageBrush& brush) override;
    void strokePath(std::string_view data, float scale, float dx, float dy, Color c,
                    float pen) override;
    Rect clipBounds() override { return clip; }
    bool clipEmpty() override { return clipIsEmpty; }
    void nameDrawing(std::string_view name) override { name_ = std::string(name); }

    // The text operations, in order.
    std::vector<const DrawOp*> texts() const;
    // The first text operation with exactly this text; null when none.
    const DrawOp* findText(std::string_view text) const;
    // All operations of one kind.
    std::vector<const DrawOp*> ofKind(DrawOp::Kind kind) const;
    // The operations of one named drawing, in order; of one kind when given.
    std::vector<const DrawOp*> named(std::string_view name) const;
    std::vector<const DrawOp*> named(std::string_view name, DrawOp::Kind kind) const;
    // The same rule as measureText, for expectations.
    static float textWidth(std::string_view text, float size, float wideCharWidth = 1.0f);

  private:
    void record(DrawOp op);
    std::string name_;
};

// The clip on a recording canvas as the windows set it: each level cut to
// the canvas's clip in force.
class RecordingClip final : public CanvasClip {
  public:
    explicit RecordingClip(RecordingCanvas& c) : canvas_(c) {}
    void clipTo(const Rect& r) override {
        saved_.push_back(canvas_.clip);
        canvas_.clip = overlap(canvas_.clip, r);
        set.push_back(canvas_.clip);
    }
    void restore() override {
        if (saved_.empty()) return;
        canvas_.clip = saved_.back();
        saved_.pop_back();
    }
    std::vector<Rect> set;  // every clip set, in order

  private:
    RecordingCanvas& canvas_;
    std::vector<Rect> saved_;
};

}  // namespace qv::canvas
