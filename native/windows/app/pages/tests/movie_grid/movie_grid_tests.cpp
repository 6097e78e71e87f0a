// The movie grid as a user sees it: which cards are drawn and where, the
// badges and the strip over the poster, the two text lines, hover, and the
// region that opens each title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"

namespace qv::canvastest {
namespace {

using namespace colors;

std::vector<MovieCard> cardsOf(int n) {
    std::vector<MovieCard> out;
    for (int i = 1; i <= n; ++i) {
        MovieCard c;
        c.id = i;
        c.title = "片" + std::to_string(i);
        out.push_back(c);
    }
    return out;
}

// A card as the service describes it (the fake service's card shape).
MovieCard cardJson(const std::string& json) { return parseMovieCard(parseJson(json)); }

struct GridEnv : PageEnv {
    // width: the layout width in pixels (944 by default).
    explicit GridEnv(float width = 944) { setWidth(width); }
    void setWidth(float width) {
        painter.setContentArea(Rect{200, 56, width + 56, 700}, 0);
        painter.viewHeight = 100000;
    }
    void paint(const std::vector<MovieCard>& cards, bool trim = false,
               const std::vector<std::string>* labels = nullptr, float largest = 0) {
        pages::paintMovieGrid(painter, cards, trim, labels, largest);
    }
    bool hasStrokeOf(Color c) const {
        for (const DrawOp* op : canvas.ofKind(DrawOp::Kind::StrokeRoundRect)) {
            if (op->color == c) return true;
        }
        return false;
    }
};

TEST(MovieGrid, TheIncompleteLastRowRule) {
    // 700 px: four columns of 161.5 px.
    struct Case {
        const char* name;
        int cards;
        bool trim;
        size_t drawn;
    };
    const Case cases[] = {
        {"remainder 1 is dropped", 5, true, 4}, {"remainder 2 is dropped", 6, true, 4},
        {"remainder 3 stays", 7, true, 7},      {"no full row: all stay", 3, true, 3},
        {"two full rows", 8, true, 8},          {"rule off keeps six", 6, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridEnv env(700);
        env.paint(cardsOf(c.cards), c.trim);
        EXPECT_EQ(env.regionsOf(ActionKind::OpenVideo).size(), c.drawn);
    }
}

TEST(MovieGrid, CardPlacesRegionsAndTheCursor) {
    struct Case {
        const char* name;
        float width;
        int cards;
        int columns;
    };
    const Case cases[] = {
        {"944 px: five columns", 944, 7, 5},
        {"1400 px: eight columns at most", 1400, 10, 8},
        {"1400 px, three cards: three columns", 1400, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridEnv env(c.width);
        float top = env.painter.cursorY;
        env.paint(cardsOf(c.cards));
        float w =
            (c.width - static_cast<float>(c.columns - 1) * 18) / static_cast<float>(c.columns);
        float ph = 1.5f * w;
        auto regions = env.regionsOf(ActionKind::OpenVideo);
        ASSERT_EQ(regions.size(), static_cast<size_t>(c.cards));
        for (int i = 0; i < c.cards; ++i) {
            const HitRegion* r = regions[static_cast<size_t>(i)];
            EXPECT_EQ(r->action, Action(ActionKind::OpenVideo, i + 1));
            EXPECT_EQ(r->id, regions::kMovieCards[i + 1]);
            EXPECT_FLOAT_EQ(r->rect.x, 228 + static_cast<float>(i % c.columns) * (w + 18));
            EXPECT_FLOAT_EQ(r->rect.y, 64 + top + static_cast<float>(i / c.columns) * (ph + 68));
            EXPECT_FLOAT_EQ(r->rect.width, w);
            EXPECT_FLOAT_EQ(r->rect.height, ph + 46);
        }
        int rows = (c.cards + c.columns - 1) / c.columns;
        bool full = c.cards % c.columns == 0;
        EXPECT_FLOAT_EQ(env.painter.cursorY,
                        top + static_cast<float>(rows - 1) * (ph + 68) + ph + (full ? 68 : 54));
    }
}

// Title ids are the service's: one of any size still names its card inside
// the cards' own range, and opens that title.
TEST(MovieGrid, AnyTitleIdNamesItsCardWithinTheCardRange) {
    struct Case {
        const char* name;
        const char* json;
        int32_t opens;
    };
    const Case cases[] = {
        {"an ordinary id", R"({"id":42,"title":"a"})", 42},
        {"just below the 32-bit limit", R"({"id":2147483000,"title":"b"})", 2147483000},
        {"the 32-bit limit", R"({"id":2147483647,"title":"c"})", 2147483647},
        {"beyond it (read saturated)", R"({"id":5000000000,"title":"d"})", 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridEnv env;
        env.paint({cardJson(c.json)});
        auto regions = env.regionsOf(ActionKind::OpenVideo);
        ASSERT_EQ(regions.size(), 1u);
        EXPECT_EQ(regions[0]->action, Action(ActionKind::OpenVideo, c.opens));
        EXPECT_GE(regions[0]->id, regions::kMovieCards.first);
        EXPECT_LT(regions[0]->id, regions::kMovieCards.end());
    }
}

TEST(MovieGrid, ALargestWidthKeepsCardsNarrow) {
    GridEnv env;
    env.paint(cardsOf(3), false, nullptr, 230);
    auto regions = env.regionsOf(ActionKind::OpenVideo);
    ASSERT_EQ(regions.size(), 3u);
    // Four columns of (944 - 54) / 4 = 222.5 px; the row is not stretched.
    EXPECT_FLOAT_EQ(regions[0]->rect.width, 222.5f);
    EXPECT_FLOAT_EQ(regions[2]->rect.x, 228 + 2 * (222.5f + 18));
}

TEST(MovieGrid, NoCardsShowTheEmptyNote) {
    GridEnv env;
    float top = env.painter.cursorY;
    env.paint({});
    EXPECT_NE(env.canvas.findText("暂无内容"), nullptr);
    EXPECT_EQ(env.painter.cursorY, top + 72);
    EXPECT_TRUE(env.painter.regions.empty());
}

TEST(MovieGrid, EpisodeStateAndRatingStrip) {
    struct Case {
        const char* name;
        std::string card;
        const char* episodes;  // null: none
        bool pill;
        const char* rating;  // null: none
    };
    const Case cases[] = {
        {"series updating", R"({"id":1,"classify_id":2,"updated_episodes":12,"vod_total":24})",
         "更新至12集", true, nullptr},
        {"series complete", R"({"id":1,"classify_id":2,"updated_episodes":24,"vod_total":24})",
         "全24集", true, nullptr},
        {"unknown total", R"({"id":1,"parent_id":3,"updated_episodes":5})", "更新至5集", true,
         nullptr},
        {"film shows plain text", R"({"id":1,"classify_id":1,"updated_episodes":1,"vod_total":1})",
         "全1集", false, nullptr},
        {"film by its parent", R"({"id":1,"parent_id":1,"updated_episodes":3})", "更新至3集", false,
         nullptr},
        {"neither rule: plain", R"({"id":1,"updated_episodes":3})", "更新至3集", false, nullptr},
        {"rating only", R"({"id":1,"rating":"8.5"})", nullptr, false, "8.5"},
        {"rating 0 and no episodes: no strip", R"({"id":1,"rating":"0"})", nullptr, false, nullptr},
        {"empty rating", R"({"id":1,"rating":"","updated_episodes":0})", nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridEnv env;
        env.paint({cardJson(c.card)});
        const HitRegion* card = env.regionsOf(ActionKind::OpenVideo).front();
        float w = card->rect.width;
        float bandTop = card->rect.y + 1.5f * w - 28;
        bool strip = false;
        for (const DrawOp* f : env.canvas.ofKind(DrawOp::Kind::FillClipped)) {
            if (f->rect == (Rect{card->rect.x, bandTop, w, 28})) {
                strip = true;
                EXPECT_EQ(f->brush.mode, GradientMode::Vertical);
                EXPECT_EQ(f->brush.start, 0x00000000u);
                EXPECT_EQ(f->brush.end, 0xc8000000u);
            }
        }
        EXPECT_EQ(strip, c.episodes != nullptr || c.rating != nullptr);
        if (c.episodes) {
            const DrawOp* t = env.canvas.findText(c.episodes);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->bold, c.pill);
            EXPECT_EQ(env.hasStrokeOf(0xff20b0ff), c.pill) << "the amber pill outline";
        }
        if (c.rating) {
            const DrawOp* t = env.canvas.findText(c.rating);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->color, kGold);
            EXPECT_EQ(t->align, 2);
        }
    }
}

TEST(MovieGrid, CornerBadges) {
    struct Case {
        const char* name;
        std::string card;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    };
    const Case cases[] = {
        {"VIP wins over limited free",
         R"({"id":1,"is_vip":1,"limit_free":1,"tags":["剧情"]})",
         {"VIP", "剧情"},
         {"限免"}},
        {"limited free", R"({"id":1,"limit_free":true})", {"限免"}, {"VIP"}},
        {"4k with blanks is the gradient tag", R"({"id":1,"tags":[" 4k "]})", {"4k"}, {" 4k "}},
        {"blank first tag shows no tag", R"({"id":1,"tags":["  ","动作"]})", {}, {"动作"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridEnv env;
        env.paint({cardJson(c.card)});
        // Badge texts sit above the poster's foot; the second line repeats tags.
        auto badgeTexts = [&env]() {
            std::vector<std::string> out;
            const HitRegion* card = env.regionsOf(ActionKind::OpenVideo).front();
            for (const DrawOp* t : env.canvas.texts()) {
                if (t->rect.y < card->rect.y + 40) out.push_back(t->text);
            }
            return out;
        }();
        for (const std::string& s : c.shown) {
            EXPECT_NE(std::find(badgeTexts.begin(), badgeTexts.end(), s), badgeTexts.end()) << s;
        }
        for (const std::string& s : c.hidden) {
            EXPECT_EQ(std::find(badgeTexts.begin(), badgeTexts.end(), s), badgeTexts.end()) << s;
        }
    }
}

TEST(MovieGrid, GradientBadgesCarryThreeStops) {
    GridEnv env;
    env.paint({cardJson(R"({"id":1,"is_vip":1,"tags":["4K"]})")});
    std::vector<const DrawOp*> gradients;
    for (const DrawOp* f : env.canvas.ofKind(DrawOp::Kind::FillRoundRect)) {
        if (f->brush.kind == PageBrush::Kind::Linear && f->brush.hasMiddle) gradients.push_back(f);
    }
    ASSERT_EQ(gradients.size(), 2u);
    const DrawOp* vip = gradients[0];
    EXPECT_EQ(vip->rect, (Rect{228 + 8, 64 + 12 + 10, 32, 16}));
    EXPECT_EQ(vip->brush.mode, GradientMode::ForwardDiagonal);
    EXPECT_EQ(vip->brush.start, 0xff47e0fdu);   // #FDE047
    EXPECT_EQ(vip->brush.middle, 0xff08b3eau);  // #EAB308
    EXPECT_EQ(vip->brush.end, 0xff0c58eau);     // #EA580C
    EXPECT_EQ(vip->radius, 5);
    const DrawOp* tag = gradients[1];
    EXPECT_EQ(tag->brush.mode, GradientMode::Horizontal);
    EXPECT_EQ(tag->brush.middle, 0xffd4b606u);  // #06B6D4
    EXPECT_EQ(tag->radius, 3);
    // Right-aligned 8 px from the poster's right edge; "4K" at 10 px bold is 10 wide.
    float w = env.regionsOf(ActionKind::OpenVideo).front()->rect.width;
    EXPECT_FLOAT_EQ(tag->rect.x + tag->rect.width, 228 + w - 8);
    EXPECT_FLOAT_EQ(tag->rect.width, 18);
    // The text twice: a shadow 1 px lower, then white.
    int vipTexts = 0;
    for (const DrawOp* t : env.canvas.texts()) vipTexts += t->text == "VIP";
    EXPECT_EQ(vipTexts, 2);
}

TEST(MovieGrid, BadgesAreSkippedOutsideTheView) {
    GridEnv env;
    env.painter.viewHeight = 200;
    std::vector<MovieCard> cards;
    for (int i = 1; i <= 10; ++i)
        cards.push_back(cardJson(R"({"id":)" + std::to_string(i) + R"(,"is_vip":1})"));
    env.paint(cards);
    int vip = 0;
    for (const DrawOp* t : env.canvas.texts()) vip += t->text == "VIP";
    EXPECT_EQ(vip, 2 * 5) << "only the first row's badge band is in view";
}

TEST(MovieGrid, CardsOutsideTheViewDrawNothing) {
    struct Case {
        const char* name;
        float scroll;
        int firstShown, shown;
    };
    // 944 px: rows 329.6 apart, cards 307.6 high with their titles; the view
    // is 200 high from y 64, the grid starts at content y 12.
    const Case cases[] = {
        {"top: the first row", 0, 1, 5},
        {"scrolled so that two rows show", 250, 1, 10},
        {"the first row just out of view", 320, 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridEnv env;
        env.painter.viewHeight = 200;
        env.painter.scroll = c.scroll;
        env.paint(cardsOf(15));
        auto regions = env.regionsOf(ActionKind::OpenVideo);
        ASSERT_EQ(regions.size(), static_cast<size_t>(c.shown));
        int titles = 0;
        for (const DrawOp* t : env.canvas.texts()) titles += t->text.rfind("片", 0) == 0;
        EXPECT_EQ(titles, c.shown) << "only cards with a region are drawn";
        if (c.shown > 0) {
            EXPECT_EQ(regions.front()->action.arg1, c.firstShown);
        }
        EXPECT_FLOAT_EQ(env.painter.cursorY, 12 + 2 * 329.6f + 261.6f + 68) << "all rows count";
    }
}

TEST(MovieGrid, TitleAndSecondLine) {
    struct Case {
        const char* name;
        std::string card;
        const char* label;
        const char* title;
        const char* second;
    };
    const Case cases[] = {
        {"empty title", R"({"id":7})", nullptr, "影片 #7", " "},
        {"year and two tags", R"({"id":1,"title":"甲","year":2024,"tags":["a","","b","c"]})",
         nullptr, "甲", "2024 · a · b"},
        {"tags only", R"({"id":1,"title":"甲","tags":["a"]})", nullptr, "甲", "a"},
        {"a label wins", R"({"id":1,"title":"甲","year":2024})", "看到第3集", "甲", "看到第3集"},
        {"an empty label falls back", R"({"id":1,"title":"甲","year":2024})", "", "甲", "2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridEnv env;
        std::vector<std::string> labels;
        if (c.label) labels.push_back(c.label);
        env.paint({cardJson(c.card)}, false, c.label ? &labels : nullptr);
        const HitRegion* card = env.regionsOf(ActionKind::OpenVideo).front();
        float ph = 1.5f * card->rect.width;
        const DrawOp* title = env.canvas.findText(c.title);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->rect, (Rect{card->rect.x, card->rect.y + ph + 6, card->rect.width, 20}));
        EXPECT_TRUE(title->bold);
        EXPECT_EQ(title->color, kLight);
        const DrawOp* second = nullptr;  // the last one: a tag badge may show the same text
        for (const DrawOp* t : env.canvas.texts()) {
            if (t->text == c.second) second = t;
        }
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->rect.y, card->rect.y + ph + 26);
        EXPECT_EQ(second->color, kGrey);
    }
}

TEST(MovieGrid, HoverOutlinesThePosterAndColoursTheTitle) {
    struct Case {
        const char* name;
        float dy;  // mouse y below the card top
        bool hot;
    };
    // Five cards at 944 px: posters 261.6 high; the hover band ends 40 px below.
    const Case cases[] = {
        {"on the poster", 10, true},
        {"on the title", 261.6f + 20, true},
        {"just above the band's end", 301, true},
        {"past the band's end", 302, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridEnv env;
        env.painter.mouseX = 228 + 5;
        env.painter.mouseY = 64 + 12 + c.dy;
        env.paint(cardsOf(5));
        EXPECT_EQ(env.hasStrokeOf(kPink), c.hot);
        EXPECT_EQ(env.canvas.findText("片2")->color, kLight);
        EXPECT_EQ(env.canvas.findText("片1")->color, c.hot ? kPink : kLight);
    }
}

}  // namespace
}  // namespace qv::canvastest
