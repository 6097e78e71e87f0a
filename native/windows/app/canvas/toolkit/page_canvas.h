// The surface the page painter draws through. The page layout, hit regions
// and widgets are plain C++ over this interface; GdiPageCanvas
// (gdi_page_canvas_win.h) turns the calls into GDI+, RecordingCanvas
// (recording_canvas.h) keeps them for tests. Rectangles are window pixels.
//
// The painter has already applied the page rules (empty texts, tiny rects,
// the smallest text size, figure insets) before a call reaches the canvas, so
// a backend only draws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/windows/app/canvas/toolkit/geometry.h"

namespace qv::canvas {

enum class GradientMode : int32_t {
    Horizontal = 0,
    Vertical = 1,
    ForwardDiagonal = 2,
    BackwardDiagonal = 3,
};

// A solid colour, or a linear gradient over `area` (wrap mode tile), with an
// optional third stop half-way.
struct PageBrush {
    enum class Kind { Solid, Linear };
    Kind kind = Kind::Solid;
    Color color = 0;  // solid
    Color start = 0;  // linear, 0xAABBGGRR
    Color end = 0;
    Color middle = 0;  // linear, only with hasMiddle
    bool hasMiddle = false;
    Rect area;
    GradientMode mode = GradientMode::Horizontal;
    // Linear: more than three colours at even places; replaces the three above.
    std::vector<Color> stops;
    // Linear: mirrored instead of repeated past the area.
    bool mirrored = false;

    static PageBrush solid(Color c) {
        PageBrush b;
        b.color = c;
        return b;
    }
    static PageBrush linear(const Rect& area, Color start, Color end, GradientMode mode) {
        PageBrush b;
        b.kind = Kind::Linear;
        b.start = start;
        b.end = end;
        b.area = area;
        b.mode = mode;
        return b;
    }
    static PageBrush linear(const Rect& area, Color start, Color middle, Color end,
                            GradientMode mode) {
        PageBrush b = linear(area, start, end, mode);
        b.middle = middle;
        b.hasMiddle = true;
        return b;
    }
    bool operator==(const PageBrush&) const = default;
};

struct PointF {
    float x = 0, y = 0;
    bool operator==(const PointF&) const = default;
};

// One stroke or fill of a line icon, in window pixels.
struct IconPart {
    enum class Kind { Line, Ellipse, Rectangle, Arc, FilledPolygon, FilledRectangle };
    Kind kind = Kind::Line;
    PointF a, b;                  // Line: from a to b
    Rect box;                     // Ellipse, Rectangle, Arc, FilledRectangle
    float startAngle = 0;         // Arc, degrees
    float sweep = 0;              // Arc, degrees
    std::vector<PointF> polygon;  // FilledPolygon (alternate fill mode)
};

// A decoded picture the canvas can draw; handle belongs to the image cache
// and is valid for the current paint only.
struct PageImage {
    const void* handle = nullptr;
    float width = 0;
    float height = 0;
};

// The blurred copy's width, and the height of a copy `width` pixels wide of
// a picture of that size: the aspect kept, rounded, at least 2 and at most
// kBlurredTallest times the width. The bound keeps a freak picture (1 x 10000)
// from asking for a gigabyte; taller ones are squeezed, which a blur hides.
inline constexpr int32_t kBlurredWidth = 160;
inline constexpr int32_t kBlurredTallest = 4;
int32_t blurredHeight(int32_t width, float imageWidth, float imageHeight);

// What drawPoster(address, clip, radius) will draw (clip as drawPoster
// clamps it).
struct ExpectedImage {
    std::string address;
    Rect clip;
    float radius = 0;
    bool operator==(const ExpectedImage&) const = default;
};

class PageCanvas {
  public:
    virtual ~PageCanvas() = default;

    // Fills the rounded-rectangle figure (PathBuilder::addRoundRect) of r.
    virtual void fillRoundRect(const Rect& r, const PageBrush& brush, float radius) = 0;
    // Strokes the rounded-rectangle figure of `figure` with a centred pen.
    virtual void strokeRoundRect(const Rect& figure, Color c, float radius, float pen) = 0;
    // Saves the state, clips to the current clip and the rounded figure of r,
    // fills the whole of r, restores the state.
    virtual void fillClipped(const Rect& r, const PageBrush& brush, float radius) = 0;

    // One text in the layout box r; align 0 near, 1 centre, 2 far. A wrapped
    // text starts at the top, an unwrapped one is centred vertically; both
    // are trimmed with an ellipsis.
    virtual void drawText(const Rect& r, std::string_view text, const PageBrush& brush, float size,
                          int align, bool bold, bool wrap) = 0;
    virtual float measureText(std::string_view text, float size, bool bold) = 0;
    virtual float measureWrapped(std::string_view text, float size, float width) = 0;
    // One UTF-16 unit of the symbol font, centred in r.
    virtual void drawGlyph(char16_t ch, const Rect& r, Color c, float size) = 0;

    // A line icon: round joins and caps, pen width in pixels.
    virtual void drawIcon(const std::vector<IconPart>& parts, Color c, float pen) = 0;

    // The picture at address once the image cache has it; nothing while not.
    virtual std::optional<PageImage> image(std::string_view address) = 0;
    // True when the picture at address will never come (its download or
    // decoding failed): a painter stops waiting for it.
    virtual bool imageFailed(std::string_view /*address*/) { return false; }
    // Draws the picture into dest (bicubic), clipped to the current clip and
    // the rounded figure of clip; the state is restored afterwards.
    virtual void drawImage(const PageImage& image, const Rect& clip, float radius,
                           const Rect& dest) = 0;
    // The drawing drawPoster(address, clip, radius) would make is off screen
    // for a while (a carousel slide that moved on): the backend may let its
    // scaled copy go and make it again when it is next drawn. Starts no
    // download; other drawings of the same picture keep theirs.
    virtual void restImage(std::string_view /*address*/, const Rect& /*clip*/, float /*radius*/) {}
    // The drawings drawPoster would make at the page's next planned change (a
    // carousel's next view), replacing the ones named before; empty: none.
    // The backend may make them ahead, off the UI thread, when it is told the
    // change is near. Draws nothing and starts no download.
    virtual void expectImages(std::vector<ExpectedImage> /*next*/) {}

    // A soft copy of the picture (scaled down to 20 px wide, then up to
    // kBlurredWidth, edges mirrored), made once per address and kept by the
    // backend, drawn into dest clipped to the current clip and the rounded
    // figure of clip. Its height is blurredHeight(kBlurredWidth, ...). A
    // canvas that cannot blur draws nothing, which leaves the card plain.
    virtual void drawBlurredImage(const PageImage& /*image*/, std::string_view /*address*/,
                                  const Rect& /*clip*/, float /*radius*/, const Rect& /*dest*/) {}

    // Path data (PathBuilder::addSvgPath) placed at scale and offset, filled
    // or stroked with round caps and joins. A canvas without paths draws nothing.
    virtual void fillPath(std::string_view /*data*/, float /*scale*/, float /*dx*/, float /*dy*/,
                          const PageBrush& /*brush*/) {}
    virtual void strokePath(std::string_view /*data*/, float /*scale*/, float /*dx*/, float /*dy*/,
                            Color /*c*/, float /*pen*/) {}

    // The visible clip bounds; an empty clip reads as clipEmpty().
    virtual Rect clipBounds() = 0;
    virtual bool clipEmpty() = 0;

    // The name of what the following calls draw until it is named again
    // (empty: nothing named). Only the recording canvas keeps it, so that a
    // test finds a drawing by what it is rather than by its radius or colour.
    virtual void nameDrawing(std::string_view /*name*/) {}
};

}  // namespace qv::canvas
