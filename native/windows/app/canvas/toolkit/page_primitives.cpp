// The page primitives: the drawing operations every page, widget and dialog
// of the main window uses. The page rules (no text for an empty string, an
// invalid one or a tiny box; 8 px as the smallest text; the stroke figure)
// are applied here, so every canvas draws the same thing.
#include <algorithm>

#include "native/windows/app/canvas/toolkit/painter.h"

namespace qv::canvas {

namespace {

constexpr float kSmallestText = 8;

Rect nonNegative(Rect r) {
    r.width = std::max(0.0f, r.width);
    r.height = std::max(0.0f, r.height);
    return r;
}

}  // namespace

bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            n = 1;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            n = 2;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) return false;
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF do not convert.
        static constexpr uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += n + 1;
    }
    return true;
}

void Painter::fillRoundRect(const Rect& r, Color c, float radius) {
    fillRoundRectBrush(r, PageBrush::solid(c), radius);
}

void Painter::fillRoundRectBrush(const Rect& r, const PageBrush& brush, float radius) {
    canvas->fillRoundRect(nonNegative(r), brush, radius);
}

void Painter::strokeRoundRect(const Rect& r, Color c, float radius, float pen) {
    // Not inset: the stroke reaches half a pen above and left of the rect.
    Rect figure{r.x, r.y, std::max(1.0f, r.width - pen), std::max(1.0f, r.height - pen)};
    canvas->strokeRoundRect(figure, c, radius, pen);
}

void Painter::fillGradient(const Rect& r, Color start, Color end, float radius) {
    fillRoundRectBrush(
        r,
        PageBrush::linear(r, opaqueColor(start), opaqueColor(end), GradientMode::ForwardDiagonal),
        radius);
}

void Painter::fillGradientRoundRect(const Rect& r, Color start, Color end, GradientMode mode,
                                    float radius) {
    canvas->fillClipped(r, PageBrush::linear(r, start, end, mode), radius);
}

void Painter::drawText(const Rect& r, std::string_view text, Color c, float size, bool bold,
                       bool wrap) {
    drawTextWithBrush(r, text, PageBrush::solid(c), size, 0, bold, wrap);
}

void Painter::drawTextCentered(const Rect& r, std::string_view text, Color c, float size, bool bold,
                               bool wrap) {
    drawTextWithBrush(r, text, PageBrush::solid(c), size, 1, bold, wrap);
}

void Painter::drawTextAligned(const Rect& r, std::string_view text, Color c, float size, int align,
                              bool bold, bool wrap) {
    drawTextWithBrush(r, text, PageBrush::solid(c), size, align, bold, wrap);
}

void Painter::drawTextWithBrush(const Rect& r, std::string_view text, const PageBrush& brush,
                                float size, int align, bool bold, bool wrap) {
    if (text.empty() || r.width < 1 || r.height < 1 || !isValidUtf8(text)) return;
    if (align < 0 || align > 2) align = 0;
    canvas->drawText(r, text, brush, std::max(kSmallestText, size), align, bold, wrap);
}

float Painter::measureText(std::string_view text, float size, bool bold) {
    if (text.empty() || !isValidUtf8(text)) return 0;
    return canvas->measureText(text, std::max(kSmallestText, size), bold);
}

float Painter::measureWrapped(std::string_view text, float size, float layoutWidth) {
    if (text.empty() || layoutWidth < 1 || !isValidUtf8(text)) return 0;
    return canvas->measureWrapped(text, std::max(kSmallestText, size), layoutWidth);
}

void Painter::drawGlyph(char16_t ch, const Rect& r, Color c, float size) {
    canvas->drawGlyph(ch, nonNegative(r), c, std::max(6.0f, size));
}

}  // namespace qv::canvas
