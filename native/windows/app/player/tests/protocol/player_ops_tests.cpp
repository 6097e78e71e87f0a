// The player's commands over a fake mpv backend: what startPlayback hands
// the instance, and how pause, seek, volume and speed reach mpv.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/playback_controller.h"
#include "native/windows/app/player/tests/fakes/fake_player_window.h"
#include "native/windows/app/player/tests/protocol/scripted_stream.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/tests/fakes/fake_core.h"
#include "native/windows/app/shell/model/tests/fakes/fake_platform.h"
#include "native/windows/app/shell/base/workers.h"

namespace qv::player {
namespace {

// Stands in for the process and pipe side of the player: it launches nothing and records each
// start, load and send, so a test can compare what the player asked for. Its generation moves only
// in stop() or when a test sets it.
struct FakeBackend : MpvBackend {
    std::atomic<int32_t> gen{0};
    std::vector<MpvLaunch> starts;
    std::vector<std::pair<std::string, int32_t>> sent;
    // What mpv does with a command before the caller runs on (its reply
    // reaching the session thread first).
    std::function<void(std::string_view)> answer;
    int stops = 0;
    bool haveExe = true;

    const std::atomic<int32_t>& generation() const override { return gen; }
    // Raises the generation as part of stopping, which makes work tagged with the old number
    // stale. From 0, the first playback's stop gives 1, the number its launch then carries.
    void stop() override {
        ++stops;
        gen += 1;
    }
    void start(MpvLaunch launch) override { starts.push_back(std::move(launch)); }
    std::vector<std::pair<int32_t, std::string>> loads;  // (generation, address)
    // An address for an instance that is no longer current is dropped, so an entry in loads proves
    // that the caller used the live generation.
    void load(int32_t g, std::string url) override {
        if (g == gen) loads.emplace_back(g, std::move(url));
    }
    // The command is recorded before answer runs, and answer runs on the caller's own stack.
    // Whatever it changes is therefore visible to the player's next statement, which makes the
    // early-reply ordering repeatable without threads.
    void send(std::string_view text, int32_t g) override {
        sent.emplace_back(std::string(text), g);
        if (answer) answer(text);
    }
    std::string programDirectory() override { return R"(C:\Apps\Q)"; }
    // Matches one exact path, the program directory plus mpv\mpv.exe. A player that looked
    // anywhere else would report a missing mpv.
    bool fileExists(const std::string& path) override {
        return haveExe && path == R"(C:\Apps\Q\mpv\mpv.exe)";
    }
    uint32_t processId() override { return 321; }
};

// Records the calls the player makes about the CDN, copying each C string into a std::string so
// the tests can compare it after the call has returned.
struct CdnCore : shelltest::FakeCore {
    std::vector<std::vector<std::string>> cdnLoads;
    std::vector<std::string> segmentLines;  // what reached the CDN watch
    std::vector<std::string> openErrors;    // mpv's texts the watch was asked about
    void qv_cdn_load(const char* key, const char* url, const char* format, int quality) override {
        cdnLoads.push_back({key, url, format, std::to_string(quality)});
    }
    int qv_cdn_segment(const char* line) override {
        segmentLines.emplace_back(line);
        return 0;
    }
    // Answers with no reason of its own and not switchable. The tests then expect mpv's own words
    // behind the 播放失败： prefix.
    char* qv_cdn_reason(const char* message, int* switchable) override {
        openErrors.emplace_back(message);
        if (switchable != nullptr) *switchable = 0;
        return nullptr;
    }
};

// Fixture for the player's commands with the window, shell, core and mpv backend replaced. Members
// are built in declaration order and destroyed in reverse, so world is set up before the fakes and
// outlives them, and titles can refer into window, declared just above it.
struct PlayerOps : ::testing::Test {
    FreshPlayer world;
    shelltest::FakeShellPlatform platform;
    CdnCore core;
    FakeBackend backend;
    WindowHandle mainWindow = reinterpret_cast<WindowHandle>(0x100);
    playertest::FakePlayerWindow window;
    std::vector<std::string>& titles = window.titles;

    // Installs the fakes behind the global hooks and puts the app in the middle of an episode. The
    // hooks receive addresses of fixture members, and the values below reappear in the expected
    // command line and CDN key.
    void SetUp() override {
        setShellPlatform(&platform);
        setCoreApi(&core);
        setMpvBackend(&backend);
        uiWindow() = mainWindow;
        uiAlive() = true;
        AppState& app = AppState::instance();
        app.mainWindow = mainWindow;
        // Play generation, vod, line and episode form the CDN key in this order: 3, 77, 1 and 4
        // give 3:77:1:4.
        app.playGeneration = 3;
        app.playingVodId = 77;
        app.lineIndex = 1;
        app.episodeIndex = 4;
        app.playerTitle = "Title 第5集";
        app.playSources =
            parseJson(R"([{"url":"https://a.test/480.m3u8","mtype":"hls","bitrate":480},)"
                      R"({"url":"https://a.test/1080.m3u8","mtype":"hls","bitrate":1080}])");
        // Picks the second entry, so the CDN watch is told format hls and quality 1080.
        app.sourceIndex = 1;
        // Shows up in the launch as --hwdec=no.
        app.settings = parseJson(R"({"hardware_decode":false})");
        app.duration = 0;
        PlayerState& ps = playerState();
        ps.playerWindow = reinterpret_cast<WindowHandle>(0x200);
        // mpv draws into the video window, not the player window: 0x300 is the 768 in --wid=768.
        ps.videoWindow = reinterpret_cast<WindowHandle>(0x300);
    }
};

TEST_F(PlayerOps, StartPlaybackHandsTheInstanceItsLaunch) {
    playerState().volume = 35;
    playerState().speed = 1.5;
    // The empty title makes the player fall back on the app's playerTitle, which is what the
    // window title is checked against below.
    startPlayback("https://a.test/1080.m3u8", 83.25, "");

    ASSERT_EQ(backend.starts.size(), 1u);
    EXPECT_EQ(backend.stops, 1);  // the previous instance is retired first
    const MpvLaunch& l = backend.starts[0];
    // The backend began at 0 and was stopped once, so this launch is number 1. The same number
    // ends the pipe name, after the process id 321.
    EXPECT_EQ(l.generation, 1);
    EXPECT_EQ(l.pipeName, R"(\\.\pipe\quorvex-321-1)");
    EXPECT_EQ(l.directory, R"(C:\Apps\Q\mpv)");
    EXPECT_EQ(l.url, "https://a.test/1080.m3u8");
    EXPECT_EQ(l.window, playerState().playerWindow);
    EXPECT_EQ(
        l.commandLine,
        R"("C:\Apps\Q\mpv\mpv.exe" --wid=768 --input-ipc-server=\\.\pipe\quorvex-321-1)"
        " --no-border --no-osc --osd-level=0 --keep-open=yes --force-window=no --cursor-autohide=no"
        " --input-default-bindings=no --input-vo-keyboard=no --input-cursor=no"
        " --vo=gpu --gpu-context=d3d11 --video-sync=audio"
        " --cache=yes --cache-secs=30 --demuxer-readahead-secs=30 --cache-pause-initial=no"
        " --demuxer-max-bytes=96MiB --demuxer-max-back-bytes=32MiB"
        " --hwdec=no --volume=35 --speed=1.5 --start=83.250 --idle=yes");
    ASSERT_EQ(core.cdnLoads.size(), 1u);
    EXPECT_EQ(core.cdnLoads[0],
              (std::vector<std::string>{"3:77:1:4", "https://a.test/1080.m3u8", "hls", "1080"}));
    EXPECT_EQ(titles, std::vector<std::string>{"Title 第5集"});
    // The position is seeded from the start argument, before mpv has reported anything.
    EXPECT_EQ(mpvProperties().timePos.load(), 83.25);

    PlayerState& ps = playerState();
    EXPECT_TRUE(ps.mpvActive);
    EXPECT_TRUE(ps.loading);
    EXPECT_TRUE(AppState::instance().playing);
    // The comment schedule follows the app's play generation, 3, and not the mpv instance's
    // generation, which is 1 here.
    EXPECT_EQ(ps.danmaku.generation, 3);
}

// A node switch restarts mpv in the same play generation and keeps the
// comments; a new play generation starts from an empty schedule.
TEST_F(PlayerOps, OnlyANewPlayGenerationEmptiesTheDanmakuSchedule) {
    PlayerState& ps = playerState();
    startPlayback("https://a.test/1080.m3u8", 0, "Title");
    // One comment in the schedule acts as a marker: it has to survive the next start and be gone
    // after the one that follows the generation change.
    dm::addDanmaku(ps.danmaku, dm::DanmakuItem(1, 0, u"own", "#FFFFFF"));
    ps.danmakuListRequested = true;
    // Another host but still play generation 3, so both the schedule and the note that its list
    // was requested stay.
    startPlayback("https://b.test/1080.m3u8", 0, "Title");
    EXPECT_EQ(ps.danmaku.items.size(), 1u);
    EXPECT_TRUE(ps.danmakuListRequested);

    // Moving from 3 to 4 is what triggers the reset. The failed-render flag is set as well, to
    // show that it is cleared along with the schedule and the request flag.
    AppState::instance().playGeneration = 4;
    ps.danmakuRenderFailed = true;
    startPlayback("https://a.test/1080.m3u8", 0, "Title");
    EXPECT_TRUE(ps.danmaku.items.empty());
    EXPECT_EQ(ps.danmaku.generation, 4);
    EXPECT_FALSE(ps.danmakuListRequested);
    EXPECT_FALSE(ps.danmakuRenderFailed);
}

TEST_F(PlayerOps, AQualityOutsideTheListTellsTheWatchNothing) {
    // Index 5 lies beyond the two sources. The playback still starts, and the watch gets an empty
    // format and quality 0 instead of values from some other entry.
    AppState::instance().sourceIndex = 5;
    startPlayback("https://a.test/x.mp4", -4, "Own title");
    ASSERT_EQ(core.cdnLoads.size(), 1u);
    EXPECT_EQ(core.cdnLoads[0][2], "");
    EXPECT_EQ(core.cdnLoads[0][3], "0");
    EXPECT_EQ(titles, std::vector<std::string>{"Own title"});
    EXPECT_EQ(mpvProperties().timePos.load(), 0);  // a negative start seeds 0
    EXPECT_EQ(backend.starts.at(0).commandLine.find("--start"), std::string::npos);
}

// A missing executable and a missing video window end the same way: no launch, the same text in
// both the player state and the app state, and no active mpv.
TEST_F(PlayerOps, MissingPlayerIsAnErrorAndStartsNothing) {
    struct Case {
        const char* name;
        bool exe;
        bool videoWindow;
    } cases[] = {{"no mpv.exe", false, true}, {"no video window", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.haveExe = c.exe;
        // Set in both directions, because the cases share one fixture and the first needs the
        // window that the second takes away.
        playerState().videoWindow = c.videoWindow ? reinterpret_cast<WindowHandle>(0x300) : nullptr;
        backend.starts.clear();
        startPlayback("https://a.test/x.mp4", 0, "");
        EXPECT_TRUE(backend.starts.empty());
        EXPECT_EQ(playerState().errorText, "安装包里没有播放器。");
        EXPECT_EQ(AppState::instance().playerError, "安装包里没有播放器。");
        EXPECT_FALSE(playerState().mpvActive);
    }
}

// mpv started ahead of its address is given the address when the start it
// was made for comes; a start it cannot serve replaces it, and a start that
// fails before mpv takes it ends it.
TEST_F(PlayerOps, AnMpvStartedAheadIsGivenTheAddressWhenItFits) {
    struct Case {
        const char* name;
        bool haveExe;
        std::function<void()> between;  // after the early start
        const char* url;
        double start;
        // Counts the early launch too: 1 means it was the only one, 2 that a second launch
        // replaced it, and 0 that not even the early one took place.
        size_t starts;  // launches in all
        bool loaded;    // the early instance got the address
        const char* error;
    } cases[] = {
        {"the start it was made for", true, nullptr, "https://a.test/1080.m3u8", 0, 1, true, ""},
        {"another start position", true, nullptr, "https://a.test/1080.m3u8", 83.25, 2, false, ""},
        {"a volume changed meanwhile", true, [] { playerState().volume = 35; },
         "https://a.test/1080.m3u8", 0, 2, false, ""},
        {"started ahead twice", true, [] { prestartMpv(0); }, "https://a.test/1080.m3u8", 0, 1,
         true, ""},
        {"stopped meanwhile", true, [] { stopMpv(); }, "https://a.test/1080.m3u8", 0, 2, false, ""},
        {"an address mpv may not open", true, nullptr, "file:///C:/x.mp4", 0, 1, false,
         "播放地址无效"},
        {"no mpv.exe", false, nullptr, "https://a.test/1080.m3u8", 0, 0, false,
         "安装包里没有播放器。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.starts.clear();
        backend.loads.clear();
        backend.haveExe = c.haveExe;
        PlayerState& ps = playerState();
        ps.volume = 80;
        // Clears what an earlier case's successful start left behind, since the check after
        // prestartMpv expects nothing to be playing.
        ps.mpvActive = false;
        prestartMpv(0);
        // Remembered so the end of the case can tell whether the early instance is still the
        // current one.
        const int32_t early = backend.gen.load();
        if (c.haveExe) {
            ASSERT_EQ(backend.starts.size(), 1u);
            // The early launch carries an empty url and this flag, so the address has to come
            // later through load().
            EXPECT_TRUE(backend.starts[0].addressLater);
            EXPECT_EQ(backend.starts[0].url, "");
            EXPECT_EQ(backend.starts[0].generation, early);
            EXPECT_FALSE(ps.mpvActive) << "nothing plays before the address";
        } else {
            EXPECT_TRUE(backend.starts.empty());
        }
        // Runs between the early start and the real one. Volume and start position are part of
        // mpv's command line, so an instance launched with other values no longer fits.
        if (c.between) c.between();

        startPlayback(c.url, c.start, "");
        EXPECT_EQ(backend.starts.size(), c.starts);
        // Reuse means one load under the early generation and no new number. A stop in between
        // would have raised the generation, and the fake would have dropped the load.
        if (c.loaded) {
            EXPECT_EQ(backend.loads,
                      (std::vector<std::pair<int32_t, std::string>>{{early, c.url}}));
            EXPECT_EQ(backend.gen.load(), early) << "the early instance is kept";
        } else {
            EXPECT_TRUE(backend.loads.empty());
            // Holds for the refused address as well: nothing replaces the early instance there,
            // yet it must not be left running without a playback.
            if (c.haveExe) {
                EXPECT_GT(backend.gen.load(), early) << "the early instance is ended";
            }
        }
        // The replacement is an ordinary launch: it has its address from the start and the
        // generation that is current after the early one was retired.
        if (c.starts == 2) {
            EXPECT_FALSE(backend.starts[1].addressLater);
            EXPECT_EQ(backend.starts[1].url, c.url);
            EXPECT_EQ(backend.starts[1].generation, backend.gen.load());
        }
        EXPECT_EQ(ps.errorText, c.error);
        // A playback is active exactly in the cases that expect no error text.
        EXPECT_EQ(ps.mpvActive, *c.error == '\0');
    }
}

TEST_F(PlayerOps, PauseAndSeekNeedARunningInstance) {
    // Before any start there is no instance to talk to, so neither command may reach the backend.
    togglePause();
    seekTo(10);
    EXPECT_TRUE(backend.sent.empty());

    startPlayback("https://a.test/x.mp4", 0, "");
    togglePause();
    // The fake gives no answer here, so the flag was changed by togglePause itself and the display
    // need not wait for mpv.
    EXPECT_TRUE(mpvProperties().paused.load());
    ASSERT_EQ(backend.sent.size(), 1u);
    EXPECT_EQ(backend.sent[0].first, R"({"command":["cycle","pause"]})");
    // Pause is sent with generation -1, not with the number of the running instance, which is 1
    // here.
    EXPECT_EQ(backend.sent[0].second, -1);
}

// mpv's pause change can be handled on the session thread before togglePause
// returns; the flag then shows mpv's state, not the inverse of it.
TEST_F(PlayerOps, PauseShowsMpvsStateWhenMpvAnswersAtOnce) {
    struct Case {
        const char* name;
        bool mpvPaused;  // mpv's state before the first press
        int presses;
    } cases[] = {
        {"playing, one press", false, 1},
        {"paused, one press", true, 1},
        {"playing, two presses", false, 2},
        {"paused, three presses", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startPlayback("https://a.test/x.mp4", 0, "");
        // Plays the part of mpv's own state. The answer below flips it by reference, and the
        // player's flag is compared with it after each press.
        bool mpvPaused = c.mpvPaused;
        mpvProperties().paused = mpvPaused;
        backend.answer = [&](std::string_view text) {
            // Only the pause command flips the state, so another command sent on the way cannot
            // disturb the count.
            if (text != kMpvCyclePause) return;
            mpvPaused = !mpvPaused;
            mpvProperties().paused = mpvPaused;  // its property-change, stored
        };
        for (int i = 0; i < c.presses; ++i) {
            togglePause();
            // Catches a flag inverted after sending. With mpv playing, the answer stores true
            // during the send; inverting that afterwards would leave false while mpv is paused.
            EXPECT_EQ(mpvProperties().paused.load(), mpvPaused) << "press " << i + 1;
        }
        // The lambda refers to mpvPaused, which ends with this pass of the loop, so it must be
        // gone before the next startPlayback can send anything.
        backend.answer = nullptr;
    }
}

// A target is held between 0 and one second before the end: 250 of 100 becomes 99, and a length of
// 0.5 gives 0 instead of -0.5. mpv's duration comes first and the app's is used when mpv has none.
// A negative, infinite or NaN duration counts as unknown and sets no upper limit. An infinite
// target is therefore usable only when there is an end to clamp it to.
TEST_F(PlayerOps, SeekTargetsAreClamped) {
    startPlayback("https://a.test/x.mp4", 0, "");
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double duration;
        double appDuration;
        double target;
        const char* want;  // null: no seek at all
    } cases[] = {
        {"below zero", 100, 0, -3, R"({"command":["seek",0.000,"absolute"]})"},
        {"past the end", 100, 0, 250, R"({"command":["seek",99.000,"absolute"]})"},
        {"application duration", 0, 50, 70, R"({"command":["seek",49.000,"absolute"]})"},
        {"no duration known", 0, 0, 7000.5, R"({"command":["seek",7000.500,"absolute"]})"},
        {"duration of 0.5 s", 0.5, 0, 10, R"({"command":["seek",0.000,"absolute"]})"},
        {"negative duration", -5, 0, 10, R"({"command":["seek",10.000,"absolute"]})"},
        {"endless duration", inf, 0, 10, R"({"command":["seek",10.000,"absolute"]})"},
        {"no-number duration", nan, nan, 10, R"({"command":["seek",10.000,"absolute"]})"},
        {"endless target, known end", 100, 0, inf, R"({"command":["seek",99.000,"absolute"]})"},
        {"endless target back", 100, 0, -inf, R"({"command":["seek",0.000,"absolute"]})"},
        {"no-number target", 100, 0, nan, nullptr},
        {"endless target, no end known", 0, 0, inf, nullptr},
        {"absurd target, no end known", 0, 0, 1e300, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.sent.clear();
        // A seek that was sent leaves this true, which would spoil the check in the cases that
        // expect no seek.
        playerState().seekPending = false;
        // An arbitrary known position, so a dropped seek can be shown to leave the displayed time
        // alone.
        mpvProperties().timePos = 42;
        mpvProperties().duration = c.duration;
        AppState::instance().duration = c.appDuration;
        seekTo(c.target);
        if (c.want == nullptr) {
            EXPECT_TRUE(backend.sent.empty());
            EXPECT_FALSE(playerState().seekPending);
            EXPECT_EQ(mpvProperties().timePos.load(), 42);
            continue;
        }
        ASSERT_EQ(backend.sent.size(), 1u);
        EXPECT_EQ(backend.sent[0].first, c.want);
        EXPECT_TRUE(playerState().seekPending);
    }
}

// mpv would open local files and its own protocols too: only web addresses
// reach it; anything else is the player's error and starts nothing.
TEST_F(PlayerOps, AnAddressThatIsNotAWebAddressIsNeverHandedToMpv) {
    struct Case {
        const char* url;
        bool started;
    } cases[] = {
        {"https://a.test/1080.m3u8", true},
        {"HTTP://a.test:8080/v.mp4", true},
        {"file:///C:/Users/x.mp4", false},
        {"C:\\Users\\x.mp4", false},
        {"av://lavfi:testsrc", false},
        {"https://", false},
        {"http://:80/x", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        backend.starts.clear();
        core.cdnLoads.clear();
        startPlayback(c.url, 0, "");
        EXPECT_EQ(backend.starts.size(), c.started ? 1u : 0u);
        EXPECT_EQ(playerState().mpvActive, c.started);
        // A good start also clears the error. The text is compared in both states, so the player
        // and the app cannot drift apart.
        EXPECT_EQ(playerState().errorText, c.started ? "" : kAddressInvalid);
        EXPECT_EQ(AppState::instance().playerError, c.started ? "" : kAddressInvalid);
        // A refused address must not reach the CDN watch either, so the check has to come before
        // that call.
        EXPECT_EQ(core.cdnLoads.size(), c.started ? 1u : 0u);
    }
}

TEST_F(PlayerOps, AStartPositionThatIsNoUsableNumberStartsAtTheBeginning) {
    // The value 1e300 is finite, so a test for infinity and NaN alone would let it through; it
    // needs a range check of its own.
    for (double start : {std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300}) {
        SCOPED_TRACE(start);
        backend.starts.clear();
        startPlayback("https://a.test/x.mp4", start, "");
        ASSERT_EQ(backend.starts.size(), 1u);
        EXPECT_EQ(backend.starts[0].commandLine.find("--start"), std::string::npos);
        EXPECT_EQ(mpvProperties().timePos.load(), 0);
        // The position kept for a restart must be 0 as well, or the bad number would come back
        // with the next restart.
        EXPECT_EQ(playerState().restartPosition, 0);
    }
}

// The cases build on each other and their order matters: 35 is stored by the second, and the two
// that end at 0 must leave it there, so that a volume remains to return to after muting.
TEST_F(PlayerOps, VolumeIsClampedAndMutingKeepsTheStoredVolume) {
    struct Case {
        const char* name;
        int value;
        const char* sent;
        int stored;  // the "volume" setting afterwards
    } cases[] = {
        {"loud", 150, R"({"command":["set_property","volume",100]})", 100},
        {"normal", 35, R"({"command":["set_property","volume",35]})", 35},
        {"mute", 0, R"({"command":["set_property","volume",0]})", 35},
        {"below zero", -5, R"({"command":["set_property","volume",0]})", 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.sent.clear();
        setVolume(c.value, true);
        ASSERT_EQ(backend.sent.size(), 1u);
        EXPECT_EQ(backend.sent[0].first, c.sent);
        EXPECT_EQ(AppState::instance().settings.member("volume").asInt(), c.stored);
    }
    // The player's current volume does follow the mute, while the stored setting stays at 35.
    EXPECT_EQ(playerState().volume, 0);
}

// No playback was started here: unlike pause and seek, a speed change is sent, stored in the
// settings and kept in the player state without a running instance.
TEST_F(PlayerOps, SpeedIsSentAndStored) {
    setPlaybackSpeed(1.25);
    ASSERT_EQ(backend.sent.size(), 1u);
    EXPECT_EQ(backend.sent[0].first, R"({"command":["set_property","speed",1.25]})");
    EXPECT_EQ(AppState::instance().settings.member("speed").asNumber(), 1.25);
    EXPECT_EQ(playerState().speed, 1.25);
}

TEST_F(PlayerOps, StopResetsTheObservedValues) {
    MpvProperties& p = mpvProperties();
    p.timePos = 5;
    p.duration = 9;
    p.cacheTime = 7;
    p.cacheSpeed = 100;
    p.paused = true;
    p.pausedForCache = true;
    p.seeking = true;
    stopMpv();
    // One sum stands for four checks; the values set above are positive, so a single one left over
    // would make it differ from 0.
    EXPECT_EQ(p.timePos.load() + p.duration.load() + p.cacheTime.load() + p.cacheSpeed.load(), 0);
    EXPECT_FALSE(p.paused.load() || p.pausedForCache.load() || p.seeking.load());
    // stopMpv goes through the backend's stop, which moves the generation from 0 to 1 even though
    // nothing was launched.
    EXPECT_EQ(backend.gen.load(), 1);
}

TEST_F(PlayerOps, SessionReportsReachTheWindowOnlyWhileCurrent) {
    // The sink watches this counter, while the playback is tied to backend.gen. Both have to be 2
    // for the first group of reports to arrive.
    std::atomic<int32_t> gen{2};
    backend.gen = 2;  // the playback's instance is the sink's
    playerState().mpvActive = true;
    std::vector<std::pair<PlayerEvent, int32_t>> posted;
    PlayerPostingSink sink(reinterpret_cast<WindowHandle>(0x200), gen, 2,
                           [&](WindowHandle, PlayerEvent e, int32_t g) {
                               posted.emplace_back(e, g);
                               return true;
                           });
    sink.event(PlayerEvent::Started);
    sink.logLine("hls: x");
    sink.openError("loading failed");
    // Events go straight to the post function above, but the two texts wait in the UI queue. It is
    // run before the generation changes, so they are handled while still current.
    platform.runUiQueue();
    // Only the sink's counter moves; backend.gen stays 2. The later event and line are therefore
    // stopped by the sink's own generation.
    gen = 3;
    sink.event(PlayerEvent::PlaybackRestart);
    sink.logLine("hls: y");
    platform.runUiQueue();
    EXPECT_EQ(posted, (std::vector<std::pair<PlayerEvent, int32_t>>{{PlayerEvent::Started, 2}}));
    // The texts reach the playback: the log line the CDN watch, mpv's error
    // the failure shown.
    EXPECT_EQ(core.segmentLines, std::vector<std::string>{"hls: x"});
    EXPECT_EQ(core.openErrors, std::vector<std::string>{"loading failed"});
    EXPECT_EQ(playerState().errorText, "播放失败：loading failed");
}

// Texts that follow one another share one post; an event between them ends
// the shared one, so the UI gets texts and events in mpv's order.
TEST_F(PlayerOps, TextsThatFollowOneAnotherShareOnePost) {
    std::atomic<int32_t> gen{2};
    backend.gen = 2;
    playerState().mpvActive = true;
    PlayerPostingSink sink(
        reinterpret_cast<WindowHandle>(0x200), gen, 2, [&](WindowHandle, PlayerEvent e, int32_t) {
            // Events go through the same queue as the texts and are written to the same list, so
            // one comparison shows the order of both.
            postToUi([this, e] {
                core.segmentLines.push_back("event " + std::to_string(static_cast<int>(e)));
            });
            return true;
        });
    // Three full posts and one line more, so 4 posts are expected: a full post makes the next text
    // open a new one.
    const size_t flood = 3 * PlayerPostingSink::kMaxTextsPerPost + 1;
    std::vector<std::string> want;
    for (size_t i = 0; i < flood; ++i) {
        want.push_back("hls: line " + std::to_string(i));
        sink.logLine(want.back());
    }
    EXPECT_EQ(platform.queuedPosts(), 4u);
    sink.event(PlayerEvent::PlaybackRestart);
    sink.logLine("hls: after");
    // The event adds the fifth post. The line after it needs a sixth, because joining the post
    // queued before the event would show it too early.
    EXPECT_EQ(platform.queuedPosts(), 6u);
    platform.runUiQueue();
    // The number is the integer value of PlaybackRestart, as written by the post function above.
    want.push_back("event 2");
    want.push_back("hls: after");
    EXPECT_EQ(core.segmentLines, want);

    // A post that failed takes its texts with it; the next text is posted anew.
    core.segmentLines.clear();
    // A refused post must not count as still waiting. If it did, the next line would be added to a
    // post that never runs, and would be lost too.
    platform.refusePosts = true;
    sink.logLine("hls: lost");
    platform.refusePosts = false;
    sink.logLine("hls: next");
    platform.runUiQueue();
    EXPECT_EQ(core.segmentLines, std::vector<std::string>{"hls: next"});
}

// However a session with a misbehaving mpv ends, its text is where the
// overlay shows it: the player's error text and its toast.
TEST_F(PlayerOps, EveryFailureOfASessionLeavesItsTextOnTheScreen) {
    using mpvtest::kFirstFrame;
    using mpvtest::kReply;
    const std::string url = "https://a.test/x.m3u8";
    struct Case {
        const char* name;
        // What the fake mpv says, keyed by the time on the stream's clock. An empty map is an mpv
        // that stays silent.
        std::multimap<uint64_t, std::string> peer;
        // How much the peer accepts: 0 is nothing, SIZE_MAX has no practical limit, and 1 is
        // replaced below by the exact size of the start-up lines for this address.
        size_t reads;  // 1: the start-up lines and no more
        bool closes;   // mpv goes once it has said everything
        const char* text;
    } cases[] = {
        {"never answers", {}, SIZE_MAX, false, "播放器启动失败"},
        {"reads nothing", {}, 0, false, "播放器启动失败"},
        {"never shows a frame", {{1020, kReply}}, SIZE_MAX, false, "播放失败：视频加载超时"},
        {"stops reading", {{1020, kReply}, {1030, kFirstFrame}}, 1, false, "播放器意外退出"},
        {"goes away", {{1020, kReply}, {1030, kFirstFrame}}, SIZE_MAX, true, "播放器意外退出"},
        {"cannot open the file",
         {{1020, kReply},
          {1030,
           "{\"event\":\"end-file\",\"reason\":\"error\",\"file_error\":\"loading failed\"}\n"}},
         SIZE_MAX,
         true,
         "播放失败：loading failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a playback of its own, because the failure before it left mpvActive
        // false.
        startPlayback(url, 0, "");
        ASSERT_TRUE(playerState().mpvActive);
        // Read after startPlayback, whose stop has already raised the counter; an earlier value
        // would make the sink's reports stale.
        const int32_t g = backend.gen.load();
        mpvtest::ScriptedStream peer;
        peer.later = c.peer;
        peer.room = c.reads == 1 ? mpvtest::startupBytes(url) : c.reads;
        peer.closedAfterChunks = c.closes;
        // Events reach the player through the UI's queue, as the window's do.
        PlayerPostingSink sink(
            playerState().playerWindow, backend.gen, g,
            [](WindowHandle, PlayerEvent e, int32_t eg) {
                // The event's own generation travels with it, so the handler can compare it with
                // the playback that is current when the queue runs.
                postToUi([e, eg] { handlePlayerEvent(AppState::instance(), e, eg, ""); });
                return true;
            });
        MpvSession session(peer, mpvProperties(), sink, backend.gen, g);
        // Not signalled in this test, so the session has to end through what the peer does or
        // fails to do.
        MpvStopSignal stop;
        // Runs the real session on the test's thread with the scripted stream's clock. Its reports
        // are only queued until it returns, so nothing is on the screen before runUiQueue.
        session.run(url, stop, peer.clock(), nullptr);
        platform.runUiQueue();
        EXPECT_EQ(playerState().errorText, c.text);
        EXPECT_EQ(playerState().toastText, c.text);
        // The failure also has to end the playback, not just show a text.
        EXPECT_FALSE(playerState().mpvActive);
    }
}

}  // namespace
}  // namespace qv::player
