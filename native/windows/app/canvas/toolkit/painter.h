// Painter: the drawing context of one paint: the canvas, the scale, the
// content area with its scroll and layout cursor, the mouse point and the
// hit regions recorded so far, with the primitives and widgets every page,
// dialog and player window draws with. It knows nothing of the application
// state; the page framework's PagePainter adds that.
//
// Every widget draws a thing and records its hit region in the same breath,
// so what can be clicked is exactly what was drawn.
//
// Units: positions and sizes passed to the operations are pixels; the
// lengths named inside the operations (radii, paddings, text sizes) are
// device-independent and multiplied by `scale`. Content coordinates are
// relative to the page: content (x, y) is window (originX + x, originY + y -
// scroll). Row widgets work at cursorY in content coordinates; primitives,
// frame widgets and addRegion take window rectangles.
//
// Sections: fields | set-up and coordinates | regions | primitives
// (page_primitives.cpp) | widgets (widgets.cpp) | helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "native/windows/app/canvas/toolkit/action.h"
#include "native/windows/app/canvas/toolkit/geometry.h"
#include "native/windows/app/canvas/toolkit/hit_regions.h"
#include "native/windows/app/canvas/toolkit/page_canvas.h"
#include "native/windows/app/shell/base/json_value.h"

namespace qv::canvas {

// Colours of the pages.
namespace colors {
inline constexpr Color kLight = rgb(0xE6E8EE);
inline constexpr Color kSecondary = rgb(0xA7ADBD);
inline constexpr Color kGrey = rgb(0x6B7284);
inline constexpr Color kWhite = rgb(0xFFFFFF);
inline constexpr Color kBlack = rgb(0x000000);
inline constexpr Color kPink = rgb(0xFF4081);
inline constexpr Color kPinkHover = rgb(0xFF5991);
inline constexpr Color kPage = rgb(0x0F1117);
inline constexpr Color kCard = rgb(0x1C2130);
inline constexpr Color kRaised = rgb(0x242A3A);
inline constexpr Color kBorder = rgb(0x2A3142);
inline constexpr Color kGold = rgb(0xF5C451);
inline constexpr Color kGoldText = rgb(0x3A2A00);
}  // namespace colors

enum class ButtonStyle : int32_t { Normal = 0, Primary = 1, Text = 2 };

class Painter {
  public:
    // scale: pixels per DIP (anything not above 0 reads as 1).
    Painter(PageCanvas& canvas, float scale);
    virtual ~Painter() = default;

    // ---- fields ---------------------------------------------------------------
    PageCanvas* canvas;
    float scale = 1;  // pixels per DIP
    float originX = 0, originY = 0;
    float viewWidth = 10, viewHeight = 10;
    float scroll = 0;   // pixels
    float width = 10;   // the layout width rows and grids fill
    float cursorY = 0;  // content y of the next row
    float mouseX = -1, mouseY = -1;
    std::vector<HitRegion> regions;
    // The name of what is being drawn (DrawingName); "" while unnamed.
    const char* drawingName = "";

    // ---- set-up and coordinates -------------------------------------------------
    float dip(float length) const { return length * scale; }
    // The main window's content area (window pixels): origin 28 DIP in and
    // 8 DIP down, width and view 56 and 16 DIP smaller (at least 10), cursor
    // at 12 DIP.
    void setContentArea(const Rect& area, float scrollOffset);
    // The page's height as the main window clamps the scroll with it.
    float contentHeight() const { return cursorY + dip(24); }
    // The largest scroll offset the painted page allows, never below 0.
    int32_t maxScroll() const;
    float windowX(float contentX) const { return originX + contentX; }
    float windowY(float contentY) const { return originY + contentY - scroll; }
    Rect contentRect(float x, float y, float w, float h) const {
        return Rect{windowX(x), windowY(y), w, h};
    }
    bool hovered(const Rect& r) const { return r.contains(mouseX, mouseY); }

    // ---- regions --------------------------------------------------------------
    // Records a region unless it is under 1 px or wholly outside the page's
    // visible band; the action is moved in.
    void addRegion(const Rect& r, Action action, int32_t id);
    // Records without those tests (header buttons lie outside the page area).
    void appendRegion(const Rect& r, Action action, int32_t id);
    // Records a band whose look follows the pointer anywhere over it (a
    // carousel's arrows), under the regions recorded after it: the pointer
    // entering or leaving the band, or any region on it, repaints all of it.
    // A click on the band alone runs nothing. Same tests as addRegion.
    void addHoverBand(const Rect& r, int32_t id);
    // Clips regions[first..] vertically to the canvas's visible clip.
    void clipRegionsToView(std::size_t first);

    // ---- page primitives ---------------------------------------------------------
    void fillRoundRect(const Rect& r, Color c, float radius);
    void fillRoundRectBrush(const Rect& r, const PageBrush& brush, float radius);
    void strokeRoundRect(const Rect& r, Color c, float radius, float pen);
    // Colours 0x00BBGGRR, drawn opaque; forward diagonal.
    void fillGradient(const Rect& r, Color start, Color end, float radius);
    void fillGradientRoundRect(const Rect& r, Color start, Color end, GradientMode mode,
                               float radius);
    void drawText(const Rect& r, std::string_view text, Color c, float size, bool bold = false,
                  bool wrap = false);
    void drawTextCentered(const Rect& r, std::string_view text, Color c, float size,
                          bool bold = false, bool wrap = false);
    void drawTextAligned(const Rect& r, std::string_view text, Color c, float size, int align,
                         bool bold = false, bool wrap = false);
    void drawTextWithBrush(const Rect& r, std::string_view text, const PageBrush& brush, float size,
                           int align, bool bold, bool wrap);
    float measureText(std::string_view text, float size, bool bold = false);
    float measureWrapped(std::string_view text, float size, float layoutWidth);
    void drawGlyph(char16_t ch, const Rect& r, Color c, float size);

    // ---- widgets: buttons and chips ----------------------------------------------------
    void drawButton(float contentX, float contentY, float w, float h, std::string_view label,
                    ButtonStyle style, Action action, int32_t id);
    void drawButtonFrame(const Rect& r, int kind, bool selected, bool enabled);
    void drawIconButton(const Rect& r, std::string_view icon, bool enabled, Action action,
                        int32_t id);
    void drawChip(const Rect& r, std::string_view label, bool selected, Action action, int32_t id);
    // Returns the chip's width.
    float drawChipAt(float contentX, float contentY, std::string_view label, bool selected,
                     Action action, int32_t id);
    // Colour 0x00BBGGRR; the alpha byte is ignored.
    void drawTag(const Rect& r, std::string_view text, Color c, bool solid);

    // ---- widgets: rows at cursorY -----------------------------------------------------
    void drawPageTitle(std::string_view title, std::string_view subtitle);
    float drawInlineTitle(std::string_view title, std::string_view subtitle);
    float drawSectionHeader(std::string_view title, std::string_view subtitle,
                            std::string_view linkText, const Action& linkAction);
    void drawEmptyNote(std::string_view text);
    float drawLoadingLine();
    float drawErrorRow(std::string_view message);
    void drawPager(int32_t page, int32_t total, int32_t pageSize, bool more);
    float drawSkeletonGrid(float largestCardWidth);

    // ---- widgets: avatars and badges ------------------------------------------------
    void drawAvatar(float x, float y, float size, std::string_view imageAddress,
                    std::string_view name, Color ring);
    void drawVipBadge(float x, float y);
    void drawCoinBadge(float x, float y, float w, float h, std::string_view text, float fontSize);
    float drawRegisteredSince(const JsonValue& user, int32_t rank);

    // ---- widgets: icons and pictures ------------------------------------------------
    void drawNavIcon(std::string_view name, float x, float y, float size, Color c);
    void drawPoster(std::string_view address, const Rect& r, float radius);
    // What drawPoster(address, r, radius) would draw is not shown for now.
    void restPoster(std::string_view address, const Rect& r, float radius);
    // The posters the page draws at its next planned change (drawPoster's
    // address, rect and radius), replacing those named before.
    void expectPosters(std::vector<ExpectedImage> next);
};

// Names what the painter draws while it lives (a card, a ring, the toast), so
// that a test finds the drawing by its name; the name before it comes back
// when it ends. The screen ignores names.
class DrawingName {
  public:
    DrawingName(Painter& painter, const char* name)
        : painter_(painter), previous_(painter.drawingName) {
        painter_.drawingName = name;
        painter_.canvas->nameDrawing(name);
    }
    ~DrawingName() {
        painter_.drawingName = previous_;
        painter_.canvas->nameDrawing(previous_);
    }
    DrawingName(const DrawingName&) = delete;
    DrawingName& operator=(const DrawingName&) = delete;

  private:
    Painter& painter_;
    const char* previous_;
};

// ---- layout and text helpers (widgets.cpp) ------------------------------------------
int32_t gridColumnCount(float available, float smallest, float gap, int32_t count, float largest);
std::string userDisplayName(const JsonValue& user);
// The strokes of a line icon at (x, y) of that size; empty for an unknown name.
std::vector<IconPart> navIconParts(std::string_view name, float x, float y, float size);
// Cover fit of an image into r: the box the image is drawn into.
Rect coverFit(float imageWidth, float imageHeight, const Rect& r);
// Whether the bytes are well-formed UTF-8; page texts that are not draw nothing.
bool isValidUtf8(std::string_view text);

}  // namespace qv::canvas
