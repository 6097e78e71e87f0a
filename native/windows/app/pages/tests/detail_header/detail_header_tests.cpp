// The title detail header as a user sees it: facts and statistics, the
// folding description, the four buttons with their labels and states, the
// stars, the VIP note, the card's height at two widths and its backdrop.
//
// Geometry at the default 944 px: the card's left edge is 228, the text
// column starts at 504 and is 640 wide. The recording canvas measures ASCII
// at half the size and other characters at the whole size, and a wrapped
// line is 1.25 x the size high (13 px: 16.25, 14 px: 17.5).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/detail_page.h"

namespace qv::canvastest {
namespace {

using namespace colors;

// One play line holding one episode, as a bare object member without braces so that tests can
// append it to other members after a comma. The play button tests use it as the thing that makes
// the button clickable: without it the button is drawn dimmed and has no region.
constexpr const char* kLines =
    R"("play_urls":[{"line":1,"line_name":"主线","episodes":[{"pid":7,"name":"第1集","num":1}]}])";

// Text of a predictable width. The recording canvas gives each of these characters the full font
// size, so n of them at 14 px are 14 x n wide, and the tests can work out line counts by hand.
// Zero gives an empty string.
std::string chars(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "字";
    return out;
}

// Runs the header on its own, without the rest of the page. The content area is 56 wider than the
// card, 28 on either side: it starts at 200, so the card starts at 228, and 1000 less 56 leaves
// 944. The view is made far taller than the tallest card here, so that height alone can't push
// parts of it off screen.
struct HeaderEnv : PageEnv {
    explicit HeaderEnv(float width = 944) { setWidth(width); }
    void setWidth(float width) {
        width_ = width;
        painter.setContentArea(Rect{200, 56, width + 56, 700}, 0);
        painter.viewHeight = 100000;
    }
    // Paints the header of the vod object's members (without braces).
    float paint(const std::string& members, int32_t videoId = 42) {
        repaint();
        // Set again after repaint(), so that a second paint is laid out in the same content area
        // as the first and their heights can be compared.
        setWidth(width_);
        painter.mouseX = mouseX;
        painter.mouseY = mouseY;
        float top = painter.cursorY;
        pages::paintDetailHeader(painter, parseJson("{" + members + "}"), videoId);
        return painter.cursorY - top;
    }
    // A count in the shape of a vector: one "*" for each drawn glyph that has both this code and
    // this colour. Callers look at size() and not at the strings.
    std::vector<std::string> glyphColours(char16_t glyph, Color c) const {
        std::vector<std::string> out;
        for (const DrawOp* g : canvas.ofKind(DrawOp::Kind::Glyph)) {
            if (g->glyph == glyph && g->color == c) out.push_back("*");
        }
        return out;
    }
    // Outside the content area, so nothing is hovered until a test puts the mouse on a region.
    // paint() copies the position into the painter, so a change shows from the next paint on.
    float mouseX = -1, mouseY = -1;

  private:
    float width_ = 944;
};

// The facts have no name of their own in the recording. They are recognised by their row and by
// the secondary colour, then compared in drawing order, so a wrong order fails as surely as a
// missing fact.
TEST(DetailHeader, ScoreAndFactsRow) {
    struct Case {
        const char* name;
        std::string vod;
        const char* score;  // null: none
        std::vector<std::string> facts;
        // Where the first fact starts. It isn't checked when the row has no facts, so the 0 in the
        // last case is a filler.
        float firstFactX;
    };
    // The cases pin what counts as absent: an empty entry in a list, a duration of "0", an empty
    // remark, a year of 0 and a rating of 0 all draw nothing. Types show up when the tags are
    // empty. For the moved row, "8.5" at 18 px measures 3 x 9 = 27; the score takes 29 and a gap
    // of 14 follows, so the year starts at 547.
    const Case cases[] = {
        {"types when there are no tags",
         R"("tags":[],"types":["动作","","科幻"])",
         nullptr,
         {"动作 科幻"},
         504},
        {"duration 0 and the episode note",
         R"("duration":"0","remark":"","updated_episodes":12)",
         nullptr,
         {"更新至12集"},
         504},
        {"year, areas, tags, duration and remark in order",
         R"("year":2024,"areas":["中国","美国"],"tags":["剧情"],"duration":"120分钟","remark":"HD")",
         nullptr,
         {"2024", "中国/美国", "剧情", "120分钟", "HD"},
         504},
        {"a score moves the facts right",
         R"("rating":8.5,"year":2020)",
         "8.5",
         {"2020"},
         504 + 29 + 14},
        {"a rating of 0 shows no score", R"("rating":0,"year":2020)", nullptr, {"2020"}, 504},
        {"neither score nor facts", R"("year":0,"remark":"")", nullptr, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderEnv env;
        // The title is put in front here, so each case lists just the members it is about.
        float height = env.paint(R"("title":"片",)" + c.vod);
        // The row sits 46 below the title row (card top 76, + 28).
        const float rowY = 76 + 28 + 46;
        std::vector<std::string> facts;
        const DrawOp* first = nullptr;
        std::vector<const DrawOp*> scores = env.canvas.named("score", DrawOp::Kind::Text);
        // Stops the case before scores[0] is taken as the one score; two of them would mean the
        // header drew it twice.
        ASSERT_LE(scores.size(), 1u);
        const DrawOp* score = scores.empty() ? nullptr : scores[0];
        for (const DrawOp* t : env.canvas.texts()) {
            // The exact comparison of floats holds because rowY is a sum of small whole numbers,
            // 150, which a float stores without rounding.
            if (t->rect.y != rowY) continue;
            if (t->color != kSecondary) continue;
            if (!first) first = t;
            facts.push_back(t->text);
        }
        EXPECT_EQ(facts, c.facts);
        EXPECT_EQ(score != nullptr, c.score != nullptr);
        if (c.score) {
            EXPECT_EQ(score->text, c.score);
            EXPECT_EQ(score->color, kGold);
            EXPECT_FLOAT_EQ(score->rect.y, rowY);
            EXPECT_TRUE(score->bold);
            EXPECT_FLOAT_EQ(score->size, 18);
        }
        if (first) {
            EXPECT_FLOAT_EQ(first->rect.x, c.firstFactX);
        }
        EXPECT_FLOAT_EQ(height, 28 + 330 + 28) << "an empty row still takes its 36";
    }
}

TEST(DetailHeader, FactsStopWhenTheColumnIsFull) {
    // The column is what the card leaves beside the poster: 400 - 28 - 220 - 28 - 28 = 96. That is
    // below the minimum, so 160 is used. At 944 the same sum gives 640.
    HeaderEnv env(400);  // a 160 px column
    env.paint(
        R"("title":"片","year":2024,"areas":["中国大陆香港台湾澳门"],"tags":["剧情"],"remark":"HD")");
    // 2024 takes 30, then 14 gap; the areas are cut to the 116 left; then less than 24 is left.
    const DrawOp* areas = env.canvas.findText("中国大陆香港台湾澳门");
    // The text is found by its full string even though it doesn't fit: cutting narrows the
    // rectangle and leaves the recorded text whole. The width below is therefore the one place
    // where the cut can be seen.
    ASSERT_NE(areas, nullptr);
    EXPECT_FLOAT_EQ(areas->rect.width, 160 - 30 - 14);
    EXPECT_EQ(env.canvas.findText("剧情"), nullptr);
    EXPECT_EQ(env.canvas.findText("HD"), nullptr);
}

// joinFacts appends to the string it is given and puts the separator in only between two facts. A
// value of zero or less adds neither text nor separator, which is why the third and fourth calls
// leave the string as it was. From 12000 comes "1.2万", while 356 is written out.
TEST(DetailHeader, StatisticsLineAndJoinFacts) {
    std::string text;
    pages::joinFacts(text, "播放", 12000);
    pages::joinFacts(text, "热度", 356);
    pages::joinFacts(text, "收藏", 0);
    EXPECT_EQ(text, "播放 1.2万 · 热度 356");
    pages::joinFacts(text, "收藏", -3);
    EXPECT_EQ(text, "播放 1.2万 · 热度 356");

    HeaderEnv env;
    env.state.page.descriptionExpanded = true;  // a card taller than the poster
    // 700 characters of 14 px are 9800 wide, which is 15.3 lines of 640 and so 16 lines of 17.5,
    // 280 high. With 46 for the title, 36 for the facts and 42 for the buttons that already passes
    // the poster's 330. Folded to three lines the poster would decide the height of both cards,
    // and the 28 of the statistics line could not be seen in the difference.
    float withStats = env.paint(R"("title":"片","play":12000,"hot_score":356,"favorite":0,)"
                                R"("description":")" +
                                chars(700) + R"(")");
    EXPECT_NE(env.canvas.findText("播放 1.2万 · 热度 356"), nullptr);
    float without = env.paint(R"("title":"片","play":0,"hot_score":0,"favorite":0,)"
                              R"("description":")" +
                              chars(700) + R"(")");
    EXPECT_EQ(without, withStats - 28) << "an empty statistics line takes no room";
}

// The fold depends on the measured text and not on the state alone: the toggle region exists once
// the text is higher than three lines, and it stays while the text is expanded so that the user
// can fold it again.
TEST(DetailHeader, TheDescriptionFoldsAfterThreeLines) {
    // 640 px of 14 px characters: 45.7 a line.
    struct Case {
        const char* name;
        int chars;
        bool expanded;
        bool region;
        float height;  // of the text box
    };
    // The canvas counts lines from the total width. 137 x 14 = 1918 just fits into 3 x 640 = 1920,
    // so that is three lines, 52.5 high. 180 x 14 = 2520 needs a fourth, 70 high. Collapsed, the
    // box is held to 53.5, and each box is drawn 1 higher than its text.
    const Case cases[] = {
        {"exactly three lines: no fold", 137, false, false, 52.5f + 1},
        {"four lines collapsed to three", 180, false, true, 53.5f + 1},
        {"four lines expanded", 180, true, true, 70 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderEnv env;
        env.state.page.descriptionExpanded = c.expanded;
        // The synopsis goes in with its paragraph tags, and the search below is for the bare
        // characters, so a tag left in the text would make it fail.
        env.paint(R"("title":"片","description":"<p>)" + chars(c.chars) + R"(</p>")");
        const DrawOp* text = env.canvas.findText(chars(c.chars));
        ASSERT_NE(text, nullptr) << "the HTML synopsis shows as text";
        EXPECT_TRUE(text->wrap);
        EXPECT_FLOAT_EQ(text->rect.height, c.height);
        const HitRegion* r = env.regionWithId(regions::kDescription);
        EXPECT_EQ(r != nullptr, c.region);
        if (r) {
            EXPECT_EQ(r->action, Action(ActionKind::ToggleDescription));
            // The click area is the text box itself, so it grows and shrinks with the fold.
            EXPECT_EQ(r->rect, text->rect);
        }
    }
}

// Two things are decided separately. The label goes by rank: a loading request first, then an
// episode to resume, then this title already playing, then the plain label. Whether the button can
// be clicked depends on there being play lines and on no request loading.
TEST(DetailHeader, ThePlayButton) {
    struct Case {
        const char* name;
        bool lines;
        bool loading;
        // The episode to continue with; 0 means there is none.
        int32_t resume;
        bool open;
        // Compared with the 42 that paint() passes by default. With 7 another title is playing,
        // and the button offers to start this one.
        int32_t playingId;
        const char* label;
        bool enabled;
    };
    const Case cases[] = {
        {"ready", true, false, 0, false, 0, "立即播放", true},
        {"no play lines", false, false, 0, false, 0, "立即播放", false},
        {"a play request loading", true, true, 3, true, 42, "加载中…", false},
        {"resume wins over playing", true, false, 5, true, 42, "继续播放 第5集", true},
        {"this title playing", true, false, 0, true, 42, "正在播放", true},
        {"another title playing", true, false, 0, true, 7, "立即播放", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderEnv env;
        env.state.playbackLoading = c.loading;
        env.state.page.resumeEpisode = c.resume;
        env.state.playbackOpen = c.open;
        env.state.playingVodId = c.playingId;
        // The comma is added together with the lines, since a trailing one would break the JSON of
        // the case without them.
        env.paint(std::string(R"("title":"片")") + (c.lines ? std::string(",") + kLines : ""));
        const DrawOp* label = env.canvas.findText(c.label);
        ASSERT_NE(label, nullptr);
        // Disabled keeps the white but at about half alpha, 0x7f in the top byte.
        EXPECT_EQ(label->color, c.enabled ? kWhite : 0x7fffffffu);
        // A disabled button is still drawn but registers no region, so there is nothing for a
        // click to hit.
        const HitRegion* play = env.regionWithId(regions::kDetailButtons[0]);
        EXPECT_EQ(play != nullptr, c.enabled);
        if (play) {
            EXPECT_EQ(play->action, Action(ActionKind::Play));
            EXPECT_EQ(play->rect.height, 42);
            // The width follows the label: "立即播放" is 4 x 15 = 60, which with 54 for the icon and
            // padding makes the 114 of the wrapping test. A longer label such as the resume one
            // moves the buttons after it.
            EXPECT_FLOAT_EQ(play->rect.width, 54 + env.canvas.textWidth(c.label, 15));
        }
    }
}

// The favourite flag and the vote are separate states and can both be set. Each colours its own
// button; the favourite also changes its label and its heart glyph, while the vote buttons keep
// their counts as labels.
TEST(DetailHeader, FavouriteAndVoteButtons) {
    struct Case {
        const char* name;
        bool favourite;
        // The stored vote by name; an empty string means the user has not voted.
        const char* vote;
        const char* favouriteLabel;
        char16_t heart;
    };
    const Case cases[] = {
        {"nothing chosen", false, "", "收藏", 0xEB51},
        {"favourite and liked", true, "like", "已收藏", 0xEB52},
        {"disliked", false, "dislike", "收藏", 0xEB51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderEnv env;
        env.state.page.isFavorite = c.favourite;
        env.state.page.myVote = c.vote;
        env.paint(R"("title":"片","like":12000,"dislike":3)");
        const DrawOp* fav = env.canvas.findText(c.favouriteLabel);
        ASSERT_NE(fav, nullptr);
        EXPECT_EQ(fav->color, c.favourite ? kPink : kLight);
        // Code and colour have to match on the same glyph, so the right heart in the wrong colour
        // gives a count of 0.
        EXPECT_EQ(env.glyphColours(c.heart, c.favourite ? kPink : kLight).size(), 1u);
        EXPECT_EQ(env.canvas.findText("1.2万")->color,
                  std::string(c.vote) == "like" ? kPink : kLight);
        EXPECT_EQ(env.canvas.findText("3")->color,
                  std::string(c.vote) == "dislike" ? kPink : kLight);
        EXPECT_EQ(env.regionWithId(regions::kDetailButtons[1])->action,
                  Action(ActionKind::ToggleFavorite));
        // The action names the button and not the new state. It is the same whether or not that
        // vote is already set, so telling a first click from a repeated one is up to whoever
        // handles the action.
        EXPECT_EQ(env.regionWithId(regions::kDetailButtons[2])->action,
                  Action(ActionKind::Vote, 0, 0, "like"));
        EXPECT_EQ(env.regionWithId(regions::kDetailButtons[3])->action,
                  Action(ActionKind::Vote, 0, 0, "dislike"));
        // An own vote or favourite frames its button in pink.
        int pinkFrames = 0;
        for (const DrawOp* s : env.canvas.named("button frame", DrawOp::Kind::StrokeRoundRect)) {
            // Adds 1 for a pink frame and 0 for another colour. A favourite that is also liked has
            // two, and a title with neither has none.
            pinkFrames += s->color == kPink;
        }
        EXPECT_EQ(pinkFrames, (c.favourite ? 1 : 0) + (c.vote[0] ? 1 : 0))
            << "the disabled play button's border is at half alpha";
    }
}

// The buttons and the star block flow like words: an item that no longer fits into the column
// starts a new row. The card is then as high as the taller of poster and text column, plus 28
// above and below.
TEST(DetailHeader, ButtonsWrapAndTheCardGrowsWhenNarrow) {
    const std::string vod =
        R"("title":"片","title_en":"Film","play":5,"director":"某导演",)" + std::string(kLines);
    struct Case {
        const char* name;
        float width;
        std::vector<Rect> buttons;  // x and y from the column's first row
        // Where the first star starts. The 6 is its inset in the star block, so the block itself
        // begins at 361 in the wide case and at 0 in the narrow one.
        float starX, starRowY;
        float height;
    };
    // Buttons 114, 84, 61.5 and 61.5 wide; the star block 144. The column
    // is 640 wide at 944 px and its smallest, 160, at 400 px.
    // Content: 46 title + 30 subtitle + 36 facts + 28 statistics + 26.25
    // director + 6 + rows + 42.
    const Case cases[] = {
        {"wide: one row",
         944,
         {{0, 0, 114, 42}, {124, 0, 84, 42}, {218, 0, 61.5f, 42}, {289.5f, 0, 61.5f, 42}},
         361 + 6,
         0,
         28 + 330 + 28},
        {"narrow: four rows and the stars alone",
         400,
         {{0, 0, 114, 42}, {0, 52, 84, 42}, {94, 52, 61.5f, 42}, {0, 104, 61.5f, 42}},
         6,
         156,
         28 + (46 + 30 + 36 + 28 + 26.25f + 6 + 156 + 42) + 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderEnv env(c.width);
        float height = env.paint(vod);
        EXPECT_FLOAT_EQ(height, c.height);
        // The same sums as in the card height: card top, padding, then the rows above the buttons,
        // 276.25 in all. An optional row added above the buttons has to be added here and in the
        // cases.
        float rowsTop = 76 + 28 + 46 + 30 + 36 + 28 + 26.25f + 6;
        for (int i = 0; i < 4; ++i) {
            const HitRegion* b = env.regionWithId(regions::kDetailButtons[i]);
            ASSERT_NE(b, nullptr);
            const Rect& want = c.buttons[static_cast<size_t>(i)];
            EXPECT_FLOAT_EQ(b->rect.x, 504 + want.x) << i;
            EXPECT_FLOAT_EQ(b->rect.y, rowsTop + want.y) << i;
            EXPECT_FLOAT_EQ(b->rect.width, want.width) << i;
        }
        const HitRegion* star = env.regionWithId(regions::kRatingStars[0]);
        ASSERT_NE(star, nullptr);
        EXPECT_FLOAT_EQ(star->rect.x, 504 + c.starX);
        // The star sits 9 below the top of its row, because it is lower than the buttons it shares
        // the row with.
        EXPECT_FLOAT_EQ(star->rect.y, rowsTop + c.starRowY + 9);
    }
}

// Ratings run from 2 to 10 in steps of 2 per star. A stored 7 lights 7 / 2 = 3 stars, the half
// dropped. Hovering replaces the number of lit stars but not the label, which goes on showing the
// stored rating.
TEST(DetailHeader, StarsShowHoverOrTheStoredRating) {
    struct Case {
        const char* name;
        int32_t rating;
        int hoverStar;  // 0: mouse elsewhere
        int lit;
        const char* label;
    };
    const Case cases[] = {
        {"not rated", 0, 0, 0, "评分"},
        {"stored 7 lights three", 7, 0, 3, "7 分"},
        {"hovering the third star", 10, 3, 3, "10 分"},
        {"hovering the first star", 0, 1, 1, "评分"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderEnv env;
        env.state.page.myRating = c.rating;
        env.paint(R"("title":"片")");
        // Hovering takes two paints: the first tells where the star is, the second is drawn with
        // the mouse on it. The rectangle belongs to the first paint's regions, so both coordinates
        // are taken from it before painting again.
        if (c.hoverStar > 0) {
            const Rect& r = env.regionWithId(regions::kRatingStars[c.hoverStar - 1])->rect;
            env.mouseX = r.x + 1;
            env.mouseY = r.y + 1;
            env.paint(R"("title":"片")");
        }
        // Lit and unlit stars share one glyph and differ in colour, so gold and grey together have
        // to come to five.
        EXPECT_EQ(env.glyphColours(0xE735, kGold).size(), static_cast<size_t>(c.lit));
        EXPECT_EQ(env.glyphColours(0xE735, kGrey).size(), static_cast<size_t>(5 - c.lit));
        EXPECT_NE(env.canvas.findText(c.label), nullptr);
        for (int j = 1; j <= 5; ++j) {
            const HitRegion* star = env.regionWithId(regions::kRatingStars[j - 1]);
            ASSERT_NE(star, nullptr);
            EXPECT_EQ(star->action, Action(ActionKind::Rate, 2 * j));
            EXPECT_EQ(star->rect.width, 20);
        }
    }
    // The right edge of a star is outside it: the mouse there lights the next one only.
    HeaderEnv env;
    env.paint(R"("title":"片")");
    const Rect& second = env.regionWithId(regions::kRatingStars[1])->rect;
    // x + width is the first position past the star, as a rectangle includes its left edge but not
    // its right one. No star is hit there, and the stored rating of 0 lights none.
    env.mouseX = second.x + second.width;
    env.mouseY = second.y + 1;
    env.paint(R"("title":"片")");
    EXPECT_EQ(env.glyphColours(0xE735, kGold).size(), 0u) << "the gap between stars 2 and 3";
}

// A null badge or note in a case means that it must not be drawn, so each case also checks what is
// absent.
TEST(DetailHeader, TitleBadgeSubtitleAndVipNote) {
    struct Case {
        const char* name;
        std::string vod;
        bool vipUser;
        const char* title;
        const char* badge;
        const char* note;
    };
    // VIP is shown in place of the limited-free badge when both are set. The second flag is read
    // under two spellings, here as a number and as a boolean. A title of spaces counts as missing
    // and gets the stock title. Empty qualities are left out before the rest are joined with " /
    // ".
    const Case cases[] = {
        {"VIP wins", R"("title":"星河","is_vip":1,"limit_free":1)", false, "星河", "VIP", nullptr},
        {"limited free by the old key", R"("title":"星河","limitfree":true)", false, "星河", "限免",
         nullptr},
        {"blank title", R"("title":"  ")", false, "影片", nullptr, nullptr},
        {"VIP qualities for a free user",
         R"("title":"星河","play_rule":{"vip_quality":["4K","","1080P"]})", false, "星河", nullptr,
         "4K / 1080P 清晰度需开通 VIP"},
        {"no note for a VIP", R"("title":"星河","play_rule":{"vip_quality":["4K"]})", true, "星河",
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderEnv env;
        // The other cases keep the env's default account, which is what the note is meant for.
        if (c.vipUser) env.state.auth = parseJson(R"({"token":"t","is_vip":true})");
        env.paint(c.vod);
        const DrawOp* title = env.canvas.findText(c.title);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->rect.x, 504);
        EXPECT_EQ(title->rect.y, 76 + 28);
        EXPECT_FLOAT_EQ(title->size, 26);
        // Both texts are looked for in each case, so a title that showed two badges would fail.
        for (const char* b : {"VIP", "限免"}) {
            bool want = c.badge && std::string(c.badge) == b;
            EXPECT_EQ(env.canvas.findText(b) != nullptr, want) << b;
        }
        if (c.badge) {
            const DrawOp* badge = env.canvas.findText(c.badge);
            // The badge follows the title's own rectangle, so it moves with the length of the
            // title and keeps a gap of 10.
            EXPECT_FLOAT_EQ(badge->rect.x, title->rect.x + title->rect.width + 10);
            EXPECT_FLOAT_EQ(badge->rect.height, 18);
        }
        bool noted = false;
        // Looks for the fixed end of the note, so a note with unexpected qualities in front is
        // noticed as well.
        for (const DrawOp* t : env.canvas.texts())
            noted |= t->text.find("清晰度需开通 VIP") != std::string::npos;
        EXPECT_EQ(noted, c.note != nullptr);
        if (c.note) {
            EXPECT_NE(env.canvas.findText(c.note), nullptr);
        }
    }
    HeaderEnv env;
    // The two further titles are trimmed and joined into one subtitle line.
    env.paint(R"("title":"片","title_en":" Galaxy ","title_sub":"银河")");
    EXPECT_NE(env.canvas.findText("Galaxy / 银河"), nullptr);
}

// The backdrop keeps the picture's proportions and must cover a box 1.15 times the card, centred
// on it. What sticks out is cut by the card's rounded clip.
TEST(DetailHeader, BackdropCoversTheCard) {
    struct Case {
        const char* name;
        float w, h;
        Rect dest;  // relative to the card (944 x 386 at 228, 76)
    };
    // The box to cover, 1085.6 x 443.9. A 16:9 picture at that width is 610.65 high, enough, so
    // the width decides. A 40:1 strip at that width would be just 27.1 high, so the height decides
    // and the picture becomes 17756 wide.
    const float cw = 944 * 1.15f, ch = 386 * 1.15f;
    const Case cases[] = {
        {"16:9: the width decides",
         1920,
         1080,
         {(944 - cw) / 2, (386 - cw * 90 / 160) / 2, cw, cw * 90 / 160}},
        {"a thin strip: the height decides",
         4000,
         100,
         {(944 - ch * 40) / 2, (386 - ch) / 2, ch * 40, ch}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderEnv env;
        // An entry in this map is what makes a picture count as loaded. The cover isn't entered,
        // so the header has the poster address to blur but no cover to draw.
        env.canvas.images["https://img.test/wide.jpg"] = PageImage{nullptr, c.w, c.h};
        env.paint(
            R"("title":"片","poster":"https://img.test/wide.jpg","cover":"https://img.test/c.jpg")");
        auto blurred = env.canvas.ofKind(DrawOp::Kind::BlurredImage);
        ASSERT_EQ(blurred.size(), 1u);
        EXPECT_EQ(blurred[0]->image, "https://img.test/wide.jpg") << "poster before cover";
        EXPECT_EQ(blurred[0]->clip, (Rect{228, 76, 944, 386}));
        EXPECT_EQ(blurred[0]->radius, 16);
        // A small tolerance, because the header may do the same sums in another order and round
        // differently.
        EXPECT_NEAR(blurred[0]->rect.x, 228 + c.dest.x, 0.01);
        EXPECT_NEAR(blurred[0]->rect.y, 76 + c.dest.y, 0.01);
        EXPECT_NEAR(blurred[0]->rect.width, c.dest.width, 0.01);
        EXPECT_NEAR(blurred[0]->rect.height, c.dest.height, 0.01);
        // The poster is the first non-blank of cover and poster, with its shadow under it.
        auto fills = env.canvas.ofKind(DrawOp::Kind::FillRoundRect);
        int shadows = 0;
        for (const DrawOp* f : env.canvas.named("poster shadow")) {
            shadows += f->brush.color == 0x0e000000u;
        }
        EXPECT_EQ(shadows, 6);
        bool posterPlaceholder = false;
        // The poster's place: 28 in from the card's corner at 228, 76, and 220 x 330. The cover is
        // not loaded, so a plain fill has to stand there.
        for (const DrawOp* f : fills) posterPlaceholder |= f->rect == (Rect{256, 104, 220, 330});
        EXPECT_TRUE(posterPlaceholder);
    }
    HeaderEnv plain;
    plain.paint(R"("title":"片","poster":"https://img.test/not-yet.jpg")");
    EXPECT_TRUE(plain.canvas.ofKind(DrawOp::Kind::BlurredImage).empty())
        << "not loaded: plain card";
    auto fills = plain.canvas.ofKind(DrawOp::Kind::FillRoundRect);
    ASSERT_GE(fills.size(), 2u);
    // The order matters as much as the colours: the card fill comes first and the dark layer goes
    // over it, both before the content.
    EXPECT_EQ(fills[0]->brush.color, kCard);
    EXPECT_EQ(fills[1]->brush.color, 0x9e000000u) << "darkened";
}

// The page needs the height of a card that is scrolled away, or everything below it would jump. So
// the cursor has to move exactly as far as on screen, while nothing is painted and nothing can be
// clicked.
TEST(DetailHeader, OffScreenTheCardIsOnlyMeasured) {
    HeaderEnv env;
    float onScreen = env.paint(R"("title":"片")");
    env.repaint();
    env.setWidth(944);
    // The card ends at 76 + 386 = 462, so this scroll puts it well above the view. The steps of
    // paint() are written out because the scroll has to be set after the width and before the
    // header is painted.
    env.painter.scroll = 2000;
    float top = env.painter.cursorY;
    pages::paintDetailHeader(env.painter, parseJson(R"({"title":"片"})"), 42);
    EXPECT_EQ(env.painter.cursorY - top, onScreen);
    for (const DrawOp* f : env.canvas.ofKind(DrawOp::Kind::FillRoundRect)) {
        // Recognised by its width, which is the card's full 944.
        EXPECT_NE(f->rect.width, 944) << "no card fill off screen";
    }
    EXPECT_TRUE(env.canvas.ofKind(DrawOp::Kind::Image).empty());
    EXPECT_TRUE(env.painter.regions.empty());
}

}  // namespace
}  // namespace qv::canvastest
