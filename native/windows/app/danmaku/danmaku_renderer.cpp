// The renderer's step, in the order of a frame:
//   preconditions and creation   renderDanmakuFrame
//   layout                       danmakuLayout, DanmakuRenderer::relayout
//   opacity, media clock         DanmakuRenderer::step
//   retire, re-animate           DanmakuRenderer::step, animateSprite
//   spawn                        chooseLane, cleanDanmakuText, spawn (look, gradient)
//   commit                       DanmakuRenderer::step
#include "native/windows/app/danmaku/danmaku_renderer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <utility>

#include "internal/codec/text.h"

namespace qv::dm {

namespace {

// lower_bound hands its comparator the element first and upper_bound hands it the value first, so
// the two searches need these two argument orders.
bool timeBefore(const DanmakuItem& item, double time) { return item.time < time; }
bool timeAfter(double time, const DanmakuItem& item) { return time < item.time; }

constexpr size_t kMaxLate = kMaxDueDanmaku;

}  // namespace

// ---- layout ---------------------------------------------------------------------

DanmakuLayout danmakuLayout(int32_t width, int32_t height, int32_t fontSize, double scale) {
    // A 1280 x 720 area at scale 1 and size 22 gives fontPx 22, lineHeight ceil(40.1) = 41,
    // topMargin 42 and speed 1280 / 9.5, about 134.7, which lies between the scaled bounds 76 and
    // 200. The lanes are trunc((720 - 42 - 84) / 41) = 14.
    DanmakuLayout l;
    const double fontPx = std::round(fontSize * scale);
    l.fontPx = static_cast<float>(fontPx);
    l.lineHeight = static_cast<float>(std::ceil(1.55 * fontPx + 6));
    l.topMargin = static_cast<float>(std::ceil(42 * scale));
    l.speed = static_cast<float>(std::min(200 * scale, std::max(76 * scale, width / 9.5)));
    const double rows = std::trunc((height - l.topMargin - 84 * scale) / l.lineHeight);
    // An area too low for one row, or with a negative remainder, still gets one lane; chooseLane
    // computes lanes - 1 and relies on that.
    l.lanes = rows >= 1 ? static_cast<size_t>(rows) : 1;
    return l;
}

// ---- text and colour ------------------------------------------------------------

std::u16string cleanDanmakuText(std::u16string_view text) {
    std::u16string out(text.substr(0, kMaxDanmakuUnits));
    // The cut at the unit limit can fall inside a surrogate pair, which would leave half a
    // character at the end.
    if (!out.empty() && out.back() >= 0xD800 && out.back() <= 0xDBFF) out.pop_back();
    for (char16_t& c : out) {
        if (c < 32 || c == 0x2028 || c == 0x2029) c = u' ';
    }
    return out;
}

double gradientAngle(std::string_view color) {
    const size_t open = color.find('(');
    const size_t comma = color.find(',');
    // A comma before the first bracket means the bracket does not open the gradient's argument
    // list.
    if (open == std::string_view::npos || (comma != std::string_view::npos && comma < open)) {
        return 180;
    }
    // Without a comma the length stays npos and substr runs to the end of the text. For
    // "linear-gradient(90deg, ...)" the bracket is at 15 and the comma at 21, so the 5 units of
    // "90deg" are taken.
    const size_t length = comma == std::string_view::npos ? comma : comma - open - 1;
    const std::string dir =
        codec::lowerAscii(codec::trimSpaceBytes(color.substr(open + 1, length)));
    if (dir.find("deg") != std::string::npos) {
        double a = 0;
        // from_chars stops at the unit by itself, so only the leading number counts. It takes no
        // leading plus sign, so "+45deg" falls back to 180.
        const auto r = std::from_chars(dir.data(), dir.data() + dir.size(), a);
        if (r.ec != std::errc() || !std::isfinite(a)) return 180;
        a = std::fmod(a, 360.0);
        // fmod keeps the sign of its input, so -45 has to be lifted to 315 to land in the range
        // from 0 up to 360.
        return a < 0 ? a + 360 : a;
    }
    if (dir.rfind("to ", 0) == 0) {
        const bool left = dir.find("left") != std::string::npos;
        const bool right = dir.find("right") != std::string::npos;
        const bool bottom = dir.find("bottom") != std::string::npos;
        if (dir.find("top") != std::string::npos) return left ? 315 : right ? 45 : 0;
        if (left) return bottom ? 225 : 270;
        if (right) return bottom ? 135 : 90;
    }
    return 180;
}

// y grows downwards, so angle 0 starts at the bottom and ends at the top. For 90 degrees on a 200
// x 40 surface with pad 4, hl is 100 - 4 = 96 and the line runs from (4, 20) to (196, 20), the
// edges of the text box.
DanmakuGradientLine gradientLine(double angleDegrees, float width, float height, float pad) {
    const double a = angleDegrees * std::numbers::pi / 180;
    const double s = std::sin(a), c = std::cos(a);
    const double cx = width / 2.0, cy = height / 2.0;
    const double hl = std::abs(s) * (cx - pad) + std::abs(c) * (cy - pad);
    return {{static_cast<float>(cx - s * hl), static_cast<float>(cy + c * hl)},
            {static_cast<float>(cx + s * hl), static_cast<float>(cy - c * hl)}};
}

// ---- the renderer -----------------------------------------------------------------

DanmakuRenderer::DanmakuRenderer(DanmakuDevices devices) : devices_(std::move(devices)) {}

DanmakuRenderer::~DanmakuRenderer() {
    // The visuals go before the devices that made them; no commit.
    lanes_.clear();
    sprites_.clear();
}

// Takes the visuals off the backend before releasing them, and marks the frame dirty only if there
// was something to remove. The commit is left to the caller.
void DanmakuRenderer::removeSprites() {
    if (sprites_.empty()) return;
    devices_.backend->removeAll();
    sprites_.clear();
    dirty_ = true;
}

void DanmakuRenderer::freeLanes() { std::fill(lanes_.begin(), lanes_.end(), DanmakuLane{}); }

// Sets the point the clock extrapolates from: media time is mediaBase_ + (now - wallBase_) *
// rate_, or mediaBase_ alone while paused. All four values must change together, or the time
// already elapsed would be counted at the wrong rate.
void DanmakuRenderer::rebase(bool paused, double rate, double t, double now) {
    clockPaused_ = paused;
    rate_ = rate;
    mediaBase_ = t;
    wallBase_ = now;
}

// Speed, lane count and surface sizes all depend on the area and font, so nothing on screen can be
// carried over. Clearing synced_ makes the same step look the cursor up again, which also finds
// the dropped late comments, since they are in the items too.
bool DanmakuRenderer::relayout(const DanmakuFrameInput& in, float fontPx) {
    synced_ = false;
    removeSprites();
    late_.clear();
    width_ = in.width;
    height_ = in.height;
    layout_ = danmakuLayout(in.width, in.height, in.fontSize, in.scale);
    // step compares this exact value on the next frame; a different rounding here would cause a
    // relayout on every frame.
    layout_.fontPx = fontPx;
    lanes_.assign(layout_.lanes, DanmakuLane{});
    dirty_ = true;
    return devices_.backend->setClip(width_, height_) && devices_.text->setFont(fontPx);
}

void DanmakuRenderer::reset() {
    // Hidden frames call this repeatedly, and with nothing synced or shown it costs nothing. The
    // sprite check matters after unsync(), which clears the flag but leaves the sprites on screen.
    if (!synced_ && sprites_.empty()) return;
    synced_ = false;
    removeSprites();
    freeLanes();
    late_.clear();
    if (dirty_) {
        dirty_ = false;
        // Everything is off already; a failed commit changes nothing here.
        (void)devices_.backend->commit();
    }
}

void DanmakuRenderer::itemInserted(size_t index, const DanmakuItem& item) {
    // An item inserted exactly at the cursor simply becomes the next one to consider. With the
    // cursor at 10, an insertion at 7 shifts the old item 10 to 11, so the cursor has to follow.
    if (!synced_ || index >= cursor_) return;
    // Behind the cursor (an own comment, sent a round trip ago): the cursor
    // keeps pointing at the same next item, and the new one is shown late
    // instead of tearing down every comment on screen for a resync.
    ++cursor_;
    if (late_.size() >= kMaxLate) {
        // A full list is given up for a resync, which empties late_ and picks recent comments from
        // the items again.
        synced_ = false;
        return;
    }
    late_.push_back(item);
}

// Position follows from media time alone, so a sprite can be started late or re-animated without a
// jump. With width 1920, speed 200, start 10 and t 12, x is 1520. At rate 2 the slope is -400
// pixels per wall second, and a 300 pixel sprite ending at 21.1 has 4.55 seconds left, which
// brings it to -300, just off the left edge.
bool DanmakuRenderer::animateSprite(DanmakuSprite& sprite, double t) {
    const auto x = static_cast<float>(width_ - (t - sprite.start) * layout_.speed);
    if (clockPaused_) return devices_.backend->setOffsetX(*sprite.visual, x);
    DanmakuMotion motion;
    motion.startX = x;
    motion.slope = static_cast<float>(-layout_.speed * rate_);
    motion.seconds = (sprite.end - t) / rate_;
    motion.endX = -sprite.width;
    // t was derived from this same wall time; a later reading would shift the sprite against the
    // media clock.
    motion.wallStart = frameNow_;
    return devices_.backend->animateOffsetX(*sprite.visual, motion);
}

// Lanes are tested against the comment's own time, not t, so one shown late gets a lane only if it
// was free when the comment was due. With 14 lanes, scrolling and top comments share lanes 0 to 6
// and bottom ones try 13, 12, 11. A result of -1 means the comment is dropped, not queued.
int32_t DanmakuRenderer::chooseLane(DanmakuMode mode, double time, double t) const {
    const size_t lanes = lanes_.size();
    const size_t upper = (lanes + 1) / 2;
    switch (mode) {
        case DanmakuMode::Scrolling:
            for (size_t i = 0; i < upper; ++i) {
                // A scrolling comment may follow another before the lane is empty, because all of
                // them move at the same speed and cannot catch up. Fixed comments need clearAt,
                // the whole lane empty.
                if (lanes_[i].scrollFreeAt <= time) return static_cast<int32_t>(i);
            }
            return -1;
        case DanmakuMode::Top:
            if (t - time >= kFixedDanmakuSeconds) return -1;
            for (size_t i = 0; i < upper; ++i) {
                if (lanes_[i].clearAt <= time) return static_cast<int32_t>(i);
            }
            return -1;
        case DanmakuMode::Bottom: {
            if (t - time >= kFixedDanmakuSeconds) return -1;
            const size_t count = lanes < 8 ? 1 : lanes / 4;
            for (size_t k = 0; k < count; ++k) {
                const size_t i = lanes - 1 - k;
                if (lanes_[i].clearAt <= time) return static_cast<int32_t>(i);
            }
            return -1;
        }
    }
    return -1;
}

// Returns false only when the backend fails. A comment that is empty, over, unmeasurable or
// without a lane is skipped with true, so it does not end the frame.
bool DanmakuRenderer::spawn(const DanmakuItem& item, double t) {
    if (item.text.empty() || sprites_.size() >= kMaxDanmakuSprites) return true;
    const DanmakuMode mode = danmakuModeOf(item.mode);
    const int32_t lane = chooseLane(mode, item.time, t);
    if (lane < 0) return true;
    const bool scrolling = mode == DanmakuMode::Scrolling;

    const std::u16string text = cleanDanmakuText(item.text);
    std::unique_ptr<DanmakuTextLayout> laidOut =
        devices_.text->layout(text, kMaxDanmakuSurface, layout_.lineHeight);
    if (!laidOut) return true;

    const float fontPx = layout_.fontPx;
    // At font size 22 the outline is 1.144 wide and the pad ceil(3.144) = 4, so the shifted
    // outline copies stay inside the surface.
    const float ow = std::max(1.0f, 0.052f * fontPx);
    const float pad = std::ceil(ow + 2);
    // In doubles and compared before any conversion: a measurer may report
    // anything, NaN included.
    const double w = 2.0 * pad + std::ceil(static_cast<double>(laidOut->width));
    const double h = 2.0 * pad + std::ceil(static_cast<double>(laidOut->height));
    // Written as a negated condition so that NaN, which fails every comparison, is rejected before
    // the casts to int32_t. Text that measures zero in either direction is rejected too.
    if (!(2.0 * pad < std::min(w, h) && w <= kMaxDanmakuSurface && h <= kMaxDanmakuSurface)) {
        return true;
    }
    // A scrolling comment travels the area plus its own width, so its end is known only after
    // measuring.
    const double duration = scrolling ? (w + width_) / layout_.speed : kFixedDanmakuSeconds;
    const double end = item.time + duration;
    if (t >= end) return true;

    DanmakuLook look;
    look.text = text;
    // A borrowed pointer: laidOut owns the layout and frees it when this call returns.
    look.layout = laidOut.get();
    look.fontPx = fontPx;
    look.width = static_cast<int32_t>(w);
    look.height = static_cast<int32_t>(h);
    look.origin = {pad, pad};
    look.outlineWidth = ow;
    // Shifting by 0.7071 on both axes puts the diagonal copies as far from the text as the
    // straight ones.
    const float d = 0.7071f * ow;
    look.outline = {{{pad - d, pad - d},
                     {pad, pad - ow},
                     {pad + d, pad - d},
                     {pad - ow, pad},
                     {pad + ow, pad},
                     {pad - d, pad + d},
                     {pad, pad + ow},
                     {pad + d, pad + d}}};
    look.stops = parseGradient(item.color);
    look.gradient = look.stops.size() >= 2;
    if (look.gradient) {
        const DanmakuGradientLine g = gradientLine(gradientAngle(item.color), static_cast<float>(w),
                                                   static_cast<float>(h), pad);
        look.gradientStart = g.start;
        look.gradientEnd = g.end;
    }

    const float y = layout_.topMargin + static_cast<float>(lane) * layout_.lineHeight;
    DanmakuSprite sprite;
    sprite.visual = devices_.backend->makeSprite(look, y);
    if (!sprite.visual) return false;
    sprite.start = item.time;
    sprite.end = end;
    sprite.width = static_cast<float>(w);
    sprite.scrolling = scrolling;
    if (scrolling) {
        if (!animateSprite(sprite, t)) return false;
    } else {
        // Text too wide for the area is shrunk to leave 4 pixels on each side: at width 640 and w
        // 800, s is 0.79 and x is (640 - 632) / 2 = 4.
        const double s = std::min(1.0, (width_ - 8) / w);
        if (s < 1 && !devices_.backend->setScale(*sprite.visual, static_cast<float>(s))) {
            return false;
        }
        const auto x = static_cast<float>(std::round((width_ - s * w) / 2));
        if (!devices_.backend->setOffsetX(*sprite.visual, x)) return false;
    }
    if (!devices_.backend->addSprite(*sprite.visual)) return false;

    // The lane is booked only once the sprite is on the backend. For time 10, w 300, font 22 and
    // speed 200, scrollFreeAt is 11.61, when the tail is one font size clear of the right edge.
    DanmakuLane& l = lanes_[static_cast<size_t>(lane)];
    l.clearAt = end;
    l.scrollFreeAt = scrolling ? item.time + (w + fontPx) / layout_.speed : end;
    sprites_.push_back(std::move(sprite));
    dirty_ = true;
    return true;
}

bool DanmakuRenderer::step(const std::vector<DanmakuItem>& items, const DanmakuFrameInput& in) {
    // Must be set before any sprite is animated, since animateSprite takes its wall start from it.
    frameNow_ = in.now;
    DanmakuBackend& backend = *devices_.backend;

    const auto fontPx = static_cast<float>(std::round(in.fontSize * in.scale));
    if (in.width != width_ || in.height != height_ || fontPx != layout_.fontPx) {
        if (!relayout(in, fontPx)) return false;
    }

    if (in.opacity != opacity_) {
        // The raw value is remembered and only the sent one clamped, so an out-of-range setting is
        // not sent again on each frame.
        opacity_ = in.opacity;
        dirty_ = true;
        if (!backend.setOpacity(static_cast<float>(std::clamp(in.opacity, 0, 100)) / 100)) {
            return false;
        }
    }

    // Media clock.
    const double rate = std::clamp(in.speed, 0.25, 4.0);
    const double now = in.now;
    // Uses the old pause state and rate, which held until now. The rebase below then continues
    // from this time, so sprites do not jump when either changes.
    const double te = mediaBase_ + (clockPaused_ ? 0 : (now - wallBase_) * rate_);
    double t = te;
    bool reanimate = false;
    // The tolerance grows with the rate: 0.75 seconds up to rate 1.5, 2 seconds at rate 4.
    if (!synced_ || std::abs(te - in.timePos) > std::max(0.75, rate / 2)) {
        synced_ = false;
        removeSprites();
        freeLanes();
        late_.clear();
        // Goes back far enough to restore comments still crossing: at width 1920, font 22 and
        // speed 200 that is (1920 + 2200 + 20) / 200 = 20.7 seconds. The floor of 4 covers the
        // fixed ones.
        const double lookBack = std::max(
            4.0, (width_ + 100.0 * layout_.fontPx + 20) / static_cast<double>(layout_.speed));
        cursor_ = static_cast<size_t>(
            std::lower_bound(items.begin(), items.end(), in.timePos - lookBack, timeBefore) -
            items.begin());
        synced_ = true;
        t = in.timePos;
        rebase(in.paused, rate, t, now);
    } else if (in.paused != clockPaused_ || rate != rate_) {
        rebase(in.paused, rate, t, now);
        reanimate = true;
    }

    // Retire what has left the screen; after a pause or rate change the rest
    // moves on from where it is.
    size_t kept = 0;
    // Compacts in place and keeps the order. The backend lets go of a visual before its slot is
    // overwritten or cut off by resize.
    for (size_t i = 0; i < sprites_.size(); ++i) {
        if (sprites_[i].end <= t) {
            backend.removeSprite(*sprites_[i].visual);
            dirty_ = true;
            continue;
        }
        if (kept != i) sprites_[kept] = std::move(sprites_[i]);
        ++kept;
    }
    sprites_.resize(kept);
    if (reanimate) {
        for (DanmakuSprite& s : sprites_) {
            // Fixed sprites do not move, and their end is in media time, so a new rate or pause
            // needs no change to them.
            if (!s.scrolling) continue;
            if (!animateSprite(s, t)) return false;
            dirty_ = true;
        }
    }

    // Spawn: comments inserted behind the cursor first, then what fell due.
    if (!late_.empty()) {
        std::vector<DanmakuItem> late = std::move(late_);
        late_.clear();
        for (DanmakuItem& item : late) {
            // An item still ahead of the clock goes back to wait for a later frame.
            if (item.time > t) {
                late_.push_back(std::move(item));
            } else if (!spawn(item, t)) {
                return false;
            }
        }
    }
    if (cursor_ < items.size() && items[cursor_].time <= t) {
        const auto due = static_cast<size_t>(
            std::upper_bound(items.begin() + static_cast<std::ptrdiff_t>(cursor_), items.end(), t,
                             timeAfter) -
            items.begin());
        // After a long gap only the newest are tried: with the cursor at 100 and due at 1000 it
        // jumps to 488.
        if (due - cursor_ > kMaxDueDanmaku) cursor_ = due - kMaxDueDanmaku;
        while (cursor_ < due) {
            const DanmakuItem& item = items[cursor_];
            // Advanced before the spawn, so a comment is considered once whether or not it is
            // shown.
            ++cursor_;
            if (!spawn(item, t)) return false;
        }
    }

    if (dirty_) {
        dirty_ = false;
        if (!backend.commit()) return false;
    }
    return true;
}

// ---- entry points -----------------------------------------------------------------

namespace {

// The generation test keeps comments loaded for one playback from being drawn over another.
bool layerAllowed(const DanmakuSchedule& schedule, const DanmakuFrameInput& in) {
    return in.enabled && in.mpvActive && !in.loading && !in.fetchingAddress && !in.ended &&
           !in.seekPending && !in.seeking && in.windowShown && !in.renderFailed &&
           schedule.generation == in.playGeneration && !schedule.items.empty() && in.width >= 16 &&
           in.height >= 16;
}

}  // namespace

DanmakuFrameResult renderDanmakuFrame(DanmakuSchedule& schedule, const DanmakuFrameInput& in,
                                      DanmakuDeviceFactory& devices) {
    if (!layerAllowed(schedule, in)) {
        // Only the sprites go; the renderer and its devices are kept for the next visible frame.
        resetDanmakuRenderer(schedule);
        return DanmakuFrameResult::Hidden;
    }
    if (!schedule.renderer) {
        DanmakuDevices made;
        // A factory that reports success but leaves a device empty counts as a failure, because
        // the renderer uses both without checking.
        if (!devices.create(made) || !made.backend || !made.text) {
            clearDanmaku(schedule);
            return DanmakuFrameResult::Failed;
        }
        schedule.renderer = std::make_unique<DanmakuRenderer>(std::move(made));
    }
    // The failure path frees the renderer: nothing of this frame runs after it.
    if (!schedule.renderer->step(schedule.items, in)) {
        clearDanmaku(schedule);
        return DanmakuFrameResult::Failed;
    }
    return DanmakuFrameResult::Shown;
}

void resetDanmakuRenderer(DanmakuSchedule& schedule) {
    if (schedule.renderer) schedule.renderer->reset();
}

}  // namespace qv::dm
