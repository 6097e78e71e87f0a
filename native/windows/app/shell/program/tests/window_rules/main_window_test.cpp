// The main window's rules without a window: who counts as active, what each
// 500 ms tick does (with a hand-set clock), the wheel, power broadcasts, DIP
// lengths and what a repaint leaves for the player window.
#include "native/windows/app/shell/program/main_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "native/windows/app/player/player_state.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/tests/fakes/app_state_env.h"
#include "native/windows/app/shell/program/program_objects.h"

namespace qv {
namespace {

// The scripted core plus what the main window asks of it: the online-time
// reports it receives and the update status it answers.
class WindowCore : public shelltest::FakeCore {
  public:
    std::vector<int> onlineReports;

    void qv_online_active(int active) override { onlineReports.push_back(active); }
    int onlineTicks = 0;
    void qv_online_tick() override { ++onlineTicks; }
    // The update status is the fake core's reply "qv_update_status".
    void setUpdateStatus(const std::string& text) { replies["qv_update_status"] = text; }
    int updatePolls() { return static_cast<int>(callsOf("qv_update_status").size()); }
};

struct WindowEnv : shelltest::AppStateEnvWith<FreshProgram> {
    WindowCore windowCore;
    MainWindowState window;

    WindowEnv() { setCoreApi(&windowCore); }

    // The watch-time reports on the wire so far.
    int watchReports() {
        platform.runTasks();
        int n = 0;
        for (const auto& c : windowCore.callsOf("qv_request"))
            n += c.args[1] == "/watch-time/update";
        return n;
    }
};

TEST(ActiveState, RuleTable) {
    struct Case {
        const char* name;
        bool suspended, activated;
        SurfaceFacts facts;
        bool playbackOpen, playing;
        bool want;
    };
    const SurfaceFacts shown{};
    const SurfaceFacts mainMinimised{true, false, false, false};
    const SurfaceFacts bothMinimised{true, true, true, true};
    const SurfaceFacts playerUp{true, true, true, false};
    const SurfaceFacts playerHidden{true, true, false, false};
    const Case cases[] = {
        {"active app, window shown", false, true, shown, false, false, true},
        {"another app in front", false, false, shown, false, false, false},
        {"another app in front while an episode plays", false, false, shown, true, true, true},
        {"main minimised, no player", false, true, mainMinimised, false, false, false},
        {"main minimised, player shown", false, true, playerUp, false, false, true},
        {"main minimised, player hidden", false, true, playerHidden, false, false, false},
        {"both minimised, playing", false, true, bothMinimised, true, true, true},
        {"both minimised, paused", false, true, bothMinimised, true, false, false},
        {"playing flag without an open playback", false, false, shown, false, true, false},
        {"suspended beats everything", true, true, shown, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowState w;
        w.systemSuspended = c.suspended;
        w.appActivated = c.activated;
        EXPECT_EQ(onlineActive(w, c.facts, c.playbackOpen, c.playing), c.want);
    }
}

TEST(ActiveState, TheCoreHearsOnlyChangesAcrossActivationSuspendAndResume) {
    WindowEnv env;
    const SurfaceFacts shown{};
    updateOnlineActive(env.window, env.state, shown);  // starts inactive: nothing to say
    env.window.appActivated = true;
    updateOnlineActive(env.window, env.state, shown);
    updateOnlineActive(env.window, env.state, shown);
    applyPowerBroadcast(env.window, kPowerSuspend);
    updateOnlineActive(env.window, env.state, shown);
    applyPowerBroadcast(env.window, 10);  // a battery notice changes nothing
    updateOnlineActive(env.window, env.state, shown);
    applyPowerBroadcast(env.window, kPowerResumeAutomatic);
    updateOnlineActive(env.window, env.state, shown);
    applyPowerBroadcast(env.window, kPowerSuspend);
    applyPowerBroadcast(env.window, kPowerResumeSuspend);
    updateOnlineActive(env.window, env.state, shown);
    EXPECT_EQ(env.windowCore.onlineReports, (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(env.window.lastOnlineActive);
}

TEST(Timer, PlaybackDutiesOverOneMinuteWhetherPausedOrNot) {
    WindowEnv env;
    env.login();
    env.state.playbackOpen = true;
    env.state.playingVodId = 5;
    env.state.playing = false;  // paused
    player::MpvProperties& mpv = player::mpvProperties();
    std::vector<uint32_t> strips, syncs, reports;
    for (int i = 0; i < 120; ++i) {
        // mpv's position moves on every tick; the state follows it when synced.
        mpv.timePos = 10.0 * (i + 1);
        int before = env.watchReports();
        TickOutcome out = runTimerTick(env.state, env.window, 1000);
        if (out.repaintBottomStrip) strips.push_back(env.window.timerTick);
        if (env.state.position == mpv.timePos.load()) syncs.push_back(env.window.timerTick);
        if (env.watchReports() > before) reports.push_back(env.window.timerTick);
        EXPECT_FALSE(out.repaintAll);
    }
    EXPECT_EQ(syncs.size(), 60u) << "once a second";
    EXPECT_EQ(syncs.front(), 2u);
    EXPECT_EQ(reports, (std::vector<uint32_t>{30, 60, 90, 120})) << "every 15 s";
    ASSERT_EQ(strips.size(), 60u);
    EXPECT_EQ(strips.front(), 2u);

    env.state.playbackOpen = false;
    TickOutcome idle = runTimerTick(env.state, env.window, 1000);
    EXPECT_FALSE(idle.repaintBottomStrip);
}

// The reporter's 300 s come from this timer: every tick passes on, whatever
// else the tick does.
TEST(Timer, EveryTickGivesTheOnlineReporterItsTick) {
    WindowEnv env;
    for (int i = 0; i < 12; ++i) {
        env.state.playbackOpen = i >= 6;
        runTimerTick(env.state, env.window, 1000 + 500 * i);
    }
    EXPECT_EQ(env.windowCore.onlineTicks, 12);
    EXPECT_EQ(env.windowCore.onlineReports, std::vector<int>{}) << "activity goes only on change";
}

TEST(Timer, AWholeRepaintReplacesTheBottomStrip) {
    WindowEnv env;
    env.state.playbackOpen = true;
    env.window.timerTick = 1;  // the next tick is even
    env.state.toastText = "已保存";
    env.state.toastExpiry = 10;
    player::mpvProperties().timePos = 42;
    TickOutcome out = runTimerTick(env.state, env.window, 20);
    EXPECT_TRUE(out.repaintAll);
    EXPECT_FALSE(out.repaintBottomStrip);
    EXPECT_EQ(env.state.position, 42) << "the playback was still synced";
}

TEST(Timer, UpdateProgress) {
    struct Case {
        const char* name;
        const char* status;
        bool playbackOpen;
        bool wantClose;
        bool wantInstalling;
        bool wantPlayerClosed;
    };
    const Case cases[] = {
        {"downloading", R"({"stage":"download","received":10,"total":100})", false, false, true,
         false},
        {"ready", R"({"stage":"ready"})", false, true, true, false},
        {"ready while playing closes the player first", R"({"stage":"ready"})", true, true, true,
         true},
        {"error", R"({"stage":"error","error":"x"})", false, false, false, false},
        {"not JSON", "garbage", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowEnv env;
        env.state.updateInstalling = true;
        env.state.playbackOpen = c.playbackOpen;
        env.window.timerTick = 2;  // odd tick: no playback sync in the way
        env.windowCore.setUpdateStatus(c.status);
        TickOutcome out = runTimerTick(env.state, env.window, 1000);
        EXPECT_EQ(out.closeWindow, c.wantClose);
        EXPECT_TRUE(out.repaintAll) << "every polling tick repaints";
        EXPECT_EQ(env.state.updateInstalling, c.wantInstalling);
        EXPECT_EQ(env.state.playbackOpen, c.playbackOpen && !c.wantPlayerClosed);
        EXPECT_EQ(env.state.playGeneration, c.wantPlayerClosed ? 1 : 0)
            << "a reply of the closed playback is stale";
        EXPECT_EQ(env.windowCore.outstanding(), 0u) << "released with qv_free";
    }

    WindowEnv idle;
    TickOutcome out = runTimerTick(idle.state, idle.window, 1000);
    EXPECT_EQ(idle.windowCore.updatePolls(), 0) << "no polling without an update";
    EXPECT_FALSE(out.repaintAll);
}

TEST(Timer, AToastGoesAtTheFirstTickAfterItsExpiry) {
    WindowEnv env;
    env.state.showSuccessToast("已是最新版本");
    uint64_t expiry = env.state.toastExpiry;
    EXPECT_FALSE(runTimerTick(env.state, env.window, expiry).repaintAll);
    EXPECT_EQ(env.state.toastText, "已是最新版本") << "still shown at its expiry time";
    TickOutcome out = runTimerTick(env.state, env.window, expiry + 500);
    EXPECT_TRUE(out.repaintAll);
    EXPECT_TRUE(env.state.toastText.empty());
}

TEST(Timer, EmailCooldownsArePurgedEverySecond) {
    WindowEnv env;
    env.state.modal = ModalKind::Login;
    env.state.loginMode = LoginMode::Register;
    env.state.emailCooldowns[{LoginMode::Register, "a@x.cn"}] = 1000;
    env.state.emailCooldowns[{LoginMode::Reset, "b@x.cn"}] = 1500;
    env.state.emailCooldowns[{LoginMode::Register, "c@x.cn"}] = 9000;

    TickOutcome odd = runTimerTick(env.state, env.window, 1500);  // tick 1
    EXPECT_EQ(env.state.emailCooldowns.size(), 3u);
    EXPECT_FALSE(odd.repaintAll);
    TickOutcome even = runTimerTick(env.state, env.window, 1500);  // tick 2
    EXPECT_EQ(env.state.emailCooldowns.size(), 1u) << "deadlines not later than now go";
    EXPECT_EQ(env.state.emailCooldowns.count({LoginMode::Register, "c@x.cn"}), 1u);
    EXPECT_TRUE(even.repaintAll) << "the register form counts down";

    env.state.loginMode = LoginMode::Login;
    env.window.timerTick = 2;
    EXPECT_FALSE(runTimerTick(env.state, env.window, 1500).repaintAll) << "odd tick";
    EXPECT_FALSE(runTimerTick(env.state, env.window, 1500).repaintAll)
        << "the login form shows no countdown";
}

TEST(Timer, CarouselAdvancesEverySixSecondsOnlyWhereItShows) {
    struct Case {
        const char* name;
        PageKind page;
        ModalKind modal;
        int32_t count, offset, step;
        int32_t want;
    };
    const Case cases[] = {
        {"home, next view", PageKind::Home, ModalKind::None, 3, 0, 1, 1},
        {"home, last view wraps", PageKind::Home, ModalKind::None, 3, 2, 1, 0},
        {"channel, two per view", PageKind::Channel, ModalKind::None, 3, 2, 2, 4},
        {"two per view, last view wraps", PageKind::Channel, ModalKind::None, 3, 4, 2, 0},
        {"a single view stays", PageKind::Home, ModalKind::None, 1, 0, 1, 0},
        {"not under a dialog", PageKind::Home, ModalKind::Login, 3, 0, 1, 0},
        {"not on the filter page", PageKind::Filter, ModalKind::None, 3, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowEnv env;
        env.state.route.page = c.page;
        env.state.modal = c.modal;
        env.state.page.carouselCount = c.count;
        env.state.page.carouselOffset = c.offset;
        env.state.page.carouselStep = c.step;
        // The next view is made ready in the 1.5 s before it turns.
        std::vector<uint32_t> ahead;
        for (int i = 0; i < 11; ++i) {
            if (runTimerTick(env.state, env.window, 0).prepareCarousel) {
                ahead.push_back(env.window.timerTick);
            }
        }
        EXPECT_EQ(env.state.page.carouselOffset, c.offset) << "ticks 1 to 11 leave it";
        const bool turns = c.want != c.offset;
        const std::vector<uint32_t> want =
            turns ? std::vector<uint32_t>{9, 10, 11} : std::vector<uint32_t>{};
        EXPECT_EQ(ahead, want);
        TickOutcome out = runTimerTick(env.state, env.window, 0);
        EXPECT_EQ(env.state.page.carouselOffset, c.want);
        EXPECT_EQ(out.repaintAll, turns);
        EXPECT_FALSE(out.prepareCarousel);
    }
}

TEST(Timer, CarouselOffsetGuardsAStepOfZero) {
    EXPECT_EQ(nextCarouselOffset(4, 3, 0), 0);
    EXPECT_EQ(nextCarouselOffset(4, 1, 0), 2);
    EXPECT_EQ(nextCarouselOffset(0, 5, 1), 0);
}

TEST(Wheel, StopsAtTheEndOfTheLastPaintedPage) {
    WindowEnv env;
    env.window.paintedKey = "0::0";
    env.window.paintedMaxScroll = 300;
    applyWheel(env.state, env.window, -240);
    applyWheel(env.state, env.window, -240);
    EXPECT_EQ(env.state.scrollOffsets["0::0"], 300) << "no frame past the end";
    applyWheel(env.state, env.window, 120);
    EXPECT_EQ(env.state.scrollOffsets["0::0"], 180);

    // Another route than the one painted: its end is not known yet.
    env.state.route = Route{PageKind::Detail, "", 42};
    applyWheel(env.state, env.window, -480);
    EXPECT_EQ(env.state.scrollOffsets["4::42"], 480);

    // An offset already beyond the end (the page got shorter) only moves up.
    env.window.paintedKey = "4::42";
    env.window.paintedMaxScroll = 100;
    applyWheel(env.state, env.window, -120);
    EXPECT_EQ(env.state.scrollOffsets["4::42"], 480);
    applyWheel(env.state, env.window, 120);
    EXPECT_EQ(env.state.scrollOffsets["4::42"], 360);
}

TEST(Wheel, ScrollsTheRouteItsOwnWayAndNeverAboveTheTop) {
    WindowEnv env;
    EXPECT_TRUE(applyWheel(env.state, env.window, 120));
    EXPECT_EQ(env.state.scrollOffsets["0::0"], 0) << "at the top a wheel up stays at 0";
    EXPECT_TRUE(applyWheel(env.state, env.window, -240));
    EXPECT_TRUE(applyWheel(env.state, env.window, -120));
    EXPECT_EQ(env.state.scrollOffsets["0::0"], 360);

    env.state.route = Route{PageKind::Detail, "", 42};
    applyWheel(env.state, env.window, -120);
    EXPECT_EQ(env.state.scrollOffsets["4::42"], 120);
    EXPECT_EQ(env.state.scrollOffsets["0::0"], 360) << "each route keeps its own";

    env.state.modal = ModalKind::Confirm;
    EXPECT_FALSE(applyWheel(env.state, env.window, -120));
    env.state.modal = ModalKind::None;
    env.window.sliderDrag.dragging = true;
    EXPECT_FALSE(applyWheel(env.state, env.window, -120));
    EXPECT_EQ(env.state.scrollOffsets["4::42"], 120);
}

TEST(SliderValue, StepsOfFiveFromTwentyToAHundred) {
    canvas::Rect slider{100, 0, 216, 20};  // inset 8: 200 px of travel
    struct Case {
        float x;
        int32_t want;
    };
    const Case cases[] = {{0, 20},   {108, 20},  {114, 20}, {115, 25},
                          {208, 60}, {308, 100}, {900, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(sliderValueAt(slider, 8, c.x), c.want);
    }
}

TEST(DipLengths, FollowTheDpiWithMulDivRounding) {
    struct Case {
        int32_t length;
        uint32_t dpi;
        int32_t want;
    };
    const Case cases[] = {
        {1280, 96, 1280}, {800, 96, 800},  {1280, 192, 2560}, {800, 192, 1600},
        {960, 144, 1440}, {600, 120, 750}, {1, 144, 2},       {3, 144, 5},
        {-1, 144, -2},    {56, 0, 56},     {56, 120, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " at " + std::to_string(c.dpi));
        EXPECT_EQ(dipToPixels(c.length, c.dpi), c.want);
    }
    EXPECT_EQ(scaleForDpi(144), 1.5f);
    EXPECT_EQ(scaleForDpi(0), 1.0f);
}

TEST(DipLengths, BottomStripOfTheMiniPlayer) {
    EXPECT_EQ(bottomStrip(1280, 800, 96), (PixelBox{0, 744, 1280, 800}));
    EXPECT_EQ(bottomStrip(1920, 1200, 144), (PixelBox{0, 1116, 1920, 1200}));
    EXPECT_EQ(bottomStrip(300, 40, 96), (PixelBox{0, 0, 300, 40})) << "never above the top";
}

TEST(UnderThePlayer, ThePartThePlayerHides) {
    struct Case {
        const char* name;
        PixelBox client, player;  // screen pixels
        PixelBox want;            // client pixels
    } cases[] = {
        // The main window's client at (4, 23), 1272 x 773; the player centred on a 1600 x 1000
        // screen.
        {"all but the top and left edges",
         {4, 23, 1276, 796},
         {64, 60, 1536, 940},
         {60, 37, 1272, 773}},
        {"all of it", {4, 23, 1276, 796}, {0, 0, 1600, 1000}, {0, 0, 1272, 773}},
        {"beside it", {4, 23, 1276, 796}, {1300, 0, 1600, 1000}, {}},
        {"no player", {4, 23, 1276, 796}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(coveredPart(c.client, c.player), c.want);
    }
}

TEST(UnderThePlayer, RepaintsLeaveWhatThePlayerHides) {
    const PixelBox cover{60, 37, 1272, 773};
    const PixelBox whole{0, 0, 1272, 773};
    struct Step {
        const char* name;
        PixelBox box, cover;
        bool coming;  // a new playback's window is about to come up
        PixelBox held, noted;
    } steps[] = {
        {"a whole repaint draws only the edges in view", whole, cover, false, cover, cover},
        {"the mini bar's strip is held but for its corner",
         {0, 717, 1272, 773},
         cover,
         false,
         {60, 717, 1272, 773},
         cover},
        {"a box in view is drawn", {0, 0, 50, 50}, cover, false, {}, cover},
        {"while the player comes up nothing is drawn",
         {0, 0, 50, 50},
         {},
         true,
         {0, 0, 50, 50},
         whole},
        {"a whole repaint in view forgets what was held", whole, {}, false, {}, {}},
    };
    MainWindowState window;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(holdUnderPlayer(window, s.box, s.cover, s.coming), s.held);
        EXPECT_EQ(window.deferredUnderPlayer, s.noted);
    }
}

TEST(UnderThePlayer, WhatWasHeldIsRepaintedOnceItShows) {
    const PixelBox held{60, 37, 1272, 773};
    struct Case {
        const char* name;
        PixelBox cover;  // what the player hides after it moved
        std::optional<PixelBox> repaint;
    } cases[] = {
        {"still hidden", held, std::nullopt},
        {"a larger player still hides it", {0, 0, 1272, 773}, std::nullopt},
        {"moved aside a little", {100, 37, 1272, 773}, held},
        {"hidden, minimised or below", {}, held},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowState window;
        window.deferredUnderPlayer = held;
        EXPECT_EQ(deferredToRepaint(window, c.cover), c.repaint);
        EXPECT_EQ(window.deferredUnderPlayer.empty(), c.repaint.has_value());
    }
    MainWindowState nothingHeld;
    EXPECT_EQ(deferredToRepaint(nothingHeld, {}), std::nullopt);
}

TEST(StartUp, StoredSettingsThatAreNoObjectGiveEveryDefault) {
    struct Case {
        const char* name;
        const char* settings;
        bool isObject;
        int32_t wantOpacity;
        std::string wantQuality;
    };
    const Case cases[] = {
        {"stored record", R"({"danmaku_opacity":55,"default_quality":"720"})", true, 55, "720"},
        {"an array", "[1,2]", true, 80, "1080"},
        {"a number", "5", true, 80, "1080"},
        {"nothing", "", true, 80, "1080"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowEnv env;
        env.windowCore.replies["qv_settings"] = c.settings;
        env.windowCore.replies["qv_auth"] = R"({"token":"tok","user_id":5})";
        loadStoredDocuments(env.state);
        EXPECT_EQ(env.state.settings.isObject(), c.isObject);
        EXPECT_EQ(env.state.page.draftDanmakuOpacity, c.wantOpacity);
        EXPECT_EQ(env.state.page.draftDefaultQuality, c.wantQuality);
        EXPECT_TRUE(env.state.isLoggedIn());
        EXPECT_EQ(env.windowCore.outstanding(), 0u) << "both texts released";
    }
    WindowEnv broken;
    broken.windowCore.replies["qv_auth"] = "{oops";
    loadStoredDocuments(broken.state);
    EXPECT_FALSE(broken.state.isLoggedIn()) << "unusable auth reads as logged out";
}

}  // namespace
}  // namespace qv
