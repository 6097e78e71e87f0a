// The side panel's actions against the scripted core: the login gate, the
// download address and what reaches the shell, the favourite and its count,
// another episode and another line, the title's page, and the mouse rules
// (press and release, the wheel, the caption band).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "native/windows/app/player/side/side_dialogs.h"
#include "native/windows/app/player/tests/side/side_env.h"
#include "native/windows/app/shell/base/link_opener.h"

namespace qv::sidetest {
namespace {

using player::playerState;

// Drives the side panel as a user would and checks what leaves it. A test plays a title on the
// scripted core, then clicks a region or calls a mouse entry point directly. It then compares
// requests, window calls, toasts and player state with exact expected values. Replies are scripted
// before the click that asks for them, and tables that need a fresh state restart per row. The
// fixture swaps the shell opener for one that records each address and reports success, so no
// browser starts and a test can read what would have opened.
struct Actions : SideTest {
    std::vector<std::string> opened;  // what reached the shell
    void SetUp() override {
        SideTest::SetUp();
        setShellOpen([this](const std::string& address) {
            opened.push_back(address);
            return true;
        });
    }
};

// The account rows and the download share one test to show that the gate belongs to the action,
// not to the panel: without a login the first three stop at the login dialog with no request sent,
// while the download goes straight to the shell.
TEST_F(Actions, LoggedOutTheAccountActionsAskForTheLoginDownloadDoesNot) {
    struct Case {
        const char* name;
        player::SideAction action;
    };
    const Case cases[] = {
        {"add to playlist", player::SideAction::AddToPlaylist},
        {"rate", player::SideAction::Rate},
        {"favourite", player::SideAction::Favorite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        play(seriesJson());
        // An action button is addressed by its group plus the enumerator as the index within the
        // group, hence the cast.
        click(SideGroup::Action, static_cast<int32_t>(c.action));
        EXPECT_EQ(app.modal, ModalKind::Login);
        // The whole list is compared, so a second window call, or one left from the previous row,
        // would fail the row.
        EXPECT_EQ(window, std::vector<std::string>({"main to front"}));
        EXPECT_TRUE(requests().empty());
        EXPECT_EQ(playerState().sideDialog, 0);
    }
    restart();
    play(seriesJson(R"("download_url":"https://dl.test/102.mp4",)"));
    click(SideGroup::Action, static_cast<int32_t>(player::SideAction::Download));
    EXPECT_EQ(opened, std::vector<std::string>({"https://dl.test/102.mp4"}));
    EXPECT_EQ(app.modal, ModalKind::None);
}

TEST_F(Actions, OnlyAnHttpAddressWithAHostReachesTheShell) {
    struct Case {
        const char* name;
        std::string members;
        std::string opened;  // empty: the toast instead
    };
    const Case cases[] = {
        {"https", R"("download_url":"https://dl.test/a.mp4",)", "https://dl.test/a.mp4"},
        {"the other member", R"("download_url":"","download":"http://dl.test/b",)",
         "http://dl.test/b"},
        {"blanks around", R"("download_url":"  https://dl.test/c  ",)", "https://dl.test/c"},
        {"none", "", ""},
        {"a local program", R"("download_url":"C:\\Windows\\system32\\calc.exe",)", ""},
        {"a share", R"("download_url":"\\\\srv\\share\\a.exe",)", ""},
        {"a file address", R"("download_url":"file:///C:/a.exe",)", ""},
        {"another protocol", R"("download_url":"ms-settings:privacy",)", ""},
        {"script", R"x("download_url":"javascript:alert(1)",)x", ""},
        {"no host", R"("download_url":"https:///a.mp4",)", ""},
        {"a user name for a host", R"("download_url":"https://evil@dl.test/a",)", ""},
        {"a blank inside", R"("download_url":"https://dl.test/a b.exe",)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // The list belongs to the fixture, not to the state that restart() renews, so it is
        // emptied by hand; otherwise a refused address would seem to open because of an earlier
        // row.
        opened.clear();
        // Each row's members end in a comma so that they can be spliced in front of the usual
        // ones; the row with no address adds nothing.
        play(seriesJson(c.members + kSeriesMeta));
        click(SideGroup::Action, static_cast<int32_t>(player::SideAction::Download));
        if (c.opened.empty()) {
            EXPECT_TRUE(opened.empty());
            EXPECT_EQ(toast(), player::kNoDownload);
        } else {
            EXPECT_EQ(opened, std::vector<std::string>({c.opened}));
            EXPECT_EQ(toast(), "");
        }
    }
}

// The shown count is the title's own number plus a local delta that moves on a confirmed reply: 12
// becomes 13 after the add and 12 again after the removal. A refused add leaves both the flag and
// the count alone.
TEST_F(Actions, FavouriteFollowsConfirmedRepliesOfThePlayingTitle) {
    login();
    // Scripted before play(), since the check is made for the title being played and its answer
    // sets the state the first click starts from.
    reply("GET /favorites/check/102", playbacktest::ok(R"({"is_favorite":false})"));
    play(seriesJson());
    reply("POST /favorites", playbacktest::ok(R"({"vod_id":102,"is_favorite":true})"));
    click(SideGroup::Action, static_cast<int32_t>(player::SideAction::Favorite));
    EXPECT_EQ(requests(), std::vector<std::string>({R"(POST /favorites {"vod_id":102})"}));
    EXPECT_TRUE(playerState().favorited);
    EXPECT_EQ(toast(), "已收藏");
    EXPECT_TRUE(drew("收藏 (13)"));

    forget();
    reply("DELETE /favorites/102", playbacktest::ok(R"({"vod_id":102,"is_favorite":false})"));
    click(SideGroup::Action, static_cast<int32_t>(player::SideAction::Favorite));
    EXPECT_EQ(requests(), std::vector<std::string>({"DELETE /favorites/102"}));
    EXPECT_FALSE(playerState().favorited);
    EXPECT_EQ(toast(), "已取消收藏");
    EXPECT_TRUE(drew("收藏 (12)"));

    struct Failure {
        const char* reply;
        const char* toast;
    };
    // The service's message is shown as it stands when it has text; a message of blanks counts as
    // none and gives way to the general one.
    const Failure failures[] = {
        {R"({"code":409,"message":"已经收藏过了"})", "已经收藏过了"},
        {R"({"code":500,"message":"  "})", "操作失败"},
    };
    for (const Failure& f : failures) {
        reply("POST /favorites", f.reply);
        click(SideGroup::Action, static_cast<int32_t>(player::SideAction::Favorite));
        EXPECT_EQ(toast(), f.toast);
        EXPECT_FALSE(playerState().favorited);
        EXPECT_TRUE(drew("收藏 (12)"));
    }
    // A reply for a title no longer playing changes nothing of this one.
    player::onSideFavoriteAdded(999, parseApiResponse(playbacktest::ok("{}")));
    EXPECT_FALSE(playerState().favorited);
    EXPECT_EQ(playerState().favoriteDelta, 0);
}

TEST_F(Actions, AnotherEpisodePlaysThePlayingOneDoesNothing) {
    play(seriesJson(), 0, 1);
    click(SideGroup::Episode, 1);
    EXPECT_TRUE(requests().empty());
    click(SideGroup::Episode, 4);
    EXPECT_EQ(requestsTo("GET /play/").size(), 1u);
    // rfind from position 0 is a prefix test, and the blank after the id keeps a longer id such as
    // 10040 from matching. Episode ids on the first line are 1000 plus the index, so index 4 asks
    // for 1004.
    EXPECT_EQ(requestsTo("GET /play/").front().rfind("GET /play/1004 ", 0), 0u);
    EXPECT_EQ(app.episodeIndex, 4);
    EXPECT_EQ(app.lineIndex, 0);
}

TEST_F(Actions, AnotherLineTakesTheSameEpisodeFromThePositionReached) {
    struct Case {
        const char* name;
        double position;
        double start;  // where the new line starts
    };
    const Case cases[] = {
        {"at the start", 2.5, 0},
        {"into the episode", 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        play(seriesJson(), 0, 3);
        // The position is written where mpv's reports would put it, as no player runs here. At 2.5
        // s the new line starts from 0, at 100 s it carries on from 100.
        player::mpvProperties().timePos.store(c.position);
        click(SideGroup::Line, 1);
        EXPECT_EQ(app.lineIndex, 1);
        EXPECT_EQ(app.episodeIndex, 3);
        EXPECT_EQ(requestsTo("GET /play/").size(), 1u);
        EXPECT_EQ(requestsTo("GET /play/").front().rfind("GET /play/2003 ", 0), 0u);
        EXPECT_DOUBLE_EQ(app.position, c.start);
    }
    // The playing line does nothing.
    forget();
    click(SideGroup::Line, 1);
    EXPECT_TRUE(requests().empty());
}

// The number wins over the index: index 5 on A is number 6, which B holds at index 1, though
// clamping the index would give 2. Index 1 is number 2, unknown to B, so index 1 is kept. Index 8
// is number 9, also unknown, and falls back to B's last index, 2.
TEST_F(Actions, LineChoiceByNumberNearestIndexOrTheEmptyLineToast) {
    // Line 2 numbers its episodes 5 to 7; line 3 has none.
    const std::string vod =
        R"({"id":400,"title":"多线路","play_urls":[)"
        R"({"line":1,"line_name":"A","episodes":)" +
        episodesJson(9, 4000) +
        R"(},{"line":2,"line_name":"B","episodes":[{"pid":4100,"name":"5","num":5},)"
        R"({"pid":4101,"name":"6","num":6},{"pid":4102,"name":"7","num":7}]},)"
        R"({"line":3,"line_name":"C","episodes":[]}]})";
    struct Case {
        const char* name;
        int32_t playing;  // index on line A (number index + 1)
        int32_t want;     // index on line B
    };
    const Case cases[] = {
        {"the same number", 5, 1},
        {"no such number: the nearest index", 1, 1},
        {"past the end: the last", 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        play(vod, 0, c.playing);
        click(SideGroup::Line, 1);
        EXPECT_EQ(app.lineIndex, 1);
        EXPECT_EQ(app.episodeIndex, c.want);
    }
    restart();
    play(vod, 0, 2);
    // A line without episodes must leave the current one playing: the line index stays 0 and no
    // play request goes out.
    click(SideGroup::Line, 2);
    EXPECT_EQ(toast(), player::kLineEmpty);
    EXPECT_EQ(app.lineIndex, 0);
    EXPECT_TRUE(requestsTo("GET /play/").empty());
}

TEST_F(Actions, TheTitleOpensItsPageInTheMainWindow) {
    play(seriesJson());
    click(SideGroup::Title);
    EXPECT_EQ(window, std::vector<std::string>({"page 4::102", "main to front"}));
}

TEST_F(Actions, PressAndReleaseMustMeetOnOneRegion) {
    play(seriesJson(), 0, 0);
    const Point from = centre(SideGroup::Episode, 2);
    const Point to = centre(SideGroup::Episode, 3);
    player::sidePress(from.x, from.y);
    player::sideRelease(to.x, to.y);
    settle();
    EXPECT_TRUE(requests().empty());
    // The capture is taken on the press and given back on the release even though no click
    // results; leaving it held would keep the mouse tied to the panel.
    EXPECT_EQ(side.calls, std::vector<std::string>({"focus player", "capture", "release"}));
    // A release with the capture lost on the way does nothing either.
    player::sidePress(from.x, from.y);
    // Losing the capture must forget the pressed region, so that a later release over that same
    // region is not taken for a click.
    player::sideCaptureLost();
    player::sideRelease(from.x, from.y);
    settle();
    EXPECT_TRUE(requests().empty());
}

TEST_F(Actions, HoverRepaintsOnlyWhenTheRegionChanges) {
    play(seriesJson());
    const Point a = centre(SideGroup::Episode, 2);
    const int before = playerWindow.sideRepaints;
    player::sideMouseMove(a.x, a.y);
    // One pixel further is still the same episode, so this move must not add a repaint.
    player::sideMouseMove(a.x + 1, a.y);
    EXPECT_EQ(playerWindow.sideRepaints, before + 1);
    EXPECT_EQ(playerState().sideHoverId, player::sideRegionId(SideGroup::Episode, 2));
    player::sideMouseLeave();
    EXPECT_EQ(playerState().sideHoverId, 0);
    EXPECT_EQ(playerState().sideMouseX, -1);
    EXPECT_EQ(playerWindow.sideRepaints, before + 2);
    player::sideMouseLeave();
    EXPECT_EQ(playerWindow.sideRepaints, before + 2);
}

// A notch is a delta of 120 and moves 60 DIP, which is 90 px at scale 1.5. So -240 adds 180 to 90
// and gives 270, half a notch back takes 45 and gives 225, and ten notches up stop at 0.
TEST_F(Actions, TheWheelMovesSixtyDipANotchWithinTheContent) {
    height = 600;
    playerWindow.dpiScale = 1.5f;
    play(seriesJson(kSeriesMeta, 151));
    player::PlayerState& ps = playerState();
    const int32_t most =
        static_cast<int32_t>(std::trunc(ps.sideContentHeight - ps.sideViewRect.height));
    // The second step reaches 270, so a shorter range would clamp it and the expected steps would
    // no longer hold.
    ASSERT_GT(most, 300);
    struct Step {
        int32_t delta;
        int32_t want;
    };
    const Step steps[] = {
        {-120, 90}, {-240, 270}, {60, 225}, {1200, 0}, {-100000, most}, {-120, most},
    };
    for (const Step& s : steps) {
        player::sideWheel(s.delta);
        EXPECT_EQ(ps.episodesScroll, s.want) << s.delta;
    }
    // The details tab keeps its own place.
    ps.sideTab = 1;
    ps.sideContentHeight = ps.sideViewRect.height + 1000;
    // The content height was set by hand to leave 1000 px of travel, so this notch moves the full
    // 90 px and must leave the episodes' offset at its end.
    player::sideWheel(-120);
    EXPECT_EQ(ps.detailsScroll, 90);
    EXPECT_EQ(ps.episodesScroll, most);
    // With the rating dialog open the wheel does nothing.
    ps.sideDialog = player::kRatingDialog;
    player::sideWheel(-120);
    EXPECT_EQ(ps.detailsScroll, 90);
}

TEST_F(Actions, TheTopBandIsThePlayersCaptionButTheWindowButtons) {
    struct Case {
        const char* name;
        float x, y;
        bool fullscreen;
        int32_t dialog;
        player::SideHit want;
    };
    // A panel 600 px wide at scale 1.5: the band is 48 px, the buttons 207 px.
    const Case cases[] = {
        {"the band", 100, 10, false, 0, player::SideHit::Caption},
        {"the band's bottom row", 100, 47.9f, false, 0, player::SideHit::Caption},
        {"below the band", 100, 48, false, 0, player::SideHit::Client},
        {"the window buttons", 393, 10, false, 0, player::SideHit::Client},
        {"just left of them", 392.9f, 10, false, 0, player::SideHit::Caption},
        {"full screen", 100, 10, true, 0, player::SideHit::Client},
        {"a dialog open", 100, 10, false, 1, player::SideHit::Client},
    };
    for (const Case& c : cases) {
        // Both fields are written for each row because nothing restarts between them; the
        // full-screen row would otherwise decide the next one.
        playerState().fullscreen = c.fullscreen;
        playerState().sideDialog = c.dialog;
        EXPECT_EQ(player::sideHitTest(c.x, c.y, 600, 1.5f), c.want) << c.name;
    }
}

}  // namespace
}  // namespace qv::sidetest
