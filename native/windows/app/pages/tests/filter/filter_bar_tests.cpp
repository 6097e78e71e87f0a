// The filter bar on a recording canvas: which rows show, the chips and what
// they send, folding of the long rows, the panel and where the cursor ends.
// The recording canvas measures an ASCII character at half the text size and
// any other at the whole size, so a 13 px chip of "全部" is 26 + 24 wide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/filter_bar.h"

namespace qv::canvastest {
namespace {

using namespace colors;

// {"name": ...} elements of the years from..to, newest first.
std::string yearsJson(int newest, int oldest) {
    std::string out("[");
    for (int y = newest; y >= oldest; --y) {
        if (out.size() > 1) out += ',';
        out.append(R"({"name":")").append(std::to_string(y)).append("\"}");
    }
    return out + "]";
}

// The options reply the fake service gives (its shapes, a few of its values).
const char* kOptions = R"({
  "classifys":[{"id":1,"name":"电影"},{"id":2,"name":"电视剧"},{"id":3,"name":"动漫"},{"id":4,"name":"综艺"}],
  "tvclasses":[{"id":13,"name":"国产剧"},{"id":14,"name":"港台剧"},{"id":31,"name":"日番"},
               {"id":32,"name":"国漫"},{"id":33,"name":"美漫"}],
  "areas":[{"name":"大陆"},{"name":"香港"}],
  "types":[{"name":"剧情"}],
  "tags":[{"name":"独播"}]})";

// Labels of the chips drawn, in drawing order (a chip is a text centred in a
// region whose action is Filter).
std::vector<std::string> chipLabels(const PageEnv& env, const std::string& key) {
    std::vector<std::string> out;
    for (const HitRegion& r : env.painter.regions) {
        if (r.action.kind != ActionKind::Filter || r.action.text != key) continue;
        for (const DrawOp* t : env.canvas.texts()) {
            if (t->rect == r.rect) out.push_back(t->text);
        }
    }
    return out;
}

const HitRegion* chip(const PageEnv& env, const std::string& key, const std::string& value) {
    for (const HitRegion& r : env.painter.regions) {
        if (r.action.kind == ActionKind::Filter && r.action.text == key && r.action.text2 == value)
            return &r;
    }
    return nullptr;
}

bool selected(const PageEnv& env, const HitRegion* r) {
    for (const DrawOp* f : env.canvas.ofKind(DrawOp::Kind::FillRoundRect)) {
        if (f->rect == r->rect) return f->brush.color == kPink;
    }
    return false;
}

struct FilterEnv : PageEnv {
    explicit FilterEnv(const std::string& options = kOptions) {
        state.route = Route{PageKind::Filter, "", 0};
        state.page.data3 = parseJson(options);
        painter.viewHeight = 100000;
    }
    void paint() {
        repaint();
        painter.viewHeight = 100000;
        pages::paintFilterBar(painter);
    }
};

TEST(FilterOptions, LabelsValuesAndSkippedElements) {
    struct Case {
        const char* name;
        const char* element;
        const char* label;  // null: skipped
        const char* value;
    };
    const Case cases[] = {
        {"name only: the name is the value", R"({"name":"动作"})", "动作", "动作"},
        {"id and name", R"({"id":6,"name":"动作片"})", "动作片", "6"},
        {"label and value", R"({"label":"L","value":"v"})", "L", "v"},
        {"an empty name falls to the label", R"({"name":"","label":"x","id":7})", "x", "7"},
        {"a null name falls to the title", R"({"name":null,"title":"T"})", "T", "T"},
        {"an empty id falls to the value", R"({"id":"","value":"w","name":"n"})", "n", "w"},
        {"an id without a name is skipped", R"({"id":6})", nullptr, ""},
        {"a text element is skipped", R"("动作")", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = pages::parseFilterOptions(
            parseJson(std::string(R"({"types":[)") + c.element + "]}"), "types");
        if (!c.label) {
            EXPECT_TRUE(options.empty());
            continue;
        }
        ASSERT_EQ(options.size(), 1u);
        EXPECT_EQ(options[0].label, c.label);
        EXPECT_EQ(options[0].value, c.value);
    }
    EXPECT_TRUE(pages::parseFilterOptions(parseJson(R"({"types":{"a":1}})"), "types").empty());
    EXPECT_TRUE(pages::parseFilterOptions(parseJson("{}"), "types").empty());
}

TEST(FilterBar, SeriesTypesFollowTheChosenCategory) {
    struct Case {
        const char* name;
        const char* classify;  // null: nothing chosen
        std::vector<std::string> chips;
    };
    const Case cases[] = {
        {"no category", nullptr, {}},
        {"series", "2", {"全部", "国产剧", "港台剧"}},
        {"anime", "3", {"全部", "日番", "国漫", "美漫"}},
        {"films", "1", {}},
        {"variety", "4", {}},
        {"a longer value", "23", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterEnv env;
        if (c.classify) env.state.page.filters["classify"] = c.classify;
        env.paint();
        EXPECT_EQ(chipLabels(env, "tvclasses"), c.chips);
        EXPECT_EQ(env.canvas.findText("剧集") != nullptr, !c.chips.empty());
    }
}

TEST(FilterBar, RowsChipsAndTheirActions) {
    FilterEnv env;
    env.state.page.filters["areas"] = "香港";
    env.paint();
    std::vector<std::string> titles;
    for (const DrawOp* t : env.canvas.texts()) {
        if (t->rect.width == 40) titles.push_back(t->text);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"分类", "地区", "类型", "标签", "排序"}))
        << "no 剧集 without a category, no 年份 without years";
    EXPECT_EQ(chipLabels(env, "classify"),
              (std::vector<std::string>{"全部", "电影", "电视剧", "动漫", "综艺"}));
    EXPECT_EQ(chipLabels(env, "sort_by"),
              (std::vector<std::string>{"最新上映", "最受欢迎", "评分最高"}))
        << "no 全部 in the sort row";

    EXPECT_TRUE(selected(env, chip(env, "classify", ""))) << "全部 when nothing is chosen";
    EXPECT_FALSE(selected(env, chip(env, "areas", "")));
    EXPECT_TRUE(selected(env, chip(env, "areas", "香港")));
    EXPECT_TRUE(selected(env, chip(env, "sort_by", "update_time"))) << "the default sort";
    EXPECT_EQ(chip(env, "classify", "2")->action,
              Action(ActionKind::Filter, 0, 0, "classify", "2"));

    // One running id from 7000 in drawing order.
    int32_t want = regions::kFilterBar[0];
    for (const HitRegion& r : env.painter.regions) EXPECT_EQ(r.id, want++);
    EXPECT_EQ(env.painter.regions.size(), 5u + 3u + 2u + 2u + 3u);

    // The first chip of the first row and the sort row's first chip.
    EXPECT_EQ(chip(env, "classify", "")->rect, (Rect{228 + 68, 64 + 12 + 14 + 8, 50, 28}));
    EXPECT_EQ(chip(env, "sort_by", "update_time")->rect.x, 228 + 68);
}

TEST(FilterBar, PanelDividersAndCursor) {
    FilterEnv env("{}");  // only the sort row is left
    env.paint();
    auto fills = env.canvas.ofKind(DrawOp::Kind::FillRoundRect);
    ASSERT_FALSE(fills.empty());
    // Rows start 14 below the top, the row is 8 + 28 + 8, the panel ends 14 lower.
    EXPECT_EQ(fills[0]->rect, (Rect{228, 64 + 12, 944, 72}));
    EXPECT_EQ(fills[0]->brush.color, kCard);
    EXPECT_EQ(fills[0]->radius, 12);
    EXPECT_EQ(env.painter.cursorY, 12 + 72 + 28);

    FilterEnv two;
    two.paint();
    int dividers = 0;
    for (const DrawOp* f : two.canvas.ofKind(DrawOp::Kind::FillRoundRect)) {
        if (f->rect.height == 1 && f->rect.width == 944 - 28) ++dividers;
    }
    EXPECT_EQ(dividers, 4) << "above every shown row but the first";
}

TEST(FilterBar, LongYearsFoldAndKeepTheChosenYearVisible) {
    // 全部 and 30 years, each chip 50 wide with gaps of 6: 1730, far beyond 944 - 82.
    std::string options = R"({"years":)" + yearsJson(2025, 1996) + "}";
    FilterEnv env(options);
    env.paint();
    // Folded: the chips that end by 944 - 84 = 860 from x 68: 14 of them.
    auto labels = chipLabels(env, "years");
    ASSERT_EQ(labels.size(), 14u);
    EXPECT_EQ(labels.front(), "全部");
    EXPECT_EQ(labels.back(), "2013");
    auto toggles = env.regionsOf(ActionKind::ToggleFilterRow);
    ASSERT_EQ(toggles.size(), 1u);
    EXPECT_EQ(toggles[0]->rect, (Rect{228 + 944 - 78, 64 + 12 + 14 + 8, 64, 28}));
    EXPECT_EQ(toggles[0]->action.text, "years");
    EXPECT_NE(env.canvas.findText("展开"), nullptr);

    // A year far down the list takes the last place; one chip before it goes.
    env.state.page.filters["years"] = "1996";
    env.paint();
    labels = chipLabels(env, "years");
    ASSERT_EQ(labels.size(), 14u);
    EXPECT_EQ(labels[12], "2014");
    EXPECT_EQ(labels[13], "1996");
    EXPECT_EQ(chip(env, "years", "1996")->rect.x, 228 + 68 + 13 * 56);
    EXPECT_TRUE(selected(env, chip(env, "years", "1996")));

    // Unfolded: every chip, on three lines (14, then 15 up to 944 - 14, then 2).
    env.state.page.expandedRows.insert("years");
    env.paint();
    labels = chipLabels(env, "years");
    EXPECT_EQ(labels.size(), 31u);
    float firstLine = chip(env, "years", "")->rect.y;
    EXPECT_EQ(chip(env, "years", "2012")->rect.y, firstLine + 34) << "the 15th chip wraps";
    EXPECT_EQ(chip(env, "years", "1997")->rect.y, firstLine + 68);
    EXPECT_NE(env.canvas.findText("收起"), nullptr);
    auto glyphs = env.canvas.ofKind(DrawOp::Kind::Glyph);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0]->glyph, u'\uE70E');
    // The panel grows with the lines: 14 + 8 + 3 lines + 8, then the sort row.
    EXPECT_EQ(env.painter.cursorY, 12 + 14 + (8 + 28 + 34 * 2 + 8) + 44 + 14 + 28);
}

TEST(FilterBar, ARowThatFitsExactlyDoesNotFold) {
    // 全部, 大陆, 香港: 3 x 50 + 2 x 6 = 162, so width 244 leaves exactly 162.
    struct Case {
        const char* name;
        float width;
        bool folds;
    };
    const Case cases[] = {{"exact fit", 244, false}, {"one pixel short", 243, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterEnv env(R"({"areas":[{"name":"大陆"},{"name":"香港"}]})");
        env.repaint();
        env.painter.width = c.width;
        pages::paintFilterBar(env.painter);
        EXPECT_EQ(env.regionsOf(ActionKind::ToggleFilterRow).size(), c.folds ? 1u : 0u);
        if (!c.folds) {
            EXPECT_EQ(chip(env, "areas", "香港")->rect.y, chip(env, "areas", "")->rect.y);
        }
    }
}

TEST(FilterBar, ALongLabelIsCutToTheRow) {
    std::string label;
    for (int i = 0; i < 80; ++i) label += "长";
    FilterEnv env(R"({"tags":[{"name":")" + label + R"("}]})");
    env.paint();
    EXPECT_EQ(chip(env, "tags", label)->rect.width, 944 - 82);
}

TEST(FilterBar, HoveredFoldSwitch) {
    FilterEnv env(R"({"areas":)" + yearsJson(2025, 1996) + "}");
    env.paint();
    Rect s = env.regionsOf(ActionKind::ToggleFilterRow)[0]->rect;
    env.repaint();
    env.painter.viewHeight = 100000;
    env.painter.mouseX = s.x + 5;
    env.painter.mouseY = s.y + 5;
    pages::paintFilterBar(env.painter);
    bool filled = false;
    for (const DrawOp* f : env.canvas.ofKind(DrawOp::Kind::FillRoundRect)) {
        if (f->rect == s) filled = f->brush.color == kRaised && f->radius == 14;
    }
    EXPECT_TRUE(filled);
    EXPECT_EQ(env.canvas.findText("展开")->brush.color, kPink);
    EXPECT_EQ(env.canvas.ofKind(DrawOp::Kind::Glyph)[0]->color, kPink);
}

}  // namespace
}  // namespace qv::canvastest
