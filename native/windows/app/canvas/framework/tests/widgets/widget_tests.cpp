// The page primitives' rules and the widgets as a page shows them: texts,
// sizes, colours, cursor steps and the regions they record.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/shell/base/text_helpers.h"

namespace qv::canvastest {
namespace {

using namespace colors;

TEST(Primitives, PageTextRules) {
    PageEnv env;
    Rect box{300, 100, 200, 30};
    env.painter.drawText(box, "小字", kLight, 6);
    env.painter.drawText(box, "", kLight, 14);
    env.painter.drawText(Rect{300, 100, 0.5f, 30}, "narrow", kLight, 14);
    env.painter.drawText(box, std::string("bad \xff byte"), kLight, 14);
    env.painter.drawTextAligned(box, "right", kLight, 14, 2, true, true);
    auto texts = env.canvas.texts();
    ASSERT_EQ(texts.size(), 2u) << "empty, too narrow and invalid texts draw nothing";
    EXPECT_EQ(texts[0]->size, 8) << "a page text at 6 px is drawn at 8";
    EXPECT_EQ(texts[0]->align, 0);
    EXPECT_EQ(texts[1]->align, 2);
    EXPECT_TRUE(texts[1]->bold);
    EXPECT_TRUE(texts[1]->wrap);
    EXPECT_EQ(env.painter.measureText("abc", 6), env.painter.measureText("abc", 8));
    EXPECT_EQ(env.painter.measureText("", 14), 0);
    EXPECT_EQ(env.painter.measureWrapped("abc", 14, 0.5f), 0);
}

TEST(Primitives, StrokeIsNotInsetAndTransparentFillsStillDraw) {
    PageEnv env;
    env.painter.strokeRoundRect(Rect{0, 0, 20, 10}, kBorder, 4, 2);
    env.painter.fillRoundRect(Rect{0, 0, 20, 10}, 0x000000ff, 4);
    env.painter.fillRoundRect(Rect{5, 5, -3, 4}, kCard, 4);
    env.painter.fillGradient(Rect{0, 0, 10, 10}, 0x00112233, 0x00445566, 0);
    const auto& ops = env.canvas.ops;
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].rect, (Rect{0, 0, 18, 8})) << "pen 2 strokes (0, 0, 18, 8)";
    EXPECT_EQ(ops[0].radius, 4);
    EXPECT_EQ(ops[1].kind, DrawOp::Kind::FillRoundRect) << "alpha 0 is a transparent fill";
    EXPECT_EQ(ops[2].rect.width, 0) << "sizes are clamped at 0";
    EXPECT_EQ(ops[3].brush.start, 0xff112233u) << "gradient colours are drawn opaque";
    EXPECT_EQ(ops[3].brush.mode, GradientMode::ForwardDiagonal);
}

TEST(Primitives, NamedDrawingsNestAndTheOuterNameComesBack) {
    PageEnv env;
    env.painter.fillRoundRect(Rect{0, 0, 10, 10}, kCard, 2);
    {
        DrawingName card(env.painter, "card");
        env.painter.fillRoundRect(Rect{0, 0, 20, 10}, kCard, 4);
        {
            DrawingName ring(env.painter, "ring");
            env.painter.strokeRoundRect(Rect{0, 0, 8, 8}, kGold, 4, 1);
        }
        env.painter.drawText(Rect{0, 0, 50, 20}, "卡片", kLight, 14);
    }
    env.painter.fillRoundRect(Rect{0, 0, 30, 10}, kCard, 2);
    std::vector<std::string> names;
    for (const DrawOp& op : env.canvas.ops) names.push_back(op.name);
    EXPECT_EQ(names, (std::vector<std::string>{"", "card", "ring", "card", ""}));
    EXPECT_EQ(env.canvas.named("card").size(), 2u);
    ASSERT_EQ(env.canvas.named("card", DrawOp::Kind::Text).size(), 1u);
    EXPECT_EQ(env.canvas.named("card", DrawOp::Kind::Text)[0]->text, "卡片");
}

TEST(GridColumnCount, Table) {
    struct Case {
        const char* name;
        float w, smallest, gap;
        int32_t n;
        float largest;
        int32_t want;
    };
    const Case cases[] = {
        {"wide, no cap", 1000, 150, 18, 12, 0, 6},
        {"largest 230", 1000, 150, 18, 12, 230, 5},
        {"narrower than one card", 100, 150, 18, 12, 0, 1},
        {"few items cap the columns", 1000, 150, 18, 3, 0, 3},
        {"no items count as one", 1000, 150, 18, 0, 0, 1},
        {"very wide with a cap of 14", 5000, 150, 18, 12, 230, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gridColumnCount(c.w, c.smallest, c.gap, c.n, c.largest), c.want);
    }
}

TEST(TextHelpers, InitialAndDisplayName) {
    struct Case {
        std::string name;
        std::string want;
    };
    const Case cases[] = {
        {"kai", "K"},
        {"Zed", "Z"},
        {"", "U"},
        {"张三", "张"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9"},
        {"\xe5\xbc", "\xe5\xbc"},  // cut short: what there is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(initialOf(c.name), c.want);
    }
    EXPECT_EQ(userDisplayName(parseJson(R"({"display_name":"  ","nickname":"Kai"})")), "Kai");
    EXPECT_EQ(userDisplayName(parseJson(R"({"display_name":" ","nickname":"","username":"\t"})")),
              "用户");
    EXPECT_EQ(userDisplayName(parseJson(R"({"username":"neo"})")), "neo");
}

TEST(Buttons, LabelSizeHoverAndRegion) {
    PageEnv env;
    env.painter.drawButton(0, 100, 120, 40, "大", ButtonStyle::Primary, act(ActionKind::Play), 1);
    env.painter.drawButton(0, 200, 120, 39, "小", ButtonStyle::Normal, act(ActionKind::Play), 2);
    EXPECT_EQ(env.canvas.findText("大")->size, 15);
    EXPECT_EQ(env.canvas.findText("大")->color, kWhite);
    EXPECT_EQ(env.canvas.findText("小")->size, 13);
    const HitRegion* r = env.regionWithId(2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->rect, (Rect{228, 264, 120, 39})) << "content (0, 200) is window (228, 264)";

    env.repaint();
    env.painter.mouseX = 230;
    env.painter.mouseY = 266;
    env.painter.drawButton(0, 200, 120, 39, "小", ButtonStyle::Normal, act(ActionKind::Play), 2);
    EXPECT_EQ(env.canvas.ops[0].brush.color, kRaised) << "hovered normal button";
}

TEST(Buttons, IconButtonRecordsOnlyWhenEnabledEvenAboveThePage) {
    PageEnv env;
    env.painter.drawIconButton(Rect{218, 13, 30, 30}, "back", false, act(ActionKind::Back), 1);
    EXPECT_TRUE(env.painter.regions.empty());
    auto icons = env.canvas.ofKind(DrawOp::Kind::Icon);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0]->color, kGrey);
    env.painter.drawIconButton(Rect{218, 13, 30, 30}, "back", true, act(ActionKind::Back), 1);
    ASSERT_EQ(env.painter.regions.size(), 1u) << "recorded though it lies above the page band";
}

TEST(Chips, WidthFromTheLabelAndSelectedLook) {
    PageEnv env;
    float w = env.painter.drawChipAt(10, 20, "abcd", true, act(ActionKind::Filter), 5);
    EXPECT_EQ(w, RecordingCanvas::textWidth("abcd", 13) + 24);
    ASSERT_EQ(env.painter.regions.size(), 1u);
    EXPECT_EQ(env.painter.regions[0].rect, (Rect{238, 84, w, 28}));
    EXPECT_EQ(env.canvas.ops[0].radius, 14) << "a pill";
    EXPECT_EQ(env.canvas.findText("abcd")->color, kWhite);
}

TEST(Tags, SolidAndTinted) {
    PageEnv env;
    env.painter.drawTag(Rect{0, 0, 30, 14}, "VIP", 0x7751c4f5, true);
    env.painter.drawTag(Rect{0, 20, 30, 14}, "新", 0x0051c4f5, false);
    auto fills = env.canvas.ofKind(DrawOp::Kind::FillRoundRect);
    EXPECT_EQ(fills[0]->brush.color, 0xff51c4f5u) << "the alpha byte is ignored";
    EXPECT_EQ(fills[1]->brush.color, 0x2951c4f5u);
    EXPECT_EQ(env.canvas.findText("VIP")->color, kGoldText);
    EXPECT_EQ(env.canvas.findText("新")->color, 0xff51c4f5u);
    EXPECT_EQ(env.canvas.findText("新")->size, 11);
}

TEST(Rows, CursorSteps) {
    PageEnv env;
    struct Case {
        const char* name;
        std::function<void(PagePainter&)> draw;
        float step;
    };
    const Case cases[] = {
        {"page title", [](PagePainter& p) { p.drawPageTitle("标题", "12"); }, 60},
        {"inline title", [](PagePainter& p) { p.drawInlineTitle("标题", ""); }, 0},
        {"section header",
         [](PagePainter& p) { p.drawSectionHeader("标题", "", "更多", act(ActionKind::Filter)); },
         38},
        {"empty note", [](PagePainter& p) { p.drawEmptyNote("空"); }, 72},
        {"loading line", [](PagePainter& p) { p.drawLoadingLine(); }, 70},
        {"error row", [](PagePainter& p) { p.drawErrorRow("出错了"); }, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.repaint();
        float before = env.painter.cursorY;
        c.draw(env.painter);
        EXPECT_EQ(env.painter.cursorY - before, c.step);
    }
}

TEST(Rows, ErrorRowRetriesAndSectionLinkNamesItsRegion) {
    PageEnv env;
    env.painter.drawErrorRow("网络错误");
    const HitRegion* retry = env.regionWithId(regions::kErrorRetry);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->action.kind, ActionKind::Retry);
    EXPECT_EQ(retry->rect, (Rect{228 + 944 - 80, 76, 72, 28}));
    EXPECT_NE(env.canvas.findText("重试"), nullptr);

    env.painter.drawSectionHeader("热播", "", "更多 ›", Action(ActionKind::Filter, 3, 0, "2"));
    const HitRegion* link = env.regionWithId(regions::kSectionLinks[14 * 100 + 3]);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->action.text, "2");
    EXPECT_EQ(env.canvas.findText("更多 ›")->align, 2);
}

TEST(Pager, Table) {
    struct Case {
        const char* name;
        int32_t page, total, size;
        bool more;
        std::vector<std::string> texts;
        std::vector<int32_t> ids;
        float step;
    };
    const Case cases[] = {
        {"one page, nothing more", 1, 0, 24, false, {}, {}, 0},
        {"first page with more", 1, 0, 24, true, {"上一页", "第 1 页", "下一页"}, {3001}, 56},
        {"last page of three", 3, 70, 24, true, {"上一页", "3 / 3"}, {3000}, 56},
        {"middle page", 2, 70, 24, false, {"上一页", "2 / 3", "下一页"}, {3000, 3001}, 56},
        {"page 1 of a total that fits one page", 1, 7, 24, true, {}, {}, 0},
        {"a total near the 32-bit limit",
         1,
         INT32_MAX,
         20,
         false,
         {"上一页", "1 / 107374183", "下一页"},
         {3001},
         56},
        {"the last page of that total",
         107374183,
         INT32_MAX,
         20,
         false,
         {"上一页", "107374183 / 107374183"},
         {3000},
         56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageEnv env;
        env.painter.drawPager(c.page, c.total, c.size, c.more);
        EXPECT_EQ(env.textsDrawn(), c.texts);
        std::vector<int32_t> ids;
        for (const HitRegion& r : env.painter.regions) ids.push_back(r.id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(env.painter.cursorY - 12, c.step);
    }
}

TEST(Pager, ButtonsStepThePage) {
    PageEnv env;
    env.painter.drawPager(2, 70, 24, false);
    EXPECT_EQ(env.regionWithId(regions::kPagerPrevious)->action, Action(ActionKind::Page, -1));
    EXPECT_EQ(env.regionWithId(regions::kPagerNext)->action, Action(ActionKind::Page, 1));
    const DrawOp* label = env.canvas.findText("2 / 3");
    EXPECT_EQ(label->rect.x, 228 + (944 - 248) / 2.0f + 84) << "three slots centred in the width";
}

TEST(SkeletonGrid, FiveColumnsMakeThreeRows) {
    PageEnv env;
    env.painter.width = 1000;
    float top = env.painter.cursorY;
    env.painter.drawSkeletonGrid(230);
    auto fills = env.canvas.ofKind(DrawOp::Kind::FillRoundRect);
    ASSERT_EQ(fills.size(), 36u) << "twelve cards of three bars";
    float cw = (1000 - 4 * 18) / 5.0f;
    float rh = 1.5f * cw + 46;
    EXPECT_EQ(fills[0]->rect.width, cw);
    EXPECT_EQ(fills[33]->rect.y, fills[0]->rect.y + 2 * (rh + 22)) << "card 12 is in row 3";
    EXPECT_EQ(fills[33]->rect.x, fills[3]->rect.x) << "the last row holds two cards";
    EXPECT_EQ(env.painter.cursorY, top + 3 * rh + 2 * 22);
    EXPECT_TRUE(env.painter.regions.empty());
}

TEST(Poster, CoverFitIsClippedToTheRoundedBox) {
    PageEnv env;
    env.canvas.images["https://img/wide.jpg"] = PageImage{nullptr, 300, 100};
    Rect box{400, 100, 100, 150};
    env.painter.drawPoster("https://img/wide.jpg", box, 10);
    env.painter.drawPoster("https://img/missing.jpg", box, 10);
    auto images = env.canvas.ofKind(DrawOp::Kind::Image);
    ASSERT_EQ(images.size(), 1u) << "a picture still loading shows the placeholder only";
    EXPECT_EQ(images[0]->rect, (Rect{225, 100, 450, 150})) << "450 x 150, shifted 175 left";
    EXPECT_EQ(images[0]->clip, box);
    EXPECT_EQ(images[0]->radius, 10);
    EXPECT_EQ(env.canvas.ofKind(DrawOp::Kind::FillRoundRect).size(), 2u);
    EXPECT_EQ(env.canvas.ops[0].brush.color, kRaised);

    EXPECT_EQ(coverFit(100, 300, Rect{0, 0, 100, 150}), (Rect{0, -75, 100, 300}));
}

TEST(Icons, StrokesAtFractionsOfTheSize) {
    auto home = navIconParts("home", 10, 20, 100);
    ASSERT_EQ(home.size(), 5u);
    EXPECT_FLOAT_EQ(home[0].a.x, 25);
    EXPECT_FLOAT_EQ(home[0].a.y, 68);
    EXPECT_FLOAT_EQ(home[0].b.x, 60);
    EXPECT_FLOAT_EQ(home[0].b.y, 36);
    auto person = navIconParts("person", 0, 0, 100);
    ASSERT_EQ(person.size(), 2u);
    EXPECT_EQ(person[1].kind, IconPart::Kind::Arc);
    EXPECT_EQ(person[1].startAngle, 200);
    EXPECT_EQ(person[1].sweep, 140);
    EXPECT_EQ(navIconParts("play", 0, 0, 10)[0].polygon.size(), 3u);
    EXPECT_TRUE(navIconParts("rocket", 0, 0, 10).empty());

    PageEnv env;
    env.painter.drawNavIcon("close", 0, 0, 12, kGrey);
    env.painter.drawNavIcon("search", 0, 0, 48, kGrey);
    env.painter.drawNavIcon("rocket", 0, 0, 48, kGrey);
    auto icons = env.canvas.ofKind(DrawOp::Kind::Icon);
    ASSERT_EQ(icons.size(), 2u) << "an unknown name draws nothing";
    EXPECT_FLOAT_EQ(icons[0]->pen, 1.3f);
    EXPECT_FLOAT_EQ(icons[1]->pen, 4);
}

TEST(Badges, AvatarVipAndCoin) {
    PageEnv env;
    env.painter.drawAvatar(10, 10, 40, "", "lee", 0x00ff00ff);
    const DrawOp* initial = env.canvas.findText("L");
    ASSERT_NE(initial, nullptr);
    EXPECT_EQ(initial->rect, (Rect{13, 13, 40, 40})) << "inset 3 inside a ring";
    EXPECT_EQ(initial->size, 16);
    auto strokes = env.canvas.ofKind(DrawOp::Kind::StrokeRoundRect);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0]->color, 0xffff00ffu) << "the ring is opaque";
    EXPECT_EQ(env.canvas.ofKind(DrawOp::Kind::FillClipped)[0]->brush.start, 0x590B9EF5u);

    env.repaint();
    env.painter.drawVipBadge(0, 0);
    auto badge = env.canvas.ofKind(DrawOp::Kind::FillClipped);
    ASSERT_EQ(badge.size(), 1u);
    EXPECT_EQ(badge[0]->rect.width, RecordingCanvas::textWidth("VIP", 8) + 10);

    env.repaint();
    env.painter.drawCoinBadge(0, 0, 100, 20, "30", 12);
    float t = RecordingCanvas::textWidth("30", 12);
    float d = 0.85f * 12;
    float left = (100 - (5 + d + t)) / 2;
    EXPECT_FLOAT_EQ(env.canvas.ops[0].rect.x, left);
    EXPECT_FLOAT_EQ(env.canvas.findText("30")->rect.x, left + d + 5);

    EXPECT_EQ(env.painter.drawRegisteredSince(parseJson(R"({"register_time":"2024-01-01"})"), 1),
              6 + 76 + 36 + 8 + 22 + 8 + 26 + 20 + 24);
    EXPECT_EQ(env.painter.drawRegisteredSince(parseJson("{}"), 2),
              6 + 64 + 36 + 8 + 22 + 8 + 24 + 20);
}

TEST(Scale, LengthsAreDeviceIndependent) {
    PageEnv env(2);
    EXPECT_EQ(env.painter.originX, 200 + 56);
    EXPECT_EQ(env.painter.cursorY, 24);
    EXPECT_EQ(env.painter.viewWidth, 1000 - 112);
    env.painter.drawPageTitle("标题", "");
    EXPECT_EQ(env.canvas.findText("标题")->size, 44);
    EXPECT_EQ(env.painter.cursorY, 24 + 120);
    EXPECT_EQ(env.painter.contentHeight(), 24 + 120 + 48);
    EXPECT_EQ(env.painter.maxScroll(), 0) << "a short page does not scroll";
    env.painter.cursorY = 2000;
    EXPECT_EQ(env.painter.maxScroll(), 2048 - (700 - 32));
}

}  // namespace
}  // namespace qv::canvastest
