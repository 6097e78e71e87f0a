// The details tab on the recording canvas and the scripted core: lists and
// facts from the title's members, the synopsis from service markup, the
// poster and avatars and the wait for them, the statistic tiles, and the
// user ratings with their states and paging.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/painter.h"
#include "native/windows/app/player/side/side_details.h"
#include "native/windows/app/player/tests/side/side_env.h"

namespace qv::sidetest {
namespace {

using player::playerState;

// n ratings {"nickname", "rating", "comment", "created_at"} as the service lists them.
std::string ratingsPage(int first, int n, int total) {
    std::string list;
    for (int i = first; i < first + n; ++i) {
        if (!list.empty()) list += ",";
        list += R"({"user_id":)" + std::to_string(3000 + i) + R"(,"nickname":"评分用户)" +
                std::to_string(i) + R"(","rating":)" + std::to_string(6 + i % 5) +
                R"(,"comment":"第)" + std::to_string(i) +
                R"(条短评","created_at":"2025-01-01 12:00:00"})";
    }
    return playbacktest::ok(R"({"list":[)" + list + R"(],"total":)" + std::to_string(total) + "}");
}

struct Details : SideTest {
    void SetUp() override {
        SideTest::SetUp();
        height = 3000;  // the whole tab in view
    }
    // Opens the tab of the playing title; its first ratings page answered
    // with reply (not yet when reply is empty).
    void openTab(const std::string& reply = "") {
        if (!reply.empty()) this->reply("GET /ratings/vod/102", reply);
        click(SideGroup::IntroLink);
        ASSERT_EQ(playerState().sideTab, 1);
    }
};

TEST(SplitList, ArraysAndTextsCutAtCommasSlashesAndIdeographicCommas) {
    struct Case {
        const char* json;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {R"("剧情,爱情/悬疑、犯罪")", {"剧情", "爱情", "悬疑", "犯罪"}},
        {R"(" 剧情 , ,/ 爱情 ")", {"剧情", "爱情"}},
        {R"(["动作", "", "科幻"])", {"动作", "科幻"}},
        {R"(["a,b"])", {"a,b"}},
        {R"(2024)", {"2024"}},
        {R"(null)", {}},
        {R"("、、,")", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(player::splitList(parseJson(c.json)), c.want) << c.json;
    }
    EXPECT_EQ(player::joinSlash({"剧情", "爱情"}), "剧情 / 爱情");
    EXPECT_EQ(player::joinSlash({}), "");
}

TEST(TitleFacts, RowsInOrderAndBlankOnesLeftOut) {
    using F = player::TitleFact;
    const JsonValue full = parseJson(
        R"({"title_sub":"又一名","title_en":"Long Night","director":"张导","screenwriter":"李编",)"
        R"("actor":"甲、乙","types":"剧情,悬疑","areas":["中国大陆"],"languages":"国语/粤语",)"
        R"("year":2024,"duration":"45分钟"})");
    EXPECT_EQ(player::titleFacts(full), std::vector<F>({{"又名", "又一名"},
                                                        {"英文标题", "Long Night"},
                                                        {"导演", "张导"},
                                                        {"编剧", "李编"},
                                                        {"主演", "甲、乙"},
                                                        {"类型", "剧情 / 悬疑"},
                                                        {"地区", "中国大陆"},
                                                        {"语言", "国语 / 粤语"},
                                                        {"上映", "2024"},
                                                        {"片长", "45分钟"}}));
    const JsonValue sparse =
        parseJson(R"({"director":"  ","duration":"0","pubdate":"2024-05-01","year":0})");
    EXPECT_EQ(player::titleFacts(sparse), std::vector<F>({{"上映", "2024-05-01"}}));
    EXPECT_TRUE(player::titleFacts(parseJson(R"({"duration":0,"year":"0"})")).empty());
}

TEST_F(Details, NoFactsLeavesTheCardItsHeaderOnly) {
    play(seriesJson());
    openTab(ratingsPage(0, 0, 0));
    const DrawOp* header = canvas.findText("详细信息");
    ASSERT_NE(header, nullptr);
    // The card: 26 DIP inner and 24 of frame.
    bool found = false;
    for (const DrawOp* op : canvas.ofKind(DrawOp::Kind::FillRoundRect)) {
        if (op->rect.y == header->rect.y - 12 && op->rect.x == 16) {
            EXPECT_FLOAT_EQ(op->rect.height, 50);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    for (const char* label : {"导演", "片长", "又名"}) EXPECT_FALSE(drew(label)) << label;
}

TEST_F(Details, TheSynopsisIsTextOfBoundedLength) {
    struct Case {
        const char* name;
        std::string description;
        std::string want;
    };
    const std::string megabyteOfTags = [] {
        std::string s;
        while (s.size() < (1u << 20)) s += "<span class=\"x\"><b>";
        return s;
    }();
    const std::string unterminated = "正文<" + std::string(1 << 20, 'a');
    const Case cases[] = {
        {"markup", "<p>第一段</p><p>第二段&amp;尾声</p>", "第一段\n第二段&尾声"},
        {"only tags", "<p><br/></p>", "暂无简介"},
        {"none", "", "暂无简介"},
        {"a megabyte of tags", megabyteOfTags, "暂无简介"},
        {"an unterminated tag", unterminated, "正文"},
        {"entities only", "&nbsp;&nbsp;", "暂无简介"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonValue vod = makeJsonObject();
        setJsonMember(vod, "description", makeJsonString(c.description));
        EXPECT_EQ(player::synopsisText(vod), c.want);
    }
    // A long text shows its start, cut at a character, and an ellipsis.
    std::string longText;
    while (longText.size() < 3 * player::kSynopsisShownBytes) longText += "很长的简介。";
    JsonValue vod = makeJsonObject();
    setJsonMember(vod, "description", makeJsonString("<p>" + longText + "</p>"));
    const std::string shown = player::synopsisText(vod);
    EXPECT_LE(shown.size(), player::kSynopsisShownBytes + 3);
    EXPECT_EQ(shown.substr(shown.size() - 3), "…");
    EXPECT_EQ(longText.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0);
    EXPECT_TRUE(canvas::isValidUtf8(shown));
}

TEST_F(Details, PosterWaitsOnlyForAPictureThatMayStillCome) {
    struct Case {
        const char* name;
        std::string members;
        bool loaded, failed;
        bool pending;
    };
    const Case cases[] = {
        {"no address", R"("cover":"","poster":" ",)", false, false, false},
        {"on its way", R"("cover":"https://img.test/p.jpg",)", false, false, true},
        {"the other member", R"("cover":"","poster":"https://img.test/p.jpg",)", false, false,
         true},
        {"failed for good", R"("cover":"https://img.test/p.jpg",)", false, true, false},
        {"loaded", R"("cover":"https://img.test/p.jpg",)", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        canvas.images.clear();
        canvas.failedImages.clear();
        if (c.loaded)
            canvas.images["https://img.test/p.jpg"] = canvas::PageImage{nullptr, 300, 450};
        if (c.failed) canvas.failedImages.insert("https://img.test/p.jpg");
        play(seriesJson(c.members + kSeriesMeta));
        openTab(ratingsPage(0, 0, 0));
        EXPECT_EQ(playerState().posterPending, c.pending);
        EXPECT_EQ(canvas.ofKind(DrawOp::Kind::Image).size(), c.loaded ? 1u : 0u);
        // The poster's place is filled either way.
        bool filled = false;
        for (const DrawOp* op : canvas.ofKind(DrawOp::Kind::FillRoundRect)) {
            filled |= op->rect.x == 16 && op->rect.width == 96 && op->rect.height == 144 &&
                      op->brush.color == player::side::kPlaceholder;
        }
        EXPECT_TRUE(filled);
    }
    // A picture on its way repaints the whole panel every fourth tick, and
    // a failed one never.
    restart();
    canvas.images.clear();
    canvas.failedImages.clear();
    play(seriesJson(R"("cover":"https://img.test/p.jpg",)" + std::string(kSeriesMeta)));
    openTab(ratingsPage(0, 0, 0));
    ASSERT_TRUE(playerState().posterPending);
    auto repaintsOverTicks = [this](int ticks) {
        const int before = playerWindow.sideRepaints;
        for (int i = 0; i < ticks; ++i) {
            playerState().timerTicks += 1;
            player::tickSidePanel();
        }
        return playerWindow.sideRepaints - before;
    };
    EXPECT_EQ(repaintsOverTicks(8), 2);
    canvas.failedImages.insert("https://img.test/p.jpg");
    paint();
    EXPECT_FALSE(playerState().posterPending);
    EXPECT_EQ(repaintsOverTicks(40), 0);
}

TEST_F(Details, TilesShowScoreHeatAndPlays) {
    play(seriesJson(R"("rating":"8.6","hot_score":-10,"hits":123456,)"));
    openTab(ratingsPage(0, 0, 0));
    for (const char* text : {"8.6", "0", "12.3万", "评分", "热度", "播放次数"}) {
        EXPECT_TRUE(drew(text)) << text;
    }
}

TEST_F(Details, RatingsLoadThenShowTheirStates) {
    play(seriesJson());
    openTab();
    EXPECT_EQ(requests(),
              std::vector<std::string>({R"(GET /ratings/vod/102 ?{"page":"1","page_size":"20"})"}));
    // Before the reply the card says it is loading.
    playerState().ratingsLoading = true;
    paint();
    EXPECT_TRUE(drew("加载中…"));

    struct Case {
        const char* name;
        std::string reply;
        const char* note;
    };
    const Case cases[] = {
        {"failed", R"({"code":500,"message":"服务器内部错误"})", "暂时无法加载评分"},
        {"empty", ratingsPage(0, 0, 0), "暂无用户评分，快来抢沙发~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        play(seriesJson());
        openTab(c.reply);
        EXPECT_TRUE(drew(c.note));
        EXPECT_FALSE(drew("加载中…"));
        EXPECT_EQ(region(SideGroup::LoadMore), nullptr);
    }
}

TEST_F(Details, RatingRowsNameScoreCommentAndDate) {
    play(seriesJson());
    openTab(playbacktest::ok(
        R"({"total":2,"list":[)"
        R"({"nickname":"","username":"","avatar":"","rating":7,"comment":"","created_at":"2025-02-03 21:15:00"},)"
        R"({"nickname":"影迷甲","rating":"11","comment":"画面震撼","create_time":"昨天"}]})"));
    EXPECT_TRUE(drew("匿名用户"));
    EXPECT_TRUE(drew("匿"));  // the initial of the name
    EXPECT_TRUE(drew("7.0"));
    EXPECT_TRUE(drew("10.0"));  // kept on the stars' scale
    EXPECT_TRUE(drew("画面震撼"));
    EXPECT_TRUE(drew("2025-02-03 21:15:00"));  // as received
    EXPECT_TRUE(drew("昨天"));
    EXPECT_TRUE(drew("2 人评分"));
    EXPECT_EQ(region(SideGroup::LoadMore), nullptr);  // 2 of 2
}

TEST_F(Details, RatingsPageOnAndStepBackOnFailure) {
    play(seriesJson());
    openTab(ratingsPage(0, 20, 25));
    player::PlayerState& ps = playerState();
    EXPECT_EQ(ps.ratings.size(), 20u);
    EXPECT_TRUE(drew("25 人评分"));
    ASSERT_NE(region(SideGroup::LoadMore), nullptr);
    EXPECT_TRUE(drew("加载更多"));

    // A further page that fails moves the page number back.
    reply("GET /ratings/vod/102", R"({"code":503,"message":""})");
    forget();
    click(SideGroup::LoadMore);
    EXPECT_EQ(ps.ratingsPage, 1);
    EXPECT_EQ(ps.ratings.size(), 20u);

    // Asked again: the same page; a second click while it loads sends nothing.
    forget();
    player::fetchRatingsPage(false);
    EXPECT_TRUE(ps.ratingsLoadingMore);
    paint();
    EXPECT_TRUE(drew("加载中..."));
    click(SideGroup::LoadMore);
    EXPECT_EQ(requests(),
              std::vector<std::string>({R"(GET /ratings/vod/102 ?{"page":"2","page_size":"20"})"}));
    // (the scripted reply is the failure; settle it and ask once more)
    reply("GET /ratings/vod/102", ratingsPage(20, 5, 25));
    click(SideGroup::LoadMore);
    EXPECT_EQ(ps.ratings.size(), 25u);
    EXPECT_EQ(region(SideGroup::LoadMore), nullptr);

    // Back to the episodes and again to the details: no reload for the same title.
    click(SideGroup::BackToEpisodes);
    EXPECT_EQ(ps.sideTab, 0);
    forget();
    click(SideGroup::IntroLink);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(ps.ratings.size(), 25u);
}

TEST_F(Details, RepliesForAnotherTitleOrAReplacedListAreDropped) {
    play(seriesJson());
    // The first page is asked for; its reply has not come yet.
    player::handleSidePanelAction(SideGroup::IntroLink, 0);
    player::PlayerState& ps = playerState();
    // Another title plays before the reply comes.
    player::onRatingsPage(999, true, parseApiResponse(ratingsPage(0, 20, 25)));
    EXPECT_TRUE(ps.ratings.empty());
    EXPECT_TRUE(ps.ratingsLoading);

    player::onRatingsPage(102, true, parseApiResponse(ratingsPage(0, 20, 25)));
    ASSERT_EQ(ps.ratings.size(), 20u);
    // A further page on its way when the list is loaded afresh adds nothing.
    player::fetchRatingsPage(false);
    player::fetchRatingsPage(true);
    player::onRatingsPage(102, false, parseApiResponse(ratingsPage(20, 5, 25)));
    EXPECT_EQ(ps.ratings.size(), 20u);
    player::onRatingsPage(102, true, parseApiResponse(ratingsPage(0, 20, 25)));
    EXPECT_EQ(ps.ratings.size(), 20u);
    EXPECT_FALSE(ps.ratingsLoading);
}

}  // namespace
}  // namespace qv::sidetest
