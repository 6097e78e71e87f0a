#include "native/windows/app/shell/program/main_window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "native/windows/app/player/playback.h"
#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/request_layer.h"
#include "native/windows/app/shell/program/program_objects.h"

namespace qv {

MainWindowState& mainWindowState() { return programObjects().mainWindow; }

// ---- DIP lengths ----

int32_t dipToPixels(int32_t length, uint32_t dpi) {
    int64_t d = dpi == 0 ? 96 : dpi;
    int64_t product = static_cast<int64_t>(length) * d;
    // MulDiv rounds halves away from zero.
    int64_t rounded = product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96);
    return static_cast<int32_t>(rounded);
}

float scaleForDpi(uint32_t dpi) { return static_cast<float>(dpi == 0 ? 96 : dpi) / 96.0f; }

// ---- active state ----

bool onlineActive(const MainWindowState& window, const SurfaceFacts& facts, bool playbackOpen,
                  bool playing) {
    if (window.systemSuspended) return false;
    bool playerOnScreen = facts.playerExists && facts.playerVisible && !facts.playerMinimised;
    bool surfaceShown = !facts.mainMinimised || playerOnScreen;
    if (window.appActivated && surfaceShown) return true;
    return playbackOpen && playing;
}

void updateOnlineActive(MainWindowState& window, const AppState& state, const SurfaceFacts& facts) {
    bool active = onlineActive(window, facts, state.playbackOpen, state.playing);
    if (active == window.lastOnlineActive) return;
    window.lastOnlineActive = active;
    coreApi().qv_online_active(active ? 1 : 0);
}

// ---- power broadcasts and the wheel ----

void applyPowerBroadcast(MainWindowState& window, uintptr_t event) {
    if (event == kPowerSuspend) {
        window.systemSuspended = true;
    } else if (event == kPowerResumeSuspend || event == kPowerResumeAutomatic) {
        window.systemSuspended = false;
    }
}

int32_t sliderValueAt(const canvas::Rect& slider, float inset, float x) {
    float span = slider.width - 2 * inset;
    float t = span > 0 ? (x - slider.x - inset) / span : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return 20 + 5 * static_cast<int32_t>(std::lround(16.0f * t));
}

bool applyWheel(AppState& state, const MainWindowState& window, int32_t delta) {
    if (window.sliderDrag.dragging || state.modal != ModalKind::None) return false;
    int32_t& offset = state.scrollOffsets[state.route.key()];
    int64_t moved = static_cast<int64_t>(offset) - delta;
    int64_t most = INT32_MAX;
    if (window.paintedMaxScroll >= 0 && window.paintedKey == state.route.key()) {
        most = std::max<int64_t>(offset, window.paintedMaxScroll);
    }
    offset = static_cast<int32_t>(std::clamp<int64_t>(moved, 0, most));
    return true;
}

// ---- timer ----

int32_t nextCarouselOffset(int32_t count, int32_t offset, int32_t step) {
    if (count < 1) return 0;
    if (step < 1) step = 1;
    int64_t view = (static_cast<int64_t>(count) + offset / step + 1) % count;
    if (view < 0) view += count;
    return static_cast<int32_t>(view * step);
}

namespace {

void pollUpdate(AppState& state, TickOutcome& out) {
    if (!state.updateInstalling) return;
    state.updateStatus = parseJson(takeCoreString(coreApi().qv_update_status()));
    const std::string stage = state.updateStatus.member("stage").asString();
    if (stage == "ready") {
        if (state.playbackOpen) closePlayer(state);
        out.closeWindow = true;
    } else if (stage == "error") {
        state.updateInstalling = false;
    }
    out.repaintAll = true;
}

void expireToast(AppState& state, uint64_t now, TickOutcome& out) {
    if (state.toastText.empty() || state.toastExpiry >= now) return;
    state.toastText.clear();
    out.repaintAll = true;
}

void purgeCooldowns(AppState& state, uint64_t now, TickOutcome& out) {
    if (state.emailCooldowns.empty()) return;
    std::erase_if(state.emailCooldowns, [now](const auto& entry) { return entry.second <= now; });
    bool countingDown =
        state.loginMode == LoginMode::Register || state.loginMode == LoginMode::Reset;
    if (state.modal == ModalKind::Login && countingDown) out.repaintAll = true;
}

bool carouselTurns(const AppState& state) {
    if (state.modal != ModalKind::None) return false;
    if (state.route.page != PageKind::Home && state.route.page != PageKind::Channel) return false;
    return state.page.carouselCount >= 2;
}

void advanceCarousel(AppState& state, TickOutcome& out) {
    if (!carouselTurns(state)) return;
    UiState& page = state.page;
    page.carouselOffset =
        nextCarouselOffset(page.carouselCount, page.carouselOffset, page.carouselStep);
    out.repaintAll = true;
}

void followPlayback(AppState& state, uint32_t tick, TickOutcome& out) {
    if (!state.playbackOpen) return;
    if (tick % 2 == 0) {
        syncPlaybackState(state);
        out.repaintBottomStrip = true;
    }
    // Every 15 s whether paused or not; the report decides itself whether to send.
    if (tick % 30 == 0) state.reportWatchTime();
}

}  // namespace

TickOutcome runTimerTick(AppState& state, MainWindowState& window, uint64_t now) {
    TickOutcome out;
    uint32_t tick = ++window.timerTick;
    pollUpdate(state, out);
    expireToast(state, now, out);
    if (tick % 2 == 0) purgeCooldowns(state, now, out);
    if (tick % 12 == 0) advanceCarousel(state, out);
    // Asked again on the ticks after: a picture that arrived since is made too.
    if (tick % 12 >= 9) out.prepareCarousel = carouselTurns(state);
    followPlayback(state, tick, out);
    coreApi().qv_online_tick();
    if (out.repaintAll) out.repaintBottomStrip = false;
    return out;
}

PixelBox bottomStrip(int32_t clientWidth, int32_t clientHeight, uint32_t dpi) {
    int32_t top = std::max(0, clientHeight - dipToPixels(kBottomBarDip, dpi));
    return PixelBox{0, top, clientWidth, clientHeight};
}

// ---- under the player ----

PixelBox intersectBox(const PixelBox& a, const PixelBox& b) {
    PixelBox r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
    return r.empty() ? PixelBox{} : r;
}

namespace {

bool holds(const PixelBox& outer, const PixelBox& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

}  // namespace

PixelBox coveredPart(const PixelBox& clientOnScreen, const PixelBox& playerOnScreen) {
    PixelBox onScreen = intersectBox(clientOnScreen, playerOnScreen);
    if (onScreen.empty()) return {};
    const int32_t dx = clientOnScreen.left, dy = clientOnScreen.top;
    return PixelBox{onScreen.left - dx, onScreen.top - dy, onScreen.right - dx,
                    onScreen.bottom - dy};
}

PixelBox holdUnderPlayer(MainWindowState& window, const PixelBox& box, const PixelBox& cover,
                         bool playerComing) {
    const PixelBox held = playerComing ? box : intersectBox(box, cover);
    PixelBox& deferred = window.deferredUnderPlayer;
    if (!held.empty()) {
        deferred = unionBox(deferred, held);
    } else if (holds(box, deferred)) {
        deferred = PixelBox{};
    }
    return held;
}

PixelBox unionBox(const PixelBox& a, const PixelBox& b) {
    if (a.empty()) return b.empty() ? PixelBox{} : b;
    if (b.empty()) return a;
    return PixelBox{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom)};
}

std::optional<PixelBox> deferredToRepaint(MainWindowState& window, const PixelBox& cover) {
    const PixelBox deferred = window.deferredUnderPlayer;
    if (deferred.empty() || holds(cover, deferred)) return std::nullopt;
    window.deferredUnderPlayer = PixelBox{};
    return deferred;
}

// ---- start-up ----

void loadStoredDocuments(AppState& state) {
    state.auth = parseJson(takeCoreString(coreApi().qv_auth()));
    JsonValue settings = parseJson(takeCoreString(coreApi().qv_settings()));
    state.settings = settings.isObject() ? settings : makeJsonObject();
    state.loadSettings();
}

}  // namespace qv
