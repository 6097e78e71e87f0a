// The pixels of the layered-window danmaku layer, free of Windows calls:
// each comment painted once into its own premultiplied image from its
// text's coverage, and the frame composed from the images on screen at a
// given wall time, moving ones where their motion has them by then.
//
//   LayerImage, CoverageMask     premultiplied pixels; the text's coverage
//   paintDanmakuLook             outline and fill of one comment
//   scaleLayerImage              a smaller copy (wide top and bottom comments)
//   LayerSprite, LayerMotion     one comment on the layer
//   DanmakuLayerScene            the sprites in order and the frame they make
//
// Pixels are 32 bits, premultiplied, 0xAARRGGBB as a number (B, G, R, A in
// memory: the Windows DIB layout), rows top down without padding.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "native/windows/app/danmaku/danmaku_backend.h"
#include "native/windows/app/player/player_state.h"

namespace qv::player {

struct LayerImage {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// 0 (none) to 255 (full) per pixel, rows top down.
struct CoverageMask {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> alpha;
};

// One comment as the look says, from the coverage of its text drawn once
// with its top-left at look.origin on a look.width x look.height mask: eight
// copies of the coverage at the outline points in black at the outline's
// alpha, then the fill (the first stop's colour, or the gradient along its
// line, colours mixed as they are written) through the coverage at origin.
LayerImage paintDanmakuLook(const CoverageMask& text, const dm::DanmakuLook& look);

// The image at scale s (0 < s < 1) of its size, rounded, each pixel the
// average of the area it covers.
LayerImage scaleLayerImage(const LayerImage& image, float s);

// The x offset from startX at wall time wallStart, slope pixels per wall
// second, held at endX once `seconds` are over.
struct LayerMotion {
    float startX = 0;
    float slope = 0;
    double seconds = 0;
    float endX = 0;
    double wallStart = 0;
};

struct LayerSprite {
    LayerImage image;
    std::optional<LayerImage> scaled;  // shown instead while scaled down
    float x = 0, y = 0;
    std::optional<LayerMotion> motion;

    float xAt(double wall) const;
    bool movingAt(double wall) const;
    const LayerImage& shown() const { return scaled ? *scaled : image; }
};

class DanmakuLayerScene {
  public:
    // A frame of width x height pixels; everything is drawn afresh next time.
    void resize(int32_t width, int32_t height);
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // The frame buffer lost what was composed into it.
    void invalidate() { whole_ = true; }

    // Shown above every other sprite; a sprite shown twice moves to the top.
    void raise(LayerSprite* sprite);
    void remove(const LayerSprite* sprite);
    void clear();
    bool empty() const { return shown_.empty(); }
    size_t size() const { return shown_.size(); }
    // Some sprite is still on its way at wall.
    bool moving(double wall) const;

    // Composes the frame at wall into frame (width x height pixels), which
    // holds the last composition: only where a sprite moved, came or went is
    // cleared and drawn again. Returns the box around what changed, empty
    // when nothing did.
    PixelBox compose(double wall, uint32_t* frame);

  private:
    struct Drawn {
        const LayerSprite* sprite;
        PixelBox box;  // where it was drawn last, clipped to the frame
    };
    void forget(const LayerSprite* sprite);

    int32_t width_ = 0, height_ = 0;
    std::vector<LayerSprite*> shown_;  // bottom first
    std::vector<Drawn> drawn_;
    std::vector<PixelBox> erased_;  // of sprites taken away since the last composition
    bool whole_ = true;
};

}  // namespace qv::player
