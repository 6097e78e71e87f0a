// What each PlayerEvent does to the playback, the failure texts, and the
// switch to another delivery node through the core's CDN watch.
#include "native/windows/app/player/tests/playback/playback_env.h"
#include "native/windows/app/player/tests/protocol/scripted_stream.h"

namespace qv::playbacktest {
namespace {

using Lines = std::vector<std::string>;
using player::PlayerEvent;
using player::playerState;

// Events are injected through handlePlayerEvent, so the tests choose their moment and their
// instance number. The helpers differ in one respect that matters: event() settles before it
// returns, nodeSwitch() does not.
struct Events : PlaybackTest {
    // Stamps the event with the generation current at the time of the call, then settles, so
    // replies to requests the event caused are applied by the time it returns. A test that needs a
    // stale generation calls handlePlayerEvent itself.
    void event(PlayerEvent code, const std::string& message = "") {
        player::handlePlayerEvent(app, code, gen(), message);
        settle();
    }
    // The first frame of the current address.
    void played() { event(PlayerEvent::PlaybackRestart); }
    // Leaves the reply outstanding, so the caller can check the state while the switch is in
    // flight or interfere with it. The reply takes effect only at the next settle().
    void nodeSwitch(const std::string& key, bool segment = false) {
        player::requestNodeSwitch(app, core.own(key), segment);
    }
    // Builds an address reply with two qualities, of which only the second follows the parameters.
    // The 480 entry stays playable in each reply, so a switch that wrongly settled for another
    // quality would show up as an extra start.
    static std::string addresses(const std::string& url, int bitrate = 1080, bool locked = false) {
        return ok(R"({"current_quality":1,"quality_urls":[{"url":"https://cdn.test/480.m3u8",)"
                  R"("bitrate":480},{"url":")" +
                  url + R"(","bitrate":)" + std::to_string(bitrate) + R"(,"locked":)" +
                  (locked ? "true" : "false") + "}]}");
    }
};

TEST_F(Events, AnEventOfAnOlderInstanceIsIgnored) {
    playing(0);
    player::handlePlayerEvent(app, PlayerEvent::PlaybackRestart, gen() - 1, "");
    EXPECT_TRUE(playerState().loading);
    // A higher number is refused as well: the generation must match exactly, not merely be recent
    // enough.
    player::handlePlayerEvent(app, PlayerEvent::PlaybackRestart, gen() + 1, "");
    EXPECT_TRUE(playerState().loading);
}

TEST_F(Events, TheFirstFrameEndsLoading) {
    playing(0);
    window.clear();
    event(PlayerEvent::Started);  // the process is up: still loading
    EXPECT_TRUE(playerState().loading);
    EXPECT_EQ(window, Lines{});
    core.cdn.clear();
    // Set by hand, so that the restart event has something to clear; the same event marks the
    // first frame and the end of a seek.
    playerState().seekPending = true;
    played();
    EXPECT_FALSE(playerState().loading);
    EXPECT_FALSE(playerState().seekPending);
    EXPECT_EQ(core.cdn, Lines{"loaded 0"});
    EXPECT_EQ(playerState().toastText, "");  // no switch was pending
    played();                                // the end of a seek tells the watch again
    EXPECT_EQ(core.cdn, (Lines{"loaded 0", "loaded 0"}));
}

// The end is sent twice in each case, yet one watch time update may go out and at most one request
// for the next episode. Index 0 leads to /play/12, while index 2 has nothing after it.
TEST_F(Events, EndOfFileReportsOnceAndPlaysTheNextEpisode) {
    struct Case {
        const char* name;
        int32_t index;
        bool autoNext;
        const char* next;  // the request of the next episode; empty: none
    } cases[] = {
        {"next follows", 0, true, "GET /play/12"},
        {"auto play off", 0, false, ""},
        {"last episode", 2, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh environment for each case, since the ended state and the changed setting would
        // otherwise carry over into the next one.
        restart();
        login();
        setJsonMember(app.settings, "auto_play_next", makeJsonBool(c.autoNext));
        playing(c.index);
        played();
        player::mpvProperties().timePos = 1400;
        syncPlaybackState(app);
        // Dropped last, after the position is in place, so the counts below cover only what the
        // end of file itself sends.
        forget();
        event(PlayerEvent::EndOfFile);
        event(PlayerEvent::EndOfFile);
        EXPECT_EQ(requestsTo("POST /watch-time/update").size(), 1u);
        Lines next = requestsTo("GET /play/");
        EXPECT_EQ(next.size(), *c.next ? 1u : 0u);
        if (*c.next) {
            // rfind with position 0 is a prefix test: a recorded request holds more text after the
            // path.
            EXPECT_EQ(next[0].rfind(c.next, 0), 0u);
        }
    }
}

// The next episode of a title whose free episodes are used up: the gate
// sends a logged-in user without VIP to the VIP centre, as a click would.
TEST_F(Events, TheNextEpisodeBehindTheVipGateOpensTheVipCentre) {
    login();
    setJsonMember(app.settings, "resume_playback", makeJsonBool(false));
    std::string vod = kVod;
    // Inserted right behind the opening brace. The trailing comma is needed to keep the JSON valid
    // in front of the members already there. With one free episode, index 0 plays and the next one
    // meets the gate.
    vod.insert(1, R"("is_vip":true,"play_rule":{"free_episodes":1},)");
    core.routes["GET /play/11"] = ok(kAddresses);
    app.playVod(parseJson(vod), 0, 0, "", -1);
    settle();
    played();
    window.clear();
    forget();
    event(PlayerEvent::EndOfFile);
    // The gate has to decide before an address is requested, so not even a refused request may
    // appear.
    EXPECT_TRUE(requestsTo("GET /play/").empty());
    EXPECT_EQ(window, (Lines{"vip centre", "main to front"}));
}

TEST_F(Events, StartFailureAndExitShowAnError) {
    struct Case {
        PlayerEvent code;
        const char* text;
    } cases[] = {{PlayerEvent::StartFailed, "播放器启动失败"},
                 {PlayerEvent::Exited, "播放器意外退出"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        playing(0);
        // A switch is left in flight on purpose. event() settles after the failure, so the late
        // reply arrives at a stopped player and must not bring it back.
        nodeSwitch("6e");
        int32_t switchGen = playerState().switchGen;
        event(c.code);
        EXPECT_FALSE(playerState().mpvActive);
        EXPECT_FALSE(playerState().loading);
        EXPECT_FALSE(playerState().switching);
        // The raised switchGen is what makes the outstanding reply stale; clearing switching alone
        // would not tell an old reply from a new one.
        EXPECT_GT(playerState().switchGen, switchGen);
        EXPECT_EQ(playerState().errorText, c.text);
        EXPECT_EQ(playerState().toastText, c.text);
    }
}

// A burst of one report is one post until the player has handled it; then
// the next one is posted again. A report of an older instance frees nothing.
TEST_F(Events, AReportHandledLetsTheNextOneThrough) {
    // With auto play on, the end of file case could start another episode and so change the
    // generation the session below was built with.
    setJsonMember(app.settings, "auto_play_next", makeJsonBool(false));
    playing(0);
    player::mpvtest::ScriptedStream peer;
    player::mpvtest::RecordingSink posted;
    // handlePlayerEvent is given no session, so whatever it frees must be state both sides share.
    // That is why the session gets the global mpvProperties() and the current generation rather
    // than its own.
    player::MpvSession session(peer, player::mpvProperties(), posted, backend.gen, gen());
    struct Case {
        PlayerEvent code;
        const char* line;
    } cases[] = {
        {PlayerEvent::PropertyChanged,
         R"({"event":"property-change","id":10,"name":"pause","data":true})"},
        {PlayerEvent::PlaybackRestart, R"({"event":"playback-restart"})"},
        {PlayerEvent::EndOfFile,
         R"({"event":"property-change","id":14,"name":"eof-reached","data":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        posted.events.clear();
        session.handleLine(c.line);
        session.handleLine(c.line);
        // Handled under the previous generation, so the third line is still held back and the
        // count stays at 1. Only the current event further down lets the fourth line through as
        // post 2.
        player::handlePlayerEvent(app, c.code, gen() - 1, "");
        session.handleLine(c.line);
        EXPECT_EQ(posted.count(c.code), 1);
        event(c.code);
        session.handleLine(c.line);
        EXPECT_EQ(posted.count(c.code), 2);
    }
}

TEST_F(Events, AnOpenErrorThatNoNodeCanHelpStopsAtThePosition) {
    playing(0);
    played();
    player::mpvProperties().timePos = 61;
    player::mpvProperties().duration = 1500;
    // The text shown is the prefix plus this reason from the core, not the raw message passed with
    // the event.
    core.reasonText = "解码失败：codec";
    core.reasonSwitchable = 0;
    forget();
    event(PlayerEvent::OpenError, "codec");
    EXPECT_EQ(playerState().errorText, "播放失败：解码失败：codec");
    EXPECT_EQ(playerState().toastText, "播放失败：解码失败：codec");
    EXPECT_FALSE(playerState().mpvActive);
    // Stopping must not reset the clock: position and duration stay as they were when playback
    // failed.
    EXPECT_EQ(player::mpvProperties().timePos.load(), 61);
    EXPECT_EQ(player::mpvProperties().duration.load(), 1500);
    EXPECT_TRUE(requestsTo("GET /play/").empty());  // no node switch
    EXPECT_EQ(core.unreleased(), 0u);
}

// Each case starts from a state where switching is allowed and changes one condition, with a check
// before and after, so the block can come from that condition alone.
TEST_F(Events, SwitchBlockedWhen) {
    struct Case {
        const char* name;
        std::function<void(AppState&, player::PlayerState&)> change;
    } cases[] = {
        {"closed", [](AppState& a, player::PlayerState&) { a.playbackOpen = false; }},
        {"mpv stopped", [](AppState&, player::PlayerState& p) { p.mpvActive = false; }},
        {"ended", [](AppState&, player::PlayerState& p) { p.ended = true; }},
        {"fetching", [](AppState&, player::PlayerState& p) { p.fetchingAddress = true; }},
        {"loading addresses", [](AppState& a, player::PlayerState&) { a.playbackLoading = true; }},
        {"error", [](AppState& a, player::PlayerState&) { a.playerError = "x"; }},
        {"switching off",
         [](AppState& a, player::PlayerState&) {
             setJsonMember(a.settings, "auto_switch_cdn", makeJsonBool(false));
         }},
        {"paused", [](AppState&, player::PlayerState&) { player::mpvProperties().paused = true; }},
        {"dragging", [](AppState&, player::PlayerState& p) { p.draggingSeek = true; }},
        {"seek pending", [](AppState&, player::PlayerState& p) { p.seekPending = true; }},
        {"seeking after loading",
         [](AppState&, player::PlayerState& p) {
             // Loading has to be cleared here because playing() shows no first frame. While
             // loading is set, mpv's seeking flag is disregarded, as the check after the loop
             // confirms.
             p.loading = false;
             player::mpvProperties().seeking = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        playing(0);
        EXPECT_FALSE(player::isSwitchBlocked(app));
        c.change(app, playerState());
        EXPECT_TRUE(player::isSwitchBlocked(app));
    }
    restart();
    playing(0);
    player::mpvProperties().seeking = true;  // still loading: mpv's seek does not block
    EXPECT_FALSE(player::isSwitchBlocked(app));
    // Nothing else changes after the unblocked check above, so the hidden window alone causes the
    // block.
    windowShown = false;
    EXPECT_TRUE(player::isSwitchBlocked(app));
}

// An address is taken only if it differs from the current one, has the bitrate now playing, is
// unlocked, and is a web address with a host. For example, an unlocked 720 address on another host
// is refused while 1080 plays. A refusal leaves the running player alone.
TEST_F(Events, NodeSwitchReply) {
    struct Case {
        const char* name;
        std::string reply;
        const char* started;  // the new address; empty: the current one keeps playing
    } cases[] = {
        {"usable", addresses("https://edge2.test/1080.m3u8"), "https://edge2.test/1080.m3u8"},
        {"same address", addresses("https://cdn.test/1080.m3u8"), ""},
        {"other bitrate", addresses("https://edge2.test/720.m3u8", 720), ""},
        {"locked", addresses("https://edge2.test/1080.m3u8", 1080, true), ""},
        {"not http", addresses("ftp://edge2.test/1080.m3u8"), ""},
        {"no host", addresses("https:///1080.m3u8"), ""},
        {"failed", R"({"code":500,"message":"x"})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        playing(0);
        played();
        player::mpvProperties().timePos = 120;
        core.routes["GET /play/11"] = c.reply;
        forget();
        nodeSwitch("6564676531");
        EXPECT_TRUE(playerState().switching);
        EXPECT_EQ(playerState().toastText, "当前节点较慢，正在获取新地址…");
        // Checked before settle(), while the reply is outstanding: the request carries the key of
        // the node to avoid as ts.
        Lines sent = requestsTo("GET /play/11");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_NE(sent[0].find(R"("ts":"6564676531")"), std::string::npos);
        settle();
        EXPECT_FALSE(playerState().switching);
        if (*c.started) {
            // Start 1 came from playing(), start 2 is the switch. It resumes at the 120 seconds
            // set above, hence --start=120.000.
            ASSERT_EQ(backend.starts.size(), 2u);
            EXPECT_EQ(lastUrl(), c.started);
            EXPECT_NE(backend.starts.back().commandLine.find("--start=120.000"), std::string::npos);
            EXPECT_TRUE(playerState().switched);
            EXPECT_EQ(playerState().abandonedNode, "6564676531");
            // Confirmed by its first frame: the node is avoided for two hours.
            core.cdn.clear();
            played();
            EXPECT_EQ(core.cdn, Lines{"loaded 1"});
            EXPECT_EQ(app.cdnSwitchToken, "6564676531");
            // The test clock stands at 1000000 milliseconds, and two hours are 7200000, so the
            // avoidance ends at 8200000.
            EXPECT_EQ(app.cdnSwitchUntil, 1000000u + 7200000u);
            EXPECT_EQ(playerState().toastText, "已切换播放节点");
        } else {
            EXPECT_EQ(backend.starts.size(), 1u);
            EXPECT_EQ(playerState().toastText, "暂无可用的新节点，保留当前播放");
        }
    }
}

// The user or the buffer changes things between the request and its reply. The reply is then
// dropped silently: no second start, and the toast of the request stays instead of one about a
// missing node.
TEST_F(Events, ASupersededSwitchReplyIsDropped) {
    struct Case {
        const char* name;
        std::function<void(Events&)> meanwhile;
        const char* toast;
    } cases[] = {
        {"paused", [](Events&) { player::togglePause(); }, "当前节点较慢，正在获取新地址…"},
        {"sought", [](Events&) { player::seekTo(30); }, "当前节点较慢，正在获取新地址…"},
        {"closed", [](Events& t) { closePlayer(t.app); }, "当前节点较慢，正在获取新地址…"},
        {"buffer refilled",
         [](Events&) {
             player::mpvProperties().timePos = 120;
             // The buffer now reaches 5 seconds past the position, 125 against 120, so the node
             // has caught up and the switch is no longer wanted.
             player::mpvProperties().cacheTime = 125;
         },
         "当前节点较慢，正在获取新地址…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        playing(0);
        played();
        core.routes["GET /play/11"] = addresses("https://edge2.test/1080.m3u8");
        nodeSwitch("6e");
        // Must run between nodeSwitch() and settle(): earlier it would affect the request, later
        // the reply would already be applied.
        c.meanwhile(*this);
        settle();
        EXPECT_EQ(backend.starts.size(), 1u);
        EXPECT_EQ(playerState().toastText, c.toast);
    }
}

TEST_F(Events, SwitchableOpenErrorSwitchesAndFallsBack) {
    playing(0);
    played();
    player::mpvProperties().timePos = 200;
    core.reasonText = "媒体加载失败";
    core.reasonSwitchable = 1;
    core.failureKey = "6131";
    core.routes["GET /play/11"] = addresses("https://edge2.test/1080.m3u8");
    forget();
    event(PlayerEvent::OpenError, "loading failed");
    // The watch named a node; the new address starts where playback stopped.
    EXPECT_EQ(core.cdn.back().rfind("load ", 0), 0u);
    Lines sent = requestsTo("GET /play/11");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find(R"("ts":"6131")"), std::string::npos);
    ASSERT_EQ(backend.starts.size(), 2u);
    EXPECT_EQ(lastUrl(), "https://edge2.test/1080.m3u8");
    EXPECT_NE(backend.starts.back().commandLine.find("--start=200.000"), std::string::npos);
    EXPECT_TRUE(playerState().switched);

    // The new node fails too and the watch has none left: the old address returns.
    core.failureKey.reset();
    event(PlayerEvent::OpenError, "loading failed");
    ASSERT_EQ(backend.starts.size(), 3u);
    EXPECT_EQ(lastUrl(), "https://cdn.test/1080.m3u8");
    EXPECT_NE(backend.starts.back().commandLine.find("--start=200.000"), std::string::npos);
    EXPECT_EQ(playerState().toastText, "新节点不可用，恢复上次可播放的地址");
    EXPECT_EQ(core.unreleased(), 0u);
}

TEST_F(Events, AFallbackWithoutAWebAddressIsNotStarted) {
    playing(0);
    played();
    core.reasonSwitchable = 1;
    core.failureKey = "6131";
    core.routes["GET /play/11"] = addresses("https://edge2.test/1080.m3u8");
    event(PlayerEvent::OpenError, "loading failed");
    ASSERT_EQ(backend.starts.size(), 2u);
    // The remembered address is swapped for a local file. The fallback checks the scheme before
    // starting, so the starts stay at 2 and the ordinary failure text appears.
    playerState().lastPlayableQualities = parseJson(R"([{"url":"file:///C:/x.mp4"}])");
    core.failureKey.reset();
    event(PlayerEvent::OpenError, "loading failed");
    EXPECT_EQ(backend.starts.size(), 2u);
    // No reasonText is set in this test, so the raw message follows the prefix.
    EXPECT_EQ(playerState().toastText, "播放失败：loading failed");
}

TEST_F(Events, OpenErrorWhileLoadingKeepsTheStartPosition) {
    setJsonMember(app.settings, "resume_playback", makeJsonBool(false));
    core.routes["GET /play/11"] = ok(kAddresses);
    app.playVod(parseJson(kVod), 0, 0, "", 33);
    settle();
    player::mpvProperties().timePos = 2;  // mpv's clock moved but nothing played
    core.reasonSwitchable = 0;
    event(PlayerEvent::OpenError, "failed to open stream");
    // No first frame was shown, so the clock's 2 is discarded and the requested 33 is written
    // back; a retry then begins where the user asked. Once a frame has played, the clock's own
    // value is kept instead.
    EXPECT_EQ(playerState().restartPosition, 33);
    EXPECT_EQ(player::mpvProperties().timePos.load(), 33);
    EXPECT_EQ(playerState().errorText, "播放失败：failed to open stream");
}

TEST_F(Events, SegmentFailureWhileLoadingAsksForANewNode) {
    playing(0);
    core.segmentAnswer = 1;
    core.failureKey = "aa";
    forget();
    // Called without settle(), so the switch it starts is still in flight when the second failure
    // arrives below.
    player::onSegmentLogLine(app, gen(), "hls: segment 3 failed");
    EXPECT_EQ(playerState().toastText, "分片加载失败，正在更换节点…");
    EXPECT_EQ(requestsTo("GET /play/11").size(), 1u);
    // The watch is told of the failure in a fixed wording, not with the log line itself.
    EXPECT_EQ(core.cdn.back(), "failure segment failed");

    // A second failure while the switch runs starts no second one.
    forget();
    player::onSegmentLogLine(app, gen(), "hls: segment 4 failed");
    EXPECT_TRUE(requests().empty());
    // An old instance's line is not even fed to the watch.
    size_t fed = core.cdn.size();
    player::onSegmentLogLine(app, gen() - 1, "hls: segment 5 failed");
    EXPECT_EQ(core.cdn.size(), fed);
}

TEST_F(Events, WithSwitchingOffNothingSwitches) {
    setJsonMember(app.settings, "auto_switch_cdn", makeJsonBool(false));
    playing(0);
    // Everything a switch needs is granted, for both the segment and the open error path, so the
    // setting is the only thing that can hold it back.
    core.segmentAnswer = 1;
    core.failureKey = "aa";
    core.reasonSwitchable = 1;
    forget();
    player::onSegmentLogLine(app, gen(), "hls: segment 3 failed");
    event(PlayerEvent::OpenError, "loading failed");
    EXPECT_TRUE(requestsTo("GET /play/").empty());
    EXPECT_EQ(backend.starts.size(), 1u);
    EXPECT_EQ(app.cdnSwitchToken, "");
}

}  // namespace
}  // namespace qv::playbacktest
