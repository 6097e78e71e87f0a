// A danmaku backend that draws nothing and keeps every call, and a measurer
// with a fixed rule, for tests and benchmarks without a screen.
//
// Text is measured as half the font size per ASCII character and the whole
// size per other character (a surrogate pair is one), 1.3 times the size
// high, so widths are the same on every machine. Any call can be made to
// fail, to drive the renderer's failure path.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "native/windows/app/danmaku/danmaku_backend.h"

namespace qv::dm {

enum class DanmakuCallKind {
    Create,  // the factory made a backend
    SetClip,
    SetOpacity,
    SetFont,
    Layout,
    MakeSprite,
    SetScale,
    SetOffsetX,
    Animate,
    AddSprite,
    RemoveSprite,
    RemoveAll,
    Commit,
};

struct DanmakuCall {
    DanmakuCallKind kind = DanmakuCallKind::Commit;
    int32_t sprite = 0;   // the sprite's id, 0 for calls on the layer
    float value = 0;      // opacity, font size, scale, x
    std::u16string text;  // layouts
};

// One sprite as the backend was told to show it.
struct RecordedSprite {
    int32_t id = 0;
    std::u16string text;
    int32_t width = 0, height = 0;
    float fontPx = 0;
    DanmakuPoint origin;
    float outlineWidth = 0;
    std::array<DanmakuPoint, 8> outline{};
    float outlineAlpha = 0;
    std::vector<GradientStop> stops;
    bool gradient = false;
    DanmakuPoint gradientStart, gradientEnd;
    float y = 0;
    float x = 0;  // the still offset, or the motion's start
    float scale = 1;
    std::optional<DanmakuMotion> motion;  // none while held still
    bool shown = false;
};

class DanmakuRecording {
  public:
    std::vector<DanmakuCall> calls;
    // Sprites alive in the backend, by id; `layer` is the shown ones, bottom first.
    std::map<int32_t, RecordedSprite> sprites;
    std::vector<int32_t> layer;
    std::vector<RecordedSprite> made;  // every sprite made, as first drawn
    int32_t clipWidth = 0, clipHeight = 0;
    float opacity = 1;
    float fontPx = 0;
    int32_t backends = 0;      // alive
    int32_t visuals = 0;       // alive
    int32_t lastSpriteId = 0;  // ids run on across backends

    // The n-th call (from 0) of this kind fails; the factory's Create too.
    void failAt(DanmakuCallKind kind, int32_t n = 0) { fail_[kind] = n; }
    // Layouts of this text fail.
    std::optional<std::u16string> unmeasurable;
    // Widths layouts of these texts report instead of the rule's, for odd metrics.
    std::map<std::u16string, float> widths;

    size_t count(DanmakuCallKind kind) const;
    // The shown sprites' texts, bottom first.
    std::vector<std::u16string> shownTexts() const;
    // Records a call; false when it is to fail.
    bool note(DanmakuCall call);

  private:
    std::map<DanmakuCallKind, int32_t> fail_;
    std::map<DanmakuCallKind, int32_t> seen_;
};

// Width and height of text by the fixed rule at fontPx.
float fixedDanmakuWidth(std::u16string_view text, float fontPx);
float fixedDanmakuHeight(float fontPx);

class RecordingDanmakuFactory : public DanmakuDeviceFactory {
  public:
    explicit RecordingDanmakuFactory(DanmakuRecording& log) : log_(log) {}
    bool create(DanmakuDevices& out) override;

  private:
    DanmakuRecording& log_;
};

}  // namespace qv::dm
