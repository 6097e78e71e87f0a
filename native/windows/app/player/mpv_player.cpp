#include "native/windows/app/player/mpv_player.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

void stopMpv() {
    if (MpvBackend* b = mpvBackend()) b->stop();
    mpvProperties().reset();
}

void sendMpvCommand(std::string_view text, int32_t generation) {
    if (MpvBackend* b = mpvBackend()) b->send(text, generation);
}

void setMpvProperty(std::string_view name, std::string_view valueJson) {
    sendMpvCommand(mpvSetPropertyCommand(name, valueJson), -1);
}

void startPlayback(const std::string& url, double start, const std::string& title) {
    PlayerState& ps = playerState();
    AppState& app = AppState::instance();
    PlayerWindowOps& window = playerWindow();
    MpvProperties& props = mpvProperties();

    window.create();
    stopMpv();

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

    MpvBackend* backend = mpvBackend();
    std::string directory = backend ? backend->programDirectory() + "\\mpv" : std::string();
    std::string executable = directory + "\\mpv.exe";
    if (backend == nullptr || ps.videoWindow == nullptr || !backend->fileExists(executable)) {
        app.playerError = kPlayerMissing;
        ps.errorText = kPlayerMissing;
        ps.mpvActive = false;
        window.updateSpinner();
        window.requestOverlayRedraw();
        invalidateWindow(app.mainWindow);
        return;
    }

    int32_t g = backend->generation().load();
    MpvCommandLine cl;
    cl.executable = executable;
    cl.videoWindow = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(ps.videoWindow));
    cl.pipeName = mpvPipeName(backend->processId(), g);
    cl.hardwareDecode = app.settingEnabled("hardware_decode");
    cl.volume = ps.volume;
    cl.speed = ps.speed;
    cl.userAgent = userAgent();
    cl.start = start;

    props.paused.store(false);
    props.timePos.store(std::max(start, 0.0));

    app.playbackLoading = false;
    app.playing = true;
    ps.mpvActive = true;
    ps.loading = true;
    ps.seekPending = false;
    ps.ended = false;

    MpvLaunch launch;
    launch.generation = g;
    launch.pipeName = cl.pipeName;
    launch.commandLine = buildMpvCommandLine(cl);
    launch.directory = directory;
    launch.url = url;
    launch.window = ps.playerWindow;
    backend->start(std::move(launch));

    window.layout();
    window.updateSpinner();
    window.requestOverlayRedraw();
    window.repaintSidePanel();
}

void togglePause() {
    PlayerState& ps = playerState();
    if (!ps.mpvActive) return;
    ps.cancelSwitch();
    sendMpvCommand(kMpvCyclePause, -1);
    // mpv's own property change confirms it shortly after.
    MpvProperties& props = mpvProperties();
    props.paused.store(!props.paused.load());
    showControls();
    playerWindow().requestOverlayRedraw();
}

void seekTo(double seconds) {
    PlayerState& ps = playerState();
    if (!ps.mpvActive) return;
    ps.cancelSwitch();
    MpvProperties& props = mpvProperties();
    double target = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    double d = props.duration.load();
    if (!(d > 0)) d = AppState::instance().duration;
    if (d > 0) target = std::min(target, std::max(d - 1, 0.0));
    ps.seekPending = true;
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
    AppState::instance().setSetting("speed", makeJsonNumber(speed));
    playerWindow().requestOverlayRedraw();
}

void forwardOpenError(int32_t generation, const std::string& message) {
    handlePlayerEvent(AppState::instance(), PlayerEvent::OpenError, generation, message);
}

void deliverSegmentLogLine(int32_t generation, const std::string& text) {
    onSegmentLogLine(AppState::instance(), generation, text);
}

PlayerPostingSink::PlayerPostingSink(WindowHandle window, const std::atomic<int32_t>& generation,
                                     int32_t g, EventPoster poster)
    : window_(window), generation_(generation), g_(g), poster_(std::move(poster)) {}

void PlayerPostingSink::event(PlayerEvent code) {
    if (window_ == nullptr || generation_.load() != g_ || !poster_) return;
    poster_(window_, code, g_);
}

void PlayerPostingSink::openError(std::string message) {
    if (generation_.load() != g_) return;
    int32_t g = g_;
    postToUi([g, message = std::move(message)] { forwardOpenError(g, message); });
}

void PlayerPostingSink::logLine(std::string text) {
    if (generation_.load() != g_) return;
    int32_t g = g_;
    postToUi([g, text = std::move(text)] { deliverSegmentLogLine(g, text); });
}

}  // namespace qv::player
