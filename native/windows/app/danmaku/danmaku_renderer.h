// The danmaku renderer: turns the schedule's due comments into sprites over
// the video and keeps them in step with the picture.
//
//   DanmakuFrameInput         what one frame reads from the player, copied once
//   DanmakuLayout             font size, lanes and speed for a video area
//   DanmakuRenderer           lanes, sprites, the play cursor and the media clock
//   renderDanmakuFrame        one step (the 100 ms tick, and after every change)
//   resetDanmakuRenderer      all sprites off; the next frame resynchronises
//   cleanDanmakuText, gradientAngle, gradientLine   the drawing rules
//
// The media clock runs from mpv's position, extrapolated with the wall clock
// of the frame input and the playback rate, so motion is smooth between the
// position samples; it is rebased when the pause state or rate changes and
// resynchronised when it drifts. Motion itself is left to the backend, so
// frames between spawns and retirements change and commit nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "native/windows/app/danmaku/danmaku_backend.h"
#include "native/windows/app/danmaku/danmaku_schedule.h"

namespace qv::dm {

inline constexpr size_t kMaxDueDanmaku = 512;       // due comments considered per frame
inline constexpr size_t kMaxDanmakuSprites = 48;    // on screen at once
inline constexpr size_t kMaxDanmakuUnits = 100;     // UTF-16 units drawn of one comment
inline constexpr float kMaxDanmakuSurface = 16384;  // pixels, either side
inline constexpr double kFixedDanmakuSeconds = 4;   // top and bottom comments

inline constexpr char kDanmakuRenderFailedToast[] = "弹幕渲染失败，可重新开启弹幕重试";

struct DanmakuFrameInput {
    // The layer shows only while all of these allow it.
    bool enabled = false;
    bool mpvActive = false;
    bool loading = false;
    bool fetchingAddress = false;
    bool ended = false;
    bool seekPending = false;
    bool seeking = false;      // mpv is seeking
    bool windowShown = false;  // the player window exists, is visible and not minimised
    bool renderFailed = false;
    int32_t playGeneration = 0;

    double scale = 1;               // the player window's DPI scale
    bool paused = false;            // paused, or paused for the cache
    int32_t opacity = 80;           // percent
    double timePos = 0;             // mpv's position, seconds
    int32_t width = 0, height = 0;  // video area, pixels
    int32_t fontSize = 22;          // DIP
    double speed = 1;               // playback speed
    double now = 0;                 // monotonic wall clock, seconds
};

struct DanmakuLayout {
    float fontPx = 0;
    float lineHeight = 0;
    float topMargin = 0;
    float speed = 0;  // pixels per media second
    size_t lanes = 1;
};

DanmakuLayout danmakuLayout(int32_t width, int32_t height, int32_t fontSize, double scale);

// At most 100 units, no high surrogate left alone at the end, controls and
// line or paragraph separators as spaces.
std::u16string cleanDanmakuText(std::u16string_view text);

// The direction of a gradient colour text in degrees (0 up, 90 right);
// 180 (downwards) when it names none.
double gradientAngle(std::string_view color);

// Where the gradient runs on a width x height surface with `pad` around the
// text: through the centre along the angle, as long as the text box allows.
struct DanmakuGradientLine {
    DanmakuPoint start, end;
};
DanmakuGradientLine gradientLine(double angleDegrees, float width, float height, float pad);

struct DanmakuLane {
    double scrollFreeAt = 0;  // a new scrolling comment may start from here
    double clearAt = 0;       // the lane is empty from here
};

struct DanmakuSprite {
    std::unique_ptr<DanmakuVisual> visual;
    double start = 0;  // the comment's time
    double end = 0;    // media time at which it has left the screen
    float width = 0;   // surface width, pixels
    bool scrolling = false;
};

enum class DanmakuFrameResult {
    Hidden,  // the layer is off or empty for this frame
    Shown,
    // The platform failed: the schedule was cleared. The player switches
    // danmaku rendering off (danmakuRenderFailed), allows the list to load
    // again and shows kDanmakuRenderFailedToast.
    Failed,
};

class DanmakuRenderer {
  public:
    explicit DanmakuRenderer(DanmakuDevices devices);
    ~DanmakuRenderer();
    DanmakuRenderer(const DanmakuRenderer&) = delete;
    DanmakuRenderer& operator=(const DanmakuRenderer&) = delete;

    // One frame over the schedule's items; false on a platform failure, after
    // which the renderer must not be used again.
    bool step(const std::vector<DanmakuItem>& items, const DanmakuFrameInput& in);
    // Every sprite off, lanes free, resynchronise on the next frame.
    void reset();

    bool synced() const { return synced_; }
    void unsync() { synced_ = false; }
    // The index in the items of the next comment to consider.
    size_t cursor() const { return cursor_; }
    // An item was inserted into the items at `index`: one behind the cursor
    // moves it on and is spawned late on the next frame, if it is not over.
    void itemInserted(size_t index, const DanmakuItem& item);

    const std::vector<DanmakuSprite>& sprites() const { return sprites_; }
    const std::vector<DanmakuLane>& lanes() const { return lanes_; }
    const DanmakuLayout& layout() const { return layout_; }

  private:
    bool relayout(const DanmakuFrameInput& in, float fontPx);
    void removeSprites();
    void freeLanes();
    void rebase(bool paused, double rate, double t, double now);
    bool animateSprite(DanmakuSprite& sprite, double t);
    bool spawn(const DanmakuItem& item, double t);
    int32_t chooseLane(DanmakuMode mode, double time, double t) const;

    // Destroyed last, so every sprite's visual is released before them.
    DanmakuDevices devices_;
    std::vector<DanmakuSprite> sprites_;
    std::vector<DanmakuLane> lanes_;
    // Comments inserted behind the cursor, waiting for the next frame.
    std::vector<DanmakuItem> late_;
    size_t cursor_ = 0;
    int32_t width_ = 0, height_ = 0;
    int32_t opacity_ = -1;
    DanmakuLayout layout_;
    double mediaBase_ = 0;
    double wallBase_ = 0;
    double rate_ = 1.0;
    double frameNow_ = 0;
    bool synced_ = false;
    bool clockPaused_ = false;
    bool dirty_ = false;
};

// One renderer step: the layer is hidden (and reset) unless the input and
// the schedule allow it; the renderer is made on first use. On Failed the
// frame ended at the failure and the schedule was cleared.
DanmakuFrameResult renderDanmakuFrame(DanmakuSchedule& schedule, const DanmakuFrameInput& in,
                                      DanmakuDeviceFactory& devices);

// Removes every sprite and forces a resynchronisation; nothing without a renderer.
void resetDanmakuRenderer(DanmakuSchedule& schedule);

}  // namespace qv::dm
