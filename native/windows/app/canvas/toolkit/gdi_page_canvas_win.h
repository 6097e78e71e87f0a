// The page canvas of the main window over GDI+: every page primitive makes
// the GDI+ objects it needs, uses them once and deletes them, storing a failed
// call's status in the GdiCanvas's lastStatus. Text uses uiFontFamily() and a
// fresh default string format per call; glyphs pageSymbolFamily().
//
// Shut-down: the page framework's releasePageCaches() and
// releaseCanvasCaches() run before GdiplusShutdown, so that nothing of the
// page layer outlives GDI+.
#pragma once

#include <functional>

#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/canvas/toolkit/page_canvas.h"

namespace qv::canvas {

class GdiPageCanvas final : public PageCanvas {
  public:
    // Pictures by address; the program's image cache unless a test gives one.
    using ImageSource = std::function<Gdiplus::Image*(std::string_view address)>;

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
    void drawImage(const PageImage& image, const Rect& clip, float radius,
                   const Rect& dest) override;
    void drawBlurredImage(const PageImage& image, std::string_view address, const Rect& clip,
                          float radius, const Rect& dest) override;
    Rect clipBounds() override;
    bool clipEmpty() override;

    GdiCanvas& gdi() { return canvas_; }

  private:
    void note(Gdiplus::Status s) { canvas_.note(s); }
    Gdiplus::Graphics& g() { return *canvas_.graphics; }
    GdiCanvas& canvas_;
    ImageSource images_;
};

}  // namespace qv::canvas
