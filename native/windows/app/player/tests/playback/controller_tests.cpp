// The playback controller: the gate, the play-address request and the
// quality chosen from its reply, the resume rule, the reports, the next and
// previous episode and closing.
#include "native/windows/app/player/tests/playback/playback_env.h"

#include <limits>

namespace qv::playbacktest {
namespace {

using Lines = std::vector<std::string>;
using player::playerState;

// Most tests follow one path: a play call passes the range check and the VIP gate and asks for an
// address, and once settle() has run the queued work the reply picks an entry that the fake
// backend starts. The results are read from the recorded requests, window calls and backend
// starts, and from the state in app and playerState(). Replies are placed in core.routes before
// the queued work runs, and what is checked without settle() is the state while the request is
// still out. restart() gives a case a fresh player, whereas forget() drops the records and lets
// the playback state carry on.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Comparisons with NaN are false, so a test such as "below 3 s" does not stop it by itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PlayableAddress, OnlyAbsoluteWebAddressesWithAHost) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://cdn.test/a.m3u8", true},
        {"http://cdn.test:8080/a.mp4?x=1#t", true},
        {"HTTPS://user:pw@cdn.test/a", true},
        {"http://[::1]:80/a", true},
        {"http://127.0.0.1/a", true},
        {"", false},
        {"file:///C:/Windows/x.mp4", false},
        {"C:\\video\\x.mp4", false},
        {"\\\\server\\share\\x.mp4", false},
        {"ftp://cdn.test/a", false},
        {"rtmp://cdn.test/a", false},
        {"http:///a.m3u8", false},
        {"https://", false},
        {"http://user@/a", false},
        {"http://cdn.test:99999/a", false},
        {"http://cdn.test:8x/a", false},
        {"http://cdn.test/a\nb", false},
        {"//cdn.test/a", false},
        {"av://lavfi:testsrc", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(player::isPlayableAddress(c.url), c.ok) << c.url;
    }
}

// A VIP title, marked by is_vip or isvip, plays for a VIP user, when limit_free is set, or when
// the episode's number is within free_episodes. With free_episodes 2, index 1 is number 2 and
// plays, while index 2 has no number, counts as 3 and is refused. A value of 0 frees nothing.
TEST_F(PlaybackTest, VipGate) {
    struct Case {
        const char* name;
        const char* flags;  // members added to the title
        int32_t episode;    // index in line 0 (numbers 1, 2, none -> 3)
        bool loggedIn, vipUser;
        bool plays;
        Lines window;  // the player window's calls besides showing it
    } cases[] = {
        {"free title", R"("is_vip":false)", 1, false, false, true, {}},
        {"vip title, logged out", R"("is_vip":true)", 0, false, false, false, {"main to front"}},
        {"vip title, not vip",
         R"("isvip":1)",
         0,
         true,
         false,
         false,
         {"vip centre", "main to front"}},
        {"vip user", R"("is_vip":true)", 0, true, true, true, {}},
        {"limited free", R"("is_vip":true,"limit_free":true)", 0, false, false, true, {}},
        {"within free episodes",
         R"("is_vip":true,"play_rule":{"free_episodes":2})",
         1,
         false,
         false,
         true,
         {}},
        {"past free episodes",
         R"("is_vip":true,"play_rule":{"free_episodes":2})",
         2,
         true,
         false,
         false,
         {"vip centre", "main to front"}},
        {"free episodes 0",
         R"("is_vip":true,"play_rule":{"free_episodes":0})",
         0,
         true,
         false,
         false,
         {"vip centre", "main to front"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (c.loggedIn) login(c.vipUser);
        std::string vod = std::string(kVod);
        // Position 1 is just behind the opening brace, so the flags become the title's first
        // members and need the comma after them.
        vod.insert(1, std::string(c.flags) + ",");
        // The empty quality and the -1 leave the choice to the controller; a real start position
        // such as 42 would be passed on to mpv.
        app.playVod(parseJson(vod), 0, c.episode, "", -1);
        // No settle() is needed, since the request is on record as soon as it is asked for.
        Lines played = requestsTo("GET /play/");
        EXPECT_EQ(played.size(), c.plays ? 1u : 0u);
        EXPECT_EQ(app.playbackOpen, c.plays);
        if (!c.plays) {
            EXPECT_EQ(window, c.window);
            EXPECT_EQ(playerState().toastText, player::kVipOnly);
            // A refusal always sets the player's toast. A logged-out user gets the login dialog in
            // the main window, a logged-in one gets the toast there instead.
            EXPECT_EQ(app.modal == ModalKind::Login, !c.loggedIn);
            EXPECT_EQ(app.toastText, c.loggedIn ? player::kVipOnly : "");
        }
    }
}

TEST_F(PlaybackTest, OutOfRangeEpisodeIsRefused) {
    struct Case {
        const char* name;
        int32_t line, index;
    } cases[] = {{"line past the end", 2, 0},
                 {"negative line", -1, 0},
                 {"episode past the end", 1, 1},
                 {"negative episode", 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.playVod(parseJson(kVod), c.line, c.index, "", -1);
        EXPECT_TRUE(requests().empty());
        EXPECT_EQ(app.toastText, player::kNothingToPlay);
        EXPECT_EQ(playerState().toastText, player::kNothingToPlay);
        EXPECT_FALSE(app.playbackOpen);
    }
}

// An empty quality asks for 1080, and both 2160 and 2160000 are sent as 4k. An episode without a
// number takes its position, so index 2 becomes episode 3. The title adds the episode's name or
// number, except on a line with only one episode.
TEST_F(PlaybackTest, PlayAddressRequestAndTitle) {
    struct Case {
        const char* name;
        int32_t line, index;
        const char* quality;
        const char* query;
        const char* title;
    } cases[] = {
        {"digits name", 0, 0, "", R"({"ep":"1","nid":"1","q":"1080","user_id":"7","vid":"5"})",
         "星河 第1集"},
        {"named", 0, 1, "720", R"({"ep":"2","nid":"2","q":"720","user_id":"7","vid":"5"})",
         "星河 番外"},
        {"no number counts by position", 0, 2, "2160",
         R"({"ep":"3","nid":"3","q":"4k","user_id":"7","vid":"5"})", "星河 第3集"},
        {"single episode", 1, 0, "2160000",
         R"({"ep":"1","nid":"1","q":"4k","user_id":"7","vid":"5"})", "星河"},
    };
    // Supplies the user_id 7 that the expected queries carry.
    login();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        app.playVod(parseJson(kVod), c.line, c.index, c.quality, -1);
        Lines sent = requestsTo("GET /play/");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].substr(sent[0].find('?') + 1), c.query);
        EXPECT_EQ(app.playerTitle, c.title);
        // The reply has not been handled yet, so both flags still show the wait.
        EXPECT_TRUE(app.playbackLoading);
        EXPECT_TRUE(playerState().fetchingAddress);
    }
}

// The address is asked for before any window work. A window not up yet
// comes up with the address, when the grace for a slow one ends, or with the
// error; one already up comes forward at once; a close while it waits keeps
// it down.
TEST_F(PlaybackTest, WindowComesUpWithTheAddress) {
    // The cases keep c_str() pointers into this string, so it has to outlive the table.
    const std::string addresses = ok(kAddresses);
    // The video window is made ahead and the 150 timer armed. The reply then kills the timer and
    // presents the window once.
    const Lines waited{"create video", "present timer 150", "kill present timer", "present"};
    struct Case {
        const char* name;
        bool up;            // the player window was on screen already
        const char* reply;  // of GET /play/11, once the grace has or has not ended
        bool graceEnds;
        bool closed;  // closePlayer before anything came back
        Lines window;
        bool plays;  // mpv was given the address
    } cases[] = {
        {"address in time", false, addresses.c_str(), false, false, waited, true},
        {"slow address",
         false,
         addresses.c_str(),
         true,
         false,
         {"create video", "present timer 150", "kill present timer", "present", "present"},
         true},
        {"failed address", false, R"({"code":500,"message":"线路维护中"})", false, false, waited,
         false},
        {"window already up", true, addresses.c_str(), false, false, {"present", "present"}, true},
        {"closed while waiting",
         false,
         addresses.c_str(),
         true,
         true,
         {"create video", "present timer 150", "kill present timer", "hide"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // playVod goes by this: with the window up it presents at once, otherwise it sets
        // presentPending and waits.
        windowShown = c.up;
        setJsonMember(app.settings, "resume_playback", makeJsonBool(false));
        core.routes["GET /play/11"] = c.reply;
        std::vector<size_t> askedAtPresent;
        // Notes how many tasks are queued at each present. A first value of 1 proves that the
        // address request was already out when the window came forward. The lambda refers to a
        // vector local to this pass, so it is removed before the pass ends.
        playerWindow.onPresent = [&] { askedAtPresent.push_back(platform.queuedTasks()); };
        app.playVod(parseJson(kVod), 0, 0, "", -1);
        EXPECT_EQ(platform.queuedTasks(), 1u) << "the address request is out";
        EXPECT_EQ(playerState().presentPending, !c.up);
        if (c.closed) closePlayer(app);
        // Stands in for the timer running out. A slow address is presented here and again with the
        // reply, hence two "present" entries. After a close nothing is pending, so neither this
        // nor the late reply brings the window back.
        if (c.graceEnds) player::presentPendingPlayer(app);
        settle();
        EXPECT_EQ(window, c.window);
        EXPECT_EQ(lastUrl(), c.plays ? "https://cdn.test/1080.m3u8" : "");
        EXPECT_EQ(playerState().mpvActive, c.plays);
        // Holds for each way the wait can end: address, grace, error or close.
        EXPECT_FALSE(playerState().presentPending);
        if (c.up) {
            ASSERT_FALSE(askedAtPresent.empty());
            EXPECT_EQ(askedAtPresent.front(), 1u) << "the window came up before the request";
        }
        playerWindow.onPresent = nullptr;
    }
}

// A new player starts mpv in its video window while the address is on its
// way; the requests and what the user sees stay as they were. mpv is not
// started ahead while another episode still plays or when the start position
// is still to be asked for, and an address that fails ends the early mpv
// with the same error on screen.
TEST_F(PlaybackTest, MpvStartsWhileTheAddressIsOnItsWay) {
    const std::string addresses = ok(kAddresses);
    const std::string failed = R"({"code":500,"message":"线路维护中"})";
    struct Case {
        const char* name;
        bool up;        // the player window was on screen already
        bool playing;   // an episode plays (the window hidden)
        bool loggedIn;  // with resume on: the position is asked for
        // Refers to one of the two strings above, which therefore must live as long as the table.
        const std::string& reply;
        bool early;  // mpv started before the reply came
        Lines requests;
        const char* error;
    } cases[] = {
        {"new player, logged out",
         false,
         false,
         false,
         addresses,
         true,
         {"GET /play/11", "POST /vods/5/play"},
         ""},
        {"new player, resume position to ask for",
         false,
         false,
         true,
         addresses,
         false,
         {"GET /play/11", "GET /watch-time", "POST /vods/5/play"},
         ""},
        {"player already up",
         true,
         false,
         false,
         addresses,
         false,
         {"GET /play/11", "POST /vods/5/play"},
         ""},
        {"an episode still plays",
         false,
         true,
         false,
         addresses,
         false,
         {"GET /play/11", "POST /vods/5/play"},
         ""},
        {"the address fails", false, false, false, failed, true, {"GET /play/11"}, "线路维护中"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        windowShown = c.up;
        // Marks an episode as playing without starting one, so backend.starts stays empty until
        // the new play.
        playerState().mpvActive = c.playing;
        if (c.loggedIn) login();
        core.routes["GET /play/11"] = c.reply;
        // Routed in every case, but only the logged-in one asks for it, as its list of requests
        // shows.
        core.routes["GET /watch-time"] = ok(R"({"position":42})");
        const int createsBefore = playerWindow.creates;
        app.playVod(parseJson(kVod), 0, 0, "", -1);
        // Taken before the reply arrives. Comparing with it later tells whether the early mpv
        // played on or was ended.
        const int32_t earlyGen = gen();
        if (c.early) {
            ASSERT_EQ(backend.starts.size(), 1u);
            EXPECT_TRUE(backend.starts[0].addressLater);
            EXPECT_EQ(backend.starts[0].generation, earlyGen);
            // The early mpv is started with neither address nor position. The position travels on
            // the command line, which is why mpv is not started ahead when it still has to be
            // looked up.
            EXPECT_EQ(backend.starts[0].commandLine.find("--start"), std::string::npos);
            EXPECT_EQ(window.front(), "create video") << "only the video window before mpv";
            EXPECT_EQ(playerWindow.creates - createsBefore, 1) << "the rest made after mpv's start";
        } else {
            EXPECT_TRUE(backend.starts.empty());
            EXPECT_EQ(std::count(window.begin(), window.end(), "create video"), 0);
        }
        settle();
        Lines asked;  // the paths, without the reports that come and go with the account
        for (const std::string& r : requests()) {
            // Searching from index 5 skips the blank after GET or POST and finds the one behind
            // the path. If there is none, the whole text is the path.
            std::string path = r.substr(0, r.find(' ', 5));
            if (path.rfind("GET /favorites", 0) != 0 && path.rfind("POST /watch-time", 0) != 0)
                asked.push_back(path);
        }
        EXPECT_EQ(asked, c.requests);
        EXPECT_EQ(playerState().errorText, c.error);
        EXPECT_EQ(app.toastText, c.error);
        if (*c.error != '\0') {
            EXPECT_TRUE(backend.loads.empty());
            // The failed address moves the generation on, so the early mpv no longer belongs to
            // the current play.
            EXPECT_GT(gen(), earlyGen) << "the early mpv is ended";
            EXPECT_FALSE(playerState().mpvActive);
            EXPECT_EQ(window.back(), "present") << "the player comes up with the error";
        } else {
            EXPECT_EQ(lastUrl(), "https://cdn.test/1080.m3u8");
            // The early mpv is given the address to load; a second one is not started for it.
            EXPECT_EQ(backend.starts.size(), 1u) << "one mpv in all";
            if (c.early) {
                EXPECT_EQ(gen(), earlyGen) << "the early mpv plays";
            }
            if (c.loggedIn) {
                EXPECT_NE(backend.starts.back().commandLine.find("--start=42.000"),
                          std::string::npos);
            }
        }
    }
}

// The saved default of 720 counts only while nothing plays. Once the reply has put 1080 on screen,
// the next episode asks for 1080 although the setting still says 720.
TEST_F(PlaybackTest, QualityKeptWhilePlayingElseTheDefault) {
    setJsonMember(app.settings, "default_quality", makeJsonString("720"));
    app.playVod(parseJson(kVod), 0, 0, "", -1);
    EXPECT_NE(requestsTo("GET /play/11").at(0).find(R"("q":"720")"), std::string::npos);

    playing(0);  // the reply picks bitrate 1080
    EXPECT_EQ(app.quality, "1080");
    forget();
    app.playVod(parseJson(kVod), 0, 1, "", -1);
    EXPECT_NE(requestsTo("GET /play/12").at(0).find(R"("q":"1080")"), std::string::npos);
}

// The token goes out as ts only while its end time lies ahead and auto_switch_cdn is on. The end
// itself is excluded: 1000001 is still in time and 1000000 has expired, which places the test's
// clock at 1000000.
TEST_F(PlaybackTest, AvoidedNodeTravelsWhileItLasts) {
    app.cdnSwitchToken = "6364";
    struct Case {
        const char* name;
        uint64_t until;
        bool autoSwitch;
        bool sent;
    } cases[] = {{"in time", 1000001, true, true},
                 {"expired", 1000000, true, false},
                 {"switching off", 1000001, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        app.cdnSwitchUntil = c.until;
        setJsonMember(app.settings, "auto_switch_cdn", makeJsonBool(c.autoSwitch));
        app.playVod(parseJson(kVod), 0, 0, "", -1);
        EXPECT_EQ(requestsTo("GET /play/11").at(0).find(R"("ts":"6364")") != std::string::npos,
                  c.sent);
    }
}

// The current entry plays if it is unlocked and has a playable address, otherwise another usable
// entry takes its place. In the second case entry 1 is locked and entry 0 has no address, so entry
// 2 plays and the quality becomes its bitrate, 720. An entry without a bitrate leaves the
// requested quality, 540. The error text depends on whether the list was empty, locked or held
// only bad addresses.
TEST_F(PlaybackTest, EntryChosenFromTheReply) {
    struct Case {
        const char* name;
        const char* data;
        const char* quality;  // the requested quality
        const char* url;      // started; empty: nothing started
        const char* playing;  // AppState quality afterwards
        const char* error;
    } cases[] = {
        {"current entry", kAddresses, "", "https://cdn.test/1080.m3u8", "1080", ""},
        {"current locked falls back",
         R"({"current_quality":1,"quality_urls":[{"url":"","bitrate":480},)"
         R"({"url":"https://c/2","bitrate":1080,"locked":true},{"url":"https://c/3","bitrate":720}]})",
         "", "https://c/3", "720", ""},
        {"current outside the list",
         R"({"current_quality":9,"quality_urls":[{"url":"https://c/1"}]})", "540", "https://c/1",
         "540", ""},
        {"all locked",
         R"({"current_quality":0,"quality_urls":[{"url":"https://c/1","locked":true}]})", "", "",
         "", player::kQualityNeedsVip},
        {"empty list", R"({"current_quality":0,"quality_urls":[]})", "", "", "",
         player::kNoAddresses},
        {"no list", R"({"current_quality":0})", "", "", "", player::kNoAddresses},
        {"local file refused, next entry plays",
         R"({"current_quality":0,"quality_urls":[{"url":"file:///C:/x.mp4","bitrate":1080},)"
         R"({"url":"https://c/480","bitrate":480}]})",
         "", "https://c/480", "480", ""},
        {"only bad addresses",
         R"({"current_quality":0,"quality_urls":[{"url":"C:\\x.mp4"},{"url":"ftp://h/x"}]})", "",
         "", "", player::kAddressInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        setJsonMember(app.settings, "resume_playback", makeJsonBool(false));
        core.routes["GET /play/11"] = ok(c.data);
        app.playVod(parseJson(kVod), 0, 0, c.quality, -1);
        settle();
        EXPECT_EQ(lastUrl(), c.url);
        // The main window and the player each keep a copy of the error, and both must be empty
        // when an entry plays.
        EXPECT_EQ(app.playerError, c.error);
        EXPECT_EQ(playerState().errorText, c.error);
        // Success and failure both have to end the wait, or the player would go on showing that it
        // loads.
        EXPECT_FALSE(playerState().fetchingAddress);
        EXPECT_FALSE(app.playbackLoading);
        if (*c.url != 0) {
            EXPECT_EQ(app.quality, c.playing);
            // The play is counted once, and only after an entry was found to play.
            EXPECT_EQ(requestsTo("POST /vods/5/play"), Lines{"POST /vods/5/play {}"});
        } else {
            EXPECT_EQ(app.toastText, c.error);
            EXPECT_TRUE(requestsTo("POST /vods/").empty());  // no play counted
        }
    }
}

// The service's own message is shown unchanged, and an empty one is replaced by 请求失败 so that the
// user still sees a reason.
TEST_F(PlaybackTest, FailedRequestShowsTheServiceMessage) {
    struct Case {
        const char* name;
        const char* reply;
        const char* error;
    } cases[] = {
        {"message", R"({"code":500,"message":"线路维护中"})", "线路维护中"},
        {"no message", R"({"code":500,"message":""})", "请求失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core.routes["GET /play/11"] = c.reply;
        app.playVod(parseJson(kVod), 0, 0, "", -1);
        settle();
        EXPECT_EQ(app.playerError, c.error);
        EXPECT_EQ(app.toastText, c.error);
        EXPECT_TRUE(backend.starts.empty());
    }
}

// A quality named in the call becomes the saved default. The toast announces it by the entry's
// label 高清, not by the requested number 1080.
TEST_F(PlaybackTest, ExplicitQualityIsSavedAndAnnounced) {
    setJsonMember(app.settings, "resume_playback", makeJsonBool(false));
    core.routes["GET /play/11"] = ok(kAddresses);
    app.playVod(parseJson(kVod), 0, 0, "1080", 42);
    settle();
    EXPECT_EQ(app.settings.member("default_quality").asString(), "1080");
    EXPECT_EQ(playerState().toastText, "已切换到 高清");
    ASSERT_EQ(backend.starts.size(), 1u);
    EXPECT_NE(backend.starts[0].commandLine.find("--start=42.000"), std::string::npos);
    EXPECT_TRUE(requestsTo("GET /watch-time").empty());  // a given start needs no lookup
}

// Only a position beyond 5 seconds is resumed: 5 starts at 0, 5.5 starts at 5.5. 1e300 is finite
// but no length a file has, and 1e400 is more than a double can hold, so both start at 0. A failed
// lookup does not keep the episode from playing.
TEST_F(PlaybackTest, ResumePosition) {
    struct Case {
        const char* name;
        bool loggedIn, resume;
        const char* reply;  // of GET /watch-time; null: not asked
        double start;
    } cases[] = {
        {"exactly 5 s starts at 0", true, true, R"({"code":200,"data":{"position":5}})", 0},
        {"an absurd position starts at 0", true, true, R"({"code":200,"data":{"position":1e300}})",
         0},
        {"an endless position starts at 0", true, true, R"({"code":200,"data":{"position":1e400}})",
         0},
        {"5.5 s resumes", true, true, R"({"code":200,"data":{"position":5.5}})", 5.5},
        {"failed lookup", true, true, R"({"code":500,"message":"x"})", 0},
        {"resume off", true, false, nullptr, 0},
        {"logged out", false, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (c.loggedIn) login();
        setJsonMember(app.settings, "resume_playback", makeJsonBool(c.resume));
        core.routes["GET /play/12"] = ok(kAddresses);
        if (c.reply) core.routes["GET /watch-time"] = c.reply;
        app.playVod(parseJson(kVod), 0, 1, "", -1);
        settle();
        Lines asked = requestsTo("GET /watch-time");
        if (c.reply) {
            // The lookup names the episode by its number, so index 1 is sent as 2.
            EXPECT_EQ(asked, Lines{R"(GET /watch-time ?{"episode":"2","vod_id":"5"})"});
        } else {
            EXPECT_TRUE(asked.empty());
        }
        ASSERT_EQ(backend.starts.size(), 1u);
        EXPECT_EQ(app.position, c.start);
        // The start position is written to both places at once, without waiting for mpv to report
        // it.
        EXPECT_EQ(player::mpvProperties().timePos.load(), c.start);
    }
}

TEST_F(PlaybackTest, LateRepliesAreDropped) {
    // The lookup is made only for a logged-in user with resume on, and the second half of the test
    // needs one outstanding.
    login();
    setJsonMember(app.settings, "resume_playback", makeJsonBool(true));
    core.routes["GET /play/11"] = ok(kAddresses);
    core.routes["GET /watch-time"] = ok(R"({"position":80})");

    // Closed while the address request is outstanding.
    app.playVod(parseJson(kVod), 0, 0, "", -1);
    closePlayer(app);
    // Drops the calls of playing and closing, so that anything recorded from here on comes from
    // the late reply.
    window.clear();
    settle();
    EXPECT_TRUE(backend.starts.empty());
    EXPECT_TRUE(window.empty());  // the window stays hidden

    // Another episode chosen while the resume lookup is outstanding.
    app.playVod(parseJson(kVod), 0, 0, "", -1);
    // Stepped by hand, because settle() would carry the lookup through as well and start mpv.
    // runTasks() performs the address request and runUiQueue() handles its reply.
    platform.runTasks();
    platform.runUiQueue();  // the address reply; the lookup is queued
    app.playVod(parseJson(kVod), 0, 1, "", -1);
    settle();
    EXPECT_TRUE(backend.starts.empty());  // /play/12 has no reply: 404
}

// A report needs a position of at least 3 seconds and a move of at least 3 in either direction
// since the last one: from 50, 52.9 sends nothing while 53 and 40 do. Seconds are cut, not
// rounded, so 100.7 is sent as 100 and 50.6 as 50. last_position is left out when it is 0, and the
// duration when it is not a positive, plausible number.
TEST_F(PlaybackTest, WatchTimeReport) {
    struct Case {
        const char* name;
        bool loggedIn;
        int32_t vodId;
        int32_t episode;
        double position, last, duration;
        const char* sent;  // empty: nothing
    } cases[] = {
        {"below 3 s", true, 5, 2, 2.9, 0, 0, ""},
        {"at 3 s", true, 5, 2, 3.0, 0, 100.7,
         R"(POST /watch-time/update {"duration":100,"episode":2,"position":3,"vod_id":5})"},
        {"moved 2.9 s", true, 5, 2, 52.9, 50, 0, ""},
        {"moved 3 s", true, 5, 2, 53.0, 50, 0,
         R"(POST /watch-time/update ?{"last_position":"50"} {"episode":2,"position":53,"vod_id":5})"},
        {"moved back", true, 5, 2, 40, 50.6, 0,
         R"(POST /watch-time/update ?{"last_position":"50"} {"episode":2,"position":40,"vod_id":5})"},
        {"logged out", false, 5, 2, 60, 0, 0, ""},
        {"id 0", true, 0, 2, 60, 0, 0, ""},
        {"episode 0 sent as 1", true, 5, 0, 60.8, 0, -1,
         R"(POST /watch-time/update {"episode":1,"position":60,"vod_id":5})"},
        // Numbers no file has never reach the integer conversion.
        {"endless position", true, 5, 2, kInf, 0, 0, ""},
        {"absurd position", true, 5, 2, 1e300, 0, 0, ""},
        {"no-number position", true, 5, 2, kNaN, 0, 0, ""},
        {"endless duration left out", true, 5, 2, 60, 0, kInf,
         R"(POST /watch-time/update {"episode":2,"position":60,"vod_id":5})"},
        {"absurd duration left out", true, 5, 2, 60, 0, 1e300,
         R"(POST /watch-time/update {"episode":2,"position":60,"vod_id":5})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        // The empty value stands for no account.
        app.auth = c.loggedIn ? parseJson(R"({"token":"t","user_id":7})") : JsonValue();
        app.playbackOpen = true;
        app.playingVodId = c.vodId;
        app.episodeNumber = c.episode;
        app.position = c.position;
        app.lastReportedPosition = c.last;
        app.duration = c.duration;
        app.reportWatchTime();
        settle();
        Lines sent = requestsTo("POST /watch-time/update");
        if (*c.sent == 0) {
            EXPECT_TRUE(sent.empty());
            // With nothing sent the mark stays put, so small steps add up: 52.9 is still measured
            // from 50, and 53 then reaches the 3 seconds.
            EXPECT_EQ(app.lastReportedPosition, c.last);
        } else {
            EXPECT_EQ(sent, Lines{c.sent});
            // The mark keeps the fraction although whole seconds were sent: 60.8 is remembered, 60
            // reported.
            EXPECT_EQ(app.lastReportedPosition, c.position);
        }
    }
    forget();
    // The last case leaves a logged-in user and title 5, and 500 is far from the last report, so
    // the closed playback alone holds this report back.
    app.playbackOpen = false;
    app.position = 500;
    app.reportWatchTime();
    EXPECT_TRUE(requests().empty());  // nothing plays
}

// The steps build on each other, so their order matters: from index 1 to 2, refused at 3, back by
// two to 0, refused at -1. A refused step neither asks for an address nor changes the index.
TEST_F(PlaybackTest, NextAndPreviousEpisode) {
    playing(1);
    EXPECT_TRUE(player::hasNextEpisode(app));
    struct Case {
        const char* name;
        int32_t offset;
        const char* request;  // empty: nothing asked
        int32_t index;        // afterwards
    } cases[] = {
        {"next", 1, "GET /play/13", 2},
        {"past the end", 1, "", 2},
        {"previous two", -2, "GET /play/11", 0},
        {"before the first", -1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        player::playAdjacentEpisode(app, c.offset);
        Lines sent = requestsTo("GET /play/");
        if (*c.request == 0) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            // Starting at index 4 skips the blank after GET, so the cut falls behind the path.
            EXPECT_EQ(sent[0].substr(0, sent[0].find(' ', 4)), c.request);
        }
        EXPECT_EQ(app.episodeIndex, c.index);
    }
    // From index 0 two steps lead to index 2, the last episode, after which there is no next one.
    player::playAdjacentEpisode(app, 2);
    EXPECT_FALSE(player::hasNextEpisode(app));
}

TEST_F(PlaybackTest, PlayEpisodeAtTakesTheDetailPagesTitle) {
    app.route = Route{PageKind::Detail, "", 8};
    app.page.data1 = parseJson(R"({"vod_info":{"id":8,"title":"别的","play_urls":[)"
                               R"({"line":1,"episodes":[{"pid":81,"num":1}]}]}})");
    app.playEpisodeAt(0, 0);
    EXPECT_EQ(requestsTo("GET /play/").size(), 1u);
    EXPECT_EQ(app.playingVodId, 8);

    // From another page the playing title's own lines are used.
    app.route = Route{PageKind::Home, "", 0};
    app.playingVod = parseJson(kVod);
    forget();
    app.playEpisodeAt(1, 0);
    Lines sent = requestsTo("GET /play/21");
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(app.playingVodId, 5);
}

// Closing sends the last watch time before it resets the position, leaves full screen before it
// hides the window, and clears the playback flags and the danmaku.
TEST_F(PlaybackTest, CloseEndsEverything) {
    login();
    playing(0);
    // Far enough from the start for closing to have something to report.
    app.position = 30;
    playerState().fullscreen = true;
    window.clear();
    core.cdn.clear();
    int32_t before = app.playGeneration;
    // Gives the danmaku an item and takes it out of its empty state, so the checks at the end show
    // a real reset.
    dm::addDanmaku(playerState().danmaku, dm::DanmakuItem(1, 0, u"own", "#FFFFFF"));
    closePlayer(app);
    // Found without settle(), so the report is asked for within the call itself.
    EXPECT_EQ(requestsTo("POST /watch-time/update").size(), 1u);
    EXPECT_EQ(window, (Lines{"windowed", "hide"}));
    EXPECT_EQ(core.cdn, Lines{"load    0"});
    EXPECT_EQ(app.playGeneration, before + 1);
    // The or is false only if each of the three flags is.
    EXPECT_FALSE(app.playbackOpen || app.playing || app.playbackLoading);
    EXPECT_FALSE(playerState().mpvActive || playerState().loading);
    EXPECT_EQ(app.position, 0);
    EXPECT_EQ(playerState().danmaku.generation, -1);
    EXPECT_TRUE(playerState().danmaku.items.empty());
}

// Position, duration and the playing flag are copied from what mpv reported, with playing as the
// opposite of paused. A duration of 0 means not known yet and must not wipe out the 99 already
// held, whereas 120 replaces it.
TEST_F(PlaybackTest, SyncCopiesWhatMpvObserved) {
    playing(0);
    player::mpvProperties().timePos = 12.5;
    player::mpvProperties().duration = 0;
    app.duration = 99;
    syncPlaybackState(app);
    EXPECT_EQ(app.position, 12.5);
    EXPECT_EQ(app.duration, 99);  // an unknown duration keeps the last one
    EXPECT_TRUE(app.playing);
    player::mpvProperties().paused = true;
    player::mpvProperties().duration = 120;
    syncPlaybackState(app);
    EXPECT_EQ(app.duration, 120);
    EXPECT_FALSE(app.playing);
}

TEST_F(PlaybackTest, FavouriteCheckForANewTitleOnly) {
    login();
    // Has to be in place before playing(0), which handles the reply to the check.
    core.routes["GET /favorites/check/5"] = ok(R"({"is_favorite":true})");
    playing(0);
    EXPECT_TRUE(playerState().favorited);
    forget();
    // Only the episode changes here and the title stays 5, so the answer already held still
    // applies.
    app.playVod(parseJson(kVod), 0, 1, "", -1);  // same title: no second check
    EXPECT_TRUE(requestsTo("GET /favorites").empty());
}

}  // namespace
}  // namespace qv::playbacktest

namespace qv::playbacktest {
namespace {

TEST_F(PlaybackTest, StoredSettingsReachThePlayer) {
    // Without a running mpv the volume is only stored. Once one plays, the value is also sent to
    // it, after 120 has been limited to 100.
    applyPlayerVolume(app, 55);
    EXPECT_EQ(player::playerState().volume, 55);
    EXPECT_TRUE(backend.sent.empty());  // no mpv runs
    playing(0);
    applyPlayerVolume(app, 120);
    EXPECT_EQ(player::playerState().volume, 100);
    EXPECT_EQ(backend.sent.back(), R"({"command":["set_property","volume",100]})");

    app.settings =
        parseJson(R"({"danmaku_enabled":false,"danmaku_font_size":30,"danmaku_color":"#FF0000"})");
    applyDanmakuSettings(app);
    EXPECT_FALSE(player::playerState().danmakuEnabled);
    EXPECT_EQ(player::playerState().danmakuFontSize, 30);
    EXPECT_EQ(player::playerState().danmakuColorSpec, "#FF0000");

    // Out-of-range sizes are clamped; a missing size is the default, not the last one.
    app.settings = parseJson(R"({"danmaku_font_size":8,"danmaku_color":""})");
    // Replacing the settings as a whole also removes danmaku_enabled, and a missing switch counts
    // as on. The size 8 is raised to 14, as 99 below is lowered to 40, and an empty colour becomes
    // white.
    applyDanmakuSettings(app);
    EXPECT_TRUE(player::playerState().danmakuEnabled);
    EXPECT_EQ(player::playerState().danmakuFontSize, 14);
    EXPECT_EQ(player::playerState().danmakuColorSpec, "#FFFFFF");
    app.settings = parseJson(R"({"danmaku_font_size":99})");
    applyDanmakuSettings(app);
    EXPECT_EQ(player::playerState().danmakuFontSize, 40);
    app.settings = parseJson("{}");
    applyDanmakuSettings(app);
    EXPECT_EQ(player::playerState().danmakuFontSize, 22);
}

}  // namespace
}  // namespace qv::playbacktest
