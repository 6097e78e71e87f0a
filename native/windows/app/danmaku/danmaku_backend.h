// What the danmaku renderer asks of the platform: laying out one line of
// text, and a layer of sprites over the video that each hold one comment
// drawn once and then placed, scaled, held still or moved at a constant
// speed. The renderer decides everything; a backend only carries it out.
//
//   DanmakuTextLayout, DanmakuTextMeasurer   one laid-out line and its measurer
//   DanmakuLook                               everything needed to draw one comment
//   DanmakuMotion                             a linear slide of a sprite's x offset
//   DanmakuVisual, DanmakuBackend             one sprite, the layer
//   DanmakuDevices, DanmakuDeviceFactory      what the renderer is made with
//
// A composition backend maps these onto visuals, surfaces and offset
// animations; a layered-window backend draws each look into its own
// premultiplied bitmap and composes the frame itself while a motion runs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "native/windows/app/shell/base/text_helpers.h"

namespace qv::dm {

// One line of text laid out by a measurer, at most maxWidth by maxHeight.
// A backend's own subclass keeps its native layout for drawing.
class DanmakuTextLayout {
  public:
    virtual ~DanmakuTextLayout() = default;
    float width = 0;   // pixels, as the layout's metrics report
    float height = 0;  // pixels
};

class DanmakuTextMeasurer {
  public:
    virtual ~DanmakuTextMeasurer() = default;
    // The comment font at fontPx pixels, without word wrapping, for the
    // layouts that follow; false when it cannot be made.
    virtual bool setFont(float fontPx) = 0;
    // Null when the text cannot be laid out (the comment is then skipped).
    virtual std::unique_ptr<DanmakuTextLayout> layout(std::u16string_view text, float maxWidth,
                                                      float maxHeight) = 0;
};

struct DanmakuPoint {
    float x = 0, y = 0;
    bool operator==(const DanmakuPoint&) const = default;
};

// One comment's picture: a width x height surface, transparent, with the
// layout drawn eight times at `outline` in black at outlineAlpha, then once
// at `origin` with the fill: a linear gradient from gradientStart to
// gradientEnd through `stops` when `gradient` is set, else the first stop's
// colour. Stop colours are 0xRRGGBBAA.
struct DanmakuLook {
    std::u16string_view text;  // what `layout` holds: cleaned and cut
    const DanmakuTextLayout* layout = nullptr;
    float fontPx = 0;
    int32_t width = 0, height = 0;
    DanmakuPoint origin;
    float outlineWidth = 0;
    std::array<DanmakuPoint, 8> outline{};
    float outlineAlpha = 0.72f;
    std::vector<GradientStop> stops;
    bool gradient = false;
    DanmakuPoint gradientStart, gradientEnd;
};

// The x offset slides from startX at wall time wallStart by `slope` pixels
// per wall second and stops at endX after `seconds`.
struct DanmakuMotion {
    float startX = 0;
    float slope = 0;
    double seconds = 0;
    float endX = 0;
    double wallStart = 0;
};

// One sprite of the layer, owned by the renderer; destroying it releases the
// backend's objects (it must be removed from the layer first).
class DanmakuVisual {
  public:
    virtual ~DanmakuVisual() = default;
};

// Every call that returns bool reports a failure of the platform; the
// renderer then switches danmaku off. Changes show at the next commit.
class DanmakuBackend {
  public:
    virtual ~DanmakuBackend() = default;
    // The layer shows only (0, 0, width, height) of the video area.
    virtual bool setClip(int32_t width, int32_t height) = 0;
    // The whole layer's opacity, 0 to 1.
    virtual bool setOpacity(float opacity) = 0;
    // Draws look once into a new sprite at vertical offset y, not yet shown.
    virtual std::unique_ptr<DanmakuVisual> makeSprite(const DanmakuLook& look, float y) = 0;
    virtual bool setScale(DanmakuVisual& sprite, float scale) = 0;
    // Holds the sprite still at x (ends any motion).
    virtual bool setOffsetX(DanmakuVisual& sprite, float x) = 0;
    virtual bool animateOffsetX(DanmakuVisual& sprite, const DanmakuMotion& motion) = 0;
    // Shows the sprite above every other one.
    virtual bool addSprite(DanmakuVisual& sprite) = 0;
    virtual void removeSprite(DanmakuVisual& sprite) = 0;
    virtual void removeAll() = 0;
    // Publishes the changes since the last commit.
    virtual bool commit() = 0;
};

struct DanmakuDevices {
    std::unique_ptr<DanmakuBackend> backend;
    std::unique_ptr<DanmakuTextMeasurer> text;
};

class DanmakuDeviceFactory {
  public:
    virtual ~DanmakuDeviceFactory() = default;
    // Fills both devices; false when no device could be made (hardware, then
    // the software fallback, both failed).
    virtual bool create(DanmakuDevices& out) = 0;
};

}  // namespace qv::dm
