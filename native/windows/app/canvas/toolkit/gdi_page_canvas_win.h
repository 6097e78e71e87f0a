// The page canvas of the main window over GDI+, storing a failed call's
// status in the GdiCanvas's lastStatus. Text uses uiFontFamily(), glyphs
// symbolFontFamily().
//
// What keeps a frame fast (under Wine most of all):
//   - fonts, string formats, the solid brush and the pens are kept between
//     paints, as one of the set's graphics objects;
//   - a picture is scaled once per way it is drawn, into a premultiplied
//     copy with the rounded corners baked in that its GdiPicture keeps
//     (image_cache_win.h), and then drawn 1:1; a backdrop likewise, from its
//     blurred bitmap (backdrop_cache.h), kept here for the card's size; a
//     gradient fill or a translucent outline likewise, kept here for its
//     size and its place within a pixel (a scroll by whole pixels finds it
//     again);
//   - with a target DC, what is drawn 1:1 is blended there by GDI, far
//     faster than GDI+ under Wine, and only within the visible clip;
//   - an operation wholly outside the visible clip is not drawn at all (the
//     painter still registers its regions); the visible clip is read once
//     and again only after setWorldClip.
//
// Shut-down: the kept objects are graphics objects of the set
// (base_objects.h), destroyed when the GDI+ session ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/canvas/toolkit/hit_regions.h"
#include "native/windows/app/canvas/toolkit/page_canvas.h"
#include "native/windows/app/shell/base/image_cache_win.h"

namespace qv::canvas {

// ---- canvas ------------------------------------------------------------------------

// What a kept copy holds: a gradient filling a figure, a gradient cut to
// it, or a translucent outline of it.
enum class KeptShape { Fill, Clipped, Outline };

class GdiPageCanvas final : public PageCanvas {
  public:
    // Pictures by address; the program's image cache unless a test gives one.
    using ImageSource = std::function<GdiPicture*(std::string_view address)>;

    explicit GdiPageCanvas(GdiCanvas& canvas, ImageSource images = {});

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
    bool imageFailed(std::string_view address) override;
    void drawImage(const PageImage& image, const Rect& clip, float radius,
                   const Rect& dest) override;
    void drawBlurredImage(const PageImage& image, std::string_view address, const Rect& clip,
                          float radius, const Rect& dest) override;
    void restImage(std::string_view address, const Rect& clip, float radius) override;
    void expectImages(std::vector<ExpectedImage> next) override;
    void fillPath(std::string_view data, float scale, float dx, float dy,
                  const PageBrush& brush) override;
    void strokePath(std::string_view data, float scale, float dx, float dy, Color c,
                    float pen) override;
    // The painter's clip: the world clip when one is set, else the visible
    // clip bounds of the graphics.
    Rect clipBounds() override;
    bool clipEmpty() override;

    // The painter's clip in window pixels, apart from the part of the window
    // being repainted: the main window sets the client area, and the content
    // clip while the page is drawn, so that a repaint of a small box lays out
    // and places its fields exactly as a whole paint does.
    // Also tells the canvas that the graphics' clip changed: whoever changes
    // that clip between two operations calls setWorldClip afterwards.
    void setWorldClip(std::optional<Rect> clip) {
        worldClip_ = clip;
        visible_.reset();
    }
    const std::optional<Rect>& worldClip() const { return worldClip_; }

    // Draws only within these boxes (window pixels, not overlapping): the
    // repaint of several boxes apart in one pass, where the clip's bounds
    // would span them all. The graphics' clip is then a rectangle holding
    // them all. Empty: no such limit.
    void limitTo(std::vector<Rect> boxes) { boxes_ = std::move(boxes); }

    GdiCanvas& gdi() { return canvas_; }

    // The DC whose bitmap the graphics draws into (a DibSurface's, or the
    // DC the graphics was made on), when the canvas may also draw there
    // with GDI; null: GDI+ only. The graphics' clip must then be a
    // rectangle, and its transform none, or a move by -origin when the
    // DC's bitmap holds only a part of the window: its pixel (0, 0) is
    // the window's pixel origin.
    void setTargetDc(HDC dc, POINT origin = POINT{0, 0}) {
        targetDc_ = dc;
        targetOrigin_ = origin;
    }

  private:
    void note(Gdiplus::Status s) { canvas_.note(s); }
    Gdiplus::Graphics& g() { return *canvas_.graphics; }
    // True when nothing of bounds (grown by a pixel for edge pixels) can show.
    bool unseen(const Rect& bounds);
    // Calls draw(area) with the visible clip as the area; while limited to
    // boxes, once for each box that bounds touches, with the graphics clipped
    // to the box's visible part, which is then the area (once, unclipped,
    // when bounds lie inside one box).
    template <typename Draw>
    void drawIn(const Rect& bounds, Draw&& draw);
    void drawIconParts(const std::vector<IconPart>& parts, Color c, float pen);
    // The part within area of a copy scaled for drawing, placed at (x, y)
    // pixel for pixel; blended by GDI where the target DC allows.
    void drawOneToOne(Gdiplus::Bitmap& copy, int x, int y, const Rect& area);
    // The part (window pixels) of premultiplied rows, window row r's pixels
    // from column part.left at rowAt(r), through the staging DIB: blended
    // by GDI into the target DC when byGdi, else (or where GDI fails) drawn
    // by GDI+. False, drawing nothing, when there is no staging DIB.
    bool putRows(const std::function<const uint32_t*(int row)>& rowAt, const PixelRect& part,
                 bool byGdi);
    // The staging DIB at least width pixels wide; false when GDI refused.
    bool stagingFor(int width);
    // A shape drawn from its kept copy; false when it has none and cannot
    // get one.
    bool drawKept(KeptShape shape, const Rect& figure, const PageBrush& brush, float radius,
                  float pen);
    GdiCanvas& canvas_;
    ImageSource images_;
    ImageSource present_;   // the same pictures, without starting a download
    bool adopted_ = false;  // the copies made ahead were taken this paint
    std::optional<Rect> worldClip_;
    std::optional<Rect> visible_;  // the graphics' visible clip bounds
    std::vector<Rect> boxes_;
    HDC targetDc_ = nullptr;
    POINT targetOrigin_{0, 0};
};

// The page image of a picture (its handle is the GdiPicture).
PageImage pageImageOf(GdiPicture& picture);

// Has the copies of the drawings the last paint expected (expectImages) made
// on worker threads (start, runDetached in the program), from the pictures'
// file bytes, for the next paint to take: a planned change then decodes and
// scales nothing on the UI thread. Asks images for each picture (the image
// cache's getImage unless a test gives one, so one not yet loaded starts
// coming); a drawing whose copy is kept or under way starts nothing.
void prepareExpectedImages(const GdiPageCanvas::ImageSource& images = {},
                           const std::function<bool(std::function<void()>)>& start = {});
// Copies made ahead and not yet taken by a paint, or under way.
std::size_t preparedCopiesPending();

// How many backdrops are kept as drawn (at most GdiPicture::kScaledCopies).
std::size_t keptBackdropCopies();

// How many gradient fills and translucent outlines are kept as drawn, and
// their pixels in all.
std::size_t keptShapeCopies();
int64_t keptShapePixels();

}  // namespace qv::canvas
