// The watch history on a recording canvas, with records shaped like the fake
// service's "/watch-time/history" reply. The recording canvas measures an
// ASCII character at half the text size and any other at the whole size, so
// the "删除" button is 26 + 24 wide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/history_page.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/base/text_helpers.h"

namespace qv::canvastest {
namespace {

using namespace colors;

std::string recordJson(int vodId, int episode, double position, const std::string& more = "") {
    return R"({"vod_id":)" + std::to_string(vodId) + R"(,"episode":)" + std::to_string(episode) +
           R"(,"position":)" + std::to_string(position) + more + R"(,"vod":{"id":)" +
           std::to_string(vodId) + R"(,"vod_name":"片)" + std::to_string(vodId) +
           R"(","vod_pic":"http://127.0.0.1/p/)" + std::to_string(vodId) + R"(.jpg"}})";
}

std::string historyJson(int count) {
    std::string out = R"({"total":)" + std::to_string(count) + R"(,"records":[)";
    for (int i = 0; i < count; ++i) {
        if (i) out += ',';
        out += recordJson(101 + i, 2, 60);
    }
    return out + "]}";
}

struct HistoryEnv : PageEnv {
    HistoryEnv() {
        state.route = Route{PageKind::History, "", 0};
        painter.viewHeight = 100000;
    }
    void paint(float width = 944) {
        repaint();
        painter.viewHeight = 100000;
        painter.width = width;
        pages::paintPage(painter);
    }
};

// The cards' content top: the page title takes 60 below the cursor at 12.
constexpr float kTop = 64 + 12 + 60;

TEST(HistoryPage, ColumnsByWidthAndCount) {
    struct Case {
        const char* name;
        float width;
        int records;
        int columns;
    };
    const Case cases[] = {
        {"1200 wide, 10 records: four would be 292.5", 1200, 10, 3},
        {"one record on a wide window", 1600, 1, 1},
        {"two records", 1200, 2, 2},
        {"never more than four", 2400, 10, 4},
        {"two would be below 380", 760, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryEnv env;
        env.state.page.data1 = parseJson(historyJson(c.records));
        env.paint(c.width);
        auto cards = env.regionsOf(ActionKind::OpenVideo);
        ASSERT_EQ(cards.size(), static_cast<std::size_t>(c.records));
        float w =
            (c.width - 10 * static_cast<float>(c.columns - 1)) / static_cast<float>(c.columns);
        EXPECT_FLOAT_EQ(cards[0]->rect.width, w);
        EXPECT_EQ(cards[0]->rect.height, 98);
        if (c.records > c.columns) {
            EXPECT_EQ(cards[static_cast<std::size_t>(c.columns)]->rect.y, kTop + 108)
                << "the next row starts 98 + 10 lower";
        }
        if (c.columns > 1) {
            EXPECT_FLOAT_EQ(cards[1]->rect.x, 228 + w + 10);
        }
        int rows = (c.records + c.columns - 1) / c.columns;
        EXPECT_EQ(env.painter.cursorY, 12 + 60 + rows * 98 + (rows - 1) * 10);
    }
}

TEST(HistoryPage, ProgressTexts) {
    struct Case {
        const char* name;
        const char* record;
        std::string want;
    };
    const Case cases[] = {
        {"episode and hours", R"({"vod_id":1,"episode":3,"position":3725.9})",
         "第3集 · 看到 1:02:05"},
        {"episode 1 has no prefix", R"({"vod_id":1,"episode":1,"position":65})", "看到 01:05"},
        {"episode 0", R"({"vod_id":1,"episode":0,"position":0})", "看到 00:00"},
        {"no episode, no position", R"({"vod_id":1})", "看到 00:00"},
        {"a negative position", R"({"vod_id":1,"episode":2,"position":-5})", "第2集 · 看到 00:00"},
        {"a position that is no number", R"({"vod_id":1,"position":"abc"})", "看到 00:00"},
        {"with the last watch",
         R"({"vod_id":1,"episode":5,"position":59,"update_time":"2020-01-02 03:04:05"})",
         "第5集 · 看到 00:59 · " + formatDateTime("2020-01-02 03:04:05")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryEnv env;
        env.state.page.data1 = parseJson(std::string(R"({"records":[)") + c.record + "]}");
        env.paint();
        const DrawOp* text = env.canvas.findText(c.want);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->rect.y, kTop + 54);
        EXPECT_EQ(text->rect.height, 16);
        EXPECT_EQ(text->size, 12);
        EXPECT_EQ(text->brush.color, kGrey);
    }
}

TEST(HistoryPage, CardContentsAndRegions) {
    HistoryEnv env;
    env.state.page.data1 = parseJson(std::string(R"({"records":[)") + recordJson(102, 3, 700) +
                                     R"(,{"vod_id":103,"episode":0,"position":12},)" +
                                     R"({"vod_id":104,"vod":{"vod_name":"  "}}]})");
    env.paint(944);
    // Three records on 944: (944 - 10) / 2 = 467 fits two columns.
    const float w = (944 - 10) / 2.0f;
    const DrawOp* name = env.canvas.findText("片102");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->rect, (Rect{228 + 78, kTop + 28, w - 10 - 50 - 12 - 78, 20}));
    EXPECT_TRUE(name->bold);
    EXPECT_EQ(name->size, 14);
    EXPECT_NE(env.canvas.findText("影片 #103"), nullptr) << "no vod record";
    EXPECT_NE(env.canvas.findText("影片 #104"), nullptr) << "a blank name";

    auto images = env.canvas.ofKind(DrawOp::Kind::FillRoundRect);
    bool poster = false;
    for (const DrawOp* f : images) {
        if (f->rect == Rect{228 + 10, kTop + 10, 56, 78}) poster = f->radius == 6;
    }
    EXPECT_TRUE(poster) << "the poster's placeholder while its picture loads";

    auto cards = env.regionsOf(ActionKind::OpenVideo);
    auto deletes = env.regionsOf(ActionKind::DeleteHistory);
    ASSERT_EQ(cards.size(), 3u);
    ASSERT_EQ(deletes.size(), 3u);
    EXPECT_EQ(cards[0]->action, Action(ActionKind::OpenVideo, 102));
    EXPECT_EQ(cards[0]->id, regions::kHistoryCards[0]);
    EXPECT_EQ(cards[2]->id, regions::kHistoryCards[2]);
    EXPECT_EQ(deletes[0]->action, Action(ActionKind::DeleteHistory, 102, 3));
    EXPECT_EQ(deletes[1]->action, Action(ActionKind::DeleteHistory, 103, 1))
        << "episode 0 is sent as 1";
    EXPECT_EQ(deletes[2]->action, Action(ActionKind::DeleteHistory, 104, 1));
    EXPECT_EQ(deletes[1]->id, regions::kHistoryDelete[1]);
    EXPECT_EQ(deletes[0]->rect, (Rect{228 + w - 10 - 50, kTop + 35, 50, 28}));
    EXPECT_NE(env.canvas.findText("删除"), nullptr);

    // The button lies over the card and wins the click; the rest of the card opens the title.
    Rect b = deletes[0]->rect;
    int32_t onButton =
        hitTest(env.painter.regions, static_cast<int32_t>(b.x + 5), static_cast<int32_t>(b.y + 5));
    ASSERT_GE(onButton, 0);
    EXPECT_EQ(env.painter.regions[static_cast<std::size_t>(onButton)].action.kind,
              ActionKind::DeleteHistory);
    int32_t onCard = hitTest(env.painter.regions, 228 + 100, static_cast<int32_t>(kTop + 10));
    ASSERT_GE(onCard, 0);
    EXPECT_EQ(env.painter.regions[static_cast<std::size_t>(onCard)].action.kind,
              ActionKind::OpenVideo);
}

TEST(HistoryPage, EmptyLoadingAndPager) {
    HistoryEnv empty;
    empty.paint();
    const DrawOp* note = empty.canvas.findText("还没有观看记录");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->rect, (Rect{228, kTop + 48, 944, 20}));
    EXPECT_EQ(note->align, 1);
    EXPECT_EQ(empty.painter.cursorY, 12 + 60 + 116);
    EXPECT_TRUE(empty.painter.regions.empty()) << "no pager";

    HistoryEnv loading;
    loading.state.page.pageLoading = true;
    loading.state.page.pageTotal = 50;
    loading.paint();
    EXPECT_NE(loading.canvas.findText("加载中…"), nullptr);
    EXPECT_EQ(loading.canvas.findText("还没有观看记录"), nullptr);
    EXPECT_TRUE(loading.painter.regions.empty());

    HistoryEnv paged;
    paged.state.page.data1 = parseJson(historyJson(24));
    paged.state.page.pageTotal = 30;
    paged.state.page.pageLoading = true;  // a reload keeps the list shown
    paged.paint();
    EXPECT_EQ(paged.regionsOf(ActionKind::OpenVideo).size(), 24u);
    ASSERT_NE(paged.regionWithId(regions::kPagerNext), nullptr) << "30 records at 24 a page";
    EXPECT_NE(paged.canvas.findText("1 / 2"), nullptr);
}

TEST(HistoryPage, ABareListOfRecords) {
    HistoryEnv env;
    env.state.page.data1 = parseJson(std::string("[").append(recordJson(119, 51, 30)).append("]"));
    env.paint();
    EXPECT_NE(env.canvas.findText("第51集 · 看到 00:30"), nullptr);
}

}  // namespace
}  // namespace qv::canvastest
