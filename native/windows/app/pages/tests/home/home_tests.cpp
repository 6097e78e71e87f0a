// Home and the channel pages as the dispatcher paints them from the page
// slots the loader fills (reply shapes of the fake service): the load
// states, the channel header, the carousel and its state, continue
// watching, the advert, the hot list, the modules and the ranking grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/home_page.h"
#include "native/windows/app/pages/page_table.h"

namespace qv::canvastest {
namespace {

using namespace colors;

// A JSON array of the given elements.
std::string arrayOf(const std::vector<std::string>& elements) {
    std::string out("[");
    for (const std::string& e : elements) {
        if (out.size() > 1) out += ',';
        out += e;
    }
    out += ']';
    return out;
}

// prefix and n as one text (appended: GCC 12 warns wrongly on literal + string).
std::string numbered(const char* prefix, int n) {
    return std::string(prefix).append(std::to_string(n));
}

std::string slide(int id, const std::string& name) {
    std::string out = R"({"movie_id":)" + std::to_string(id);
    out += R"(,"movie_name":")" + name;
    out += R"(","cover":"https://img.test/)" + name;
    out += R"(.jpg","promo_text":"独播","description":"简介","rating":8.5})";
    return out;
}

std::string card(int id, const std::string& title) {
    std::string out = R"({"id":)" + std::to_string(id);
    out += R"(,"title":")" + title;
    out += R"(","cover":"https://img.test/c.jpg","rating":"7.9","year":2024,"tags":["剧情"]})";
    return out;
}

std::string cards(int first, int n, const std::string& prefix) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(card(first + i, prefix + std::to_string(i + 1)));
    return arrayOf(out);
}

struct HomeEnv : PageEnv {
    explicit HomeEnv(PageKind kind = PageKind::Home, const char* param = "") {
        state.route = Route{kind, param, 0};
        setWidth(944);
    }
    // The layout width in pixels.
    void setWidth(float width) {
        width_ = width;
        painter.setContentArea(Rect{200, 56, width + 56, 700}, 0);
        painter.viewHeight = 100000;
    }
    void setData(const std::string& json) { state.page.data1 = parseJson(json); }
    void paint() {
        repaint();
        setWidth(width_);
        pages::paintPage(painter);
    }
    std::vector<int32_t> slideIds() const {
        std::vector<int32_t> out;
        for (const HitRegion& r : painter.regions) {
            if (r.id >= regions::kCarouselSlides.first && r.id < regions::kCarouselSlides.end())
                out.push_back(r.id - regions::kCarouselSlides.first);
        }
        return out;
    }
    float textY(const std::string& text) const {
        const DrawOp* op = canvas.findText(text);
        return op ? op->rect.y : -1;
    }

  private:
    float width_ = 944;
};

TEST(HomePage, LoadAndErrorStates) {
    struct Case {
        const char* name;
        bool loading;
        const char* error;
        bool data;
        bool placeholder;
        const char* shown;
        const char* absent;
    };
    const Case cases[] = {
        {"loading with nothing yet", true, "", false, true, "加载中…", nullptr},
        {"nothing asked for yet", false, "", false, true, "加载中…", nullptr},
        {"loading over earlier data", true, "", true, false, "甲", "加载中…"},
        {"failed with nothing", false, "网络错误", false, false, "网络错误", "甲"},
        {"failed over earlier data", false, "网络错误", true, false, "甲", "网络错误"},
    };
    for (PageKind kind : {PageKind::Home, PageKind::Channel}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kind == PageKind::Home ? " (home)" : " (channel)"));
            HomeEnv env(kind, "movie");
            if (c.data) env.setData(R"({"carousel_items":)" + arrayOf({slide(1, "甲")}) + "}");
            env.state.page.pageLoading = c.loading;
            env.state.page.pageError = c.error;
            env.paint();
            EXPECT_NE(env.canvas.findText(c.shown), nullptr);
            if (c.absent) {
                EXPECT_EQ(env.canvas.findText(c.absent), nullptr);
            }
            auto fills = env.canvas.named("carousel placeholder");
            bool placeholder = fills.size() == 1 && fills[0]->rect == (Rect{228, 76, 944, 300}) &&
                               fills[0]->brush.color == kCard && fills[0]->radius == 14;
            EXPECT_EQ(placeholder, c.placeholder);
            if (c.placeholder) {
                EXPECT_EQ(env.canvas.findText("电影"), nullptr) << "no channel header yet";
                EXPECT_FLOAT_EQ(env.canvas.findText("加载中…")->rect.y, 76 + 330 + 24);
            }
            if (!c.data && c.error[0]) {
                ASSERT_NE(env.regionWithId(regions::kErrorRetry), nullptr);
                EXPECT_EQ(env.regionWithId(regions::kErrorRetry)->action.kind, ActionKind::Retry);
            }
        }
    }
}

TEST(ChannelPage, HeaderTitleAndMoreFilters) {
    struct Case {
        const char* param;
        const char* title;
        const char* classify;
    };
    const Case cases[] = {
        {"movie", "电影", "1"},   {"tv", "电视剧", "2"},  {"anime", "动漫", "3"},
        {"variety", "综艺", "4"}, {"sports", "频道", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        HomeEnv env(PageKind::Channel, c.param);
        env.setData("{}");
        env.paint();
        const DrawOp* title = env.canvas.findText(c.title);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->rect, (Rect{228, 76, 200, 36}));
        EXPECT_TRUE(title->bold);
        const HitRegion* more = env.regionWithId(regions::kMoreFilters);
        ASSERT_NE(more, nullptr);
        EXPECT_EQ(more->action, Action(ActionKind::Filter, 0, 0, c.classify, ""));
        EXPECT_EQ(more->rect, (Rect{228 + 944 - 110, 76, 110, 30}));
        EXPECT_NE(env.canvas.findText("更多筛选 ›"), nullptr);
        EXPECT_FLOAT_EQ(env.painter.cursorY, 12 + 48);
    }
}

TEST(HomePage, CarouselModesAndItsStoredState) {
    struct Case {
        const char* name;
        PageKind kind;
        float width;
        int slides;
        int32_t storedOffset;
        int32_t step, positions, offset;
        std::vector<int32_t> shown;
        // The slides of the view the timer turns to next, place by place.
        std::vector<int32_t> next;
        // The slides whose pictures may let their drawn copies go.
        std::vector<int32_t> resting;
    };
    const Case cases[] = {
        {"two up: the second position shows slides 3 and 1",
         PageKind::Home,
         1200,
         3,
         2,
         2,
         2,
         2,
         {2, 0},
         {0, 1},
         {}},
        {"two up rounds an odd offset down",
         PageKind::Home,
         1200,
         4,
         3,
         2,
         2,
         2,
         {2, 3},
         {0, 1},
         {}},
        {"two up, six slides", PageKind::Home, 1200, 6, 2, 2, 3, 2, {2, 3}, {4, 5}, {0, 1}},
        {"two up, the last view turns to the first",
         PageKind::Home,
         1200,
         6,
         4,
         2,
         3,
         4,
         {4, 5},
         {0, 1},
         {2, 3}},
        {"an offset beyond the slides resets",
         PageKind::Home,
         1200,
         3,
         7,
         2,
         2,
         0,
         {0, 1},
         {2, 0},
         {}},
        {"narrower than 1120: one at a time", PageKind::Home, 1000, 3, 1, 1, 3, 1, {1}, {2}, {0}},
        {"a stale offset resets (one up)", PageKind::Home, 1000, 3, 3, 1, 3, 0, {0}, {1}, {2}},
        {"channels never show two", PageKind::Channel, 1200, 3, 2, 1, 3, 2, {2}, {0}, {1}},
        {"a single slide", PageKind::Home, 1200, 1, 0, 1, 1, 0, {0}, {}, {}},
        {"no slides", PageKind::Home, 1200, 0, 5, 1, 1, 0, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeEnv env(c.kind, "tv");
        env.setWidth(c.width);
        std::vector<std::string> slides;
        for (int i = 0; i < c.slides; ++i) slides.push_back(slide(i + 1, numbered("S", i)));
        env.setData(R"({"carousel_items":)" + arrayOf(slides) + "}");
        env.state.page.carouselOffset = c.storedOffset;
        env.paint();
        EXPECT_EQ(env.state.page.carouselStep, c.step);
        EXPECT_EQ(env.state.page.carouselCount, c.positions);
        EXPECT_EQ(env.state.page.carouselOffset, c.offset);
        EXPECT_EQ(env.slideIds(), c.shown);
        std::vector<std::string> resting;
        for (int32_t i : c.resting)
            resting.push_back("https://img.test/" + numbered("S", i) + ".jpg");
        EXPECT_EQ(env.canvas.rested, resting);
        ASSERT_EQ(env.canvas.expected.size(), c.next.size());
        for (size_t k = 0; k < c.next.size(); ++k) {
            // Where the slide it follows stands now, as drawPoster draws it.
            const ExpectedImage& e = env.canvas.expected[k];
            EXPECT_EQ(e.address, "https://img.test/" + numbered("S", c.next[k]) + ".jpg");
            const HitRegion* place = env.regionWithId(regions::kCarouselSlides[c.shown[k]]);
            ASSERT_NE(place, nullptr);
            EXPECT_EQ(e.clip, place->rect);
            EXPECT_FLOAT_EQ(e.radius, 14);
        }
        bool controls = c.positions > 1;
        EXPECT_EQ(env.regionWithId(regions::kCarouselPrevious) != nullptr, controls);
        EXPECT_EQ(env.regionWithId(regions::kCarouselDots[0]) != nullptr, controls);
        if (!c.shown.empty()) {
            float height = c.kind == PageKind::Home ? 400 : 320;
            float top = 64 + env.painter.cursorY - height - 28;
            const HitRegion* first = env.regionWithId(regions::kCarouselSlides[c.shown[0]]);
            float w = c.step == 2 ? (c.width - 16) / 2 : c.width;
            EXPECT_EQ(first->rect, (Rect{228, top, w, height}));
            const DrawOp* name = env.canvas.findText(numbered("S", c.shown[0]));
            ASSERT_NE(name, nullptr);
            EXPECT_FLOAT_EQ(name->size, c.step == 2 ? 22 : 28);
            EXPECT_FLOAT_EQ(name->rect.y, top + height - (c.step == 2 ? 120 : 150));
        }
    }
}

// A picture two slides share is not put to rest while one of them is up.
TEST(HomePage, APictureOfTheSlideUpIsNotPutToRest) {
    HomeEnv env;
    env.setWidth(1000);
    std::string again = slide(4, "S0");  // another title with the first one's picture
    env.setData(R"({"carousel_items":)" +
                arrayOf({slide(1, "S0"), slide(2, "S1"), slide(3, "S2"), again}) + "}");
    env.paint();
    // S1 is next; S2 alone rests.
    EXPECT_EQ(env.canvas.rested, std::vector<std::string>{"https://img.test/S2.jpg"});
}

TEST(HomePage, SlidesWithoutAnIdSearchAndEmptyOnesAreSkipped) {
    HomeEnv env;
    env.setData(R"({"carousel_items":[{"movie_id":0,"movie_name":""},)"
                R"({"movie_id":0,"movie_name":"无号片","rating":0},)"
                R"({"movie_id":12,"movie_name":"有号片","custom_bg":"https://img.test/bg.jpg",)"
                R"("cover":"https://img.test/c.jpg","rating":"9.1"}]})");
    env.paint();
    EXPECT_EQ(env.state.page.carouselCount, 2);
    const HitRegion* first = env.regionWithId(regions::kCarouselSlides[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->action, Action(ActionKind::OpenVideo, 0, 0, "无号片"));
    EXPECT_EQ(env.canvas.findText("0 分"), nullptr) << "a rating of 0 is not shown";

    env.state.page.carouselOffset = 1;
    env.paint();
    const HitRegion* second = env.regionWithId(regions::kCarouselSlides[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->action, Action(ActionKind::OpenVideo, 12, 0, "有号片"));
    EXPECT_NE(env.canvas.findText("9.1 分"), nullptr);
    // The picture is the first present of custom_bg, cover, movie_pic.
    env.canvas.images["https://img.test/bg.jpg"] = PageImage{nullptr, 1920, 1080};
    env.paint();
    auto images = env.canvas.ofKind(DrawOp::Kind::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->image, "https://img.test/bg.jpg");
}

TEST(HomePage, ArrowsShowOnHoverAndDotsMarkThePosition) {
    HomeEnv env;
    env.setData(R"({"carousel_items":)" + arrayOf({slide(1, "A"), slide(2, "B"), slide(3, "C")}) +
                "}");
    env.state.page.carouselOffset = 1;
    env.paint();
    const HitRegion* prev = env.regionWithId(regions::kCarouselPrevious);
    const HitRegion* next = env.regionWithId(regions::kCarouselNext);
    ASSERT_NE(prev, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(prev->action, Action(ActionKind::ScrollStrip, -1));
    EXPECT_EQ(next->action, Action(ActionKind::ScrollStrip, 1));
    EXPECT_EQ(prev->rect, (Rect{228 + 8, 76 + 200 - 24, 36, 48}));
    EXPECT_EQ(next->rect, (Rect{228 + 944 - 44, 76 + 200 - 24, 36, 48}));
    EXPECT_TRUE(env.canvas.ofKind(DrawOp::Kind::Icon).empty()) << "no arrows without the mouse";

    // Dots: 3 positions of 16 centred in 944; the current one is wider and pink.
    for (int i = 0; i < 3; ++i) {
        const HitRegion* dot = env.regionWithId(regions::kCarouselDots[i]);
        ASSERT_NE(dot, nullptr);
        EXPECT_EQ(dot->action, Action(ActionKind::ScrollStrip, 100 + i));
        float x = 228 + (944 - 48) / 2.0f + static_cast<float>(i) * 16;
        EXPECT_EQ(dot->rect, (Rect{x - 4, 76 + 400 - 22 - 6, 20, 20}));
        bool found = false;
        for (const DrawOp* f : env.canvas.ofKind(DrawOp::Kind::FillRoundRect)) {
            if (f->rect.x == x && f->rect.y == 76 + 400 - 22) {
                found = true;
                EXPECT_EQ(f->rect.width, i == 1 ? 18 : 8);
                EXPECT_EQ(f->brush.color, i == 1 ? kPink : 0x6effffffu);
            }
        }
        EXPECT_TRUE(found);
    }

    env.repaint();
    env.setWidth(944);
    env.painter.mouseX = 600;
    env.painter.mouseY = 300;
    pages::paintPage(env.painter);
    auto icons = env.canvas.ofKind(DrawOp::Kind::Icon);
    EXPECT_EQ(icons.size(), 2u) << "back and forward over the band";
    EXPECT_NE(env.regionWithId(regions::kCarouselPrevious), nullptr);
}

// Two slides side by side: the arrows show while the pointer is anywhere over
// the band (the gap between the slides too), and every move that shows or
// hides them repaints where they are, or they would stay drawn or missing.
TEST(HomePage, TwoUpArrowsAreRepaintedWheneverTheyShowOrHide) {
    HomeEnv env;
    env.setWidth(1200);  // slides 592 wide: 228..820 and 836..1428, band 76..476
    env.setData(R"({"carousel_items":)" + arrayOf({slide(1, "A"), slide(2, "B"), slide(3, "C")}) +
                "}");
    const Rect arrows[] = {{236, 252, 36, 48}, {228 + 1200 - 44, 252, 36, 48}};
    auto paintAt = [&env](float x, float y) {
        env.repaint();
        env.setWidth(1200);
        env.painter.mouseX = x;
        env.painter.mouseY = y;
        pages::paintPage(env.painter);
        bool shown = env.canvas.ofKind(DrawOp::Kind::Icon).size() == 2;
        finishPaint(env.painter);
        return shown;
    };
    struct Step {
        const char* name;
        float x, y;
        bool shown;
    };
    const Step walk[] = {
        {"onto the gap", 828, 150, true},           {"out above the gap", 828, 40, false},
        {"onto the second slide", 1000, 150, true}, {"out to the right", 1500, 150, false},
        {"onto the first slide", 500, 300, true},   {"across to the second", 1000, 300, true},
        {"down out of the band", 1000, 600, false},
    };
    bool shown = paintAt(-1, -1);
    ASSERT_FALSE(shown);
    std::size_t seen = env.platform.partialRepaints().size();
    for (const Step& step : walk) {
        SCOPED_TRACE(step.name);
        updateHover(env.window, env.state, static_cast<int32_t>(step.x),
                    static_cast<int32_t>(step.y));
        std::vector<shelltest::FakeShellPlatform::PartialRepaint> all =
            env.platform.partialRepaints();
        std::vector<PixelRect> repainted;
        for (std::size_t i = seen; i < all.size(); ++i) {
            repainted.push_back(PixelRect{all[i].left, all[i].top, all[i].right, all[i].bottom});
        }
        seen = all.size();
        bool now = paintAt(step.x, step.y);
        EXPECT_EQ(now, step.shown);
        if (now != shown) {
            for (const Rect& a : arrows) {
                bool covered =
                    std::any_of(repainted.begin(), repainted.end(), [&](const PixelRect& r) {
                        return a.x >= static_cast<float>(r.left) &&
                               a.y >= static_cast<float>(r.top) &&
                               a.x + a.width <= static_cast<float>(r.right) &&
                               a.y + a.height <= static_cast<float>(r.bottom);
                    });
                EXPECT_TRUE(covered) << "the arrow at x " << a.x << " is not repainted";
            }
        }
        shown = now;
    }
    EXPECT_EQ(env.repaints(), 0) << "never the whole window";
}

TEST(HomePage, ContinueWatchingFromTheRecentRecords) {
    HomeEnv env;
    env.setData("{}");
    env.state.page.data2 = parseJson(
        R"([{"vod_id":5,"episode":3,"position":61,"vod":{"id":5,"vod_id":5,"vod_name":"追剧"}},)"
        R"({"vod_id":0,"episode":2,"vod":{"vod_name":"无号"}},)"
        R"({"vod_id":6,"episode":1,"vod":{"id":6,"vod_id":6,"vod_name":"电影"}}])");
    env.paint();
    EXPECT_NE(env.canvas.findText("继续观看"), nullptr);
    EXPECT_NE(env.canvas.findText("看到第3集"), nullptr);
    auto cards = env.regionsOf(ActionKind::OpenVideo);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]->action.arg1, 5);
    EXPECT_EQ(cards[1]->action.arg1, 6);
    // The second card's label is "继续观看" too: the header's title and the label.
    int continueTexts = 0;
    for (const DrawOp* t : env.canvas.texts()) continueTexts += t->text == "继续观看";
    EXPECT_EQ(continueTexts, 2);
    const HitRegion* all = env.regionsOf(ActionKind::NavItem).front();
    EXPECT_EQ(all->action, Action(ActionKind::NavItem, 9));
    EXPECT_EQ(all->id, regions::kSectionLinks[109]);

    HomeEnv channel(PageKind::Channel, "movie");
    channel.setData("{}");
    channel.state.page.data2 = env.state.page.data2;
    channel.paint();
    EXPECT_EQ(channel.canvas.findText("看到第3集"), nullptr) << "home only";
}

TEST(AdBlock, TheFirstAdvertWithAnImage) {
    struct Case {
        const char* name;
        const char* ads;
        const char* image;  // null: nothing drawn
        const char* link;
    };
    const Case cases[] = {
        {"first with an image wins",
         R"([{"image":"","link":"https://a.test"},{"image":"https://img.test/ad.png","link":"https://b.test"},{"image":"https://img.test/ad2.png","link":"https://c.test"}])",
         "https://img.test/ad.png", "https://b.test"},
        {"none with an image", R"([{"image":"","link":"https://a.test"}])", nullptr, nullptr},
        {"not an array", R"({"image":"https://img.test/ad.png"})", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeEnv env;
        env.canvas.images["https://img.test/ad.png"] = PageImage{nullptr, 1200, 110};
        float top = env.painter.cursorY;
        pages::paintAdBlock(env.painter, parseJson(c.ads));
        const HitRegion* ad = env.regionWithId(regions::kAdvert);
        if (!c.image) {
            EXPECT_EQ(ad, nullptr);
            EXPECT_EQ(env.painter.cursorY, top);
            EXPECT_TRUE(env.canvas.ops.empty());
            continue;
        }
        ASSERT_NE(ad, nullptr);
        EXPECT_EQ(ad->action, Action(ActionKind::OpenUrl, 0, 0, c.link));
        EXPECT_EQ(ad->rect, (Rect{228, 64 + top, 944, 110}));
        EXPECT_EQ(env.painter.cursorY, top + 138);
        auto images = env.canvas.ofKind(DrawOp::Kind::Image);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0]->image, c.image);
        EXPECT_EQ(images[0]->radius, 10);
    }
}

TEST(HomePage, HotListRowsAtTwoWidths) {
    std::vector<std::string> items;
    items.push_back(
        R"({"id":101,"title":"第一","cover":"","poster":"https://img.test/p.jpg","year":"0","tags":["悬疑","剧情"],"rating":9.2})");
    items.push_back(R"({"id":102,"title":"第二","year":2023,"tags":[],"rating":0})");
    items.push_back(R"({"id":103,"title":"第三","year":2022,"tags":["喜剧"]})");
    for (int i = 4; i <= 12; ++i) items.push_back(card(100 + i, numbered("R", i)));
    struct Case {
        const char* name;
        float width;
        float column;
        int rows;
    };
    const Case cases[] = {
        {"two columns above 720", 944, (944 - 16) / 2.0f, 5},
        {"one column at 720", 720, 720, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeEnv env;
        env.setWidth(c.width);
        env.canvas.images["https://img.test/p.jpg"] = PageImage{nullptr, 44, 60};
        env.setData(R"({"ranking_items":)" + arrayOf(items) + "}");
        env.paint();
        ASSERT_NE(env.canvas.findText("热播榜"), nullptr);
        float top = 76 + 38;
        for (int i = 0; i < 12; ++i) {
            const HitRegion* r = env.regionWithId(regions::kHotList.first + i);
            if (i >= 10) {
                EXPECT_EQ(r, nullptr) << "ten rows at most";
                continue;
            }
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->action, Action(ActionKind::OpenVideo, 101 + i));
            int row = c.column < c.width ? i / 2 : i;
            int column = c.column < c.width ? i % 2 : 0;
            EXPECT_EQ(r->rect, (Rect{228 + static_cast<float>(column) * (c.column + 16),
                                     top + static_cast<float>(row) * 82, c.column, 76}));
        }
        EXPECT_FLOAT_EQ(env.painter.cursorY, 12 + 38 + static_cast<float>(c.rows) * 82 + 24);
        EXPECT_NE(env.canvas.findText("悬疑"), nullptr) << "a year of 0 leaves the tag alone";
        EXPECT_NE(env.canvas.findText("2023"), nullptr);
        EXPECT_NE(env.canvas.findText("2022 · 喜剧"), nullptr);
        EXPECT_EQ(env.canvas.findText("1")->color, kPink);
        EXPECT_EQ(env.canvas.findText("4")->color, kGrey);
        const DrawOp* rating = env.canvas.findText("9.2");
        ASSERT_NE(rating, nullptr);
        EXPECT_EQ(rating->align, 2);
        auto images = env.canvas.ofKind(DrawOp::Kind::Image);
        ASSERT_EQ(images.size(), 1u) << "the first non-blank of cover and poster";
        EXPECT_EQ(images[0]->clip, (Rect{228 + 40, top + 8, 44, 60}));
    }
}

TEST(HomePage, HoveringAHotRowHighlightsIt) {
    HomeEnv env;
    env.setData(R"({"ranking_items":[)" + card(1, "甲") + "]}");
    env.repaint();
    env.setWidth(944);
    env.painter.mouseX = 300;
    env.painter.mouseY = 76 + 38 + 10;
    pages::paintPage(env.painter);
    bool highlighted = false;
    for (const DrawOp* f : env.canvas.ofKind(DrawOp::Kind::FillRoundRect)) {
        highlighted |= f->brush.color == kRaised && f->rect.height == 76;
    }
    EXPECT_TRUE(highlighted);
}

TEST(HomePage, ModulesFromTheFirstKeyWithTitles) {
    struct Case {
        const char* name;
        PageKind kind;
        std::string data;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
    };
    const std::string movieModules =
        R"("movie_modules":[{"module_name":"热门电影","sub_name":"本周","vods":)" +
        cards(1, 5, "M") + "}]";
    const Case cases[] = {
        {"home falls back to movie modules",
         PageKind::Home,
         R"({"home_modules":[{"module_name":"空","vods":[]}],)" + movieModules + "}",
         {"热门电影", "本周", "M1"},
         {"空"}},
        {"home modules win and later keys are not read",
         PageKind::Home,
         R"({"home_modules":[{"module_name":"首页推荐","vods":)" + cards(20, 5, "H") +
             R"(},{"module_name":"空","vods":[]}],)" + movieModules + "}",
         {"首页推荐", "H1"},
         {"热门电影", "空"}},
        {"a channel reads the same keys",
         PageKind::Channel,
         "{" + movieModules + "}",
         {"热门电影", "M1"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeEnv env(c.kind, "movie");
        env.setData(c.data);
        env.paint();
        for (const std::string& s : c.shown) EXPECT_NE(env.canvas.findText(s), nullptr) << s;
        for (const std::string& s : c.absent) EXPECT_EQ(env.canvas.findText(s), nullptr) << s;
    }
    // Five cards in five columns: a full row, all drawn (the trim rule leaves full rows).
    HomeEnv env;
    env.setData("{" + movieModules + "}");
    env.paint();
    EXPECT_EQ(env.regionsOf(ActionKind::OpenVideo).size(), 5u);
}

TEST(ChannelPage, RankingGridOfTwelve) {
    std::vector<std::string> items;
    items.push_back(R"({"id":0,"title":"无号"})");
    for (int i = 1; i <= 14; ++i) items.push_back(card(i, numbered("T", i)));
    HomeEnv env(PageKind::Channel, "anime");
    env.setData(R"({"ranking_items":)" + arrayOf(items) + "}");
    env.paint();
    EXPECT_NE(env.canvas.findText("排行榜"), nullptr);
    EXPECT_EQ(env.canvas.findText("热播榜"), nullptr) << "the hot list is home's";
    auto cardsShown = env.regionsOf(ActionKind::OpenVideo);
    ASSERT_EQ(cardsShown.size(), 12u) << "the rule is off: 12 in 5 columns stay";
    EXPECT_EQ(cardsShown.front()->action.arg1, 1);
    EXPECT_EQ(cardsShown.back()->action.arg1, 12);

    HomeEnv none(PageKind::Channel, "anime");
    none.setData(R"({"ranking_items":[{"id":0}]})");
    none.paint();
    EXPECT_NE(none.canvas.findText("排行榜"), nullptr);
    EXPECT_NE(none.canvas.findText("暂无内容"), nullptr);

    HomeEnv home;
    home.setData(R"({"ranking_items":)" + arrayOf(items) + "}");
    home.paint();
    EXPECT_EQ(home.canvas.findText("排行榜"), nullptr) << "home has the hot list instead";
}

TEST(HomePage, BlocksInTheirOrder) {
    HomeEnv env;
    env.setData(R"({"carousel_items":)" + arrayOf({slide(1, "轮播")}) +
                R"(,"ads":[{"image":"https://img.test/ad.png","link":"https://ad.test"}],)"
                R"("ranking_items":[)" +
                card(50, "榜首") +
                R"(],)"
                R"("home_modules":[{"module_name":"模块","vods":)" +
                cards(60, 5, "V") + "}]}");
    env.state.page.data2 =
        parseJson(R"([{"vod_id":9,"episode":2,"vod":{"id":9,"vod_name":"在看"}}])");
    env.paint();
    float carousel = env.textY("轮播");
    float watching = env.textY("在看");
    const HitRegion* ad = env.regionWithId(regions::kAdvert);
    ASSERT_NE(ad, nullptr);
    float hot = env.textY("热播榜");
    float module = env.textY("模块");
    EXPECT_LT(carousel, watching);
    EXPECT_LT(watching, ad->rect.y);
    EXPECT_LT(ad->rect.y, hot);
    EXPECT_LT(hot, module);
    EXPECT_FLOAT_EQ(env.textY("继续观看"), 76 + 400 + 28) << "right under the carousel";
}

}  // namespace
}  // namespace qv::canvastest
