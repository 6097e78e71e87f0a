// Sections: rules | the tab
#include "native/windows/app/player/side/side_episodes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "native/windows/app/player/player_state.h"
#include "native/windows/app/player/side/side_paint.h"
#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/records.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv::player {

using canvas::PageBrush;
using canvas::Rect;

// ---- rules --------------------------------------------------------------------------------

EpisodeRanges episodeRangesOf(size_t episodes) {
    // The size is settled first because the count is worked out from it.
    EpisodeRanges r;
    // Exactly 150 episodes still use ranges of 30 and give five chips; 151 switch to 60 and give
    // three.
    r.size = episodes > 150 ? 60 : 30;
    // Rounds up so that a partly filled last range counts: 31 episodes in ranges of 30 give (31 +
    // 29) / 30 = 2.
    const size_t count = (episodes + static_cast<size_t>(r.size) - 1) / static_cast<size_t>(r.size);
    // The lower bound of 1 covers an empty line and keeps count - 1 a valid upper page for the
    // clamp in paintEpisodeList; the upper bound keeps the cast within int32_t.
    r.count = static_cast<int32_t>(std::clamp<size_t>(count, 1, 1u << 30));
    return r;
}

// Range 2 of size 30 on a line of 70 episodes starts at 2 * 30 + 1 = 61 and is cut at 70, giving
// "61-70". The 64-bit arithmetic keeps the product from overflowing.
std::string episodeRangeLabel(int32_t range, const EpisodeRanges& ranges, size_t episodes) {
    const int64_t a = static_cast<int64_t>(range) * ranges.size + 1;
    const int64_t b = std::min<int64_t>(a + ranges.size - 1, static_cast<int64_t>(episodes));
    return std::to_string(a) + "-" + std::to_string(b);
}

std::string episodeCellLabel(const Episode& episode, int32_t index, size_t lineEpisodes) {
    std::string name = trimCopy(episode.name);
    // all_of is true for an empty name, so a blank name is numbered just like "07". UTF-8 bytes of
    // other scripts are not 0-9, so "第7集" stays a name.
    const bool digitsOnly =
        std::all_of(name.begin(), name.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    if (!name.empty() && !digitsOnly) return name;
    if (lineEpisodes <= 1) return "正片";
    // The index counts from zero, so episode 0 without a number of its own shows "1". Widening
    // before the addition rules out overflow.
    const int64_t number = episode.num > 0 ? episode.num : static_cast<int64_t>(index) + 1;
    return std::to_string(number);
}

std::string episodeHeadingNote(const JsonValue& vod) {
    const int32_t total = vod.firstPresent("vod_total", "total").asInt();
    if (total <= 0) return {};
    const int32_t updated = vod.member("updated_episodes").asInt();
    // With 12 of 24 episodes out the note is "更新至12/24集", plus the remark if there is one. An
    // updated count of 0 or below, like one that has reached the total, takes the complete
    // wording, which leaves the remark out.
    if (updated > 0 && total > updated) {
        std::string note = "更新至" + std::to_string(updated) + "/" + std::to_string(total) + "集";
        const std::string remark = vod.member("remark").asString();
        if (!remark.empty()) note += "，" + remark;
        return note;
    }
    return "全" + std::to_string(total) + "集";
}

float equaliserBar(uint64_t now, int32_t bar, bool playing) {
    if (!playing) return 0.6f;
    // Each bar runs 200 ticks behind the one before it in an 800 tick cycle. The added 1000000
    // keeps the unsigned subtraction from wrapping at small ticks, and as a multiple of 800 it
    // does not shift the phase. At tick 0 the three bars are at phases 0, 600 and 400.
    const uint64_t phase = (now + 1000000 - 200 * static_cast<uint64_t>(bar)) % 800;
    // The wave is 0 at phase 0 and 1 at phase 400, and returns to 0 at the cycle's end, so the bar
    // does not jump when the phase starts over.
    const double wave =
        0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(phase) / 800);
    return static_cast<float>(0.3 + 0.7 * wave);
}

// ---- the tab ------------------------------------------------------------------------------

namespace {

constexpr const char* kCrownPath = "M0.8 6.72L0.4 2.24L3 4.16L5 0.8L7 4.16L9.6 2.24L9.2 6.72Z";

void paintCrown(canvas::PageCanvas& c, float x, float y, float s) {
    // The gradient box starts a pixel above the path's origin and ends a pixel below 8 units, so
    // the outline, whose lowest point is 6.72, lies wholly inside it.
    const Rect area{x, y - 1, 10 * s, 8 * s + 2};
    c.fillPath(
        kCrownPath, s, x, y,
        PageBrush::linear(area, rgb(0xFBBF24), rgb(0xD97706), canvas::GradientMode::Vertical));
}

// A chip of the line and range rows.
void paintChip(canvas::PageCanvas& c, const Rect& r, std::string_view label, bool selected,
               bool hovered, float s) {
    // Selection wins over hover: a selected chip looks the same under the mouse.
    const canvas::Color fill = selected ? side::kAccent : hovered ? side::kChipHover : side::kChip;
    c.fillRoundRect(r, PageBrush::solid(fill), 4 * s);
    c.drawText(r, label, PageBrush::solid(selected ? side::kWhite : side::kMuted), 12 * s, 1, true,
               false);
}

// Centred both ways; a label wider than the cell wraps, its lines centred
// as a block and trimmed at the cell's height.
void paintCellLabel(canvas::PageCanvas& c, const Rect& box, const std::string& label, float s) {
    const PageBrush brush = PageBrush::solid(side::kSecondary);
    const float size = 14 * s;
    if (c.measureText(label, size, true) <= box.width) {
        c.drawText(box, label, brush, size, 1, true, false);
        return;
    }
    // Capping the block at the box height keeps the centring offset from going negative. A block
    // 34 high in a 44 high cell starts 5 below its top.
    const float h = std::min(c.measureWrapped(label, size, box.width), box.height);
    c.drawText({box.x, box.y + (box.height - h) / 2, box.width, h}, label, brush, size, 1, true,
               true);
}

bool playingNow() { return playerState().mpvActive && !mpvProperties().paused.load(); }

}  // namespace

// Called from the full list paint and from paintLiveChip, which repaints this cell alone, so
// everything drawn here has to stay inside the cell. The fill is translucent, so the caller must
// have the plain background beneath it.
void paintPlayingCell(canvas::PageCanvas& c, const Rect& cell, float s, uint64_t now, bool crown) {
    c.fillRoundRect(cell, PageBrush::solid(rgb(0xFF4081, 102)), 8 * s);
    const bool playing = playingNow();
    for (int32_t j = 0; j < 3; ++j) {
        const float bh = 12 * s * equaliserBar(now, j, playing);
        // Bars 2 wide at a pitch of 4, starting 5 left of the middle, cover -5 to +5 and so sit
        // centred. Each bar is centred vertically too and grows both ways.
        const Rect bar{cell.x + cell.width / 2 - 5 * s + 4 * s * static_cast<float>(j),
                       cell.y + (cell.height - bh) / 2, 2 * s, bh};
        c.fillRoundRect(bar, PageBrush::solid(side::kWhite), 1 * s);
    }
    if (crown) paintCrown(c, cell.x + cell.width - 13 * s, cell.y + 3 * s, s);
}

// y0 already has the scroll subtracted, so cells above the view are laid out at smaller y values.
// The returned height is measured from y0 and does not depend on the scroll; paintSidePanelFrame
// derives the scroll limit from it.
float paintEpisodeList(canvas::PageCanvas& c, float w, float y0, float s) {
    PlayerState& ps = playerState();
    const AppState& app = AppState::instance();
    const JsonValue& vod = app.playingVod;
    const std::vector<PlayLine>& lines = app.playLines;
    const float pad = kSidePadDip * s;
    float y = y0;

    // Lines.
    if (lines.size() > 1) {
        std::vector<FlowItem> items;
        const char* label = "线路";
        // The label is the first flow item, so the chips follow it and wrap with it; it gets no
        // hit region.
        items.push_back({c.measureText(label, 12 * s, false), [&c, label, s](const Rect& r) {
                             c.drawText(r, label, PageBrush::solid(side::kMuted), 12 * s, 0, false,
                                        false);
                         }});
        for (size_t i = 0; i < lines.size(); ++i) {
            const auto index = static_cast<int32_t>(i);
            const std::string name = lines[i].name;
            const bool selected = index == app.lineIndex;
            // The 24 units are the chip's padding, 12 on each side of the centred name. The
            // painter holds its own copy of the name but only a reference to c, which suffices
            // because layoutFlow runs it before returning.
            items.push_back({c.measureText(name, 12 * s, true) + 24 * s,
                             [&c, name, index, selected, s](const Rect& r) {
                                 paintChip(c, r, name, selected,
                                           sideHovered(SideGroup::Line, index), s);
                                 addSideHitRegion(r, SideGroup::Line, index, true);
                             }});
        }
        y += layoutFlow(pad, y, w - 2 * pad, 27 * s, 8 * s, 8 * s, items) + 12 * s;
    }

    // Heading; a film has none.
    if (vod.member("classify_id").asInt() != 1) {
        c.drawText({pad, y, 80 * s, 22 * s}, "选集", PageBrush::solid(side::kText), 16 * s, 0, true,
                   false);
        const std::string note = episodeHeadingNote(vod);
        if (!note.empty()) {
            c.drawText({76 * s, y, std::max(0.0f, w - 2 * pad - 60 * s), 22 * s}, note,
                       PageBrush::solid(side::kMuted), 12 * s, 2, false, false);
        }
        y += 22 * s + 12 * s;
    }

    // Cleared before the early returns below. A zero width tells tickSidePanel, paintLiveChip and
    // repaintsLiveChipOnly that no playing cell is on show, as when another range is selected.
    ps.liveChipRect = {};
    if (app.lineIndex < 0 || static_cast<size_t>(app.lineIndex) >= lines.size()) return y - y0;
    const PlayLine& line = lines[static_cast<size_t>(app.lineIndex)];
    const size_t n = line.episodes.size();
    if (n == 0) return y - y0;

    // The range follows the playing episode whenever the line or the episode
    // changes, and otherwise keeps the user's choice.
    const EpisodeRanges ranges = episodeRangesOf(n);
    const auto key =
        static_cast<int32_t>(static_cast<int64_t>(app.lineIndex) * 100000 + app.episodeIndex);
    if (key != ps.episodeRangeKey) {
        ps.episodeRangeKey = key;
        // Episode index 74 in ranges of 30 opens page 2. With no playing episode the page stays as
        // it was.
        if (app.episodeIndex >= 0) ps.episodeRangePage = app.episodeIndex / ranges.size;
    }
    // A page kept from a longer line can lie past this line's last range, so it is brought back
    // before the grid uses it.
    ps.episodeRangePage = std::clamp(ps.episodeRangePage, 0, ranges.count - 1);

    // Up to 30 episodes make a single range, which leaves nothing to choose.
    if (n > 30) {
        std::vector<FlowItem> items;
        for (int32_t r = 0; r < ranges.count; ++r) {
            const std::string label = episodeRangeLabel(r, ranges, n);
            const bool selected = r == ps.episodeRangePage;
            items.push_back({c.measureText(label, 12 * s, true) + 24 * s,
                             [&c, label, r, selected, s](const Rect& box) {
                                 paintChip(c, box, label, selected,
                                           sideHovered(SideGroup::Range, r), s);
                                 addSideHitRegion(box, SideGroup::Range, r, true);
                             }});
        }
        y += layoutFlow(pad, y, w - 2 * pad, 27 * s, 4 * s, 4 * s, items) + 12 * s;
    }

    // The grid of the selected range.
    const size_t first =
        static_cast<size_t>(ranges.size) * static_cast<size_t>(ps.episodeRangePage);
    // Page 2 of 70 episodes in ranges of 30 runs from 60 up to, but not including, 70.
    const size_t last = std::min(first + static_cast<size_t>(ranges.size), n);
    // Six columns share what five gaps of 8 leave: an inner width of 340 at scale 1 gives cells 50
    // wide.
    const float cw = (w - 2 * pad - 5 * 8 * s) / 6;
    const float ch = 44 * s;
    const uint64_t now = tickCount();
    for (size_t i = first; i < last; ++i) {
        const size_t k = i - first;
        // k counts from the start of the range, so each range begins at the top left. The row
        // pitch of 52 is the cell height of 44 plus a gap of 8.
        const Rect cell{pad + static_cast<float>(k % 6) * (cw + 8 * s),
                        y + static_cast<float>(k / 6) * 52 * s, cw, ch};
        const auto index = static_cast<int32_t>(i);
        const Episode& episode = line.episodes[i];
        // The lock goes by episode number, not by index. paintLiveChip picks the number the same
        // way; if the two differed, the crown would change between full and partial repaints.
        const int32_t number = episode.num > 0 ? episode.num : index + 1;
        const bool crown = vipLockOf(vod).locks(number);
        if (index == app.episodeIndex) {
            // Stored without clipping, so it can reach outside the view; paintLiveChip clips to
            // the view itself.
            ps.liveChipRect = {cell.x, cell.y, cell.width, cell.height};
            paintPlayingCell(c, cell, s, now, crown);
        } else {
            const bool hovered = sideHovered(SideGroup::Episode, index);
            c.fillRoundRect(cell, PageBrush::solid(hovered ? side::kChipHover : side::kChip),
                            8 * s);
            paintCellLabel(c, {cell.x + 4 * s, cell.y, std::max(0.0f, cw - 8 * s), ch},
                           episodeCellLabel(episode, index, n), s);
            if (crown) paintCrown(c, cell.x + cw - 13 * s, cell.y + 3 * s, s);
        }
        // The index counts over the whole line, not the range. Clipping to the view keeps cells
        // scrolled under the header or bottom bar from taking clicks there.
        addSideHitRegion(cell, SideGroup::Episode, index, true);
    }
    const size_t rows = (last - first + 5) / 6;
    // Ten cells make two rows, 2 * 44 + 8 = 96 high at scale 1. The test for zero rows keeps the
    // unsigned rows - 1 from wrapping.
    const float gridHeight =
        static_cast<float>(rows) * ch + static_cast<float>(rows > 0 ? rows - 1 : 0) * 8 * s;
    return y + gridHeight - y0;
}

}  // namespace qv::player
