// One test's world for the playback controller: the application state on the
// fake platform, a core that answers qv_request by "METHOD /path" and records
// the CDN watch's calls, a fake mpv backend, and the player window's calls
// recorded as lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/playback.h"
#include "native/windows/app/player/playback_controller.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/tests/fakes/fake_player_window.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/app_seams.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/tests/fakes/app_state_env.h"
#include "native/windows/app/shell/model/tests/fakes/fake_core.h"
#include "native/windows/app/shell/model/tests/fakes/fake_platform.h"

namespace qv::playbacktest {

struct FakeBackend : player::MpvBackend {
    std::atomic<int32_t> gen{0};
    std::vector<player::MpvLaunch> starts;
    std::vector<std::string> sent;
    std::vector<std::pair<int32_t, std::string>> loads;  // (generation, address)

    const std::atomic<int32_t>& generation() const override { return gen; }
    void stop() override { gen += 1; }
    void start(player::MpvLaunch launch) override { starts.push_back(std::move(launch)); }
    void load(int32_t generation, std::string url) override {
        if (generation == gen) loads.emplace_back(generation, std::move(url));
    }
    void send(std::string_view text, int32_t) override { sent.emplace_back(text); }
    std::string programDirectory() override { return R"(C:\Q)"; }
    bool fileExists(const std::string&) override { return true; }
    uint32_t processId() override { return 9; }
};

// The CDN watch as scripted by a test; texts it returns are tracked here.
struct ScriptCore : shelltest::FakeCore {
    std::map<std::string, std::string> routes;  // "GET /play/11" -> envelope
    std::vector<std::string> cdn;               // "load k url fmt q", "loaded 1", ...
    std::string reasonText;                     // qv_cdn_reason's text
    int reasonSwitchable = 0;
    std::optional<std::string> failureKey;  // qv_cdn_failure's text; none: null
    int segmentAnswer = 0;

    ScriptCore() {
        script = [this](const shelltest::CoreCall& call) -> std::optional<std::string> {
            if (call.function != "qv_request") return std::nullopt;
            auto it = routes.find(call.args[0] + " " + call.args[1]);
            if (it == routes.end()) return R"({"code":404,"message":"没有这个接口"})";
            return it->second;
        };
    }
    char* own(const std::string& text) {
        char* p = static_cast<char*>(std::malloc(text.size() + 1));
        std::memcpy(p, text.c_str(), text.size() + 1);
        mine_.insert(p);
        return p;
    }
    void qv_cdn_load(const char* key, const char* url, const char* format, int quality) override {
        cdn.push_back(std::string("load ") + key + " " + url + " " + format + " " +
                      std::to_string(quality));
    }
    int qv_cdn_segment(const char* line) override {
        cdn.push_back(std::string("segment ") + line);
        return segmentAnswer;
    }
    char* qv_cdn_failure(const char* reason) override {
        cdn.push_back(std::string("failure ") + reason);
        return failureKey ? own(*failureKey) : nullptr;
    }
    char* qv_cdn_reason(const char* message, int* switchable) override {
        cdn.push_back(std::string("reason ") + message);
        if (switchable != nullptr) *switchable = reasonSwitchable;
        return own(reasonText.empty() ? std::string(message) : reasonText);
    }
    void qv_cdn_loaded(int ok) override { cdn.push_back("loaded " + std::to_string(ok)); }
    void qv_free(void* p) override {
        if (mine_.erase(p) != 0) {
            std::free(p);
            return;
        }
        FakeCore::qv_free(p);
    }
    size_t unreleased() const { return mine_.size(); }

  private:
    std::set<void*> mine_;
};

inline std::string ok(const std::string& data) {
    return R"({"code":200,"message":"ok","data":)" + data + "}";
}

// A title with two lines: three episodes (numbers 1, 2 and none) and one.
inline constexpr const char* kVod = R"({"id":5,"title":"星河","cover":"c.jpg","play_urls":[
  {"line":1,"line_name":"A","episodes":[{"pid":11,"name":"01","num":1},
    {"pid":12,"name":" 番外 ","num":2},{"pid":13,"name":"","num":0}]},
  {"line":2,"episodes":[{"pid":21,"name":"正片","num":1}]}]})";

inline constexpr const char* kAddresses =
    R"({"current_quality":1,"quality_urls":[)"
    R"({"url":"https://cdn.test/480.m3u8","bitrate":480,"title":"标清","mtype":"hls"},)"
    R"({"url":"https://cdn.test/1080.m3u8","bitrate":1080,"title":"高清","mtype":"hls"}]})";

// Records the pages the player asks for in the window's call record.
// The main window's pages as the player reaches them: a navigation is
// recorded, nothing else of the controller happens.
struct RecordingNavigator final : Navigator {
    std::vector<std::string>& lines;
    explicit RecordingNavigator(std::vector<std::string>& l) : lines(l) {}
    void navigate(AppState&, const Route& route) override {
        lines.push_back(route == Route{PageKind::Vip, "", 0} ? "vip centre"
                                                             : "page " + route.key());
    }
    void goBack(AppState&) override {}
    void goForward(AppState&) override {}
    void restoreRoute(AppState&, const Route&) override {}
    void loadPage(AppState&) override {}
    void reloadForAccount(AppState&) override {}
    void startBootstrap(AppState&, bool) override {}
    void submitLoginForm(AppState&) override {}
    void sendEmailCode(AppState&) override {}
};

struct PlaybackTest : ::testing::Test {
    // First: everything below lives in it. Optional so that restart() can
    // make a new one in the same place.
    std::optional<player::FreshPlayer> world{std::in_place};
    shelltest::FakeShellPlatform platform;
    ScriptCore core;
    FakeBackend backend;
    shelltest::MapFieldTexts fieldTexts;
    WindowHandle mainWindow = reinterpret_cast<WindowHandle>(0x100);
    AppState& app = AppState::instance();
    playertest::FakePlayerWindow playerWindow;
    std::vector<std::string>& window = playerWindow.window;  // in call order
    bool& windowShown = playerWindow.shown;
    RecordingNavigator navigator{window};

    void SetUp() override {
        setShellPlatform(&platform);
        setCoreApi(&core);
        setFieldTexts(&fieldTexts);
        player::setMpvBackend(&backend);
        uiWindow() = mainWindow;
        uiAlive() = true;
        platform.setNow(1000000);
        app.mainWindow = mainWindow;
        app.settings = makeJsonObject();
        player::PlayerState& ps = player::playerState();
        ps.playerWindow = reinterpret_cast<WindowHandle>(0x200);
        ps.videoWindow = reinterpret_cast<WindowHandle>(0x300);
        player::setPlayerWindow(&playerWindow);
        setNavigator(&navigator);
        setPlayback(&player::playerPlayback());
    }

    // A fresh world inside one test (for table rows).
    void restart() {
        world.reset();
        world.emplace();
        // Made where the last one was: app names the new world's state.
        ASSERT_EQ(&app, &AppState::instance());
        SetUp();
        settle();
        window.clear();
        windowShown = true;
        backend.starts.clear();
        backend.loads.clear();
        core.routes.clear();
        core.cdn.clear();
        core.reasonText.clear();
        core.reasonSwitchable = 0;
        core.failureKey.reset();
        core.segmentAnswer = 0;
        forget();
    }
    void settle() {
        while (platform.runTasks() + platform.runUiQueue() > 0) {
        }
    }
    void login(bool vip = false) {
        app.auth = parseJson(std::string(R"({"token":"t","user_id":7,"is_vip":)") +
                             (vip ? "true" : "false") + "}");
    }
    // qv_request calls since the last forget(): "GET /play/11 ?{...} {...}".
    std::vector<std::string> requests() {
        platform.runTasks();  // the workers reach the core; their replies wait
        std::vector<std::string> out;
        auto calls = core.callsOf("qv_request");
        for (size_t i = forgotten_; i < calls.size(); ++i) {
            const auto& a = calls[i].args;
            std::string line = a[0] + " " + a[1];
            if (!a[2].empty()) line += " ?" + a[2];
            if (!a[3].empty()) line += " " + a[3];
            out.push_back(line);
        }
        return out;
    }
    std::vector<std::string> requestsTo(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& r : requests()) {
            if (r.rfind(prefix, 0) == 0) out.push_back(r);
        }
        return out;
    }
    void forget() { forgotten_ = core.callsOf("qv_request").size(); }

    // Plays episode index of line 0 of kVod with the addresses reply and
    // settles; resume off so mpv starts at once.
    void playing(int32_t index = 0, const std::string& addresses = kAddresses) {
        setJsonMember(app.settings, "resume_playback", makeJsonBool(false));
        core.routes["GET /play/" + std::to_string(11 + index)] = ok(addresses);
        app.playVod(parseJson(kVod), 0, index, "", -1);
        settle();
    }
    int32_t gen() const { return backend.gen.load(); }
    // The address the last mpv was given: at its start, or later when it
    // was started ahead of it.
    std::string lastUrl() const {
        if (backend.starts.empty()) return "";
        const player::MpvLaunch& last = backend.starts.back();
        if (last.addressLater) {
            return !backend.loads.empty() && backend.loads.back().first == last.generation
                       ? backend.loads.back().second
                       : "";
        }
        return last.url;
    }

  private:
    size_t forgotten_ = 0;
};

}  // namespace qv::playbacktest
