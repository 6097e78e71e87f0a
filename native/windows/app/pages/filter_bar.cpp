// The filter bar: a rounded panel with one row of chips per filter key
// (category, series type, area, genre, year, tag) and the sort row. The long
// area and year rows fold into one line behind a "展开" / "收起" switch.
//
//   parseFilterOptions   one array of the options reply as chips
//   buildRows            the rows this paint shows, "全部" in front
//   placeRow             the measure pass: where each chip of a row goes
//   paintFilterBar       the panel, then the rows drawn from that layout
#include <algorithm>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/filter_bar.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

std::vector<FilterOption> parseFilterOptions(const JsonValue& options, const char* member) {
    std::vector<FilterOption> out;
    for (const JsonValue& element : options.member(member).asArray()) {
        if (!element.isObject()) continue;
        std::string label = element.firstPresent("name", "label", "title").asString();
        if (label.empty()) continue;
        std::string value = element.firstPresent("id", "value").asString();
        if (value.empty()) value = label;
        out.push_back(FilterOption{std::move(label), std::move(value), Rect{}});
    }
    return out;
}

namespace {

struct FilterRow {
    std::string label;
    std::string key;
    std::vector<FilterOption> options;  // the chips shown, rects in window pixels
    float top = 0;                      // content y
    Rect foldSwitch;                    // window pixels; empty when the row does not fold
    bool expanded = false;
};

std::string chosenValue(const UiState& page, const std::string& key) {
    auto it = page.filters.find(key);
    std::string value = it == page.filters.end() ? std::string() : it->second;
    if (key == "sort_by" && value.empty()) return "update_time";
    return value;
}

// Series types belong to the anime channel ("3") or the series channel ("2")
// by their name; the row shows only those of a chosen one-digit category.
std::vector<FilterOption> seriesTypes(const JsonValue& options, const std::string& classify) {
    if (classify.size() != 1) return {};
    std::vector<FilterOption> out;
    for (FilterOption& o : parseFilterOptions(options, "tvclasses")) {
        bool anime = o.label == "日番" || o.label == "国漫" || o.label == "美漫";
        if ((anime ? '3' : '2') == classify[0]) out.push_back(std::move(o));
    }
    return out;
}

std::vector<FilterRow> buildRows(const UiState& page) {
    const JsonValue& options = page.data3;
    std::vector<FilterRow> rows;
    auto add = [&rows](const char* label, const char* key, std::vector<FilterOption> chips) {
        if (chips.empty()) return;  // no title, no divider, no height
        chips.insert(chips.begin(), FilterOption{"全部", "", Rect{}});
        rows.push_back(FilterRow{label, key, std::move(chips), 0, Rect{}, false});
    };
    add("分类", "classify", parseFilterOptions(options, "classifys"));
    add("剧集", "tvclasses", seriesTypes(options, chosenValue(page, "classify")));
    add("地区", "areas", parseFilterOptions(options, "areas"));
    add("类型", "types", parseFilterOptions(options, "types"));
    add("年份", "years", parseFilterOptions(options, "years"));
    add("标签", "tags", parseFilterOptions(options, "tags"));
    rows.push_back(FilterRow{
        "排序",
        "sort_by",
        {FilterOption{"最新上映", "update_time", Rect{}}, FilterOption{"最受欢迎", "hits", Rect{}},
         FilterOption{"评分最高", "score", Rect{}}},
        0,
        Rect{},
        false});
    return rows;
}

// Lays out one row from content y `top`; returns the content y of its last
// chip line.
float placeRow(PagePainter& p, FilterRow& row, const std::string& chosen) {
    const float w = p.width;
    const float start = p.dip(68);
    const float rightLimit = w - p.dip(14);
    const float foldEnd = w - p.dip(84);  // the first line's end beside the switch
    const float gap = p.dip(6);
    const float chipH = p.dip(28);
    std::vector<float> widths;
    float whole = 0;
    for (const FilterOption& o : row.options) {
        float cw = std::min(p.measureText(o.label, p.dip(13)) + p.dip(24), w - p.dip(82));
        whole += (widths.empty() ? 0 : gap) + cw;
        widths.push_back(cw);
    }
    bool folds = (row.key == "areas" || row.key == "years") && whole > w - p.dip(82);
    float lineY = row.top + p.dip(8);
    if (folds) row.foldSwitch = p.contentRect(w - p.dip(78), lineY, p.dip(64), chipH);

    if (!folds || row.expanded) {
        float x = start;
        float lineEnd = folds ? foldEnd : rightLimit;
        bool lineEmpty = true;
        for (std::size_t i = 0; i < row.options.size(); ++i) {
            if (!lineEmpty && x + widths[i] > lineEnd) {
                lineY += chipH + gap;
                x = start;
                lineEnd = rightLimit;
            }
            row.options[i].rect = p.contentRect(x, lineY, widths[i], chipH);
            x += widths[i] + gap;
            lineEmpty = false;
        }
        return lineY;
    }

    // Folded: the leading chips that fit, and a chosen chip beyond them kept
    // visible in the last place.
    std::size_t fit = 0;
    for (float x = start; fit < row.options.size() && x + widths[fit] <= foldEnd; ++fit) {
        x += widths[fit] + gap;
    }
    fit = std::max<std::size_t>(fit, 1);
    std::size_t chosenAt = row.options.size();
    if (!chosen.empty()) {
        for (std::size_t i = 0; i < row.options.size(); ++i) {
            if (row.options[i].value == chosen) {
                chosenAt = i;
                break;
            }
        }
    }
    std::vector<std::size_t> shown;
    std::vector<float> shownWidths;
    if (chosenAt < row.options.size() && chosenAt >= fit) {
        float lineWidth = foldEnd - start;
        float chosenW = std::min(widths[chosenAt], lineWidth - widths[0] - gap);
        std::size_t keep = fit;
        auto endOf = [&](std::size_t count) {
            float x = start;
            for (std::size_t i = 0; i < count; ++i) x += widths[i] + gap;
            return x + chosenW;
        };
        while (keep > 1 && endOf(keep) > foldEnd) --keep;
        for (std::size_t i = 0; i < keep; ++i) {
            shown.push_back(i);
            shownWidths.push_back(widths[i]);
        }
        shown.push_back(chosenAt);
        shownWidths.push_back(chosenW);
    } else {
        for (std::size_t i = 0; i < fit; ++i) {
            shown.push_back(i);
            shownWidths.push_back(widths[i]);
        }
    }
    std::vector<FilterOption> kept;
    float x = start;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        FilterOption o = std::move(row.options[shown[k]]);
        o.rect = p.contentRect(x, lineY, shownWidths[k], chipH);
        x += shownWidths[k] + gap;
        kept.push_back(std::move(o));
    }
    row.options = std::move(kept);
    return lineY;
}

}  // namespace

void paintFilterBar(PagePainter& p) {
    UiState& page = p.app->page;
    std::vector<FilterRow> rows = buildRows(page);
    const float top = p.cursorY;

    float y = top + p.dip(14);
    for (FilterRow& row : rows) {
        row.top = y;
        row.expanded = page.expandedRows.count(row.key) != 0;
        y = placeRow(p, row, chosenValue(page, row.key)) + p.dip(36);
    }
    const float bottom = y + p.dip(14);

    Rect panel = p.contentRect(0, top, p.width, bottom - top);
    p.fillRoundRect(panel, kCard, p.dip(12));
    p.strokeRoundRect(panel, kBorder, p.dip(12), 1);

    int32_t id = 0;
    auto nextId = [&id] {
        return regions::kFilterBar[std::min(id++, regions::kFilterBar.count - 1)];
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        FilterRow& row = rows[r];
        if (r > 0) {
            p.fillRoundRect(p.contentRect(p.dip(14), row.top, p.width - p.dip(28), p.dip(1)),
                            kBorder, 0);
        }
        p.drawText(p.contentRect(p.dip(14), row.top + p.dip(8), p.dip(40), p.dip(28)), row.label,
                   kGrey, p.dip(13));
        std::string chosen = chosenValue(page, row.key);
        for (FilterOption& o : row.options) {
            p.drawChip(o.rect, o.label, o.value == chosen,
                       Action(ActionKind::Filter, 0, 0, row.key, o.value), nextId());
        }
        if (row.foldSwitch.width > 0) {
            const Rect& s = row.foldSwitch;
            bool hot = p.hovered(s);
            if (hot) p.fillRoundRect(s, kRaised, p.dip(14));
            Color c = hot ? kPink : kSecondary;
            p.drawTextCentered(Rect{s.x + p.dip(7), s.y, p.dip(34), s.height},
                               row.expanded ? "收起" : "展开", c, p.dip(13));
            p.drawGlyph(row.expanded ? u'\uE70E' : u'\uE70D',
                        Rect{s.x + p.dip(42), s.y, p.dip(14), s.height}, c, p.dip(11));
            p.addRegion(s, Action(ActionKind::ToggleFilterRow, 0, 0, row.key), nextId());
        }
    }
    p.cursorY = bottom + p.dip(28);
}

}  // namespace qv::pages
