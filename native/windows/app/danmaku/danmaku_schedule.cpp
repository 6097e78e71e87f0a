/*
 * Keeps the comments sorted by time and free of repeats within a whole second, which the
 * renderer's binary searches and its cursor depend on. A single comment is placed by binary
 * search, while a loaded list is merged with the held items one second at a time. Both paths tell
 * the renderer about the change, since its cursor is an index into the items: an insertion moves
 * it, and a new list makes it resynchronise. Clearing takes the sprites off before the renderer is
 * destroyed.
 */
#include "native/windows/app/danmaku/danmaku_schedule.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "native/windows/app/danmaku/danmaku_renderer.h"

namespace qv::dm {

DanmakuMode danmakuModeOf(int32_t mode) {
    if (mode == 1) return DanmakuMode::Top;
    if (mode == 2) return DanmakuMode::Bottom;
    return DanmakuMode::Scrolling;
}

DanmakuItem::DanmakuItem(double time, int32_t mode, std::u16string text, std::string color)
    : time(time), mode(mode), text(std::move(text)), color(std::move(color)) {}

DanmakuItem::DanmakuItem(DanmakuItem&& other) noexcept
    : time(other.time),
      mode(other.mode),
      text(std::move(other.text)),
      color(std::move(other.color)) {
    other.text.clear();
    other.color.clear();
}

DanmakuItem& DanmakuItem::operator=(DanmakuItem&& other) noexcept {
    // Without this check a self-assignment would reach the clears below and wipe the item's own
    // strings.
    if (this == &other) return *this;
    time = other.time;
    mode = other.mode;
    text = std::move(other.text);
    color = std::move(other.color);
    other.text.clear();
    other.color.clear();
    return *this;
}

bool sameDanmaku(const DanmakuItem& a, const DanmakuItem& b) {
    return a.mode == b.mode && a.text == b.text && a.color == b.color;
}

// These are defined here because the header only declares DanmakuRenderer, and unique_ptr needs
// the complete type to destroy it.
DanmakuSchedule::DanmakuSchedule() = default;
DanmakuSchedule::~DanmakuSchedule() = default;
DanmakuSchedule::DanmakuSchedule(DanmakuSchedule&&) noexcept = default;
DanmakuSchedule& DanmakuSchedule::operator=(DanmakuSchedule&&) noexcept = default;

namespace {

bool timeBefore(const DanmakuItem& item, double time) { return item.time < time; }
bool timeAfter(double time, const DanmakuItem& item) { return time < item.time; }

// Remembers the comments kept so far in one whole second. Most seconds hold
// a handful, compared pairwise; a crowded second (a hostile list can put
// them all in one) switches to a hash set so the install stays linear.
class SecondKeys {
  public:
    // Compares with at most 16 items one by one, or looks in the set once the second is crowded.
    // Only pointers are stored, so the items must stay in place and unchanged while they are being
    // compared.
    bool seen(const DanmakuItem& item) const {
        if (!hashed_) {
            for (const DanmakuItem* k : kept_) {
                if (sameDanmaku(*k, item)) return true;
            }
            return false;
        }
        return set_.count(&item) != 0;
    }
    // Expects an item that seen() has just refused. The 17th one in a second moves all the kept
    // pointers into the set, and later ones go into both containers.
    void keep(const DanmakuItem& item) {
        kept_.push_back(&item);
        if (hashed_) {
            set_.insert(&item);
        } else if (kept_.size() > kPairwise) {
            hashed_ = true;
            set_.insert(kept_.begin(), kept_.end());
        }
    }
    void clear() {
        kept_.clear();
        // A fresh set, not clear(): that would wipe the buckets of the
        // crowded second again for every second after it.
        if (hashed_) set_ = {};
        hashed_ = false;
    }

  private:
    static constexpr size_t kPairwise = 16;
    struct Hash {
        // Covers the same three fields as sameDanmaku. If the two drift apart, equal items can
        // hash differently and repeats slip through.
        size_t operator()(const DanmakuItem* i) const {
            size_t h = std::hash<std::u16string_view>()(i->text);
            h ^= std::hash<std::string_view>()(i->color) + 0x9E3779B97F4A7C15ULL + (h << 6) +
                 (h >> 2);
            return h ^ static_cast<size_t>(static_cast<uint32_t>(i->mode));
        }
    };
    struct Same {
        bool operator()(const DanmakuItem* a, const DanmakuItem* b) const {
            return sameDanmaku(*a, *b);
        }
    };
    std::vector<const DanmakuItem*> kept_;
    std::unordered_set<const DanmakuItem*, Hash, Same> set_;
    bool hashed_ = false;
};

// The end of the sorted run of one whole second starting at `from`. By the
// floor, not by second + 1, which huge times never get past.
size_t secondEnd(const std::vector<DanmakuItem>& v, size_t from, double second) {
    // Returns `from` itself when the item there belongs to another second, which gives that list
    // an empty run.
    size_t i = from;
    while (i < v.size() && std::floor(v[i].time) == second) ++i;
    return i;
}

}  // namespace

void addDanmaku(DanmakuSchedule& schedule, DanmakuItem&& item) {
    // NaN has no place in an ordering; one such item would break the binary searches over the
    // list.
    if (!std::isfinite(item.time)) return;
    std::vector<DanmakuItem>& items = schedule.items;
    const double second = std::floor(item.time);
    // Repeats are looked for in the whole second, not just at the same time: for 12.7 the scan
    // starts at the first item from 12.0 on and stops at 13.
    auto it = std::lower_bound(items.begin(), items.end(), second, timeBefore);
    for (; it != items.end() && std::floor(it->time) == second; ++it) {
        if (sameDanmaku(*it, item)) return;
    }
    auto at = std::upper_bound(items.begin(), items.end(), item.time, timeAfter);
    const auto index = static_cast<size_t>(at - items.begin());
    // Must come before the insertion, which moves the strings out of the item; the renderer may
    // copy it into its late list. The index is the one the item is about to get.
    if (schedule.renderer) schedule.renderer->itemInserted(index, item);
    items.insert(at, std::move(item));
}

bool installDanmakuList(DanmakuSchedule& schedule, int32_t requested, int32_t current,
                        std::vector<DanmakuItem> listed) {
    // A list that finishes loading after playback has moved on is refused here, before anything is
    // changed.
    if (schedule.generation != requested || requested != current) return false;
    // Has to precede the sort, whose comparison is not a valid ordering with NaN among the times.
    std::erase_if(listed, [](const DanmakuItem& i) { return !std::isfinite(i.time); });
    auto byTime = [](const DanmakuItem& a, const DanmakuItem& b) { return a.time < b.time; };
    if (!std::is_sorted(listed.begin(), listed.end(), byTime)) {
        // A stable sort keeps equal times in list order, so the first of several repeats is the
        // one that stays.
        std::stable_sort(listed.begin(), listed.end(), byTime);
    }
    std::vector<DanmakuItem> previous = std::move(schedule.items);
    // The cursor indexes the old items. The sprites remain on screen until the next step removes
    // them and looks the cursor up again.
    if (schedule.renderer) schedule.renderer->unsync();

    // Second by second: the listed comments first (repeats dropped), then the
    // ones held before that repeat none of them; both runs merged by time,
    // listed first on equal times, as one insertion after another would.
    std::vector<DanmakuItem> merged;
    merged.reserve(listed.size() + previous.size());
    std::vector<DanmakuItem*> keptListed, keptPrevious;
    SecondKeys keys;
    size_t a = 0, b = 0;
    while (a < listed.size() || b < previous.size()) {
        double second;
        // The earlier of the two heads decides the second, so at least one run is not empty and
        // the loop always advances. Floor also orders negative times: -0.5 belongs to second -1,
        // not to 0.
        if (b >= previous.size() || (a < listed.size() && listed[a].time <= previous[b].time)) {
            second = std::floor(listed[a].time);
        } else {
            second = std::floor(previous[b].time);
        }
        const size_t aEnd = secondEnd(listed, a, second);
        const size_t bEnd = secondEnd(previous, b, second);
        keys.clear();
        keptListed.clear();
        keptPrevious.clear();
        // Listed items are registered first and so win even over an earlier held one: with A
        // listed at 5.2 and A and B held at 5.1 and 5.6, the result is A at 5.2 and B at 5.6.
        for (size_t i = a; i < aEnd; ++i) {
            if (keys.seen(listed[i])) continue;
            keys.keep(listed[i]);
            keptListed.push_back(&listed[i]);
        }
        for (size_t i = b; i < bEnd; ++i) {
            if (keys.seen(previous[i])) continue;
            keys.keep(previous[i]);
            keptPrevious.push_back(&previous[i]);
        }
        size_t x = 0, y = 0;
        while (x < keptListed.size() || y < keptPrevious.size()) {
            const bool takeListed =
                y >= keptPrevious.size() ||
                (x < keptListed.size() && keptListed[x]->time <= keptPrevious[y]->time);
            // Moving the items out is possible only now, when all comparisons for this second are
            // done; the key pointers are dropped before the next second is compared.
            merged.push_back(std::move(takeListed ? *keptListed[x++] : *keptPrevious[y++]));
        }
        a = aEnd;
        b = bEnd;
    }
    schedule.items = std::move(merged);
    return true;
}

void clearDanmaku(DanmakuSchedule& schedule) {
    // The reset commits the empty screen while the renderer still exists, as its destructor
    // commits nothing. The generation is left as it is.
    resetDanmakuRenderer(schedule);
    schedule.renderer.reset();
    schedule.items.clear();
}

}  // namespace qv::dm
