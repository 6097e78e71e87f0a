// Favourites, votes, ratings, comments and their votes, playlist likes,
// history deletes, links and playback from the detail page.
#include <gtest/gtest.h>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/controller/tests/support/controller_env.h"
#include "native/windows/app/controller/tests/support/fake_player.h"
#include "native/windows/app/shell/model/field_names.h"

namespace qv {
namespace {

using canvas::ActionKind;
using controllertest::ControllerEnv;
using controllertest::playerCalls;
using Lines = std::vector<std::string>;

// A logged-in user on the detail page of title 5, its load settled.
struct DetailEnv : ControllerEnv {
    // Title 6 gets an empty comment list as well, because one test moves there from title 5. The
    // replies are set before loadPage() so that the first load already finds them.
    DetailEnv() {
        for (const char* path : {"GET /movie/5/comments", "GET /movie/6/comments"}) {
            replies[path] = ok(R"({"list":[],"total":0})");
        }
        login();
        state.route = Route{PageKind::Detail, "", 5};
        state.loadPage();
        settle();
        forget();
    }
};

// Each row sets a starting state, performs one action and compares the request, the toast and the
// resulting page. Voting the same way twice takes the vote back with a DELETE, while voting the
// other way posts the new vote over the old one.
TEST(TitleActions, RequestsRepliesAndToasts) {
    struct Case {
        const char* name;
        ActionKind kind;
        int32_t arg1;
        const char* text;
        void (*before)(UiState&);
        const char* request;
        const char* reply;
        const char* toast;
        void (*check)(const UiState&);
    };
    const Case cases[] = {
        {"add favourite", ActionKind::ToggleFavorite, 0, "", [](UiState&) {},
         R"(POST /favorites {"vod_id":5})", "{}", "已收藏",
         [](const UiState& p) { EXPECT_TRUE(p.isFavorite); }},
        {"remove favourite", ActionKind::ToggleFavorite, 0, "",
         [](UiState& p) { p.isFavorite = true; }, "DELETE /favorites/5", "{}", "已取消收藏",
         [](const UiState& p) { EXPECT_FALSE(p.isFavorite); }},
        {"like", ActionKind::Vote, 0, "like", [](UiState&) {},
         R"(POST /votes {"target_id":5,"target_type":"vod","vote_type":"like"})", "{}", "",
         [](const UiState& p) { EXPECT_EQ(p.myVote, "like"); }},
        {"like to dislike", ActionKind::Vote, 0, "dislike", [](UiState& p) { p.myVote = "like"; },
         R"(POST /votes {"target_id":5,"target_type":"vod","vote_type":"dislike"})", "{}", "",
         [](const UiState& p) { EXPECT_EQ(p.myVote, "dislike"); }},
        {"take the like back", ActionKind::Vote, 0, "like", [](UiState& p) { p.myVote = "like"; },
         R"(DELETE /votes/5 ?{"target_type":"vod"})", "{}", "",
         [](const UiState& p) { EXPECT_EQ(p.myVote, ""); }},
        {"rate", ActionKind::Rate, 8, "", [](UiState&) {},
         R"(POST /ratings {"rating":8,"vod_id":5})", "{}", "已评分 8 分",
         [](const UiState& p) { EXPECT_EQ(p.myRating, 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetailEnv env;
        // The starting state is set after the load has settled, so the load cannot overwrite it.
        c.before(env.state.page);
        std::string request = c.request;
        // The reply key is the request up to its second space: "POST /favorites {...}" gives "POST
        // /favorites". "DELETE /favorites/5" has no second space, so find returns npos and substr
        // keeps the whole text.
        env.replies[request.substr(0, request.find(' ', request.find(' ') + 1))] =
            ControllerEnv::ok(c.reply);
        env.act(canvas::Action(c.kind, c.arg1, 0, c.text));
        env.settle();
        // The whole list is compared, so an action that sent a second request would fail here.
        EXPECT_EQ(env.sentLines(), (Lines{c.request}));
        EXPECT_EQ(env.state.toastText, c.toast);
        c.check(env.state.page);
    }
}

// The favourite mark must still be off after the refusal, and the server's own message is shown as
// an error.
TEST(TitleActions, AFailedRequestShowsItsMessageAndChangesNothing) {
    DetailEnv env;
    env.replies["POST /favorites"] = ControllerEnv::fail(500, "收藏失败");
    env.act(ActionKind::ToggleFavorite);
    env.settle();
    EXPECT_EQ(env.state.toastText, "收藏失败");
    EXPECT_EQ(env.state.toastKind, ToastKind::Error);
    EXPECT_FALSE(env.state.page.isFavorite);
}

// A reply belongs to the title it was asked for. If the user has moved on, it must not mark the
// new title as a favourite, voted or rated, since both titles use the same page fields.
TEST(TitleActions, LateRepliesAfterMovingToAnotherTitleChangeNothingThere) {
    struct Case {
        const char* name;
        ActionKind kind;
        int32_t arg1;
        const char* text;
        const char* request;
        const char* toast;
    };
    const Case cases[] = {
        {"favourite", ActionKind::ToggleFavorite, 0, "", "POST /favorites", "已收藏"},
        {"vote", ActionKind::Vote, 0, "like", "POST /votes", ""},
        {"rating", ActionKind::Rate, 6, "", "POST /ratings", "已评分 6 分"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetailEnv env;
        env.replies[c.request] = ControllerEnv::ok("{}");
        env.act(canvas::Action(c.kind, c.arg1, 0, c.text));
        env.platform.runTasks();  // sent and answered, not yet handled
        // The move comes between the answer and its handling, so settle() below delivers the reply
        // for title 5 while title 6 is on screen.
        env.act(ActionKind::OpenVideo, 6);
        env.settle();
        // The route's extra field holds the title id, which confirms that the move took place.
        EXPECT_EQ(env.state.route.extra, 6);
        EXPECT_FALSE(env.state.page.isFavorite);
        EXPECT_EQ(env.state.page.myVote, "");
        EXPECT_EQ(env.state.page.myRating, 0);
        EXPECT_EQ(env.state.toastText, c.toast) << "the user still learns the outcome";
    }
}

// Without a login, each of these actions opens the login dialog and is then forgotten. It is not
// queued, so a later login cannot post or vote by surprise.
TEST(TitleActions, TheLoginGateOpensTheDialogAndDropsTheAction) {
    for (ActionKind kind :
         {ActionKind::ToggleFavorite, ActionKind::Vote, ActionKind::Rate, ActionKind::PostComment,
          ActionKind::NewPlaylist, ActionKind::LikePlaylist, ActionKind::VoteComment}) {
        SCOPED_TRACE(static_cast<int>(kind));
        ControllerEnv env;
        env.state.route = Route{PageKind::Detail, "", 5};
        // With text in the field, a post cannot be stopped for being blank, so the login check is
        // what stops it.
        env.setField(fields::kComment, "好看");
        // One set of arguments serves every kind: 1 as the number and "like" as the text.
        env.act(canvas::Action(kind, 1, 0, "like"));
        EXPECT_EQ(env.state.modal, ModalKind::Login);
        env.settle();
        EXPECT_TRUE(env.sent().empty());
        // Logging in does not replay it.
        env.login();
        // Closing the dialog after the login and settling again would bring out an action that had
        // been kept for later.
        env.state.closeModal();
        env.settle();
        EXPECT_TRUE(env.sent().empty());
    }
}

// The text is trimmed before it is sent, and success empties the field. The list then reloads from
// page 1 although page 3 was open.
TEST(Comments, APostIsSentOnceAndReloadsTheFirstPage) {
    DetailEnv env;
    env.state.page.pageNumber = 3;
    env.state.page.commentsTop = 900;
    env.setField(fields::kComment, "  好看  ");
    env.replies["POST /movie/5/comments"] = ControllerEnv::ok("{}");
    env.act(ActionKind::PostComment);
    env.act(ActionKind::PostComment);  // a double Enter while the first runs
    env.settle();
    Lines sent = env.sentLines();
    // Two requests mean one post and one reload, so the second Enter sent nothing. The check also
    // guards the indexing below.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(
        sent[0],
        R"(POST /movie/5/comments {"author":"测试","avatar":"","content":"好看","parent":0,"user_id":7,"vod_id":5})");
    EXPECT_EQ(sent[1], R"(GET /movie/5/comments ?{"page":"1","pagesize":"20"})");
    EXPECT_EQ(env.field(fields::kComment), "");
    EXPECT_EQ(env.state.toastText, "评论成功");
    EXPECT_FALSE(env.state.page.commentPosting);
    // The value of commentsTop ends up as the scroll offset stored for this page, so the reload
    // returns the view to that position.
    EXPECT_EQ(env.state.scrollOffsets["4::5"], 900);
}

// Blanks alone are dropped silently, with no request and no toast. After a refusal the text stays
// in the field and the posting flag is cleared; a flag left set would block the next attempt.
TEST(Comments, ABlankPostSendsNothingAndAFailureKeepsTheText) {
    DetailEnv env;
    env.setField(fields::kComment, "   ");
    env.act(ActionKind::PostComment);
    env.settle();
    EXPECT_TRUE(env.sent().empty());
    EXPECT_EQ(env.state.toastText, "");

    env.setField(fields::kComment, "写点什么");
    env.replies["POST /movie/5/comments"] = ControllerEnv::fail(400, "内容违规");
    env.act(ActionKind::PostComment);
    env.settle();
    EXPECT_EQ(env.state.toastText, "内容违规");
    EXPECT_EQ(env.field(fields::kComment), "写点什么");
    EXPECT_FALSE(env.state.page.commentPosting);
}

// The page keeps its own vote changes as deltas per comment id. A like gives +1; switching to
// dislike takes that back to 0 and sets dislike to +1; a second dislike brings it to 0 and clears
// the vote.
TEST(Comments, VotesMoveTheDeltas) {
    DetailEnv env;
    env.replies["POST /comments/3/like"] = ControllerEnv::ok("{}");
    env.replies["POST /comments/3/dislike"] = ControllerEnv::ok("{}");
    env.replies["DELETE /comments/3/dislike"] = ControllerEnv::ok("{}");
    // A reference, so the checks below read the live page after each step and not a copy.
    UiState& p = env.state.page;
    env.act(ActionKind::VoteComment, 3, 0, "like");
    // Each vote is settled before the next, because the next one depends on the vote recorded by
    // then.
    env.settle();
    EXPECT_EQ(p.commentLikeDelta[3], 1);
    EXPECT_EQ(p.commentVotes[3], "like");
    env.act(ActionKind::VoteComment, 3, 0, "dislike");
    env.settle();
    EXPECT_EQ(p.commentLikeDelta[3], 0);
    EXPECT_EQ(p.commentDislikeDelta[3], 1);
    env.act(ActionKind::VoteComment, 3, 0, "dislike");
    env.settle();
    EXPECT_EQ(p.commentDislikeDelta[3], 0);
    EXPECT_EQ(p.commentVotes[3], "");
    // Switching from like to dislike sends one POST and no DELETE for the like; the DELETE belongs
    // to taking the dislike back.
    EXPECT_EQ(env.sentLines(), (Lines{"POST /comments/3/like {}", "POST /comments/3/dislike {}",
                                      "DELETE /comments/3/dislike"}));
}

// The first like is handled on its own page and raises the delta to 1. The second is answered
// before the user leaves but handled afterwards, so it must not be added to the page now shown.
TEST(Playlists, ALikeCountsOnlyOnTheSamePageButAlwaysToasts) {
    ControllerEnv env;
    env.login();
    env.state.route = Route{PageKind::PlaylistDetail, "", 8};
    env.state.loadPage();
    env.settle();
    env.replies["POST /playlists/8/like"] = ControllerEnv::ok("{}");
    env.act(ActionKind::LikePlaylist);
    env.settle();
    EXPECT_EQ(env.state.page.playlistLikeDelta, 1);
    env.act(ActionKind::LikePlaylist);
    // The request is answered here but its reply waits, which lets the navigation below get in
    // first.
    env.platform.runTasks();
    env.act(ActionKind::NavItem, 0);
    env.settle();
    EXPECT_EQ(env.state.page.playlistLikeDelta, 0);
    EXPECT_EQ(env.state.toastText, "已点赞");

    // With a login in place, the action opens its own dialog and not the login one.
    env.act(ActionKind::NewPlaylist);
    EXPECT_EQ(env.state.modal, ModalKind::NewPlaylist);
}

// The action passes episode 0, but the request asks for at least 1, so it sends "1". The reload
// asks for page 2 again, so the user keeps their place in the list.
TEST(History, ADeleteSendsEpisodeAtLeastOneAndReloadsKeepingThePage) {
    ControllerEnv env;
    env.login();
    env.state.route = Route{PageKind::History, "", 0};
    env.state.page.pageNumber = 2;
    env.replies["DELETE /watch-time"] = ControllerEnv::ok("{}");
    env.act(ActionKind::DeleteHistory, 12, 0);
    env.settle();
    Lines sent = env.sentLines();
    // The reload has to come after the delete, so the order of the two requests is checked as well
    // as their number.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], R"(DELETE /watch-time ?{"episode":"1","vod_id":"12"})");
    EXPECT_EQ(sent[1], R"(GET /watch-time/history ?{"page":"2","per_page":"24"})");
    EXPECT_EQ(env.state.toastText, "已删除");
}

// Of the two addresses the https one is passed on and the file address is dropped. Neither changes
// what is shown, so no repaint is asked for.
TEST(Links, OpenUrlHandsTheAddressToTheBrowser) {
    ControllerEnv env;
    env.act(ActionKind::OpenUrl, 0, 0, "https://example.com/a");
    env.act(ActionKind::OpenUrl, 0, 0, "file:///etc/passwd");
    EXPECT_EQ(env.links, (Lines{"https://example.com/a"}));
    EXPECT_EQ(env.repaints(), 0);
}

// Both numbers in a player call are zero-based positions: resume episode 3 is found at position 2.
// An episode number that is not in the list starts from the first, and a line outside the list is
// moved to the nearest end, so 7 becomes 1 and -3 becomes 0.
TEST(Playback, PlayPicksTheResumeEpisodeOrBringsThePlayerForward) {
    // The second line numbers both its episodes 0, so resume episode 2 can be found there only by
    // counting positions, which gives position 1.
    const char* title =
        R"({"vod_info":{"play_urls":[{"line":1,"episodes":[{"num":1},{"num":2},{"num":3}]},)"
        R"({"line":2,"episodes":[{"num":0},{"num":0}]}]}})";
    struct Case {
        const char* name;
        int32_t line, resume;
        bool samePlaying;
        Lines want;
    };
    // A title that is already playing has its window brought forward when there is no episode to
    // resume. With resume 3 the episode is played even though the title is open.
    const Case cases[] = {
        {"first episode", 0, 0, false, {"playEpisodeAt 0 0"}},
        {"already playing", 0, 0, true, {"showPlayerWindow"}},
        {"resume 3", 0, 3, true, {"playEpisodeAt 0 2"}},
        {"resume 99 missing", 0, 99, false, {"playEpisodeAt 0 0"}},
        {"numbers by position", 1, 2, false, {"playEpisodeAt 1 1"}},
        {"line clamped", 7, 0, false, {"playEpisodeAt 1 0"}},
        {"negative line", -3, 0, false, {"playEpisodeAt 0 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerEnv env;
        env.state.route = Route{PageKind::Detail, "", 5};
        env.state.page.data1 = parseJson(title);
        env.state.page.detailLine = c.line;
        env.state.page.resumeEpisode = c.resume;
        env.state.playbackOpen = c.samePlaying;
        // The playing title is matched by id, so 5 has to equal the id in the route above.
        env.state.playingVodId = c.samePlaying ? 5 : 0;
        env.act(ActionKind::Play);
        EXPECT_EQ(playerCalls(), c.want);
    }
    // Play without a loaded title does nothing, which is why the list holds a single call.
    // PlayEpisode passes its position on without looking for the title's episodes.
    ControllerEnv none;
    none.act(ActionKind::Play);
    none.act(ActionKind::PlayEpisode, 4);
    EXPECT_EQ(playerCalls(), (Lines{"playEpisodeAt 0 4"}));
}

// The player's VIP gate asks for the VIP centre through the navigator that
// start-up installs: it is the controller's own navigation, login gate included.
TEST(Playback, TheInstalledNavigatorIsTheControllersNavigation) {
    struct Case {
        const char* name;
        bool loggedIn;
        PageKind want;
        bool loginDialog;
    };
    const Case cases[] = {
        {"logged in", true, PageKind::Vip, false},
        {"logged out: the login gate", false, PageKind::Detail, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerEnv env;
        if (c.loggedIn) env.login();
        env.state.route = Route{PageKind::Detail, "", 5};
        // The state navigates through whatever navigator is installed, so this has to come before
        // navigate(). Its address is handed over, so the object has to outlive its use.
        setNavigator(&controller::controllerNavigator());
        env.state.navigate(Route{PageKind::Vip, "", 0});
        EXPECT_EQ(env.state.route.page, c.want);
        // Logged out, the route stays on the title and the login dialog opens over it.
        EXPECT_EQ(env.state.modal == ModalKind::Login, c.loginDialog);
        if (c.loggedIn) {
            // A successful move puts the page it left on the back stack, so the user can return to
            // the title.
            EXPECT_EQ(env.state.backStack.back(), (Route{PageKind::Detail, "", 5}));
        }
    }
}

}  // namespace
}  // namespace qv
