// The player window's 100 ms tick on an injected clock: the CDN health
// sample handed to the core, the viewer heartbeat on the wire, the idle
// hide of the controls, and what the keys do to the player.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/player/tests/fakes/fake_player_window.h"
#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/tests/fakes/shell_test_env.h"

namespace qv::player {
namespace {

// These tests drive runPlayerTick() and runPlayerKeyCommand() with times given by hand and check
// what they leave in the player state, the fake window's counters and the fake core's call log. A
// tick may queue work on the fake platform, so a request appears in the log, and its reply in the
// state, once the test has run the queues. The state lives in process-wide objects that the
// fixture fills before a test, and table tests reset the parts that one case would pass on to the
// next. Most time checks come in pairs, one at the exact limit and one a millisecond past it.
struct Sample {
    double position, duration, ahead, speed;
    int loading, cachePause, suspended;
};

// Stands in for the core at two calls: it records what a poll was given and, when a test has set a
// node name, returns that name as the verdict. Other calls keep the behaviour of the base fake.
struct CdnCore : shelltest::FakeCore {
    std::vector<Sample> samples;
    std::optional<std::string> nextNode;  // what the next poll judges
    // Strings handed out by qv_cdn_poll() and not yet given back. qv_free() looks here to tell
    // them from memory that the base fake must release.
    std::unordered_set<void*> ours;

    char* qv_cdn_poll(double position, double duration, double ahead, double speed, int loading,
                      int cachePause, int suspended) override {
        samples.push_back({position, duration, ahead, speed, loading, cachePause, suspended});
        // Null means that the poll found nothing to switch away from, which is the answer unless a
        // test sets nextNode.
        if (!nextNode) return nullptr;
        // The caller owns the result and gives it back through qv_free(), so it has to be heap
        // memory of its own. The extra byte holds the terminator: "hk-2" takes five bytes.
        char* p = static_cast<char*>(std::malloc(nextNode->size() + 1));
        std::memcpy(p, nextNode->c_str(), nextNode->size() + 1);
        ours.insert(p);
        // One verdict per setting: the next poll returns null again, so a test that ticks on does
        // not start a second switch.
        nextNode.reset();
        return p;
    }
    void qv_free(void* p) override {
        // erase() returns 1 for a pointer from the poll and forgets it in the same step. Anything
        // else belongs to the base fake, and calling std::free on it here would bypass that fake's
        // own handling.
        if (ours.erase(p) == 1) {
            std::free(p);
            return;
        }
        FakeCore::qv_free(p);
    }
};

// Holds the fakes as members, so the pointers that SetUp() installs stay valid for the whole test.
// The members are destroyed in reverse order, which makes the player world the last to go.
struct Tick : ::testing::Test {
    FreshPlayer world;
    shelltest::FakeShellPlatform platform;
    CdnCore core;
    playertest::FakePlayerWindow ops;

    void SetUp() override {
        setShellPlatform(&platform);
        setCoreApi(&core);
        // Just a non-null value to stand for a window handle; no window exists behind it, so it
        // must not reach a real window call.
        uiWindow() = reinterpret_cast<WindowHandle>(0x5150);
        uiAlive() = true;
        AppState& app = AppState::instance();
        app.mainWindow = uiWindow();
        app.playbackOpen = true;
        app.duration = 0;
        app.settings = parseJson("{}");
        PlayerState& ps = playerState();
        // The cursor and progress tests count on this rectangle: x = 500 lies inside it, x = 1500
        // outside, and its width of 1000 px turns a quarter of the duration into 250 px.
        ps.videoRectScreen = {0, 0, 1000, 600};
        ps.viewerId = "0a1b2c3d-04e5-f6a7-08b9-cadbecfd0e1f";
    }
    // An episode of title 9 in play: what a node switch asks the service for.
    void playingEpisode() {
        // The pid of the one episode, 31, is what ends up in the request path "/play/31" that
        // switchRequests() looks for. Changing it here means changing it there.
        AppState& app = AppState::instance();
        app.playingVodId = 9;
        app.lineIndex = 0;
        app.episodeIndex = 0;
        app.episodeNumber = 1;
        app.quality = "1080";
        app.playLines = parsePlayLines(
            parseJson(R"({"play_urls":[{"line":1,"episodes":[{"pid":31,"num":1}]}]})"));
        setJsonMember(app.settings, "auto_switch_cdn", makeJsonBool(true));
    }
    // Runs the queued tasks first, because a switch request reaches the core from there. The UI
    // queue is left alone, unlike in settle(), so a caller can look at the state while the switch
    // is still under way.
    std::vector<shelltest::CoreCall> switchRequests() {
        platform.runTasks();
        std::vector<shelltest::CoreCall> out;
        for (auto& c : core.callsOf("qv_request")) {
            if (c.args[1] == "/play/31") out.push_back(c);
        }
        return out;
    }
    void settle() {
        // A task can post to the UI queue and a UI callback can start a task, so both are run in
        // each round until a round finds nothing. The plus sign matters: with || the second queue
        // would be skipped whenever the first had work.
        while (platform.runTasks() + platform.runUiQueue() > 0) {
        }
    }
    // Matches the path of whichever title is being watched, so the tests can also count heartbeats
    // after the title changes.
    std::vector<shelltest::CoreCall> heartbeats() {
        std::vector<shelltest::CoreCall> out;
        for (auto& c : core.callsOf("qv_request")) {
            if (c.args[1].find("/viewer") != std::string::npos) out.push_back(c);
        }
        return out;
    }
};

TEST_F(Tick, HiddenWindowOnlyCounts) {
    // The other conditions for a sample and a heartbeat are met below, so the hidden window is
    // what holds them back. Ten ticks would otherwise bring two samples.
    ops.shown = false;
    playerState().mpvActive = true;
    playerState().viewerVodId = 9;
    for (int i = 0; i < 10; ++i) runPlayerTick(1000 + i * 100);
    settle();
    EXPECT_EQ(playerState().timerTicks, 10);
    EXPECT_TRUE(core.samples.empty());
    EXPECT_TRUE(heartbeats().empty());
}

TEST_F(Tick, CdnSampleEveryFifthTickWhileMpvRuns) {
    struct Case {
        const char* name;
        double timePos, duration, cacheTime, cacheSpeed;
        bool loading, cachePause, switching, blocked;
        // What the poll must receive. The third number is the buffer ahead, cache time less
        // position and not below zero: 20 - 12 gives 8, while 5 - 30 gives 0. The last is 1 when a
        // switch is running or switching is turned off.
        Sample want;
    };
    const std::vector<Case> cases = {
        {"playing", 12, 100, 20, 250000, false, false, false, false, {12, 100, 8, 250000, 0, 0, 0}},
        {"cache behind the position",
         30,
         100,
         5,
         0,
         false,
         false,
         false,
         false,
         {30, 100, 0, 0, 0, 0, 0}},
        {"loading and refilling",
         0,
         0,
         0,
         1024,
         true,
         true,
         false,
         false,
         {0, 0, 0, 1024, 1, 1, 0}},
        {"switch running", 5, 60, 6, 10, false, false, true, false, {5, 60, 1, 10, 0, 0, 1}},
        {"switching blocked", 5, 60, 6, 10, false, false, false, true, {5, 60, 1, 10, 0, 0, 1}},
    };
    playingEpisode();
    for (const Case& c : cases) {
        core.samples.clear();
        PlayerState& ps = playerState();
        // Starts the count afresh, so the samples fall on i = 5 and i = 10 whatever ran before.
        ps.timerTicks = 0;
        ps.mpvActive = true;
        ps.loading = c.loading;
        ps.switching = c.switching;
        // Switching off in the settings holds every switch back.
        setJsonMember(AppState::instance().settings, "auto_switch_cdn", makeJsonBool(!c.blocked));
        MpvProperties& p = mpvProperties();
        p.timePos = c.timePos;
        p.duration = c.duration;
        p.cacheTime = c.cacheTime;
        p.cacheSpeed = c.cacheSpeed;
        p.pausedForCache = c.cachePause;
        for (int i = 1; i <= 10; ++i) runPlayerTick(50000 + i * 100);
        ASSERT_EQ(core.samples.size(), 2u) << c.name;  // ticks 5 and 10
        // Both samples come from the same property values, so the first stands for the pair.
        const Sample& s = core.samples[0];
        EXPECT_DOUBLE_EQ(s.position, c.want.position) << c.name;
        EXPECT_DOUBLE_EQ(s.duration, c.want.duration) << c.name;
        EXPECT_DOUBLE_EQ(s.ahead, c.want.ahead) << c.name;
        EXPECT_DOUBLE_EQ(s.speed, c.want.speed) << c.name;
        EXPECT_EQ(s.loading, c.want.loading) << c.name;
        EXPECT_EQ(s.cachePause, c.want.cachePause) << c.name;
        EXPECT_EQ(s.suspended, c.want.suspended) << c.name;
    }
    // No case sets nextNode, so the polls gave no verdict and nothing may have asked for another
    // address.
    EXPECT_TRUE(switchRequests().empty());
}

TEST_F(Tick, JudgedNodeGoesToTheSwitchAndNoSampleWithoutMpv) {
    playingEpisode();
    playerState().mpvActive = true;
    core.nextNode = "hk-2";
    // Four ticks pass without a poll; the fifth one polls, gets the node name and starts the
    // switch within the same tick.
    for (int i = 1; i <= 5; ++i) runPlayerTick(1000 + i * 100);
    // The same episode asked for again, avoiding the slow node.
    auto sent = switchRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args[0], "GET");
    // The node to avoid travels in the request's third argument, under "ts".
    EXPECT_EQ(parseJson(sent[0].args[2]).member("ts").asString(), "hk-2");
    // Checked before the UI queue has run, while the switch is still open.
    EXPECT_TRUE(playerState().switching);
    EXPECT_EQ(playerState().toastText, "当前节点较慢，正在获取新地址…");
    EXPECT_EQ(core.outstanding(), 0u);

    // The tick count goes on from 5 to 10, so a sampling tick does fall among the next five. With
    // mpv inactive it must pass without a poll.
    playerState().mpvActive = false;
    core.samples.clear();
    for (int i = 1; i <= 5; ++i) runPlayerTick(2000 + i * 100);
    EXPECT_TRUE(core.samples.empty());
}

TEST_F(Tick, ViewerHeartbeatOnTheWire) {
    // Answers the viewer request of title 9 and leaves other calls unscripted by returning
    // nullopt.
    core.script = [](const shelltest::CoreCall& c) -> std::optional<std::string> {
        if (c.function == "qv_request" && c.args[1] == "/vods/9/viewer") {
            return R"({"code":200,"data":{"count":17}})";
        }
        return std::nullopt;
    };
    PlayerState& ps = playerState();
    ps.viewerVodId = 9;
    runPlayerTick(100000);  // the first tick of a new viewer video sends at once
    settle();
    auto sent = heartbeats();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args[0], "POST");
    EXPECT_EQ(sent[0].args[1], "/vods/9/viewer");
    // A heartbeat carries its data in the fourth argument, whereas the GET of a node switch uses
    // the third.
    EXPECT_EQ(parseJson(sent[0].args[3]).member("sid").asString(), ps.viewerId);
    EXPECT_EQ(ps.viewerCount, 17);
    EXPECT_EQ(ops.sideRepaints, 1);

    // Every 30 s after that, also while paused.
    mpvProperties().paused = true;
    // 130000 - 100000 is exactly 30000 ms, which is not yet over the interval. One millisecond
    // more is, and the second heartbeat goes out.
    runPlayerTick(130000);
    settle();
    EXPECT_EQ(heartbeats().size(), 1u);
    runPlayerTick(130001);
    settle();
    EXPECT_EQ(heartbeats().size(), 2u);

    // Closed playback sends none.
    AppState::instance().playbackOpen = false;
    // Almost 70 s after the last heartbeat, so the interval has long passed and the closed
    // playback is what stops it.
    runPlayerTick(200000);
    settle();
    EXPECT_EQ(heartbeats().size(), 2u);
}

TEST_F(Tick, HeartbeatReplyOfAnotherVideoIsDropped) {
    core.script = [](const shelltest::CoreCall& c) -> std::optional<std::string> {
        if (c.function == "qv_request") return R"({"code":200,"data":{"count":40}})";
        return std::nullopt;
    };
    PlayerState& ps = playerState();
    ps.viewerVodId = 9;
    // The request for title 9 is queued here but its reply is not handled until settle(), which
    // leaves room to change the title in between. The count of 40 must then not be shown for title
    // 10.
    runPlayerTick(100000);
    ps.viewerVodId = 10;  // another title started before the reply came
    ps.viewerCount = 0;
    settle();
    EXPECT_EQ(ps.viewerCount, 0);

    core.script = [](const shelltest::CoreCall& c) -> std::optional<std::string> {
        if (c.function == "qv_request") return R"({"code":500,"message":"x"})";
        return std::nullopt;
    };
    ps.viewerCount = 3;
    // Only 100 ms after the previous heartbeat, but title 10 has not sent one yet, and a new title
    // does not wait for the interval.
    runPlayerTick(100100);
    settle();
    EXPECT_EQ(ps.viewerCount, 3);  // a failed reply keeps the count
}

TEST_F(Tick, IdleControlsHideAfterThreeSeconds) {
    struct Case {
        const char* name;
        bool loading, paused, popup, vip;
        bool cursorInVideo, foreground;
        // Whether the controls hide, and how often the cursor does. The two differ: the cursor
        // goes along with the controls only if it is over the video and the player is the
        // foreground window.
        bool hides;
        int cursorHides;
    };
    const std::vector<Case> cases = {
        {"plays", false, false, false, false, true, true, true, 1},
        {"cursor outside the video", false, false, false, false, false, true, true, 0},
        {"another window in front", false, false, false, false, true, false, true, 0},
        {"still loading", true, false, false, false, true, true, false, 0},
        {"paused", false, true, false, false, true, true, false, 0},
        {"menu open", false, false, true, false, true, true, false, 0},
        {"vip prompt", false, false, false, true, true, true, false, 0},
    };
    for (const Case& c : cases) {
        // Replaces the whole state so that no flag is left from the case before. This also wipes
        // the video rectangle from SetUp(), which is why it is set again.
        playerState() = PlayerState();
        PlayerState& ps = playerState();
        ps.videoRectScreen = {0, 0, 1000, 600};
        ps.mpvActive = true;
        ps.loading = c.loading;
        ps.popupKind = c.popup ? PopupKind::Speed : PopupKind::None;
        ps.vipPromptOpen = c.vip;
        ps.lastActivityTick = 10000;
        mpvProperties().paused = c.paused;
        ops.foreground = c.foreground;
        ops.cursor = c.cursorInVideo ? ScreenPoint{500, 300} : ScreenPoint{1500, 300};
        // A difference between the two positions would count as activity and restart the three
        // seconds.
        ps.lastCursorPos = ops.cursor;  // no movement
        ops.cursorHides = 0;
        ops.fades = 0;

        runPlayerTick(13000);  // exactly 3 s: nothing yet
        EXPECT_TRUE(ps.controlsVisible) << c.name;
        runPlayerTick(13001);
        EXPECT_EQ(!ps.controlsVisible, c.hides) << c.name;
        EXPECT_EQ(ps.overlayTargetAlpha, c.hides ? 0 : 255) << c.name;
        EXPECT_EQ(ops.fades, c.hides ? 1 : 0) << c.name;
        EXPECT_EQ(ops.cursorHides, c.cursorHides) << c.name;
        if (!c.hides) {
            // While something holds the controls up, the tick keeps moving the activity time
            // forward. The full three seconds therefore start when the reason ends, and the
            // controls do not vanish the moment a pause is lifted.
            EXPECT_EQ(ps.lastActivityTick, 13001u) << c.name;
        }
    }
}

// The tick reads the clock once; a move it sees stamps the activity with the
// clock as it is then, which can be a millisecond later. The controls just
// woken stay up for their three seconds.
TEST_F(Tick, ControlsWokenByAMoveStayUpThoughTheClockMovedOn) {
    struct Case {
        const char* name;
        uint64_t clockAhead;  // the platform's clock past the tick's reading
    };
    const Case cases[] = {
        {"the same millisecond", 0},
        {"one millisecond later", 1},
        {"a slow tick", 40},
    };
    for (const Case& c : cases) {
        playerState() = PlayerState();
        PlayerState& ps = playerState();
        ps.videoRectScreen = {0, 0, 1000, 600};
        ps.mpvActive = true;
        // 19 s idle at the first tick, so the controls would hide if the move were not taken into
        // account.
        ps.lastActivityTick = 1000;
        ps.lastCursorPos = {400, 300};
        ops.cursor = {500, 300};  // moved, inside the video, above the bar
        ops.foreground = true;
        ops.cursorHides = 0;
        // With the clock at 20001 and the tick's reading at 20000, the activity lies in the
        // future. An unsigned subtraction would wrap to a huge idle time and hide the controls at
        // once.
        platform.setNow(20000 + c.clockAhead);
        runPlayerTick(20000);
        EXPECT_TRUE(ps.controlsVisible) << c.name;
        EXPECT_EQ(ops.cursorHides, 0) << c.name;

        platform.setNow(23000 + c.clockAhead);
        runPlayerTick(23000 + c.clockAhead);  // exactly 3 s after the move
        EXPECT_TRUE(ps.controlsVisible) << c.name;
        runPlayerTick(23001 + c.clockAhead);
        EXPECT_FALSE(ps.controlsVisible) << c.name << ": idle for longer than 3 s";
    }
}

TEST_F(Tick, CursorMovesPausedPlayersAndOldSeeks) {
    PlayerState& ps = playerState();
    ps.lastCursorPos = {10, 10};
    ops.cursor = {20, 20};
    platform.setNow(1000);
    // The step from (10, 10) to (20, 20) lies inside the video, so the activity gets the clock's
    // time. The later step to x = 2000 leaves the rectangle and must not change it.
    runPlayerTick(1000);
    EXPECT_EQ(ps.lastActivityTick, 1000u);  // moved inside the video: shown again
    ops.cursor = {2000, 20};
    platform.setNow(1100);
    runPlayerTick(1100);
    EXPECT_EQ(ps.lastActivityTick, 1000u);  // moved outside
    EXPECT_EQ(ops.fades, 0) << "the controls were up already";

    // A paused player brings hidden controls back, fading in.
    ps.mpvActive = true;
    ps.loading = true;  // keeps the idle hide out of this check
    ps.controlsVisible = false;
    ps.overlayTargetAlpha = 0;
    mpvProperties().paused = true;
    platform.setNow(1200);
    runPlayerTick(1200);
    EXPECT_TRUE(ps.controlsVisible);
    EXPECT_EQ(ps.overlayTargetAlpha, 255);
    EXPECT_EQ(ps.lastActivityTick, 1200u);
    EXPECT_EQ(ops.fades, 1);

    // A seek whose confirmation never came stops counting after 20 s.
    ps.seekPending = true;
    ps.seekTick = 5000;
    // 25000 - 5000 is exactly 20 s and the seek still counts; the tick at 25001 drops it.
    runPlayerTick(25000);
    EXPECT_TRUE(ps.seekPending);
    runPlayerTick(25001);
    EXPECT_FALSE(ps.seekPending);
}

TEST_F(Tick, ToastExpiresAndTimeTextAsksForARedraw) {
    PlayerState& ps = playerState();
    ps.toastText = "已切换到 1080P";
    ps.toastExpiry = 5000;
    runPlayerTick(5000);  // tick 1: toast still due, odd tick
    EXPECT_EQ(ps.toastText, "已切换到 1080P");
    EXPECT_EQ(ops.redraws, 0);
    runPlayerTick(5001);  // tick 2: toast gone, time text never painted
    EXPECT_TRUE(ps.toastText.empty());
    // One redraw for the vanished toast and one for the time text, which is compared on even
    // ticks.
    EXPECT_EQ(ops.redraws, 2);

    // As painted: no redraw on the next even tick.
    ops.redraws = 0;
    mpvProperties().timePos = 30;
    mpvProperties().duration = 120;
    // Stands for a finished paint. The tick compares text and bar position with what was last
    // drawn, so both must match for it to stay quiet.
    ps.paintedTimeText = playerTimeText(30, 120);
    ps.paintedProgressX = 250;  // 1000 px x 30 / 120
    runPlayerTick(5100);
    runPlayerTick(5200);
    EXPECT_EQ(ops.redraws, 0);
    mpvProperties().timePos = 31;
    runPlayerTick(5300);  // odd: not compared
    EXPECT_EQ(ops.redraws, 0);
    // The bar has moved to 258 px (1000 x 31 / 120) and the text has changed too, yet one redraw
    // covers both.
    runPlayerTick(5400);
    EXPECT_EQ(ops.redraws, 1);
    // Without a known duration there is no position on the bar; -1 says so and avoids a division
    // by zero.
    EXPECT_EQ(playerProgressX({0, 0, 1000, 600}, 31, 0), -1);
}

TEST_F(Tick, KeysSteerThePlayer) {
    PlayerState& ps = playerState();
    ps.mpvActive = true;
    // Close enough to the top that one step up would pass 100, so the result shows the clamp. The
    // new volume must also land in the settings.
    ps.volume = 97;
    mpvProperties().timePos = 5;
    mpvProperties().duration = 100;

    EXPECT_TRUE(runPlayerKeyCommand(PlayerKeyCommand::VolumeUp));
    EXPECT_EQ(ps.volume, 100);
    EXPECT_EQ(AppState::instance().settings.member("volume").asInt(), 100);
    EXPECT_TRUE(runPlayerKeyCommand(PlayerKeyCommand::SeekBack));
    EXPECT_DOUBLE_EQ(mpvProperties().timePos.load(), 0);  // 5 - 10 clamps at 0
    EXPECT_TRUE(runPlayerKeyCommand(PlayerKeyCommand::SeekForward));
    EXPECT_DOUBLE_EQ(mpvProperties().timePos.load(), 10);
    EXPECT_TRUE(runPlayerKeyCommand(PlayerKeyCommand::ToggleFullscreen));
    // The fake window just notes the request, so the test sets the flag itself. Without it the
    // second toggle would ask for full screen again.
    ps.fullscreen = true;
    EXPECT_TRUE(runPlayerKeyCommand(PlayerKeyCommand::ToggleFullscreen));
    EXPECT_TRUE(runPlayerKeyCommand(PlayerKeyCommand::ToggleDanmaku));
    ps.popupKind = PopupKind::Speed;
    EXPECT_TRUE(runPlayerKeyCommand(PlayerKeyCommand::ClosePopup));
    EXPECT_EQ(ps.popupKind, PopupKind::None);
    // False tells the caller that the key was not used.
    EXPECT_FALSE(runPlayerKeyCommand(PlayerKeyCommand::None));
    EXPECT_EQ(ops.window, (std::vector<std::string>{"fullscreen", "windowed"}));

    // Every handled key shows hidden controls (seekTo and setVolume show them too).
    const PlayerKeyCommand shown[] = {
        PlayerKeyCommand::TogglePause,      PlayerKeyCommand::SeekBack,
        PlayerKeyCommand::SeekForward,      PlayerKeyCommand::VolumeUp,
        PlayerKeyCommand::VolumeDown,       PlayerKeyCommand::ToggleDanmaku,
        PlayerKeyCommand::ToggleFullscreen, PlayerKeyCommand::LeaveFullscreen,
        PlayerKeyCommand::ClosePopup,
    };
    for (PlayerKeyCommand command : shown) {
        ps.controlsVisible = false;
        EXPECT_TRUE(runPlayerKeyCommand(command));
        EXPECT_TRUE(ps.controlsVisible) << static_cast<int>(command);
    }
    // The two prompts take Esc without the controls showing up.
    for (PlayerKeyCommand command :
         {PlayerKeyCommand::CloseSideDialog, PlayerKeyCommand::CloseVipPrompt}) {
        ps.controlsVisible = false;
        EXPECT_TRUE(runPlayerKeyCommand(command));
        EXPECT_FALSE(ps.controlsVisible) << static_cast<int>(command);
    }
}

}  // namespace
}  // namespace qv::player
