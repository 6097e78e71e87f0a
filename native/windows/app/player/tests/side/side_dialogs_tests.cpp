// The side dialogs against the scripted core: the rating dialog (the stored
// rating, the hover preview, what submit sends and when it may, delete) and
// the add-to-playlist dialog (its heights, rows that scroll inside it and
// are clickable only where they show, the add); stale replies; the dim
// layer; Esc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/player/player_window.h"
#include "native/windows/app/player/side/side_dialogs.h"
#include "native/windows/app/player/tests/side/side_env.h"

namespace qv::sidetest {
namespace {

using player::playerState;

// Row i gets id 701 + i and the title number i + 1, so row 7 is id 708, "片单8". With n = 0 the
// reply is still a success, with an empty list and total 0.
std::string playlists(int n) {
    std::string rows;
    for (int i = 0; i < n; ++i) {
        if (!rows.empty()) rows += ",";
        rows += R"({"id":)" + std::to_string(701 + i) + R"(,"title":"片单)" +
                std::to_string(i + 1) + R"("})";
    }
    return playbacktest::ok(R"({"list":[)" + rows + R"(],"total":)" + std::to_string(n) + "}");
}

// Everything here runs logged in. The helpers read what the last paint() left in sideRegions and
// on the canvas, so a test that changes state by a direct call has to paint before it asks them.
// The loops that call restart() log in again before they play.
struct Dialogs : SideTest {
    void SetUp() override {
        SideTest::SetUp();
        login();
    }
    // The reply is scripted before the click because click() settles the requests it caused: on
    // return the stored rating has already been applied and painted. The default body stands for a
    // user who has not rated yet.
    void openRating(const std::string& mine = R"({"vod_id":102,"rating":0,"comment":""})") {
        reply("GET /ratings/vod/102/my-rating", playbacktest::ok(mine));
        click(SideGroup::Action, static_cast<int32_t>(player::SideAction::Rate));
        ASSERT_EQ(playerState().sideDialog, player::kRatingDialog);
    }
    // Takes the whole envelope, where openRating() wraps its argument in a success, so that a
    // failed list can be scripted too.
    void openPlaylists(const std::string& mine) {
        reply("GET /playlists/my", mine);
        click(SideGroup::Action, static_cast<int32_t>(player::SideAction::AddToPlaylist));
        ASSERT_EQ(playerState().sideDialog, player::kPlaylistDialog);
    }
    // The dialog's box: the second region of the dim group.
    Rect dialogBox() {
        std::vector<Rect> boxes;
        for (const auto& r : playerState().sideRegions) {
            if (r.group == static_cast<int32_t>(SideGroup::DialogBody)) {
                boxes.push_back({r.x, r.y, r.width, r.height});
            }
        }
        // A fatal assertion cannot be used in a function that returns a value, so a wrong count is
        // recorded here and an empty box returned instead of reading past the vector.
        EXPECT_EQ(boxes.size(), 2u);
        return boxes.size() == 2 ? boxes[1] : Rect{};
    }
    // Filled stars inside the dialog.
    int filledStars() {
        const Rect box = dialogBox();
        int n = 0;
        for (const DrawOp* op : canvas.ofKind(DrawOp::Kind::Glyph)) {
            // The comparison adds 0 or 1. Only glyphs whose top left corner lies in the dialog's
            // box count, which keeps filled stars drawn elsewhere on the panel out of the number.
            n += op->glyph == u'\uE735' && box.contains(op->rect.x, op->rect.y);
        }
        return n;
    }
};

TEST(RatingLabels, ByTheShownValue) {
    // The index is the rating. 1 to 8 share a label in pairs (7 and 8 are both "不错"), 9 and 10
    // have their own, and 0 asks for a choice.
    const char* want[] = {"请选择评分", "很差", "很差", "较差", "较差", "一般",
                          "一般",       "不错", "不错", "很好", "完美"};
    for (int32_t v = 0; v <= 10; ++v) EXPECT_STREQ(player::ratingLabel(v), want[v]) << v;
    // Values outside 0 to 10 take the label of the nearer end instead of reading past the table.
    EXPECT_STREQ(player::ratingLabel(-3), "请选择评分");
    EXPECT_STREQ(player::ratingLabel(99), "完美");
}

TEST_F(Dialogs, ARatingGivenBeforeIsShownAndCanBeDeleted) {
    play(seriesJson());
    // A leftover draft, there to prove that opening the dialog replaces it.
    side.comment = "上次的草稿";
    openRating(R"({"vod_id":102,"rating":7.5,"comment":"好看"})");
    EXPECT_EQ(requests().back(), "GET /ratings/vod/102/my-rating");
    player::PlayerState& ps = playerState();
    EXPECT_EQ(ps.myRating, 8);  // halves away from zero
    EXPECT_EQ(ps.ratingStars, 8);
    EXPECT_EQ(side.comment, "好看");  // emptied on opening, then the stored one
    // 30 more than the 284 of a dialog without a stored rating; the delete button comes with the
    // same condition.
    EXPECT_FLOAT_EQ(dialogBox().height, 314);
    EXPECT_TRUE(drew("我的评分：8"));
    EXPECT_TRUE(drew("8.0"));
    ASSERT_NE(region(SideGroup::DeleteRating), nullptr);

    reply("DELETE /ratings/vod/102", playbacktest::ok("null"));
    // Drops the requests made while opening, so the exact list below holds the delete alone. It
    // also shows that no ratings are reloaded here, where the ratings list was never opened.
    forget();
    click(SideGroup::DeleteRating);
    EXPECT_EQ(requests(), std::vector<std::string>({"DELETE /ratings/vod/102"}));
    EXPECT_EQ(toast(), "评分已删除");
    EXPECT_EQ(ps.sideDialog, 0);
    EXPECT_EQ(side.calls.back(), "focus player");
}

TEST_F(Dialogs, NoStoredRatingAStoredOneOutOfRange) {
    struct Case {
        const char* reply;
        int32_t mine;
        float height;
    };
    // The stored value may come as "rating" or "score", and as a number in text. 42 is cut to 10,
    // while -4 and text that is no number count as not rated. The height and the delete button
    // then follow from whether the result is above 0.
    const Case cases[] = {
        {R"({"rating":0,"comment":""})", 0, 284},
        {R"({"score":"9"})", 9, 314},
        {R"({"rating":42})", 10, 314},
        {R"({"rating":-4})", 0, 284},
        {R"({"rating":"nan"})", 0, 284},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        restart();
        login();
        play(seriesJson());
        openRating(c.reply);
        EXPECT_EQ(playerState().myRating, c.mine);
        EXPECT_FLOAT_EQ(dialogBox().height, c.height);
        EXPECT_EQ(region(SideGroup::DeleteRating) != nullptr, c.mine > 0);
    }
}

TEST_F(Dialogs, HoverPreviewsTheStarsLeavingShowsTheChoice) {
    play(seriesJson());
    openRating();
    // A star's index is its value, counted from 1, so index 3 chooses three stars.
    click(SideGroup::Star, 3);
    EXPECT_EQ(playerState().ratingStars, 3);
    // The hover changes only what is drawn: the chosen 3 has to survive it, which the checks after
    // the mouse leaves rely on.
    hover(SideGroup::Star, 7);
    EXPECT_EQ(filledStars(), 7);
    EXPECT_TRUE(drew("7.0"));
    EXPECT_TRUE(drew("不错"));
    // Called directly, so the repaint that hover() and click() include has to be asked for
    // separately.
    player::sideMouseLeave();
    paint();
    EXPECT_EQ(filledStars(), 3);
    EXPECT_TRUE(drew("3.0"));
    EXPECT_TRUE(drew("较差"));
    // Choosing stars does not make the dialog taller. The extra 30 depends on a stored rating, not
    // on the current choice.
    EXPECT_FLOAT_EQ(dialogBox().height, 284);
    // The stars' regions are the stars widened by 2 DIP each side.
    const auto* star = region(SideGroup::Star, 1);
    ASSERT_NE(star, nullptr);
    EXPECT_FLOAT_EQ(star->width, 22);
    EXPECT_FLOAT_EQ(star->height, 22);
}

TEST_F(Dialogs, SubmitNeedsStarsSendsTheCommentAsTypedAndWaits) {
    play(seriesJson());
    openRating();
    // No stars: the button is drawn at half alpha and nothing is sent.
    EXPECT_EQ(region(SideGroup::SubmitRating), nullptr);
    // The top byte of the colour is its alpha; half of 255 cut to a whole number is 127.
    EXPECT_EQ(canvas.findText("提交评分")->brush.color >> 24, 127u);
    forget();
    // The button has no region to click, so the function is called directly to show that it
    // refuses a rating of 0 by itself.
    player::submitRating();
    EXPECT_TRUE(requests().empty());

    click(SideGroup::Star, 7);
    // Outer spaces and quotes are there to show that the comment is neither trimmed nor broken by
    // the JSON: the spaces arrive unchanged and the quotes escaped.
    side.comment = "  好看 \"对吧\" ";
    forget();
    player::submitRating();  // the outcome stays open: no reply yet
    EXPECT_EQ(requests(),
              std::vector<std::string>(
                  {R"(POST /ratings {"comment":"  好看 \"对吧\" ","rating":7,"vod_id":102})"}));
    // Painted without settle(), which would deliver the reply and end the waiting state being
    // looked at.
    paint();
    EXPECT_TRUE(drew("提交中..."));
    EXPECT_EQ(region(SideGroup::SubmitRating), nullptr);
    forget();
    // While the first submission is out, a second call sends nothing, even though stars are
    // chosen.
    player::submitRating();
    EXPECT_TRUE(requests().empty());
}

TEST_F(Dialogs, SubmitOutcomes) {
    struct Case {
        const char* name;
        std::string reply;
        const char* toast;
        bool closes;
    };
    // A message in the refusal is shown as it is, and an empty one gives way to a fixed text. Only
    // an accepted rating closes the dialog and reloads the list.
    const Case cases[] = {
        {"accepted", playbacktest::ok(R"({"rating":7})"), "评分提交成功", true},
        {"refused with a reason", R"({"code":400,"message":"短评不能超过 200 字"})",
         "短评不能超过 200 字", false},
        {"refused silently", R"({"code":500,"message":""})", "评分提交失败", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        login();
        play(seriesJson());
        // The ratings are shown: a change loads them again.
        reply("GET /ratings/vod/102", playbacktest::ok(R"({"list":[],"total":0})"));
        click(SideGroup::IntroLink);
        openRating();
        click(SideGroup::Star, 7);
        reply("POST /ratings", c.reply);
        // Opening the ratings already requested the list once. Forgetting that leaves only the
        // reload to be counted below.
        forget();
        click(SideGroup::SubmitRating);
        EXPECT_EQ(toast(), c.toast);
        EXPECT_EQ(playerState().sideDialog, c.closes ? 0 : player::kRatingDialog);
        // Cleared on failure as well, otherwise the dialog that stays open could not submit again.
        EXPECT_FALSE(playerState().ratingBusy);
        // The space at the end of the route matters: it keeps "GET /ratings/vod/102/my-rating" out
        // of the match.
        EXPECT_EQ(requestsTo("GET /ratings/vod/102 ").size(), c.closes ? 1u : 0u);
    }
}

TEST_F(Dialogs, AReplyOfADialogClosedSinceLeavesTheNewOneAlone) {
    play(seriesJson());
    openRating();
    click(SideGroup::Star, 5);
    player::submitRating();
    // Taken while the first dialog is open. Replies carry the generation of the opening that sent
    // them, and this older number is what marks the two replies fed in by hand below as stale.
    const int32_t first = playerState().sideDialogGeneration;
    click(SideGroup::DialogCancel);  // the reply is still out (settled below, answered 404)
    openRating();
    click(SideGroup::Star, 9);
    player::submitRating();
    // The second submission must be in flight here, or the check that a stale reply leaves the
    // busy flag set would prove nothing.
    ASSERT_TRUE(playerState().ratingBusy);
    player::onRatingSubmitted(102, first, parseApiResponse(playbacktest::ok("{}")));
    EXPECT_EQ(playerState().sideDialog, player::kRatingDialog);
    EXPECT_TRUE(playerState().ratingBusy);
    EXPECT_EQ(toast(), "评分提交成功");  // the earlier rating did go through
    // Neither does the stored rating of the earlier opening.
    playerState().ratingStars = 9;
    // Had this reply been applied, the stars and the stored rating would both read 2.
    player::onMyRatingReply(102, first, parseApiResponse(playbacktest::ok(R"({"rating":2})")));
    EXPECT_EQ(playerState().ratingStars, 9);
    EXPECT_EQ(playerState().myRating, 0);
}

TEST_F(Dialogs, TheDimLayerAndTheBodyAbsorbClicksEscCloses) {
    play(seriesJson());
    openRating();
    const Rect box = dialogBox();
    // One point on the dim layer at each upper corner of the panel, and one just inside the box
    // where no control lies.
    for (Point p : {Point{5, 5}, Point{box.x + 4, box.y + 4}, Point{width - 5, 10}}) {
        clickAt(p);
        EXPECT_EQ(playerState().sideDialog, player::kRatingDialog);
    }
    // With a dialog open the top of the panel counts as client area.
    EXPECT_EQ(player::sideHitTest(100, 10, width, 1), player::SideHit::Client);
    // The press in the comment box gives it the keyboard.
    const player::RectF& comment = playerState().commentBoxRect;
    // The comment box is known by its own rectangle and not by a region, so click() cannot aim at
    // it; the press and release are sent by hand and the repaint follows below.
    player::sidePress(comment.x + 5, comment.y + 5);
    player::sideRelease(comment.x + 5, comment.y + 5);
    EXPECT_TRUE(side.focused);
    paint();
    EXPECT_FALSE(drew("分享你对这部影片的看法…"));  // no hint in a focused box
    // Esc on the player window closes the dialog.
    player::KeyContext keys;
    // The key mapping sees only this context, so the open dialog has to be stated in it for Esc to
    // mean closing the dialog.
    keys.sideDialogOpen = true;
    EXPECT_TRUE(player::runPlayerKeyCommand(player::playerKeyCommand(player::kKeyEscape, keys)));
    EXPECT_EQ(playerState().sideDialog, 0);
    EXPECT_EQ(side.calls.back(), "focus player");
    // Searched in the whole list because hiding the comment box is not the last call: giving the
    // focus back to the player is.
    EXPECT_NE(std::find(side.calls.begin(), side.calls.end(), "hide comment"), side.calls.end());
}

TEST(PlaylistList, HeightsByState) {
    struct Case {
        bool loading;
        size_t n;
        float shown, content;
    };
    // Rows are 48 high with 6 between them: 5 rows make 5 x 48 + 4 x 6 = 264, 8 rows make 426.
    // What shows is capped at 280, so scrolling begins with the sixth row (318). Loading and an
    // empty list have fixed heights of their own.
    const Case cases[] = {
        {true, 0, 40, 40},    {false, 0, 60, 60},   {false, 1, 48, 48},
        {false, 5, 264, 264}, {false, 6, 280, 318}, {false, 8, 280, 426},
    };
    for (const Case& c : cases) {
        const player::PlaylistListHeights h = player::playlistListHeights(c.loading, c.n);
        EXPECT_FLOAT_EQ(h.shown, c.shown) << c.n;
        EXPECT_FLOAT_EQ(h.content, c.content) << c.n;
    }
}

TEST_F(Dialogs, EveryPlaylistCanBeReachedOnlyWhatShowsIsClickable) {
    play(seriesJson());
    reply("GET /playlists/my", playlists(8));
    // Called directly because click() would settle the reply at once, and the loading state could
    // never be painted.
    player::handleSidePanelAction(SideGroup::Action,
                                  static_cast<int32_t>(player::SideAction::AddToPlaylist));
    paint();
    EXPECT_TRUE(drew("加载中…"));
    // 152 is the dialog without its list; the list's height for the current state comes on top.
    EXPECT_FLOAT_EQ(dialogBox().height, 152 + 40);
    settle();
    paint();
    EXPECT_EQ(requestsTo("GET /playlists/my"),
              std::vector<std::string>({R"(GET /playlists/my ?{"page":"1","per_page":"20"})"}));
    const Rect box = dialogBox();
    EXPECT_FLOAT_EQ(box.height, 152 + 280);
    // Of the 152, 88 lie above the list and 64 below it.
    const float listTop = box.y + 88, listBottom = listTop + 280;
    // Besides collecting the clickable rows, this checks on each call that their buttons lie
    // wholly inside the visible list, so none can be hit through the title or the cancel button.
    auto shownRows = [&] {
        std::vector<int32_t> out;
        for (const auto& r : playerState().sideRegions) {
            if (r.group != static_cast<int32_t>(SideGroup::AddToPlaylist)) continue;
            EXPECT_GE(r.y, listTop);
            EXPECT_LE(r.y + r.height, listBottom);
            out.push_back(r.index);
        }
        return out;
    };
    // Rows 0 to 5 show (row 5's button only in part); 6 and 7 are below.
    EXPECT_EQ(shownRows(), std::vector<int32_t>({0, 1, 2, 3, 4}));
    EXPECT_FALSE(drew("片单7"));
    const auto* cancel = region(SideGroup::DialogCancel);
    ASSERT_NE(cancel, nullptr);
    EXPECT_FLOAT_EQ(cancel->y, listBottom + 10);

    // The wheel brings the last rows up, inside the same height.
    player::sideWheel(-120);
    // One wheel step of 120 scrolls by 60. The two steps that follow would reach 180 but stop at
    // 426 - 280 = 146, where the last row ends exactly at the bottom edge.
    EXPECT_EQ(playerState().playlistScroll, 60);
    player::sideWheel(-240);
    paint();
    EXPECT_EQ(playerState().playlistScroll, 426 - 280);
    EXPECT_FLOAT_EQ(dialogBox().height, 152 + 280);
    EXPECT_TRUE(drew("片单8"));
    EXPECT_FALSE(drew("片单1"));
    EXPECT_EQ(shownRows().back(), 7);
    player::sideWheel(-120);
    EXPECT_EQ(playerState().playlistScroll, 426 - 280);

    reply("POST /playlists/708/vods", playbacktest::ok(R"({"id":708,"item_count":1})"));
    forget();
    // Again without settling, so that the add is still out when the dialog is painted.
    player::handleSidePanelAction(SideGroup::AddToPlaylist, 7);
    paint();
    EXPECT_TRUE(drew("加入中"));
    EXPECT_TRUE(shownRows().empty());  // the other rows wait
    // A second add started past the missing button is refused too, as the single request below
    // shows.
    player::handleSidePanelAction(SideGroup::AddToPlaylist, 6);
    EXPECT_EQ(requests(), std::vector<std::string>({R"(POST /playlists/708/vods {"vod_id":102})"}));
    settle();
    EXPECT_EQ(toast(), "已加入片单「片单8」");
    EXPECT_EQ(playerState().sideDialog, 0);
    // 0 means that no add is running.
    EXPECT_EQ(playerState().addingPlaylistId, 0);
}

TEST_F(Dialogs, AddFailuresAndNoPlaylistsYet) {
    play(seriesJson());
    openPlaylists(playlists(2));
    struct Case {
        const char* reply;
        const char* toast;
    };
    const Case cases[] = {
        {R"({"code":409,"message":"影片已在片单中"})", "影片已在片单中"},
        {R"({"code":500})", "加入失败"},
    };
    // Both failures run in the same open dialog: each must leave it open and row 0 clickable, or
    // the next turn would have nothing to click.
    for (const Case& c : cases) {
        reply("POST /playlists/701/vods", c.reply);
        click(SideGroup::AddToPlaylist, 0);
        EXPECT_EQ(toast(), c.toast);
        EXPECT_EQ(playerState().sideDialog, player::kPlaylistDialog);
        EXPECT_EQ(playerState().addingPlaylistId, 0);
        EXPECT_NE(region(SideGroup::AddToPlaylist, 0), nullptr);
    }
    click(SideGroup::DialogCancel);
    EXPECT_EQ(playerState().sideDialog, 0);

    openPlaylists(playlists(0));
    EXPECT_TRUE(drew("还没有片单，先去创建一个吧"));
    EXPECT_FLOAT_EQ(dialogBox().height, 152 + 60);
    // Empties the recorded window calls, so the list below is exactly what the create button
    // causes, in order.
    window.clear();
    click(SideGroup::CreatePlaylist);
    EXPECT_EQ(playerState().sideDialog, 0);
    EXPECT_EQ(window, std::vector<std::string>({"page 5::0", "main to front"}));

    // A failed list leaves the dialog empty, not loading.
    openPlaylists(R"({"code":503,"message":"服务暂不可用"})");
    EXPECT_FALSE(playerState().playlistsLoading);
    EXPECT_TRUE(drew("还没有片单，先去创建一个吧"));
}

TEST_F(Dialogs, ANewTitleClosesTheDialog) {
    play(seriesJson());
    openRating();
    // Nothing is settled or painted after this call, so the dialog has to be closed by the change
    // of title itself and not by a later reply.
    app.playVod(
        parseJson(
            R"({"id":7,"title":"别的","play_urls":[{"line":1,"episodes":[{"pid":70,"name":"1","num":1}]}]})"),
        0, 0, "", -1);
    EXPECT_EQ(playerState().sideDialog, 0);
    EXPECT_NE(std::find(side.calls.begin(), side.calls.end(), "hide comment"), side.calls.end());
}

}  // namespace
}  // namespace qv::sidetest
