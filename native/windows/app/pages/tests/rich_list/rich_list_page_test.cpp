// The rich list: how coins and ranks read, who stands where on the podium,
// the card heights, the further rows, the empty and loading states, and that
// nothing is clickable.
#include <gtest/gtest.h>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/pages/rich_list_page.h"

namespace qv::canvastest {
namespace {

// Checks the coin, rank and podium helpers by themselves, then paints the rich list from JSON
// users in data1 and reads the result from a recording canvas. The first three users become podium
// cards, arranged from left to right as podiumOrder() gives them, and the rest follow as rows. The
// tests recognise a card by its gradient, so a change of that gradient has to be made in cards()
// too. State is set before paint(), which draws it as it then stands.
TEST(RichList, CoinsRanksAndPodiumOrder) {
    struct CoinCase {
        int64_t coins;
        const char* want;
    };
    const CoinCase coins[] = {
        {-20, "0"}, {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}};
    for (const CoinCase& c : coins) EXPECT_EQ(pages::formatCoins(c.coins), c.want) << c.coins;

    // The second argument is the position counted from 0, used plus one when the rank is missing
    // or 0; a real rank such as 2 wins over the position.
    EXPECT_EQ(pages::richRank(parseJson(R"({"rank":0})"), 4), 5);
    EXPECT_EQ(pages::richRank(parseJson(R"({})"), 4), 5);
    EXPECT_EQ(pages::richRank(parseJson(R"({"rank":2})"), 4), 2);

    using Order = std::vector<std::size_t>;
    // The values are positions in the list: the second user stands left, the first in the middle,
    // the third right. Users beyond the third are left to the rows.
    EXPECT_EQ(pages::podiumOrder(5), (Order{1, 0, 2}));
    EXPECT_EQ(pages::podiumOrder(3), (Order{1, 0, 2}));
    EXPECT_EQ(pages::podiumOrder(2), (Order{1, 0}));
    EXPECT_EQ(pages::podiumOrder(1), (Order{0}));
    EXPECT_TRUE(pages::podiumOrder(0).empty());
}

struct RichEnv : PageEnv {
    RichEnv() { state.route = Route{PageKind::RichList, "", 0}; }
    void paint() {
        repaint();
        painter.viewHeight = 4000;
        pages::paintPage(painter);
    }
    bool drew(const std::string& t) const { return canvas.findText(t) != nullptr; }
    void users(const std::string& list) { state.page.data1 = parseJson(list); }
    // The podium cards: the fills of their vertical gradients, left to right.
    std::vector<Rect> cards() const {
        std::vector<Rect> out;
        for (const DrawOp* op : canvas.ofKind(DrawOp::Kind::FillClipped)) {
            if (op->brush.kind == PageBrush::Kind::Linear &&
                op->brush.mode == GradientMode::Vertical && op->brush.end == 0xff241e1a) {
                out.push_back(op->rect);
            }
        }
        return out;
    }
};

TEST(RichListPage, OneUserStandsAloneAndCentred) {
    RichEnv env;
    env.users(R"([{"nickname":"甲","coin":1234567}])");
    env.paint();
    std::vector<Rect> cards = env.cards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].width, 300);
    // A lone card is 300 wide and centred: 228 + 322 = 550.
    EXPECT_FLOAT_EQ(cards[0].x, 228 + (944 - 300) / 2.0f);
    EXPECT_EQ(cards[0].height, 202);
    EXPECT_TRUE(env.drew("1,234,567"));
    EXPECT_TRUE(env.painter.regions.empty()) << "nothing is clickable";
}

TEST(RichListPage, TwoUsersTheSecondOnTheLeft) {
    RichEnv env;
    env.users(R"([{"nickname":"甲","coin":9},{"nickname":"乙","coin":5}])");
    env.paint();
    std::vector<Rect> cards = env.cards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_LT(env.canvas.findText("乙")->rect.x, env.canvas.findText("甲")->rect.x);
    EXPECT_EQ(cards[0].height, 188);
    EXPECT_EQ(cards[1].height, 202);
    // The side card is 14 shorter than the winner's 202, and half of that goes above it.
    EXPECT_FLOAT_EQ(cards[0].y, cards[1].y + 7) << "centred in a row as high as the tallest";
}

TEST(RichListPage, ARegisterTimeMakesThePodiumTaller) {
    RichEnv env;
    env.users(
        R"([{"nickname":"甲"},{"nickname":"乙","register_time":"2025-03-04 10:00:00"},{"nickname":"丙"}])");
    env.paint();
    std::vector<Rect> cards = env.cards();
    ASSERT_EQ(cards.size(), 3u);
    // The extra line adds 24, so the second user's card at the left, now 212, is taller than the
    // winner's 202.
    EXPECT_EQ(cards[0].height, 188 + 24);
    EXPECT_EQ(cards[1].height, 202);
    EXPECT_TRUE(env.drew("注册于 2025-03-04"));
    // Two gaps of 16 leave 912 for three cards, 304 each.
    EXPECT_FLOAT_EQ(cards[0].width, (944 - 32) / 3.0f);
}

TEST(RichListPage, RowsFromTheFourthUser) {
    RichEnv env;
    // The list may also come inside an object. d has no rank and e has rank 0, so both get theirs
    // from the position, 4 and 5.
    env.users(
        R"({"list":[{"nickname":"a","coin":9},{"nickname":"b"},{"nickname":"c"},)"
        R"({"nickname":"d","coin":-20,"is_vip":true},{"nickname":"e","rank":0,"coin":1000}]})");
    env.paint();
    for (const char* t : {"d", "e", "4", "5", "1,000", "VIP"}) EXPECT_TRUE(env.drew(t)) << t;
    EXPECT_TRUE(env.painter.regions.empty());
}

TEST(RichListPage, EmptyAndLoading) {
    RichEnv env;
    env.paint();
    EXPECT_TRUE(env.drew("榜单暂时还是空的"));
    EXPECT_TRUE(env.drew("金币"));
    EXPECT_TRUE(env.drew("富豪榜"));
    EXPECT_TRUE(env.drew("RICH LIST · TOP 100"));
    env.state.page.pageLoading = true;
    env.paint();
    EXPECT_FALSE(env.drew("榜单暂时还是空的"));
    std::size_t bars = 0;
    for (const DrawOp* op : env.canvas.ofKind(DrawOp::Kind::FillRoundRect)) {
        // The placeholders are told from other round rectangles by their height alone, 68 or 220.
        if (op->rect.height == 68 || op->rect.height == 220) ++bars;
    }
    EXPECT_EQ(bars, 11u) << "three blocks and eight bars";
}

}  // namespace
}  // namespace qv::canvastest
