// The ids of the main window's hit regions. Ids only tell regions apart for
// hover repaints and tests; nothing dispatches on them. Each painter owns its
// ids and declares them once, in one list next to its code: the page's own
// header, the dialogs' (pages/account_ui.h), the frame's
// (shell/program/main_paint.h) and the widgets' below. An entry is ID(name,
// id) for one region or RANGE(name, first, count) for a repeated thing (a
// sidebar entry, a card, an episode cell; its id is first plus the index).
// QV_REGION_IDS turns a list into its constants and into the array of its
// ranges that the main window's overlap check reads (main_paint.cpp), so a
// new entry is checked against every other without being listed twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qv::regions {

struct Range {
    int32_t first;
    int32_t count;
    const char* name = "";  // the declared name, for the overlap check's message

    constexpr int32_t operator[](int32_t index) const { return first + index; }
    // An index the service chooses (a title id): folded into the range, so
    // no id can overflow it or reach a neighbouring range.
    constexpr int32_t folded(int64_t index) const {
        int64_t place = index % count;
        if (place < 0) place += count;
        return first + static_cast<int32_t>(place);
    }
    constexpr int32_t end() const { return first + count; }
};

#define QV_REGION_ID_CONSTANT(name, id) inline constexpr int32_t name = id;
#define QV_REGION_RANGE_CONSTANT(name, first, count) \
    inline constexpr Range name{first, count, #name};
#define QV_REGION_ID_ENTRY(name, id) Range{id, 1, #name},
#define QV_REGION_RANGE_ENTRY(name, first, count) Range{first, count, #name},
// One owner's list LIST(ID, RANGE) as constants, and as `listName`, the
// array of its ranges (a single id as a range of one).
#define QV_REGION_IDS(LIST, listName)                     \
    LIST(QV_REGION_ID_CONSTANT, QV_REGION_RANGE_CONSTANT) \
    inline constexpr Range listName[] = {LIST(QV_REGION_ID_ENTRY, QV_REGION_RANGE_ENTRY)};

constexpr bool rangesOverlap(const Range& a, const Range& b) {
    return a.first < b.end() && b.first < a.end();
}

// The first two ranges of the lists that overlap, within a list or across
// them: list and index of each; found is false when none do.
struct RangeClash {
    bool found = false;
    std::size_t listA = 0, indexA = 0, listB = 0, indexB = 0;
};
constexpr RangeClash firstClash(std::span<const std::span<const Range>> lists) {
    for (std::size_t la = 0; la < lists.size(); ++la) {
        for (std::size_t ia = 0; ia < lists[la].size(); ++ia) {
            for (std::size_t lb = la; lb < lists.size(); ++lb) {
                for (std::size_t ib = lb == la ? ia + 1 : 0; ib < lists[lb].size(); ++ib) {
                    if (rangesOverlap(lists[la][ia], lists[lb][ib])) {
                        return RangeClash{true, la, ia, lb, ib};
                    }
                }
            }
        }
    }
    return {};
}

// ---- the page widgets ----
// Numbered pager buttons go by their place in the button row; section header
// links by the link's action number times 100 plus its first argument.
// clang-format off
#define QV_WIDGET_REGIONS(ID, RANGE) \
    ID(kPagerPrevious, 3000) \
    ID(kPagerNext, 3001) \
    ID(kErrorRetry, 3002) \
    RANGE(kPagerPages, 3010, 20) \
    RANGE(kSectionLinks, 10000, 10000)
// clang-format on
QV_REGION_IDS(QV_WIDGET_REGIONS, kWidgetRegions)

}  // namespace qv::regions
