// The episodes tab: the line chips, the heading with its note, the range
// chips of long lines and the episode grid with the playing episode's
// equaliser and the VIP crowns; and the text rules it draws by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "native/windows/app/canvas/toolkit/page_canvas.h"
#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/base/records.h"

namespace qv::player {

// A line of n episodes in ranges of size episodes (60 above 150 episodes,
// else 30), count ranges (at least 1).
struct EpisodeRanges {
    int32_t size = 30;
    int32_t count = 1;
};
EpisodeRanges episodeRangesOf(size_t episodes);
// "a-b" of range r: a = r * size + 1, b = min(a + size - 1, n).
std::string episodeRangeLabel(int32_t range, const EpisodeRanges& ranges, size_t episodes);

// What a cell shows: the trimmed name when it holds anything but the digits
// 0-9; else "正片" on a line of at most one episode, else the number (the
// episode's when above 0, else index + 1).
std::string episodeCellLabel(const Episode& episode, int32_t index, size_t lineEpisodes);

// The note right of "选集": "更新至u/t集" (with "，" and the remark) while
// episodes are still coming, "全t集" once all are out; empty without a total.
std::string episodeHeadingNote(const JsonValue& vod);

// Height fraction (0.3 to 1) of equaliser bar j at tick now while playing;
// 0.6 for every bar otherwise.
float equaliserBar(uint64_t now, int32_t bar, bool playing);

// Paints the tab from y0 (pixels) in a panel w pixels wide at scale s;
// returns the height used.
float paintEpisodeList(canvas::PageCanvas& c, float w, float y0, float s);

// The playing episode's cell: its fill, the bars at tick now and the crown.
void paintPlayingCell(canvas::PageCanvas& c, const canvas::Rect& cell, float s, uint64_t now,
                      bool crown);

}  // namespace qv::player
