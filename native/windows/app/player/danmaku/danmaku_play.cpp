// Sections: devices | list | sending | switch and settings | frames
#include "native/windows/app/player/danmaku/danmaku_play.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "internal/codec/text.h"
#include "native/windows/app/danmaku/danmaku_list.h"
#include "native/windows/app/player/danmaku/danmaku_input.h"
#include "native/windows/app/player/playback.h"
#include "native/windows/app/player/playback_controller.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::player {

// ---- devices ------------------------------------------------------------------------

dm::DanmakuDeviceFactory* danmakuDevices() { return playerObjects().danmakuDevices; }

// Keeps the bare pointer without taking ownership, so the factory must outlive its use here.
// renderDanmakuFrame reads it afresh on each step: a new factory counts from the next step, and
// null makes that step reset the renderer.
void setDanmakuDevices(dm::DanmakuDeviceFactory* factory) {
    playerObjects().danmakuDevices = factory;
}

// An empty function is a valid argument and switches the observer off, since renderDanmakuFrame
// tests it before calling.
void setDanmakuStepObserver(std::function<void()> observer) {
    playerObjects().danmakuStepObserver = std::move(observer);
}

// ---- list ---------------------------------------------------------------------------

namespace {

// Numbers below 1 ask for episode 1: 0 gives 1, 7 gives 7. The fetch and the send share this, so a
// comment goes to the same episode the list came from.
int32_t episodeToAskFor(const AppState& app) {
    return app.episodeNumber > 0 ? app.episodeNumber : 1;
}

// Worker thread.
void loadDanmakuItems(int32_t videoId, int32_t episode, int32_t generation) {
    // Works from its arguments alone; player state stays with the UI thread.
    const JsonValue reply = parseJson(takeCoreString(coreApi().qv_danmaku_list(videoId, episode)));
    std::vector<dm::DanmakuItem> items = dm::danmakuItemsFrom(reply);
    // The core names the failure in "error"; a reply that is no object at
    // all failed as well.
    const bool failed = !reply.isObject() || !trimCopy(reply.member("error").asString()).empty();
    // The generation travels with the items, so the UI thread can tell whether they still belong
    // to what is playing when they arrive.
    postToUi([generation, items = std::move(items), failed]() mutable {
        installDanmakuList(generation, std::move(items), failed);
    });
}

}  // namespace

void loadDanmakuList() {
    PlayerState& ps = playerState();
    AppState& app = AppState::instance();
    // Safe to call at any time: with danmaku off, mpv not running or no video id it returns
    // without marking a request, so a later call can still make it.
    if (!ps.mpvActive || !ps.danmakuEnabled || app.playingVodId <= 0) return;
    // The schedule must already belong to the current play. The flag keeps it to one request, even
    // when the answer was an empty list.
    if (app.playGeneration != ps.danmaku.generation || ps.danmakuListRequested) return;
    // Set before the worker starts, so that a second call while the fetch is running returns
    // above.
    ps.danmakuListRequested = true;
    // Copied on the UI thread; by the time the worker runs, the app state may describe another
    // video.
    const int32_t videoId = app.playingVodId;
    const int32_t episode = episodeToAskFor(app);
    const int32_t generation = app.playGeneration;
    if (!runDetached(
            [videoId, episode, generation] { loadDanmakuItems(videoId, episode, generation); })) {
        // No thread: as a failed fetch, asked for again on the next switch on.
        ps.danmakuListRequested = false;
    }
}

void installDanmakuList(int32_t generation, std::vector<dm::DanmakuItem> items, bool failed) {
    PlayerState& ps = playerState();
    // A refused list ends here, before the request flag is touched: by now the flag may stand for
    // a newer play's request.
    if (!dm::installDanmakuList(ps.danmaku, generation, AppState::instance().playGeneration,
                                std::move(items))) {
        return;
    }
    // Nothing retries by itself; clearing the flag merely lets the next loadDanmakuList ask again.
    // After a success it stays set, so switching off and on reuses the installed list.
    if (failed) ps.danmakuListRequested = false;
    renderDanmakuFrame();
}

// ---- sending ------------------------------------------------------------------------

std::string danmakuSendText(std::string_view typed) {
    const std::string_view trimmed = codec::trimUnicodeSpace(typed);
    size_t units = 0, end = 0;
    while (end < trimmed.size()) {
        const codec::Utf8Char c = codec::decodeUtf8(trimmed, end);
        // Code points from 0x10000 up take a surrogate pair in UTF-16. With 99 units counted, an
        // emoji would make 101, so the text is cut before it and 99 units are sent.
        const size_t need = c.value >= 0x10000 ? 2 : 1;
        if (units + need > kMaxDanmakuInputUnits) break;
        units += need;
        end += c.length;
    }
    // A cut can leave a blank at the new end.
    return std::string(codec::trimUnicodeSpace(trimmed.substr(0, end)));
}

int32_t danmakuSendSeconds(double position) {
    // NaN and the infinities end here too, before any arithmetic.
    if (!std::isfinite(position) || position < 0) return 0;
    const double whole = std::trunc(position);
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    // Clamped before the cast, because converting a double outside int32_t's range is undefined.
    // 12.9 gives 12, and 3e9 gives 2147483647.
    return static_cast<int32_t>(std::min(whole, kMax));
}

bool danmakuSendAccepted(const JsonValue& reply) {
    const JsonValue& code = reply.member("code");
    // 0 counts as accepted, so a path that finds no number has to return false itself and not fall
    // through to the last line.
    double value = 0;
    if (code.isNumber()) {
        value = code.asNumber();
    } else if (code.isString()) {
        // All of it a number: "fail" or "200 ok" is no code.
        const std::string text = code.asString();
        // A view into text, which therefore has to stay a named local until the parse is done.
        const std::string_view digits = codec::trimSpaceBytes(text);
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // from_chars leaves value at 0 when it fails, which would read as accepted, hence the
        // error check. The end check refuses trailing text: "200" passes, while "200 ok" stops at
        // the blank.
        if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size()) {
            return false;
        }
    } else {
        return false;
    }
    return value == 0 || value == 200;
}

std::string danmakuSendFailureText(const JsonValue& reply) {
    // The reply's own words come first, in this order; the fixed toast at the end keeps the
    // message from being blank.
    return firstNonBlank({reply.member("msg").asString(), reply.member("message").asString(),
                          reply.member("error").asString(), kDanmakuSendFailedToast});
}

namespace {

// Worker thread.
void sendDanmakuTask(int32_t videoId, int32_t episode, const SentDanmaku& sent) {
    const JsonValue reply = parseJson(takeCoreString(
        coreApi().qv_send_danmaku(videoId, episode, sent.text.c_str(),
                                  danmakuSendSeconds(sent.time), sent.color.c_str(), 0)));
    // Copies both into the closure: the worker's own are gone once its task returns, perhaps
    // before the UI thread gets to this.
    postToUi([sent, reply] { handleDanmakuSent(sent, reply); });
}

}  // namespace

void sendDanmakuFromInput() {
    PlayerState& ps = playerState();
    AppState& app = AppState::instance();
    PlayerWindowOps& window = playerWindow();
    const std::string text = danmakuSendText(window.danmakuInputText());
    // Checked before the box is cleared, so a send that cannot start leaves the typed text in
    // place.
    if (text.empty() || app.playingVodId <= 0 || !ps.mpvActive ||
        ps.danmaku.generation != app.playGeneration) {
        return;
    }
    window.clearDanmakuInput();
    leaveDanmakuInput();

    SentDanmaku sent;
    sent.generation = app.playGeneration;
    // Taken now and not when the reply comes, so the comment belongs to the moment it was sent
    // however long the service takes.
    sent.time = mpvProperties().timePos.load();
    sent.text = text;
    sent.color = ps.danmakuColorSpec.empty() ? "#FFFFFF" : ps.danmakuColorSpec;
    const int32_t videoId = app.playingVodId;
    const int32_t episode = episodeToAskFor(app);
    // A send without a thread is lost like a failed one: the box was emptied.
    if (!runDetached([videoId, episode, sent] { sendDanmakuTask(videoId, episode, sent); })) {
        showPlayerToast(kDanmakuSendFailedToast);
    }
}

void handleDanmakuSent(const SentDanmaku& sent, const JsonValue& reply) {
    PlayerState& ps = playerState();
    // The reply may arrive after another play began: sent in generation 4 and answered in 5, it is
    // dropped without a toast, and the comment does not land in the wrong video.
    if (ps.danmaku.generation != sent.generation ||
        sent.generation != AppState::instance().playGeneration) {
        return;
    }
    if (!danmakuSendAccepted(reply)) {
        showPlayerToast(danmakuSendFailureText(reply));
        return;
    }
    showPlayerToast(kDanmakuSentToast);
    // Shown only once the service took it. It keeps the exact position, say 12.9, although the
    // service was sent 12.
    dm::addDanmaku(ps.danmaku,
                   dm::DanmakuItem(sent.time, 0, codec::utf8ToUtf16(sent.text), sent.color));
    renderDanmakuFrame();
}

// ---- switch and settings ------------------------------------------------------------

void toggleDanmaku() {
    PlayerState& ps = playerState();
    // A renderer that failed before is tried again.
    ps.danmakuRenderFailed = false;
    // Flipped before the calls below, which both read it. When switching off, loadDanmakuList
    // returns at its first check and the frame step sees the layer disabled.
    ps.danmakuEnabled = !ps.danmakuEnabled;
    loadDanmakuList();
    renderDanmakuFrame();
    showPlayerToast(ps.danmakuEnabled ? kDanmakuOnToast : kDanmakuOffToast);
    AppState::instance().setSetting("danmaku_enabled", makeJsonBool(ps.danmakuEnabled));
    playerWindow().requestOverlayRedraw();
}

// ---- frames -------------------------------------------------------------------------

dm::DanmakuFrameInput danmakuFrameInput() {
    const PlayerState& ps = playerState();
    const MpvProperties& props = mpvProperties();
    const AppState& app = AppState::instance();
    PlayerWindowOps& window = playerWindow();
    dm::DanmakuFrameInput in;
    in.enabled = ps.danmakuEnabled;
    in.mpvActive = ps.mpvActive;
    in.loading = ps.loading;
    in.fetchingAddress = ps.fetchingAddress;
    in.ended = ps.ended;
    in.seekPending = ps.seekPending;
    in.seeking = props.seeking.load();
    in.windowShown = window.playerShown();
    in.renderFailed = ps.danmakuRenderFailed;
    in.playGeneration = app.playGeneration;
    in.scale = window.scale();
    // Waiting for the cache counts as paused, since the video stands still then as well.
    in.paused = props.paused.load() || props.pausedForCache.load();
    // Read from the settings at each step, so a changed opacity needs no copy in the player state.
    in.opacity = dm::danmakuOpacityFrom(app.settings);
    in.timePos = props.timePos.load();
    in.width = ps.videoRectScreen.right - ps.videoRectScreen.left;
    in.height = ps.videoRectScreen.bottom - ps.videoRectScreen.top;
    in.fontSize = ps.danmakuFontSize;
    in.speed = ps.speed;
    // Milliseconds to seconds: a tick of 12500 gives 12.5.
    in.now = static_cast<double>(tickCount()) / 1000.0;
    return in;
}

void renderDanmakuFrame() {
    PlayerState& ps = playerState();
    // The destructor runs on every return path, and after the failure branch has set its flags, so
    // the observer sees the finished state of the step.
    struct Tell {
        ~Tell() {
            if (const auto& observer = playerObjects().danmakuStepObserver) observer();
        }
    } tell;
    dm::DanmakuDeviceFactory* devices = danmakuDevices();
    if (devices == nullptr) {
        dm::resetDanmakuRenderer(ps.danmaku);
        return;
    }
    if (dm::renderDanmakuFrame(ps.danmaku, danmakuFrameInput(), *devices) !=
        dm::DanmakuFrameResult::Failed) {
        return;
    }
    // The renderer is gone with the schedule; only flags and the toast remain.
    ps.danmakuRenderFailed = true;
    // The fetched list went with the schedule. Clearing this lets toggleDanmaku, which also clears
    // danmakuRenderFailed, fetch it again.
    ps.danmakuListRequested = false;
    showPlayerToast(dm::kDanmakuRenderFailedToast);
}

// Not a renderer step: the observer is not called.
void resetDanmakuRenderer() { dm::resetDanmakuRenderer(playerState().danmaku); }

}  // namespace qv::player

namespace qv {

void applyDanmakuSettings(AppState& state) {
    player::PlayerState& ps = player::playerState();
    // Without a player window there is nothing to update, and the player's copies of the settings
    // stay as they were.
    if (ps.playerWindow == nullptr) return;
    dm::DanmakuSettings settings = dm::danmakuSettingsFrom(state.settings);
    // All three copies are set before the list request and the frame step, which read them.
    // danmakuRenderFailed is left alone, so a failed renderer stays off until toggleDanmaku clears
    // it.
    ps.danmakuEnabled = settings.enabled;
    ps.danmakuFontSize = settings.fontSize;
    ps.danmakuColorSpec = std::move(settings.colorSpec);
    player::loadDanmakuList();
    player::renderDanmakuFrame();
    player::playerWindow().requestOverlayRedraw();
}

}  // namespace qv
