#include "native/windows/app/player/mpv_player.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "native/windows/app/player/danmaku/danmaku_play.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/playback_controller.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/request_layer.h"
#include "native/windows/app/shell/base/workers.h"

namespace qv::player {

MpvBackend* mpvBackend() { return playerObjects().mpvBackend; }
void setMpvBackend(MpvBackend* backend) { playerObjects().mpvBackend = backend; }

std::string userAgent() {
    std::optional<std::string>& text = playerObjects().userAgent;
    if (!text) text = takeCoreString(coreApi().qv_user_agent());
    return *text;
}

namespace {
// No prestarted mpv is waiting for an address any more.
void forgetPrestart() {
    PlayerState& ps = playerState();
    ps.prestartGeneration = -1;
    ps.prestartCommandLine.clear();
}
}  // namespace

void stopMpv() {
    if (MpvBackend* b = mpvBackend()) b->stop();
    mpvProperties().reset();
    forgetPrestart();
}

void sendMpvCommand(std::string_view text, int32_t generation) {
    if (MpvBackend* b = mpvBackend()) b->send(text, generation);
}

void setMpvProperty(std::string_view name, std::string_view valueJson) {
    sendMpvCommand(mpvSetPropertyCommand(name, valueJson), -1);
}

namespace {

// A start that ends before mpv runs: the text is the player's and the
// application's error.
void failBeforeStart(const char* text) {
    AppState& app = AppState::instance();
    PlayerState& ps = playerState();
    app.playerError = text;
    ps.errorText = text;
    ps.mpvActive = false;
    playerWindow().updateSpinner();
    playerWindow().requestOverlayRedraw();
    invalidateWindow(app.mainWindow);
}

// mpv's folder and executable, or nothing when it cannot start here.
bool mpvExecutable(MpvBackend* backend, std::string& directory, std::string& executable) {
    if (backend == nullptr || playerState().videoWindow == nullptr) return false;
    directory = backend->programDirectory() + "\\mpv";
    executable = directory + "\\mpv.exe";
    return backend->fileExists(executable);
}

// The launch of instance g in the video window, from start seconds.
MpvLaunch mpvLaunchFor(MpvBackend& backend, int32_t g, const std::string& directory,
                       const std::string& executable, double start) {
    PlayerState& ps = playerState();
    MpvCommandLine cl;
    cl.executable = executable;
    cl.videoWindow = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(ps.videoWindow));
    cl.pipeName = mpvPipeName(backend.processId(), g);
    cl.hardwareDecode = AppState::instance().settingEnabled("hardware_decode");
    cl.volume = ps.volume;
    cl.speed = ps.speed;
    cl.userAgent = userAgent();
    cl.start = start;
    MpvLaunch out;
    out.generation = g;
    out.pipeName = cl.pipeName;
    out.commandLine = buildMpvCommandLine(cl);
    out.directory = directory;
    out.window = ps.playerWindow;
    return out;
}

// Whether the running instance is a prestarted one still waiting for its
// address.
bool prestartWaiting(MpvBackend* backend) {
    const PlayerState& ps = playerState();
    return backend != nullptr && ps.prestartGeneration >= 0 &&
           ps.prestartGeneration == backend->generation().load();
}

}  // namespace

void prestartMpv(double startArg) {
    const double start = usableMediaSeconds(startArg) ? startArg : 0.0;
    MpvBackend* backend = mpvBackend();
    std::string directory, executable;
    PlayerState& ps = playerState();
    if (prestartWaiting(backend) && mpvExecutable(backend, directory, executable) &&
        mpvLaunchFor(*backend, backend->generation().load(), directory, executable, start)
                .commandLine == ps.prestartCommandLine) {
        return;  // the one already waiting serves
    }
    stopMpv();
    if (!mpvExecutable(backend, directory, executable)) return;
    const int32_t g = backend->generation().load();
    MpvLaunch launch = mpvLaunchFor(*backend, g, directory, executable, start);
    launch.addressLater = true;
    ps.prestartGeneration = g;
    ps.prestartCommandLine = launch.commandLine;
    backend->start(std::move(launch));
}

void startPlayback(const std::string& url, double startArg, const std::string& title) {
    // A position from a reply or a peer that is no usable number starts at 0.
    const double start = usableMediaSeconds(startArg) ? startArg : 0.0;
    PlayerState& ps = playerState();
    AppState& app = AppState::instance();
    PlayerWindowOps& window = playerWindow();
    MpvProperties& props = mpvProperties();

    window.create();
    resetDanmakuRenderer();
    // A prestarted mpv is kept while it may still be the one this start
    // needs; any other instance goes now.
    MpvBackend* backend = mpvBackend();
    bool prestarted = prestartWaiting(backend);
    if (!prestarted) stopMpv();
    auto failBefore = [&](const char* text) {
        if (prestarted) stopMpv();
        failBeforeStart(text);
    };

    if (app.playGeneration != ps.danmaku.generation) {
        ps.danmaku.generation = app.playGeneration;
        ps.danmakuRenderFailed = false;
        ps.danmakuListRequested = false;
        dm::clearDanmaku(ps.danmaku);
    }

    app.playerError.clear();
    ps.errorText.clear();
    app.playing = false;
    ps.fetchingAddress = false;
    ps.cancelSwitch();
    ps.switched = false;
    ps.restartPosition = start;
    ps.abandonedNode.clear();
    ps.lastPlayableQualities = JsonValue();

    // mpv would open local files and other protocols too.
    if (!isPlayableAddress(url)) {
        failBefore(kAddressInvalid);
        return;
    }

    // The CDN watch judges the address against the chosen quality's entry.
    JsonValue entry;
    if (app.playSources.isArray() && app.sourceIndex >= 0 &&
        static_cast<size_t>(app.sourceIndex) < app.playSources.asArray().size()) {
        entry = app.playSources.at(app.sourceIndex);
    }
    std::string key = std::to_string(app.playGeneration) + ":" + std::to_string(app.playingVodId) +
                      ":" + std::to_string(app.lineIndex) + ":" + std::to_string(app.episodeIndex);
    coreApi().qv_cdn_load(key.c_str(), url.c_str(), entry.member("mtype").asString().c_str(),
                          entry.member("bitrate").asInt());

    if (ps.playerWindow != nullptr) window.setTitle(title.empty() ? app.playerTitle : title);

    std::string directory, executable;
    if (!mpvExecutable(backend, directory, executable)) {
        failBefore(kPlayerMissing);
        return;
    }
    MpvLaunch launch =
        mpvLaunchFor(*backend, backend->generation().load(), directory, executable, start);
    if (prestarted && launch.commandLine != ps.prestartCommandLine) {
        // Started for another position or setting: a new one in its place.
        stopMpv();
        prestarted = false;
        launch = mpvLaunchFor(*backend, backend->generation().load(), directory, executable, start);
    }

    props.paused.store(false);
    props.timePos.store(std::max(start, 0.0));

    app.playbackLoading = false;
    app.playing = true;
    ps.mpvActive = true;
    ps.loading = true;
    ps.seekPending = false;
    ps.ended = false;

    if (prestarted) {
        forgetPrestart();
        backend->load(launch.generation, url);
    } else {
        launch.url = url;
        backend->start(std::move(launch));
    }

    window.layout();
    window.updateSpinner();
    window.requestOverlayRedraw();
    window.repaintSidePanel();
}

void togglePause() {
    PlayerState& ps = playerState();
    if (!ps.mpvActive) return;
    ps.cancelSwitch();
    // Flipped before the command goes out: mpv's property change may come
    // back before this thread runs on, and it must have the last word.
    MpvProperties& props = mpvProperties();
    props.paused.store(!props.paused.load());
    sendMpvCommand(kMpvCyclePause, -1);
    renderDanmakuFrame();
    showControls();
    playerWindow().requestOverlayRedraw();
}

void seekTo(double seconds) {
    PlayerState& ps = playerState();
    if (!ps.mpvActive || std::isnan(seconds)) return;
    double target = std::max(seconds, 0.0);
    const double d = currentDuration(AppState::instance());
    if (usableMediaSeconds(d) && d > 0) target = std::min(target, std::max(d - 1, 0.0));
    // An endless target with no known end is nowhere to go.
    if (!usableMediaSeconds(target)) return;
    ps.cancelSwitch();
    MpvProperties& props = mpvProperties();
    ps.seekPending = true;
    resetDanmakuRenderer();
    ps.seekTick = tickCount();
    sendMpvCommand(mpvSeekCommand(target), -1);
    props.timePos.store(target);
    showControls();
    playerWindow().requestOverlayRedraw();
}

void setVolume(int32_t value, bool save) {
    PlayerState& ps = playerState();
    ps.volume = std::clamp(value, 0, 100);
    setMpvProperty("volume", std::to_string(ps.volume));
    if (save && ps.volume > 0) {
        AppState::instance().setSetting("volume", makeJsonNumber(ps.volume));
    }
    showControls();
    playerWindow().requestOverlayRedraw();
}

void setPlaybackSpeed(double speed) {
    PlayerState& ps = playerState();
    ps.speed = speed;
    setMpvProperty("speed", formatMpvSpeed(speed));
    renderDanmakuFrame();
    AppState::instance().setSetting("speed", makeJsonNumber(speed));
    playerWindow().requestOverlayRedraw();
}

void forwardOpenError(int32_t generation, const std::string& message) {
    handlePlayerEvent(AppState::instance(), PlayerEvent::OpenError, generation, message);
}

void deliverSegmentLogLine(int32_t generation, const std::string& text) {
    onSegmentLogLine(AppState::instance(), generation, text);
}

// The texts of one closure, in arrival order. Closed once the UI took them
// or their closure ended without running; later texts then need a closure
// of their own.
struct PlayerPostingSink::Texts {
    std::mutex mu;
    std::vector<std::pair<bool, std::string>> items;  // (open error, text)
    bool closed = false;

    // False when closed or full.
    bool add(bool openError, std::string& text) {
        std::lock_guard lock(mu);
        if (closed || items.size() >= kMaxTextsPerPost) return false;
        items.emplace_back(openError, std::move(text));
        return true;
    }
    std::vector<std::pair<bool, std::string>> take() {
        std::lock_guard lock(mu);
        closed = true;
        return std::move(items);
    }
};

namespace {

// Rides in the closure: however the closure ends, its texts stop taking more.
struct TextsCloser {
    explicit TextsCloser(std::shared_ptr<PlayerPostingSink::Texts> t) : texts(std::move(t)) {}
    ~TextsCloser() { texts->take(); }
    TextsCloser(const TextsCloser&) = delete;
    TextsCloser& operator=(const TextsCloser&) = delete;
    std::shared_ptr<PlayerPostingSink::Texts> texts;
};

}  // namespace

PlayerPostingSink::PlayerPostingSink(WindowHandle window, const std::atomic<int32_t>& generation,
                                     int32_t g, EventPoster poster)
    : window_(window), generation_(generation), g_(g), poster_(std::move(poster)) {}

bool PlayerPostingSink::event(PlayerEvent code) {
    if (window_ == nullptr || generation_.load() != g_ || !poster_) return false;
    if (!poster_(window_, code, g_)) return false;
    // Texts after this event go in a closure posted after it.
    open_.reset();
    return true;
}

void PlayerPostingSink::openError(std::string message) { text(true, std::move(message)); }

void PlayerPostingSink::logLine(std::string text) { this->text(false, std::move(text)); }

void PlayerPostingSink::text(bool openError, std::string text) {
    if (generation_.load() != g_) return;
    if (open_ && open_->add(openError, text)) return;
    open_ = std::make_shared<Texts>();
    open_->add(openError, text);
    const int32_t g = g_;
    auto closer = std::make_shared<TextsCloser>(open_);
    postToUi([g, closer] {
        for (auto& [isError, t] : closer->texts->take()) {
            if (isError) {
                forwardOpenError(g, t);
            } else {
                deliverSegmentLogLine(g, t);
            }
        }
    });
}

}  // namespace qv::player
