// The bullet comments of the playing episode, sorted by their time.
//
//   DanmakuMode, DanmakuItem   one comment and how it is shown
//   DanmakuSchedule            the comments of one play generation and the renderer
//   addDanmaku                 one comment in, unless it repeats one of the same second
//   installDanmakuList         a whole loaded list in place of the items
//   clearDanmaku               renderer gone, items empty
//
// UI thread only. Portable: text is UTF-16 in char16_t on every platform.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv::dm {

class DanmakuRenderer;

// 1 fixed at the top, 2 fixed at the bottom; every other value scrolls.
enum class DanmakuMode : int32_t { Scrolling = 0, Top = 1, Bottom = 2 };

DanmakuMode danmakuModeOf(int32_t mode);

struct DanmakuItem {
    double time = 0;      // seconds into the episode
    int32_t mode = 0;     // a DanmakuMode value, or any other number (scrolling)
    std::u16string text;  // as shown; may be empty (never drawn)
    std::string color;    // "#RRGGBB" or a gradient text such as "linear-gradient(90deg, ...)"

    DanmakuItem() = default;
    DanmakuItem(double time, int32_t mode, std::u16string text, std::string color);
    DanmakuItem(const DanmakuItem&) = default;
    DanmakuItem& operator=(const DanmakuItem&) = default;
    // A move leaves the source's strings empty, whatever the library does.
    DanmakuItem(DanmakuItem&& other) noexcept;
    DanmakuItem& operator=(DanmakuItem&& other) noexcept;
};

// Same mode, same UTF-16 units, same colour bytes: the duplicate rule's key.
bool sameDanmaku(const DanmakuItem& a, const DanmakuItem& b);

struct DanmakuSchedule {
    // Made by the first frame that shows the layer; destroyed by clearDanmaku.
    std::unique_ptr<DanmakuRenderer> renderer;
    // Sorted by time; equal times keep the order they were added in. No two
    // items of one whole second share mode, text and colour.
    std::vector<DanmakuItem> items;
    // The play generation the items belong to; -1 while the player is closed.
    int32_t generation = -1;

    DanmakuSchedule();
    ~DanmakuSchedule();
    DanmakuSchedule(DanmakuSchedule&&) noexcept;
    DanmakuSchedule& operator=(DanmakuSchedule&&) noexcept;
};

// Inserts item after every item of its time, or drops it when an item of the
// same whole second has the same mode, text and colour. A comment that lands
// behind the renderer's play cursor is handed to the renderer for its next
// frame; the comments already on screen stay where they are. Items whose
// time is not a finite number are dropped.
void addDanmaku(DanmakuSchedule& schedule, DanmakuItem&& item);

// The list loaded for play generation `requested` replaces the items, when
// it still belongs to the schedule's generation and to `current` (the play
// generation now); false, with the list destroyed, otherwise. The items held
// before stay, unless they repeat a listed comment of their second; repeats
// inside the list itself are dropped the same way (the first one stays). One
// merge of two sorted runs, whatever the sizes. The renderer, if any,
// rebuilds its sprites on its next frame.
bool installDanmakuList(DanmakuSchedule& schedule, int32_t requested, int32_t current,
                        std::vector<DanmakuItem> listed);

// Resets and destroys the renderer and empties the items (keeping capacity).
void clearDanmaku(DanmakuSchedule& schedule);

}  // namespace qv::dm
