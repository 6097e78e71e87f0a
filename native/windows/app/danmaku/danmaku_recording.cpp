/*
 * Stands in for the danmaku devices by writing each call into one shared DanmakuRecording. The
 * factory gives the backend and the measurer a reference to the same log; a call updates the
 * recorded state, passes through note(), and where it can report failure takes note's answer as
 * its result. The recording must outlive the factory, the devices and the sprites, because they
 * hold references to it and some write to it when destroyed.
 */
#include "native/windows/app/danmaku/danmaku_recording.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace qv::dm {

size_t DanmakuRecording::count(DanmakuCallKind kind) const {
    return static_cast<size_t>(std::count_if(
        calls.begin(), calls.end(), [kind](const DanmakuCall& c) { return c.kind == kind; }));
}

std::vector<std::u16string> DanmakuRecording::shownTexts() const {
    std::vector<std::u16string> out;
    // at() throws for an id without a record, so the layer may only hold ids of living sprites;
    // RecordedVisual's destructor sees to that.
    for (int32_t id : layer) out.push_back(sprites.at(id).text);
    return out;
}

// A call that is to fail is still recorded and counted. Positions count per kind from the start of
// the recording, across backends: after failAt(Commit, 2) the first two commits succeed, the third
// fails and the fourth succeeds again.
bool DanmakuRecording::note(DanmakuCall call) {
    const DanmakuCallKind kind = call.kind;
    calls.push_back(std::move(call));
    const int32_t n = seen_[kind]++;
    auto f = fail_.find(kind);
    return f == fail_.end() || f->second != n;
}

float fixedDanmakuWidth(std::u16string_view text, float fontPx) {
    float units = 0;
    for (char16_t c : text) {
        if (c >= 0xDC00 && c <= 0xDFFF) continue;  // the second half of a pair
        // The first half of a surrogate pair counts as the whole character. Two ASCII letters and
        // one wide character at 20 pixels give 0.5 + 0.5 + 1 = 2 units, so 40 pixels.
        units += c < 0x80 ? 0.5f : 1.0f;
    }
    return units * fontPx;
}

float fixedDanmakuHeight(float fontPx) { return 1.3f * fontPx; }

namespace {

// Ties a sprite's record to the life of its visual: destruction takes it out of both `sprites` and
// `layer`, even if it was never removed from the layer. The copy in `made` stays.
class RecordedVisual : public DanmakuVisual {
  public:
    RecordedVisual(DanmakuRecording& log, int32_t id) : log_(log), id(id) { ++log_.visuals; }
    ~RecordedVisual() override {
        --log_.visuals;
        log_.sprites.erase(id);
        std::erase(log_.layer, id);
    }
    DanmakuRecording& log_;
    const int32_t id;
};

class FixedLayout : public DanmakuTextLayout {};

class FixedMeasurer : public DanmakuTextMeasurer {
  public:
    explicit FixedMeasurer(DanmakuRecording& log) : log_(log) {}
    bool setFont(float fontPx) override {
        fontPx_ = fontPx;
        log_.fontPx = fontPx;
        return log_.note({DanmakuCallKind::SetFont, 0, fontPx, {}});
    }
    std::unique_ptr<DanmakuTextLayout> layout(std::u16string_view text, float, float) override {
        // Noted before the text is checked, so a refused text still counts as a Layout call. The
        // maximum width and height are ignored.
        if (!log_.note({DanmakuCallKind::Layout, 0, 0, std::u16string(text)})) return nullptr;
        if (log_.unmeasurable && *log_.unmeasurable == text) return nullptr;
        auto l = std::make_unique<FixedLayout>();
        auto odd = log_.widths.find(std::u16string(text));
        // A width set for a text is reported as given, without scaling by the font size; the
        // height follows the rule either way.
        l->width = odd != log_.widths.end() ? odd->second : fixedDanmakuWidth(text, fontPx_);
        l->height = fixedDanmakuHeight(fontPx_);
        return l;
    }

  private:
    DanmakuRecording& log_;
    float fontPx_ = 0;
};

class RecordingBackend : public DanmakuBackend {
  public:
    explicit RecordingBackend(DanmakuRecording& log) : log_(log) { ++log_.backends; }
    ~RecordingBackend() override { --log_.backends; }

    bool setClip(int32_t width, int32_t height) override {
        log_.clipWidth = width;
        log_.clipHeight = height;
        return log_.note({DanmakuCallKind::SetClip, 0, static_cast<float>(width), {}});
    }
    bool setOpacity(float opacity) override {
        log_.opacity = opacity;
        return log_.note({DanmakuCallKind::SetOpacity, 0, opacity, {}});
    }
    std::unique_ptr<DanmakuVisual> makeSprite(const DanmakuLook& look, float y) override {
        // The id is taken before the call can fail, so a failed sprite uses one up: if 3 fails,
        // the next is 4. Ids start at 1, which leaves 0 for calls on the layer.
        const int32_t id = ++log_.lastSpriteId;
        if (!log_.note({DanmakuCallKind::MakeSprite, id, y, std::u16string(look.text)})) {
            return nullptr;
        }
        RecordedSprite s;
        s.id = id;
        // Copied because the look holds only a view of the text.
        s.text = std::u16string(look.text);
        s.width = look.width;
        s.height = look.height;
        s.fontPx = look.fontPx;
        s.origin = look.origin;
        s.outlineWidth = look.outlineWidth;
        s.outline = look.outline;
        s.outlineAlpha = look.outlineAlpha;
        s.stops = look.stops;
        s.gradient = look.gradient;
        s.gradientStart = look.gradientStart;
        s.gradientEnd = look.gradientEnd;
        s.y = y;
        // The copy in `sprites` follows later calls, while the one in `made` keeps the sprite as
        // first drawn. The copy has to come before the move.
        log_.sprites[id] = s;
        log_.made.push_back(std::move(s));
        return std::make_unique<RecordedVisual>(log_, id);
    }
    bool setScale(DanmakuVisual& v, float scale) override {
        const int32_t id = idOf(v);
        // The state is changed before note() answers, so a setter made to fail still leaves its
        // new value in the record.
        log_.sprites[id].scale = scale;
        return log_.note({DanmakuCallKind::SetScale, id, scale, {}});
    }
    bool setOffsetX(DanmakuVisual& v, float x) override {
        const int32_t id = idOf(v);
        log_.sprites[id].x = x;
        log_.sprites[id].motion.reset();
        return log_.note({DanmakuCallKind::SetOffsetX, id, x, {}});
    }
    bool animateOffsetX(DanmakuVisual& v, const DanmakuMotion& motion) override {
        const int32_t id = idOf(v);
        // x stays at the start of the slide and does not advance with time; the position at a
        // given moment has to be worked out from `motion`.
        log_.sprites[id].x = motion.startX;
        log_.sprites[id].motion = motion;
        return log_.note({DanmakuCallKind::Animate, id, motion.startX, {}});
    }
    bool addSprite(DanmakuVisual& v) override {
        const int32_t id = idOf(v);
        log_.sprites[id].shown = true;
        // The end of the list is the top of the layer. A sprite has to be removed before it is
        // added again, or its id would be listed twice.
        log_.layer.push_back(id);
        return log_.note({DanmakuCallKind::AddSprite, id, 0, {}});
    }
    void removeSprite(DanmakuVisual& v) override {
        const int32_t id = idOf(v);
        log_.sprites[id].shown = false;
        std::erase(log_.layer, id);
        // The result is dropped because this call returns nothing, so failAt has no effect the
        // caller can notice here or in removeAll.
        log_.note({DanmakuCallKind::RemoveSprite, id, 0, {}});
    }
    void removeAll() override {
        // Runs before the layer is cleared, since the list says which sprites were shown. Their
        // records remain until the visuals are destroyed.
        for (int32_t id : log_.layer) log_.sprites[id].shown = false;
        log_.layer.clear();
        log_.note({DanmakuCallKind::RemoveAll, 0, 0, {}});
    }
    bool commit() override { return log_.note({DanmakuCallKind::Commit, 0, 0, {}}); }

  private:
    // The cast is unchecked: the visual must come from a RecordingBackend's makeSprite.
    static int32_t idOf(DanmakuVisual& v) { return static_cast<RecordedVisual&>(v).id; }
    DanmakuRecording& log_;
};

}  // namespace

bool RecordingDanmakuFactory::create(DanmakuDevices& out) {
    // Noted first, so a failed Create leaves `out` untouched.
    if (!log_.note({DanmakuCallKind::Create, 0, 0, {}})) return false;
    out.backend = std::make_unique<RecordingBackend>(log_);
    out.text = std::make_unique<FixedMeasurer>(log_);
    return true;
}

}  // namespace qv::dm
