// The player's commands over a fake mpv backend: what startPlayback hands
// the instance, and how pause, seek, volume and speed reach mpv.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/tests/fakes/fake_player_window.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/tests/fakes/fake_core.h"
#include "native/windows/app/shell/model/tests/fakes/fake_platform.h"
#include "native/windows/app/shell/base/workers.h"

namespace qv::player {
namespace {

struct FakeBackend : MpvBackend {
    std::atomic<int32_t> gen{0};
    std::vector<MpvLaunch> starts;
    std::vector<std::pair<std::string, int32_t>> sent;
    int stops = 0;
    bool haveExe = true;

    const std::atomic<int32_t>& generation() const override { return gen; }
    void stop() override {
        ++stops;
        gen += 1;
    }
    void start(MpvLaunch launch) override { starts.push_back(std::move(launch)); }
    void send(std::string_view text, int32_t g) override {
        sent.emplace_back(std::string(text), g);
    }
    std::string programDirectory() override { return R"(C:\Apps\Q)"; }
    bool fileExists(const std::string& path) override {
        return haveExe && path == R"(C:\Apps\Q\mpv\mpv.exe)";
    }
    uint32_t processId() override { return 321; }
};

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
    char* qv_cdn_reason(const char* message, int* switchable) override {
        openErrors.emplace_back(message);
        if (switchable != nullptr) *switchable = 0;
        return nullptr;
    }
};

struct PlayerOps : ::testing::Test {
    FreshPlayer world;
    shelltest::FakeShellPlatform platform;
    CdnCore core;
    FakeBackend backend;
    WindowHandle mainWindow = reinterpret_cast<WindowHandle>(0x100);
    playertest::FakePlayerWindow window;
    std::vector<std::string>& titles = window.titles;

    void SetUp() override {
        setShellPlatform(&platform);
        setCoreApi(&core);
        setMpvBackend(&backend);
        uiWindow() = mainWindow;
        uiAlive() = true;
        AppState& app = AppState::instance();
        app.mainWindow = mainWindow;
        app.playGeneration = 3;
        app.playingVodId = 77;
        app.lineIndex = 1;
        app.episodeIndex = 4;
        app.playerTitle = "Title 第5集";
        app.playSources =
            parseJson(R"([{"url":"https://a.test/480.m3u8","mtype":"hls","bitrate":480},)"
                      R"({"url":"https://a.test/1080.m3u8","mtype":"hls","bitrate":1080}])");
        app.sourceIndex = 1;
        app.settings = parseJson(R"({"hardware_decode":false})");
        app.duration = 0;
        PlayerState& ps = playerState();
        ps.playerWindow = reinterpret_cast<WindowHandle>(0x200);
        ps.videoWindow = reinterpret_cast<WindowHandle>(0x300);
    }
};

TEST_F(PlayerOps, StartPlaybackHandsTheInstanceItsLaunch) {
    playerState().volume = 35;
    playerState().speed = 1.5;
    startPlayback("https://a.test/1080.m3u8", 83.25, "");

    ASSERT_EQ(backend.starts.size(), 1u);
    EXPECT_EQ(backend.stops, 1);  // the previous instance is retired first
    const MpvLaunch& l = backend.starts[0];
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
    EXPECT_EQ(mpvProperties().timePos.load(), 83.25);

    PlayerState& ps = playerState();
    EXPECT_TRUE(ps.mpvActive);
    EXPECT_TRUE(ps.loading);
    EXPECT_TRUE(AppState::instance().playing);
    EXPECT_EQ(ps.danmaku.generation, 3);
}

// A node switch restarts mpv in the same play generation and keeps the
// comments; a new play generation starts from an empty schedule.
TEST_F(PlayerOps, OnlyANewPlayGenerationEmptiesTheDanmakuSchedule) {
    PlayerState& ps = playerState();
    startPlayback("https://a.test/1080.m3u8", 0, "Title");
    dm::addDanmaku(ps.danmaku, dm::DanmakuItem(1, 0, u"own", "#FFFFFF"));
    ps.danmakuListRequested = true;
    startPlayback("https://b.test/1080.m3u8", 0, "Title");
    EXPECT_EQ(ps.danmaku.items.size(), 1u);
    EXPECT_TRUE(ps.danmakuListRequested);

    AppState::instance().playGeneration = 4;
    ps.danmakuRenderFailed = true;
    startPlayback("https://a.test/1080.m3u8", 0, "Title");
    EXPECT_TRUE(ps.danmaku.items.empty());
    EXPECT_EQ(ps.danmaku.generation, 4);
    EXPECT_FALSE(ps.danmakuListRequested);
    EXPECT_FALSE(ps.danmakuRenderFailed);
}

TEST_F(PlayerOps, AQualityOutsideTheListTellsTheWatchNothing) {
    AppState::instance().sourceIndex = 5;
    startPlayback("https://a.test/x.mp4", -4, "Own title");
    ASSERT_EQ(core.cdnLoads.size(), 1u);
    EXPECT_EQ(core.cdnLoads[0][2], "");
    EXPECT_EQ(core.cdnLoads[0][3], "0");
    EXPECT_EQ(titles, std::vector<std::string>{"Own title"});
    EXPECT_EQ(mpvProperties().timePos.load(), 0);  // a negative start seeds 0
    EXPECT_EQ(backend.starts.at(0).commandLine.find("--start"), std::string::npos);
}

TEST_F(PlayerOps, MissingPlayerIsAnErrorAndStartsNothing) {
    struct Case {
        const char* name;
        bool exe;
        bool videoWindow;
    } cases[] = {{"no mpv.exe", false, true}, {"no video window", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.haveExe = c.exe;
        playerState().videoWindow = c.videoWindow ? reinterpret_cast<WindowHandle>(0x300) : nullptr;
        backend.starts.clear();
        startPlayback("https://a.test/x.mp4", 0, "");
        EXPECT_TRUE(backend.starts.empty());
        EXPECT_EQ(playerState().errorText, "安装包里没有播放器。");
        EXPECT_EQ(AppState::instance().playerError, "安装包里没有播放器。");
        EXPECT_FALSE(playerState().mpvActive);
    }
}

TEST_F(PlayerOps, PauseAndSeekNeedARunningInstance) {
    togglePause();
    seekTo(10);
    EXPECT_TRUE(backend.sent.empty());

    startPlayback("https://a.test/x.mp4", 0, "");
    togglePause();
    EXPECT_TRUE(mpvProperties().paused.load());
    ASSERT_EQ(backend.sent.size(), 1u);
    EXPECT_EQ(backend.sent[0].first, R"({"command":["cycle","pause"]})");
    EXPECT_EQ(backend.sent[0].second, -1);
}

TEST_F(PlayerOps, SeekTargetsAreClamped) {
    startPlayback("https://a.test/x.mp4", 0, "");
    struct Case {
        const char* name;
        double duration;
        double appDuration;
        double target;
        const char* want;
    } cases[] = {
        {"below zero", 100, 0, -3, R"({"command":["seek",0.000,"absolute"]})"},
        {"past the end", 100, 0, 250, R"({"command":["seek",99.000,"absolute"]})"},
        {"application duration", 0, 50, 70, R"({"command":["seek",49.000,"absolute"]})"},
        {"no duration known", 0, 0, 7000.5, R"({"command":["seek",7000.500,"absolute"]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.sent.clear();
        mpvProperties().duration = c.duration;
        AppState::instance().duration = c.appDuration;
        seekTo(c.target);
        ASSERT_EQ(backend.sent.size(), 1u);
        EXPECT_EQ(backend.sent[0].first, c.want);
        EXPECT_TRUE(playerState().seekPending);
    }
}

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
    EXPECT_EQ(playerState().volume, 0);
}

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
    EXPECT_EQ(p.timePos.load() + p.duration.load() + p.cacheTime.load() + p.cacheSpeed.load(), 0);
    EXPECT_FALSE(p.paused.load() || p.pausedForCache.load() || p.seeking.load());
    EXPECT_EQ(backend.gen.load(), 1);
}

TEST_F(PlayerOps, SessionReportsReachTheWindowOnlyWhileCurrent) {
    std::atomic<int32_t> gen{2};
    backend.gen = 2;  // the playback's instance is the sink's
    playerState().mpvActive = true;
    std::vector<std::pair<PlayerEvent, int32_t>> posted;
    PlayerPostingSink sink(
        reinterpret_cast<WindowHandle>(0x200), gen, 2,
        [&](WindowHandle, PlayerEvent e, int32_t g) { posted.emplace_back(e, g); });
    sink.event(PlayerEvent::Started);
    sink.logLine("hls: x");
    sink.openError("loading failed");
    platform.runUiQueue();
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

}  // namespace
}  // namespace qv::player
