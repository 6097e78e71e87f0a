#include "native/windows/app/canvas/toolkit/recording_canvas.h"

#include <algorithm>
#include <cmath>

namespace qv::canvas {

void RecordingCanvas::record(DrawOp op) {
    op.name = name_;
    ops.push_back(std::move(op));
}

void RecordingCanvas::fillRoundRect(const Rect& r, const PageBrush& brush, float radius) {
    DrawOp op;
    op.kind = DrawOp::Kind::FillRoundRect;
    op.rect = r;
    op.brush = brush;
    op.radius = radius;
    record(std::move(op));
}

void RecordingCanvas::strokeRoundRect(const Rect& figure, Color c, float radius, float pen) {
    DrawOp op;
    op.kind = DrawOp::Kind::StrokeRoundRect;
    op.rect = figure;
    op.color = c;
    op.radius = radius;
    op.pen = pen;
    record(std::move(op));
}

void RecordingCanvas::fillClipped(const Rect& r, const PageBrush& brush, float radius) {
    DrawOp op;
    op.kind = DrawOp::Kind::FillClipped;
    op.rect = r;
    op.brush = brush;
    op.radius = radius;
    record(std::move(op));
}

void RecordingCanvas::drawText(const Rect& r, std::string_view text, const PageBrush& brush,
                               float size, int align, bool bold, bool wrap) {
    DrawOp op;
    op.kind = DrawOp::Kind::Text;
    op.rect = r;
    op.text = std::string(text);
    op.brush = brush;
    op.color = brush.color;
    op.size = size;
    op.align = align;
    op.bold = bold;
    op.wrap = wrap;
    record(std::move(op));
}

void RecordingCanvas::fillPath(std::string_view data, float scale, float dx, float dy,
                               const PageBrush& brush) {
    DrawOp op;
    op.kind = DrawOp::Kind::FillPath;
    op.path = std::string(data);
    op.rect = {dx, dy, 0, 0};
    op.size = scale;
    op.brush = brush;
    ops.push_back(std::move(op));
}

void RecordingCanvas::strokePath(std::string_view data, float scale, float dx, float dy, Color c,
                                 float pen) {
    DrawOp op;
    op.kind = DrawOp::Kind::StrokePath;
    op.path = std::string(data);
    op.rect = {dx, dy, 0, 0};
    op.size = scale;
    op.color = c;
    op.pen = pen;
    ops.push_back(std::move(op));
}

float RecordingCanvas::textWidth(std::string_view text, float size, float wideCharWidth) {
    float w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            w += size / 2;
        } else if ((c & 0xc0) != 0x80) {
            w += size * wideCharWidth;  // a lead byte: one wide character
        }
    }
    return w;
}

float RecordingCanvas::measureText(std::string_view text, float size, bool) {
    return textWidth(text, size, wideCharWidth);
}

float RecordingCanvas::measureWrapped(std::string_view text, float size, float width) {
    float lines = std::ceil(textWidth(text, size) / width);
    return std::max(1.0f, lines) * size * 1.25f;
}

void RecordingCanvas::drawGlyph(char16_t ch, const Rect& r, Color c, float size) {
    DrawOp op;
    op.kind = DrawOp::Kind::Glyph;
    op.rect = r;
    op.glyph = ch;
    op.color = c;
    op.size = size;
    record(std::move(op));
}

void RecordingCanvas::drawIcon(const std::vector<IconPart>& parts, Color c, float pen) {
    DrawOp op;
    op.kind = DrawOp::Kind::Icon;
    op.icon = parts;
    op.color = c;
    op.pen = pen;
    record(std::move(op));
}

std::optional<PageImage> RecordingCanvas::image(std::string_view address) {
    auto it = images.find(std::string(address));
    if (it == images.end()) return std::nullopt;
    PageImage image = it->second;
    image.handle = &it->second;
    return image;
}

void RecordingCanvas::drawImage(const PageImage& image, const Rect& clipRect, float radius,
                                const Rect& dest) {
    DrawOp op;
    op.kind = DrawOp::Kind::Image;
    op.rect = dest;
    op.clip = clipRect;
    op.radius = radius;
    for (const auto& [address, entry] : images) {
        if (&entry == image.handle) op.image = address;
    }
    record(std::move(op));
}

void RecordingCanvas::drawBlurredImage(const PageImage&, std::string_view address,
                                       const Rect& clipRect, float radius, const Rect& dest) {
    DrawOp op;
    op.kind = DrawOp::Kind::BlurredImage;
    op.rect = dest;
    op.clip = clipRect;
    op.radius = radius;
    op.image = std::string(address);
    record(std::move(op));
}

std::vector<const DrawOp*> RecordingCanvas::texts() const { return ofKind(DrawOp::Kind::Text); }

const DrawOp* RecordingCanvas::findText(std::string_view text) const {
    for (const DrawOp& op : ops) {
        if (op.kind == DrawOp::Kind::Text && op.text == text) return &op;
    }
    return nullptr;
}

std::vector<const DrawOp*> RecordingCanvas::ofKind(DrawOp::Kind kind) const {
    std::vector<const DrawOp*> out;
    for (const DrawOp& op : ops) {
        if (op.kind == kind) out.push_back(&op);
    }
    return out;
}

std::vector<const DrawOp*> RecordingCanvas::named(std::string_view name) const {
    std::vector<const DrawOp*> out;
    for (const DrawOp& op : ops) {
        if (op.name == name) out.push_back(&op);
    }
    return out;
}

std::vector<const DrawOp*> RecordingCanvas::named(std::string_view name, DrawOp::Kind kind) const {
    std::vector<const DrawOp*> out;
    for (const DrawOp* op : named(name)) {
        if (op->kind == kind) out.push_back(op);
    }
    return out;
}

}  // namespace qv::canvas
