// The episode's comment list and the user's own comments, end to end over
// the scripted core: what is asked for and when, what reaches the schedule
// and the screen, what is sent and what the toast says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/player/tests/danmaku/danmaku_env.h"

namespace qv::danmakutest {
namespace {

constexpr const char* kList =
    R"({"items":[{"text":"后到","time":"12.5","mode":0,"color":"#FFFFFF"},)"
    R"({"text":"先到","time":2,"mode":1,"color":"#ff0000"},)"
    R"({"text":"同秒","time":2,"mode":0,"color":"#FFFFFF"},)"
    R"({"text":"负的","time":-1,"mode":0,"color":"#FFFFFF"},)"
    R"({"text":"零秒","time":"abc","mode":2,"color":""}]})";

struct ListTest : DanmakuTest {};

TEST_F(ListTest, StartedAsksOnceAndInstallsInTimeOrder) {
    listReply(kList);
    play();
    started();
    ASSERT_EQ(listCalls().size(), 1u);
    // Title 5, episode 2 (the second of its line).
    EXPECT_EQ(listCalls()[0].args, (std::vector<std::string>{"5", "2"}));
    EXPECT_EQ(scheduled(), (std::vector<std::string>{"\\u38646\\u31186", "\\u20808\\u21040",
                                                     "\\u21516\\u31186", "\\u21518\\u21040"}));
    EXPECT_DOUBLE_EQ(player::playerState().danmaku.items.back().time, 12.5);

    // A second start of the same playback (a node switch) asks no more.
    started();
    EXPECT_EQ(listCalls().size(), 1u);
}

TEST_F(ListTest, SwitchedOffAtTheStartItIsAskedForWhenSwitchedOn) {
    listReply(kList);
    setJsonMember(app.settings, "danmaku_enabled", makeJsonBool(false));
    play();
    applyDanmakuSettings(app);
    started();
    EXPECT_TRUE(listCalls().empty());
    player::toggleDanmaku();
    settle();
    EXPECT_EQ(listCalls().size(), 1u);
    player::toggleDanmaku();
    player::toggleDanmaku();
    settle();
    EXPECT_EQ(listCalls().size(), 1u);
}

// A fetch that failed used to stay "requested" for the whole playback, so
// the comments never came even after the service was back.
TEST_F(ListTest, AFailedFetchIsAskedForAgainWhenSwitchedOffAndOn) {
    listReply(R"({"error":"服务器拒绝连接","items":[]})");
    play();
    started();
    ASSERT_EQ(listCalls().size(), 1u);
    EXPECT_TRUE(scheduled().empty());
    EXPECT_EQ(toast(), "");  // an unreachable service shows nothing

    listReply(kList);
    player::toggleDanmaku();
    player::toggleDanmaku();
    settle();
    ASSERT_EQ(listCalls().size(), 2u);
    EXPECT_EQ(scheduled().size(), 4u);
}

TEST_F(ListTest, AReplyForAnEarlierPlaybackIsDropped) {
    listReply(kList);
    play();
    player::handlePlayerEvent(app, player::PlayerEvent::Started, gen(), "");
    platform.runTasks();  // the worker asked; its reply waits
    // The next episode begins before the reply is handled.
    core.routes["GET /play/13"] = playbacktest::ok(playbacktest::kAddresses);
    player::playAdjacentEpisode(app, 1);
    settle();
    EXPECT_TRUE(scheduled().empty());
    EXPECT_EQ(player::playerState().danmaku.generation, app.playGeneration);
}

TEST_F(ListTest, CommentsAppearOverTheVideoAsTheyFallDue) {
    listReply(kList);
    play();
    player::mpvProperties().timePos.store(0);
    started();
    frameAt(0.5);
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"\\u38646\\u31186"}));
    frameAt(2.1);
    EXPECT_EQ(shownTexts().size(), 3u);
    // The 100 ms tick steps the renderer too.
    player::mpvProperties().timePos.store(12.6);
    platform.setNow(1000000 + 12600);
    player::runPlayerTick(platform.tickMs());
    EXPECT_EQ(shownTexts().back(), "\\u21518\\u21040");
}

struct SendTest : DanmakuTest {
    void SetUp() override {
        DanmakuTest::SetUp();
        play();
        started();
    }
};

TEST_F(SendTest, TheOwnCommentShowsAtOnceAtTheExactPosition) {
    sendReply(R"({"code":0,"msg":"发送成功"})");
    player::playerState().danmakuColorSpec = "#00FF00";
    player::mpvProperties().timePos.store(65.8);
    playerWindow.inputText = "  前方高能  ";
    playerWindow.inputFocused = true;
    player::sendDanmakuFromInput();
    EXPECT_EQ(playerWindow.inputText, "");  // emptied at once
    EXPECT_FALSE(playerWindow.inputFocused);
    settle();
    ASSERT_EQ(sendCalls().size(), 1u);
    EXPECT_EQ(sendCalls()[0].args,
              (std::vector<std::string>{"5", "2", "前方高能", "65", "#00FF00", "0"}));
    EXPECT_EQ(toast(), player::kDanmakuSentToast);
    ASSERT_EQ(player::playerState().danmaku.items.size(), 1u);
    const dm::DanmakuItem& own = player::playerState().danmaku.items[0];
    EXPECT_DOUBLE_EQ(own.time, 65.8);
    EXPECT_EQ(own.mode, 0);
    EXPECT_EQ(own.color, "#00FF00");
    frameAt(65.9);
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"\\u21069\\u26041\\u39640\\u33021"}));
}

TEST_F(SendTest, BlanksSendNothingAndStayInTheBox) {
    playerWindow.inputText = " \t\u3000 ";
    player::sendDanmakuFromInput();
    settle();
    EXPECT_TRUE(sendCalls().empty());
    EXPECT_EQ(playerWindow.inputText, " \t\u3000 ");
}

// Text that reached the edit past its limit (set by a program, not typed)
// used to go out whole; now at most 100 UTF-16 units, never half a pair.
TEST_F(SendTest, TheSentTextIsTrimmedAndAtMostAHundredUnits) {
    struct Case {
        const char* name;
        std::string typed, sent;
    };
    const std::string hundred(100, 'a');
    const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
    const Case cases[] = {
        {"blanks around", "\n  hi there \u3000", "hi there"},
        {"150 letters", std::string(150, 'b'), std::string(100, 'b')},
        {"a pair across the limit", std::string(99, 'c') + emoji, std::string(99, 'c')},
        {"a pair inside the limit", std::string(98, 'c') + emoji + "d",
         std::string(98, 'c') + emoji},
        {"a blank left at the cut", std::string(99, 'e') + " f", std::string(99, 'e')},
        {"exactly a hundred", hundred, hundred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(player::danmakuSendText(c.typed), c.sent);
    }
    playerWindow.inputText = std::string(150, 'b');
    player::sendDanmakuFromInput();
    settle();
    ASSERT_EQ(sendCalls().size(), 1u);
    EXPECT_EQ(sendCalls()[0].args[2], std::string(100, 'b'));
}

// A reply without a code, or with one that is no number, used to count as
// accepted (its code read as 0): the comment showed although it was refused.
TEST_F(SendTest, OnlyCodeZeroOrTwoHundredIsAccepted) {
    struct Case {
        const char* name;
        const char* reply;
        bool accepted;
        const char* toast;
    };
    const Case cases[] = {
        {"0", R"({"code":0})", true, player::kDanmakuSentToast},
        {"200", R"({"code":200,"msg":"ok"})", true, player::kDanmakuSentToast},
        {"numeric text", R"({"code":" 200 "})", true, player::kDanmakuSentToast},
        {"400 with its message", R"({"code":400,"msg":"弹幕内容不能为空"})", false,
         "弹幕内容不能为空"},
        {"the core's own failure", R"({"code":-1,"msg":"服务器拒绝连接"})", false,
         "服务器拒绝连接"},
        {"message member", R"({"code":500,"message":"忙"})", false, "忙"},
        {"error member", R"({"code":1,"msg":" ","error":"坏了"})", false, "坏了"},
        {"no code", R"({"msg":"ok"})", false, "ok"},
        {"null code", R"({"code":null})", false, player::kDanmakuSendFailedToast},
        {"text code", R"({"code":"fail","msg":"拒绝"})", false, "拒绝"},
        {"code with words", R"({"code":"200 ok"})", false, player::kDanmakuSendFailedToast},
        {"true", R"({"code":true})", false, player::kDanmakuSendFailedToast},
        {"not JSON", "<html>", false, player::kDanmakuSendFailedToast},
        {"201", R"({"code":201})", false, player::kDanmakuSendFailedToast},
    };
    size_t accepted = 0;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sendReply(c.reply);
        player::playerState().toastText.clear();
        // Apart in time, so that no row repeats another one's comment.
        player::mpvProperties().timePos.store(10.0 * ++n);
        playerWindow.inputText = "hello";
        player::sendDanmakuFromInput();
        settle();
        accepted += c.accepted ? 1 : 0;
        EXPECT_EQ(toast(), c.toast);
        EXPECT_EQ(player::playerState().danmaku.items.size(), accepted);
    }
}

TEST_F(SendTest, AReplyAfterTheEpisodeChangedIsDropped) {
    sendReply(R"({"code":0})");
    playerWindow.inputText = "hello";
    player::sendDanmakuFromInput();
    platform.runTasks();
    core.routes["GET /play/13"] = playbacktest::ok(playbacktest::kAddresses);
    player::playAdjacentEpisode(app, 1);
    settle();
    EXPECT_NE(toast(), player::kDanmakuSentToast);
    EXPECT_TRUE(scheduled().empty());
}

// Sent while the list is still on its way: the own comment stays when the
// list comes, unless the list holds it (same text, mode and colour in the
// same second).
TEST_F(ListTest, TheOwnCommentStaysWhenTheListArrivesAfterIt) {
    struct Case {
        const char* name;
        const char* typed;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"kept between the listed ones", "mine", {"hello", "mine", "other"}},
        {"the listed one already", "hello", {"hello", "other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        listReply(R"({"items":[{"text":"hello","time":3.2,"mode":0,"color":"#FFFFFF"},)"
                  R"({"text":"other","time":3.9,"mode":0,"color":"#FFFFFF"}]})");
        sendReply(R"({"code":0})");
        play();
        player::mpvProperties().timePos.store(3.5);
        player::handlePlayerEvent(app, player::PlayerEvent::Started, gen(), "");
        ASSERT_EQ(platform.queuedTasks(), 1u);  // the list's worker
        playerWindow.inputText = c.typed;
        player::sendDanmakuFromInput();
        platform.runTask(1);  // the send's worker first
        settle();
        EXPECT_EQ(scheduled(), c.want);
    }
}

TEST_F(SendTest, NothingIsSentWhileNoEpisodePlays) {
    playerWindow.inputText = "hello";
    player::playerState().mpvActive = false;
    player::sendDanmakuFromInput();
    settle();
    EXPECT_TRUE(sendCalls().empty());
    EXPECT_EQ(playerWindow.inputText, "hello");
}

TEST(DanmakuSendSeconds, TruncatesTowardZero) {
    struct Case {
        double position;
        int32_t want;
    };
    const Case cases[] = {{65.8, 65}, {0.9, 0}, {-0.5, 0}, {1e12, 2147483647}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(player::danmakuSendSeconds(c.position), c.want);
    EXPECT_EQ(player::danmakuSendSeconds(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(player::danmakuSendSeconds(std::numeric_limits<double>::infinity()), 0);
}

}  // namespace
}  // namespace qv::danmakutest
