// Whole mpv instances under Wine, with the fake mpv at mpv\mpv.exe beside
// this program: start, connect, loadfile, property changes, end of file and
// stop through the player's own calls, and the faults around them (a pipe
// served by someone else, mpv never serving its pipe, mpv going away).
// Every wait pumps this thread's messages until the awaited report arrives.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "internal/winutil/child_process_win.h"
#include "internal/winutil/handles.h"
#include "internal/winutil/wide.h"
#include "native/windows/app/player/mpv_instance_win.h"
#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/workers.h"

namespace qv::player {
namespace {

using winutil::Handle;

struct Report {
    PlayerEvent code;
    int32_t generation;
    std::string text;
};

std::vector<Report> gReports;
// A UI too busy to take its reports: what mpv says meanwhile must not pile up.
bool gBusyUi = false;

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PLAYER_EVENT) {
        gReports.push_back({static_cast<PlayerEvent>(wp), static_cast<int32_t>(lp), {}});
        // As the player window does when it handles one.
        if (!gBusyUi) mpvReportTaken(mpvProperties(), static_cast<PlayerEvent>(wp));
        return 0;
    }
    if (msg == WM_RUN_CLOSURE) {
        runPostedClosure(reinterpret_cast<void*>(lp));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND eventWindow() {
    static HWND hwnd = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = windowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QvPlayerTestEvents";
        RegisterClassW(&wc);
        return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               wc.hInstance, nullptr);
    }();
    return hwnd;
}

// The core as the playback reaches it: the texts the session hands on (mpv's
// open error, its network log lines) are recorded where the playback gives
// them to the CDN watch; the rest goes to the program's core.
struct ReportingCore final : CoreApi {
    CoreApi& real;
    explicit ReportingCore(CoreApi& core) : real(core) {}
    char* qv_cdn_reason(const char* message, int* switchable) override {
        gReports.push_back({PlayerEvent::OpenError, mpvBackend()->generation().load(), message});
        if (switchable != nullptr) *switchable = 0;
        return nullptr;
    }
    int qv_cdn_segment(const char* line) override {
        gReports.push_back({PlayerEvent(100), mpvBackend()->generation().load(), line});
        return 0;
    }
    char* qv_user_agent() override { return real.qv_user_agent(); }
    void qv_cdn_load(const char* key, const char* url, const char* format, int quality) override {
        real.qv_cdn_load(key, url, format, quality);
    }
    void qv_free(void* p) override { real.qv_free(p); }
};

ReportingCore& reportingCore() {
    static ReportingCore core(coreApi());
    return core;
}

// The instances' clock here: it stands still, so no bound of the session
// passes by itself; a test that wants one to pass makes every later read of
// the clock jump by it (step) and nudges the instance.
struct TestClock {
    std::atomic<uint64_t> now{1000000};
    std::atomic<uint64_t> step{0};
};
TestClock gClock;

// One instance for the whole program, so pipe names never repeat.
MpvInstance& instance() {
    static MpvInstance mpv;
    return mpv;
}

int count(PlayerEvent code) {
    int n = 0;
    for (const Report& r : gReports) n += r.code == code;
    return n;
}

template <typename Pred>
void pumpUntil(Pred pred) {
    MSG m;
    while (!pred() && GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
}

// Pumps until pred holds or event is set.
template <typename Pred>
void pumpUntilSet(HANDLE event, Pred pred) {
    for (;;) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        if (pred() || WaitForSingleObject(event, 0) == WAIT_OBJECT_0) return;
        // Messages that come after the ones just taken end the wait too.
        MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT);
    }
}

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(winutil::toWide(path).c_str());
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::vector<std::string> received(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& l : log) {
        if (l.rfind("recv ", 0) == 0) out.push_back(l.substr(5));
    }
    return out;
}

// Asks mpv with command until pred holds. Each round is followed by a
// command mpv answers with an event; mpv answers in order, so once that event
// is in, the reply before it has been handled.
template <typename Pred>
void askUntil(const char* command, Pred pred) {
    while (!pred()) {
        sendMpvCommand(command, -1);
        int before = count(PlayerEvent::PropertyChanged);
        sendMpvCommand(R"({"command":["observe_property",10,"pause"]})", -1);
        pumpUntil([&] { return count(PlayerEvent::PropertyChanged) > before; });
    }
}

struct MpvProcess : ::testing::Test {
    FreshPlayer world;
    std::string logPath;

    void SetUp() override {
        HWND w = eventWindow();
        ASSERT_NE(w, nullptr);
        setShellPlatform(&windowsShellPlatform());
        uiWindow() = w;
        uiAlive() = true;
        setMpvBackend(&instance());
        gClock.step = 0;
        instance().clock = [] { return gClock.now.fetch_add(gClock.step.load()); };
        gReports.clear();
        gBusyUi = false;
        PlayerState& ps = playerState();
        ps.playerWindow = w;
        ps.videoWindow = w;
        AppState& app = AppState::instance();
        app.mainWindow = w;
        app.playerTitle = "Fake";
        setCoreApi(&reportingCore());
        logPath = instance().programDirectory() + "\\fakempv-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        DeleteFileW(winutil::toWide(logPath).c_str());
        SetEnvironmentVariableW(L"QV_FAKE_MPV_LOG", winutil::toWide(logPath).c_str());
        SetEnvironmentVariableW(L"QV_FAKE_MPV_DURATION", L"1.5");
        scenario("play");
        // The fake sets them when it starts and once its misbehaviour is in
        // place. A fake of an earlier repeat of this test may still hold
        // them, set: they start unset all the same.
        std::wstring name =
            L"Local\\qv-fakempv-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            winutil::toWide(::testing::UnitTest::GetInstance()->current_test_info()->name());
        signal.reset(CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
        started.reset(CreateEventW(nullptr, TRUE, FALSE, (name + L"-started").c_str()));
        ASSERT_TRUE(signal && started);
        ResetEvent(signal.get());
        ResetEvent(started.get());
        SetEnvironmentVariableW(L"QV_FAKE_MPV_SIGNAL", name.c_str());
        SetEnvironmentVariableW(L"QV_FAKE_MPV_STARTED", (name + L"-started").c_str());
    }
    void TearDown() override {
        // mpv's thread ends here, before the world it reports into.
        stopMpv();
        // What it posted before is handled here (and dropped by its
        // generation), so that no report of this test reaches the next one.
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
    // A pretend file that does not end while the test runs, even on a
    // machine that stalls for a while.
    void longFile() { SetEnvironmentVariableW(L"QV_FAKE_MPV_DURATION", L"600"); }
    void scenario(const char* name) {
        SetEnvironmentVariableW(L"QV_FAKE_MPV_SCENARIO", winutil::toWide(name).c_str());
    }
    int32_t generation() { return instance().generation().load(); }
    // Lets `ms` pass on the instance's clock at its next look.
    void letPass(uint64_t ms) {
        gClock.step = ms;
        instance().nudge();
    }
    void waitForTheFake() { ASSERT_EQ(WaitForSingleObject(signal.get(), INFINITE), WAIT_OBJECT_0); }
    Handle signal, started;
    bool fakeStarted() { return WaitForSingleObject(started.get(), 0) == WAIT_OBJECT_0; }
    // startPlayback, returning once the fake runs. Under load Wine now and
    // then fails to start a process (CreateProcess reports an internal error
    // and the program never runs); the player then reports StartFailed, and
    // that start is made again, up to three tries in all.
    void play(const char* url) {
        for (int tries = 1;; ++tries) {
            ResetEvent(started.get());
            startPlayback(url, 0, "");
            const int32_t g = generation();
            auto failed = [g] {
                for (const Report& r : gReports) {
                    if (r.code == PlayerEvent::StartFailed && r.generation == g) return true;
                }
                return false;
            };
            pumpUntilSet(started.get(), failed);
            if (fakeStarted()) return;
            ASSERT_LT(tries, 3) << "the system never started the fake mpv";
            std::erase_if(gReports, [g](const Report& r) { return r.generation == g; });
        }
    }
    // The fake's process, to wait for its end.
    Handle openRunning() {
        DWORD pid = instance().runningProcessId();
        return Handle(pid ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid)
                          : nullptr);
    }
};

TEST_F(MpvProcess, PlaysToTheEndAndStops) {
    ASSERT_NO_FATAL_FAILURE(play("https://cdn.test/v/1080.m3u8"));
    const int32_t g = generation();
    pumpUntil([] { return count(PlayerEvent::PlaybackRestart) == 1; });
    Handle fake = openRunning();
    ASSERT_TRUE(fake);
    BOOL inJob = FALSE;
    EXPECT_TRUE(IsProcessInJob(fake.get(), instance().job(), &inJob)) << GetLastError();
    EXPECT_TRUE(inJob);

    setMpvProperty("volume", "35");
    setMpvProperty("speed", formatMpvSpeed(1.5));
    // keep-open: mpv pauses on the last frame right after eof-reached.
    pumpUntil([] { return count(PlayerEvent::EndOfFile) == 1 && mpvProperties().paused.load(); });
    EXPECT_EQ(mpvProperties().duration.load(), 1.5);

    ASSERT_FALSE(gReports.empty());
    EXPECT_EQ(gReports.front().code, PlayerEvent::Started);
    for (const Report& r : gReports) EXPECT_EQ(r.generation, g);

    stopMpv();
    EXPECT_EQ(WaitForSingleObject(fake.get(), INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(instance().runningProcessId(), 0u);

    std::vector<std::string> log = readLines(logPath);
    ASSERT_GE(log.size(), 2u);
    std::string exe = instance().programDirectory() + "\\mpv\\mpv.exe";
    std::string pipe = mpvPipeName(GetCurrentProcessId(), g);
    EXPECT_NE(log[0].find(quoteArgument(exe) + " --wid="), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(" --input-ipc-server=" + pipe + " "), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(" --volume=80 --speed=1 "), std::string::npos) << log[0];
    std::vector<std::string> got = received(log);
    ASSERT_GE(got.size(), 7u);
    std::vector<std::string> startup(got.begin(), got.begin() + 7);
    EXPECT_EQ(startup, (std::vector<std::string>{
                           R"({"command":["request_log_messages","debug"]})",
                           R"({"command":["observe_property",10,"pause"]})",
                           R"({"command":["observe_property",11,"paused-for-cache"]})",
                           R"({"command":["observe_property",12,"seeking"]})",
                           R"({"command":["observe_property",13,"duration"]})",
                           R"({"command":["observe_property",14,"eof-reached"]})",
                           R"({"command":["loadfile","https://cdn.test/v/1080.m3u8","replace"]})",
                       }));
    auto has = [&](const std::string& line) {
        return std::find(got.begin(), got.end(), line) != got.end();
    };
    EXPECT_TRUE(has(R"({"command":["set_property","volume",35]})"));
    EXPECT_TRUE(has(R"({"command":["set_property","speed",1.5]})"));
    EXPECT_TRUE(has(R"({"command":["get_property","time-pos"],"request_id":1})"));
}

// mpv started ahead of its address (prestartMpv) runs and waits: nothing is
// written to it and nothing is reported until the address comes; then the
// same process gets the start-up lines and plays.
TEST_F(MpvProcess, AnMpvStartedAheadWaitsForItsAddress) {
    prestartMpv(0);
    const int32_t g = generation();
    pumpUntilSet(started.get(), [] { return false; });
    Handle fake = openRunning();
    ASSERT_TRUE(fake);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    EXPECT_TRUE(gReports.empty());
    EXPECT_TRUE(received(readLines(logPath)).empty());

    startPlayback("https://cdn.test/v/1080.m3u8", 0, "");
    EXPECT_EQ(generation(), g);
    pumpUntil([] { return count(PlayerEvent::PlaybackRestart) == 1; });
    ASSERT_FALSE(gReports.empty());
    EXPECT_EQ(gReports.front().code, PlayerEvent::Started);
    for (const Report& r : gReports) EXPECT_EQ(r.generation, g);

    std::vector<std::string> log = readLines(logPath);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind("start ", 0) == 0; }),
              1)
        << "one process";
    std::vector<std::string> got = received(log);
    ASSERT_GE(got.size(), 7u);
    EXPECT_EQ(got[0], R"({"command":["request_log_messages","debug"]})");
    EXPECT_EQ(got[6], R"({"command":["loadfile","https://cdn.test/v/1080.m3u8","replace"]})");
}

// An address that never comes (an error reply, a close): the stop ends the
// waiting mpv, and it reports nothing.
TEST_F(MpvProcess, AnMpvStartedAheadEndsWithTheStopUnheard) {
    prestartMpv(0);
    pumpUntilSet(started.get(), [] { return false; });
    Handle fake = openRunning();
    ASSERT_TRUE(fake);
    stopMpv();
    EXPECT_EQ(WaitForSingleObject(fake.get(), INFINITE), WAIT_OBJECT_0);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    EXPECT_TRUE(gReports.empty());
    EXPECT_TRUE(received(readLines(logPath)).empty());
}

TEST_F(MpvProcess, PauseAndSeekReachMpvAndComeBack) {
    longFile();
    ASSERT_NO_FATAL_FAILURE(play("https://cdn.test/v/long.mp4"));
    pumpUntil([] { return count(PlayerEvent::PlaybackRestart) == 1; });
    togglePause();
    pumpUntil(
        [] { return count(PlayerEvent::PropertyChanged) > 0 && mpvProperties().paused.load(); });
    seekTo(12.5);
    pumpUntil([] { return count(PlayerEvent::PlaybackRestart) == 2; });
    // The polled position comes back from mpv, not from our own seed.
    mpvProperties().timePos = -1;
    askUntil(R"({"command":["get_property","time-pos"],"request_id":1})",
             [] { return mpvProperties().timePos.load() >= 0; });
    EXPECT_EQ(mpvProperties().timePos.load(), 12.5);
    stopMpv();
    std::vector<std::string> got = received(readLines(logPath));
    EXPECT_NE(std::find(got.begin(), got.end(), R"({"command":["cycle","pause"]})"), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), R"({"command":["seek",12.500,"absolute"]})"),
              got.end());
}

TEST_F(MpvProcess, OpenErrorTravelsAsAClosureWithMpvsText) {
    scenario("open-error");
    ASSERT_NO_FATAL_FAILURE(play("https://cdn.test/v/gone.m3u8"));
    const int32_t g = generation();
    pumpUntil([] { return count(PlayerEvent::OpenError) == 1; });
    for (const Report& r : gReports) {
        if (r.code == PlayerEvent::OpenError) {
            EXPECT_EQ(r.text, "loading failed");
            EXPECT_EQ(r.generation, g);
        }
    }
}

TEST_F(MpvProcess, NetworkLogLinesReachTheCdnWatch) {
    scenario("segment-fail");
    ASSERT_NO_FATAL_FAILURE(play("https://node-a.test/v/index.m3u8"));
    pumpUntil([] { return count(PlayerEvent(100)) == 2; });
    std::vector<std::string> lines;
    for (const Report& r : gReports) {
        if (r.code == PlayerEvent(100)) lines.push_back(r.text);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "hls: Opening 'https://node-a.test/s/seg-1.ts' for reading\n",
                         "hls: Failed to open segment 3 of playlist 0\n"}));
}

TEST_F(MpvProcess, AStallShowsAsPausedForCacheWithNoSpeed) {
    scenario("stall");
    longFile();
    ASSERT_NO_FATAL_FAILURE(play("https://node-a.test/v/index.m3u8"));
    pumpUntil([] { return mpvProperties().pausedForCache.load(); });
    mpvProperties().cacheSpeed = -1;
    mpvProperties().cacheTime = -1;
    askUntil(R"({"command":["get_property","cache-speed"],"request_id":3})",
             [] { return mpvProperties().cacheSpeed.load() >= 0; });
    askUntil(R"({"command":["get_property","demuxer-cache-time"],"request_id":2})",
             [] { return mpvProperties().cacheTime.load() >= 0; });
    EXPECT_EQ(mpvProperties().cacheSpeed.load(), 0);
    EXPECT_LT(mpvProperties().cacheTime.load() - mpvProperties().timePos.load(), 1);
}

TEST_F(MpvProcess, APipeThatNeverAppearsFailsTheStart) {
    scenario("no-pipe");
    ASSERT_NO_FATAL_FAILURE(play("https://cdn.test/v/1080.m3u8"));
    waitForTheFake();
    letPass(instance().connectWaitMs);
    pumpUntil([] { return count(PlayerEvent::StartFailed) == 1; });
    Handle fake = openRunning();
    ASSERT_TRUE(fake);
    // The thread ended the process it started.
    EXPECT_EQ(WaitForSingleObject(fake.get(), INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(count(PlayerEvent::Started), 0);
}

TEST_F(MpvProcess, APipeServedBySomeoneElseIsNeverUsed) {
    // Someone serves the next instance's pipe name; mpv does not serve it.
    scenario("no-pipe");
    const int32_t next = generation() + 1;
    Handle squatter(CreateNamedPipeW(
        winutil::toWide(mpvPipeName(GetCurrentProcessId(), next)).c_str(), PIPE_ACCESS_DUPLEX,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr));
    ASSERT_TRUE(squatter);
    ASSERT_NO_FATAL_FAILURE(play("https://cdn.test/v/1080.m3u8"));
    ASSERT_EQ(generation(), next);
    waitForTheFake();
    letPass(instance().connectWaitMs);
    pumpUntil([] { return count(PlayerEvent::StartFailed) == 1; });
    EXPECT_EQ(count(PlayerEvent::Started), 0);
    // Not one byte reached the impostor.
    DWORD available = 0;
    if (PeekNamedPipe(squatter.get(), nullptr, 0, nullptr, &available, nullptr)) {
        EXPECT_EQ(available, 0u);
    } else {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
    }
}

TEST_F(MpvProcess, MpvExitingByItselfIsReported) {
    scenario("exit-early");
    longFile();
    ASSERT_NO_FATAL_FAILURE(play("https://cdn.test/v/1080.m3u8"));
    const int32_t g = generation();
    pumpUntil([] { return count(PlayerEvent::Exited) == 1; });
    EXPECT_EQ(gReports.back().code, PlayerEvent::Exited);
    EXPECT_EQ(gReports.back().generation, g);
    EXPECT_EQ(count(PlayerEvent::PlaybackRestart), 1);
    // Commands to the gone mpv are dropped without harm.
    sendMpvCommand(kMpvCyclePause, -1);
}

// mpv answers nothing: the start fails after the bounded wait and mpv is ended.
TEST_F(MpvProcess, AnMpvThatNeverAnswersFailsTheStartAndIsEnded) {
    scenario("silent");
    ASSERT_NO_FATAL_FAILURE(play("https://cdn.test/v/1080.m3u8"));
    pumpUntil([] { return count(PlayerEvent::Started) == 1; });
    Handle fake = openRunning();
    ASSERT_TRUE(fake);
    // It got the start-up commands, up to the loadfile; it only never answers.
    waitForTheFake();
    letPass(MpvSession::kAnswerWaitMs);
    pumpUntil([] { return count(PlayerEvent::StartFailed) == 1; });
    EXPECT_EQ(WaitForSingleObject(fake.get(), INFINITE), WAIT_OBJECT_0);
    std::vector<std::string> got = received(readLines(logPath));
    ASSERT_GE(got.size(), 7u);
    EXPECT_EQ(got[6].rfind(R"({"command":["loadfile",)", 0), 0u);
    EXPECT_EQ(count(PlayerEvent::PropertyChanged), 0);
}

// mpv answers but never shows the file: the playback fails with its text
// and mpv is stopped.
TEST_F(MpvProcess, AFileThatNeverShowsAFrameFailsAndMpvIsEnded) {
    scenario("no-restart");
    ASSERT_NO_FATAL_FAILURE(play("https://cdn.test/v/1080.m3u8"));
    // A property change means its replies to the start-up came in first.
    pumpUntil([] { return count(PlayerEvent::PropertyChanged) > 0; });
    Handle fake = openRunning();
    ASSERT_TRUE(fake);
    letPass(MpvSession::kFirstFrameWaitMs);
    pumpUntil([] { return count(PlayerEvent::OpenError) == 1; });
    EXPECT_EQ(playerState().errorText, std::string("播放失败：") + kFirstFrameTimeout);
    EXPECT_EQ(WaitForSingleObject(fake.get(), INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(count(PlayerEvent::PlaybackRestart), 0);
}

// mpv stops reading: commands from the UI return at once however many there
// are, and once a write has been stuck for the bounded time the session ends
// and mpv with it.
TEST_F(MpvProcess, AnMpvThatStopsReadingNeverBlocksTheUi) {
    scenario("stop-reading");
    longFile();
    ASSERT_NO_FATAL_FAILURE(play("https://cdn.test/v/long.mp4"));
    const int32_t g = generation();
    pumpUntil([] { return count(PlayerEvent::PlaybackRestart) == 1; });
    Handle fake = openRunning();
    ASSERT_TRUE(fake);
    // Far more than the pipe holds; each call only queues.
    const std::string big = mpvSetPropertyCommand("volume", std::string(4000, '5'));
    for (int i = 0; i < 64; ++i) sendMpvCommand(big, -1);
    waitForTheFake();
    sendMpvCommand(kMpvCyclePause, -1);
    sendMpvCommand(mpvSeekCommand(3), -1);
    letPass(MpvSession::kWriteStallMs);
    pumpUntil([] { return count(PlayerEvent::Exited) == 1; });
    EXPECT_EQ(gReports.back().generation, g);
    EXPECT_EQ(WaitForSingleObject(fake.get(), INFINITE), WAIT_OBJECT_0);
    // The instance is still the current one; it takes commands without harm.
    EXPECT_EQ(generation(), g);
    sendMpvCommand(kMpvCyclePause, -1);
}

// 20,000 property changes while the UI is busy are one post; the first
// frame and the end still come.
TEST_F(MpvProcess, AFloodOfPropertyChangesIsOnePost) {
    scenario("flood");
    gBusyUi = true;
    ASSERT_NO_FATAL_FAILURE(play("https://cdn.test/v/1080.m3u8"));
    pumpUntil([] {
        return count(PlayerEvent::PlaybackRestart) == 1 && count(PlayerEvent::EndOfFile) == 1;
    });
    EXPECT_EQ(count(PlayerEvent::PropertyChanged), 1);
    EXPECT_EQ(count(PlayerEvent::Started), 1);
    EXPECT_EQ(gReports.size(), 4u);
}

// A 1 MiB line is dropped (it would have been an open error); the session
// goes on with the next line.
TEST_F(MpvProcess, AnOverlongLineIsDroppedAndPlaybackGoesOn) {
    scenario("long-line");
    ASSERT_NO_FATAL_FAILURE(play("https://cdn.test/v/1080.m3u8"));
    pumpUntil([] { return count(PlayerEvent::PlaybackRestart) == 1; });
    EXPECT_EQ(count(PlayerEvent::OpenError), 0);
    EXPECT_TRUE(playerState().mpvActive);
}

TEST_F(MpvProcess, ARetiredInstanceReportsNothing) {
    longFile();
    ASSERT_NO_FATAL_FAILURE(play("https://cdn.test/v/a.mp4"));
    const int32_t first = generation();
    pumpUntil([] { return count(PlayerEvent::PlaybackRestart) == 1; });
    ASSERT_NO_FATAL_FAILURE(play("https://cdn.test/v/b.mp4"));
    const int32_t second = generation();
    EXPECT_EQ(second, first + 1);
    pumpUntil([&] {
        int n = 0;
        for (const Report& r : gReports)
            n += r.code == PlayerEvent::PlaybackRestart && r.generation == second;
        return n == 1;
    });
    // Events queued before the stop may still carry the old generation (the
    // handler drops them); nothing of it is posted after the stop returned.
    size_t after = gReports.size();
    stopMpv();
    pumpUntil([] {
        MSG m;
        return PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE) == FALSE;
    });
    for (size_t i = after; i < gReports.size(); ++i) EXPECT_NE(gReports[i].generation, first);
}

TEST_F(MpvProcess, MpvEndsWithTheProgramThatStartedIt) {
    longFile();
    std::string dir = instance().programDirectory();
    std::string pidFile = dir + "\\mpv-host.pid";
    DeleteFileW(winutil::toWide(pidFile).c_str());
    winutil::ChildStart start;
    start.application = winutil::toWide(dir + "\\qv_mpv_host.exe");
    start.commandLine =
        winutil::toWide(quoteArgument(dir + "\\qv_mpv_host.exe") + " " + quoteArgument(pidFile));
    DWORD code = 1;
    for (int tries = 1;; ++tries) {
        ResetEvent(started.get());
        winutil::Child host;
        ASSERT_EQ(winutil::startChild(start, host), 0u);
        ASSERT_EQ(WaitForSingleObject(host.process.get(), INFINITE), WAIT_OBJECT_0);
        GetExitCodeProcess(host.process.get(), &code);
        // 3: its mpv did not start; tried again, as play() does, only when
        // the system never started the fake.
        if (code != 3 || fakeStarted()) break;
        ASSERT_LT(tries, 3) << "the system never started the host's fake mpv";
    }
    ASSERT_EQ(code, 0u);
    std::ifstream in(winutil::toWide(pidFile).c_str());
    DWORD pid = 0;
    in >> pid;
    ASSERT_NE(pid, 0u);
    // The host never stopped its mpv; closing its job with it ended mpv.
    Handle fake(OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (fake) {
        EXPECT_EQ(WaitForSingleObject(fake.get(), INFINITE), WAIT_OBJECT_0);
    }
    std::vector<std::string> log = readLines(logPath);
    EXPECT_NE(std::find(log.begin(), log.end(), "connected"), log.end());
}

}  // namespace
}  // namespace qv::player
