// GdiCanvas: the player windows' drawing wrapper over GDI+, and the font and
// format caches that every painter shares. Fonts come from the caches; the
// other GDI+ objects an operation needs are made, used once and deleted. A
// GDI+ call that fails stores its status in lastStatus and drawing goes on.
//
// Sections: caches | GdiCanvas shapes | GdiCanvas text | glyphs and crown
#pragma once

#include <windows.h>
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "native/windows/app/canvas/toolkit/geometry.h"

namespace qv::canvas {

// ---- caches (UI thread, made on first use) ----------------------------------

// The main window's pages: "Microsoft YaHei UI", "Microsoft YaHei", "Segoe UI".
const Gdiplus::FontFamily* uiFontFamily();
// The player's text: the same list, then "Arial".
const Gdiplus::FontFamily* playerFontFamily();
// Icon glyphs: "Segoe Fluent Icons", else "Segoe MDL2 Assets".
const Gdiplus::FontFamily* symbolFontFamily();
// The generic typographic format that also measures trailing spaces.
const Gdiplus::StringFormat* typographicFormat();

// Text of a page or player string for GDI+ (invalid bytes become U+FFFD).
std::wstring canvasText(std::string_view utf8);

enum class TextAlign { Left = 0, Center = 1, Right = 2 };
enum class LineAlign { Top = 0, Center = 1, Bottom = 2 };

class GdiCanvas {
  public:
    explicit GdiCanvas(Gdiplus::Graphics* g) : graphics(g) {}

    Gdiplus::Graphics* graphics;  // owned by whoever draws
    Gdiplus::Status lastStatus = Gdiplus::Ok;

    // ---- shapes ----
    void fillRoundRect(const Rect& r, Color c, float radius);
    void strokeRoundRect(const Rect& r, Color c, float radius, float pen);
    void fillCircle(float cx, float cy, float radius, Color c);
    // Stops are GDI+ ARGB values (0xAARRGGBB), used unchanged.
    void fillLinearGradient(const Rect& r, const std::vector<uint32_t>& argbStops, float radius,
                            float angleDegrees);
    void fillVerticalGradient(const Rect& r, Color top, Color bottom);

    // ---- text (style 0 regular, 1 bold) ----
    void drawText(const Rect& r, std::string_view text, Color c, float size, int align, int style);
    void drawTextBox(const Rect& r, std::string_view text, Color c, float size, int align,
                     int style, bool wrap, int lineAlign);
    float measureText(std::string_view text, float size, int style);
    float measureWrapped(std::string_view text, float size, float width, int style);

    // ---- glyphs and crown ----
    void drawGlyph(wchar_t ch, const Rect& r, Color c, float size);
    void drawCrown(float x, float y, float w, float h);

    void note(Gdiplus::Status s) {
        if (s != Gdiplus::Ok) lastStatus = s;
    }

  private:
    void drawString(const Rect& r, std::string_view text, Color c, float size, int align, int style,
                    Gdiplus::StringFormat& format);
};

Gdiplus::Color gdiColor(Color c);
Gdiplus::StringAlignment alignmentOf(int align);

}  // namespace qv::canvas
