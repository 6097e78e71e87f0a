/*
 * Holds the decisions behind the player window: sizes, hit areas, key commands, loading-card
 * texts, overlay fade and viewer heartbeat. Most functions here compute a result from their
 * arguments, while the ones that act go through playerState(), mpvProperties() and the
 * PlayerWindowOps returned by playerWindow(). runPlayerTick ties them together: each call notes
 * mouse movement, hides idle controls, draws comments, refreshes the card and the bar, then sends
 * the heartbeat and polls for a slow node. Until setPlayerWindow installs a window, a do-nothing
 * object stands in, so callers need no null test. Shared state is read and written here without a
 * lock.
 */
#include "native/windows/app/player/player_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "native/windows/app/player/danmaku/danmaku_input.h"
#include "native/windows/app/player/danmaku/danmaku_play.h"
#include "native/windows/app/player/mpv_player.h"
#include "native/windows/app/player/overlay/overlay_input.h"
#include "native/windows/app/player/overlay/popup_menus.h"
#include "native/windows/app/player/playback_controller.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/side/side_dialogs.h"
#include "native/windows/app/player/side/side_input.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::player {

namespace {

// Halves round away from zero (2.5 gives 3, -2.5 gives -3); the value must fit in 32 bits.
int32_t roundToInt(double v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

// ---- geometry -------------------------------------------------------------------------

int32_t mulDivRound(int32_t a, int32_t b, int32_t c) {
    // -1 is the answer MulDiv gives for a zero divisor as well.
    if (c == 0) return -1;
    // The product is formed as a double, so a * b cannot overflow 32 bits on the way to the
    // quotient.
    return static_cast<int32_t>(std::llround(static_cast<double>(a) * b / c));
}

// A 1920 x 1040 work area at 96 DPI gives min(1560, 1766) = 1560 wide and min(880, 956) = 880
// high. The spare 360 and 160 pixels then put the corner at 180, 80 from the area's own corner.
PixelBox initialPlayerRect(const PixelBox& workArea, uint32_t dpi) {
    int32_t d = dpi == 0 ? 96 : static_cast<int32_t>(dpi);
    int32_t areaW = workArea.right - workArea.left;
    int32_t areaH = workArea.bottom - workArea.top;
    // The minimum is applied last and so beats the 92 % limit: an area 1000 wide still yields
    // 1120, and the negative spare makes the window start at the left edge and run past the right
    // one.
    int32_t w = std::max(mulDivRound(kPlayerMinWidthDip, d, 96),
                         std::min(mulDivRound(1560, d, 96), static_cast<int32_t>(0.92 * areaW)));
    int32_t h = std::max(mulDivRound(kPlayerMinHeightDip, d, 96),
                         std::min(mulDivRound(880, d, 96), static_cast<int32_t>(0.92 * areaH)));
    // Centred; an odd spare pixel goes right and down, a spare under 2 pixels
    // (or none) keeps the window at the area's edge.
    auto offset = [](int32_t spare) { return spare < 2 ? 0 : spare / 2; };
    PixelBox r;
    r.left = workArea.left + offset(areaW - w);
    r.top = workArea.top + offset(areaH - h);
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

// Uses the same minimum as initialPlayerRect, so the first size is never below what resizing
// permits. 144 DPI gives 1680 x 930.
ScreenPoint playerMinTrackSize(uint32_t dpi) {
    int32_t d = dpi == 0 ? 96 : static_cast<int32_t>(dpi);
    return {mulDivRound(kPlayerMinWidthDip, d, 96), mulDivRound(kPlayerMinHeightDip, d, 96)};
}

// The panel is shown only if the video keeps its minimum width beside it. At scale 1 a client 640
// wide splits into 240 and 400; at 639 the panel is dropped and the video takes the full width,
// even though sidePanelShown is true.
ChildLayout layoutChildren(int32_t w, int32_t h, float scale, bool sidePanelShown) {
    // A client of zero size counts as 1 x 1, so the video box is never empty.
    w = std::max(w, 1);
    h = std::max(h, 1);
    ChildLayout out;
    out.video = {0, 0, w, h};
    if (!sidePanelShown) return out;
    int32_t side = static_cast<int32_t>(kSidePanelWidthDip * scale);
    int32_t minVideo = roundToInt(kMinVideoWidthDip * scale);
    if (w - side < minVideo) return out;
    out.video = {0, 0, std::max(w - side, 1), h};
    // The panel starts at the video's right edge, leaving neither gap nor overlap.
    out.side = {w - side, 0, w, h};
    out.sideVisible = true;
    return out;
}

// The tests run from the top down, since the resize strip lies inside the caption strip. At scale
// 1, y 0 to 4 is the edge, 5 to 31 the caption, and 32 onwards client. A maximized window has no
// edge to drag, so its caption starts at 0.
FrameHit customFrameHit(int32_t y, float scale, bool maximized, bool fullscreen) {
    if (fullscreen) return FrameHit::Client;
    if (!maximized && y < kTopResizeDip * scale) return FrameHit::TopEdge;
    if (y < kCaptionDip * scale) return FrameHit::Caption;
    return FrameHit::Client;
}

// ---- keys -------------------------------------------------------------------------------

PlayerKeyCommand playerKeyCommand(unsigned key, const KeyContext& c) {
    using K = PlayerKeyCommand;
    // The prompts are asked first and swallow the meaning of other keys: with one open, Space
    // yields None rather than a pause. They also come before the modifier test, so Esc closes them
    // even with Ctrl held.
    if (c.sideDialogOpen) return key == kKeyEscape ? K::CloseSideDialog : K::None;
    if (c.vipPromptOpen) return key == kKeyEscape ? K::CloseVipPrompt : K::None;
    if (c.ctrl || c.alt) return K::None;
    switch (key) {
        case kKeyEscape:
            // Esc undoes one layer at a time: with a popup open in fullscreen, the first press
            // closes the popup and the second leaves fullscreen.
            if (c.popupOpen) return K::ClosePopup;
            return c.fullscreen ? K::LeaveFullscreen : K::None;
        case kKeySpace:
            return K::TogglePause;
        case kKeyLeft:
            return K::SeekBack;
        case kKeyRight:
            return K::SeekForward;
        case kKeyUp:
            return K::VolumeUp;
        case kKeyDown:
            return K::VolumeDown;
        case kKeyD:
            return K::ToggleDanmaku;
        case kKeyF:
            return K::ToggleFullscreen;
        default:
            return K::None;
    }
}

bool runPlayerKeyCommand(PlayerKeyCommand command) {
    using K = PlayerKeyCommand;
    PlayerState& ps = playerState();
    // Both seek commands start from this one reading, so a step is 10 seconds from where playback
    // stood when the key arrived.
    double pos = mpvProperties().timePos.load();
    switch (command) {
        case K::None:
            return false;
        // The two prompts take Esc without the controls showing up.
        case K::CloseSideDialog:
            closeSideDialog();
            return true;
        case K::CloseVipPrompt:
            closeVipPrompt();
            return true;
        case K::ClosePopup:
            closePopupMenu();
            break;
        case K::LeaveFullscreen:
            playerWindow().setFullscreen(false);
            break;
        case K::TogglePause:
            togglePause();
            break;
        case K::SeekBack:
            seekTo(pos - 10);
            break;
        case K::SeekForward:
            seekTo(pos + 10);
            break;
        case K::VolumeUp:
            setVolume(ps.volume + 5, true);
            break;
        case K::VolumeDown:
            setVolume(ps.volume - 5, true);
            break;
        case K::ToggleDanmaku:
            toggleDanmaku();
            break;
        case K::ToggleFullscreen:
            playerWindow().setFullscreen(!ps.fullscreen);
            break;
    }
    // Commands that break out of the switch bring the controls forward, which also restarts their
    // idle time.
    showControls();
    return true;
}

// ---- spinner ----------------------------------------------------------------------------

bool spinnerWanted(const PlayerState& ps, const MpvProperties& props, uint64_t now) {
    // The prompt outranks every reason to show the card, including an address still being fetched.
    if (ps.vipPromptOpen) return false;
    // While a seek is pending its age decides and mpv's own flag is ignored: at 179 ms the card
    // stays away, at 180 ms it is due. Short seeks therefore finish without a flash of the card.
    bool seekBusy = ps.seekPending ? now - ps.seekTick >= kQuickSeekMs : props.seeking.load();
    if (ps.fetchingAddress) return true;
    // During a node switch mpv may not be running yet, so this case has to come before the line
    // that demands mpvActive.
    if (ps.switching && !ps.mpvActive) return true;
    return ps.mpvActive && (ps.loading || props.pausedForCache.load() || seekBusy);
}

// Several states can hold at once, and the first match names the earliest stage: fetching,
// switching, loading, seeking. Buffering is what remains when spinnerWanted was true for the cache
// alone.
std::string spinnerStatusText(const PlayerState& ps, const MpvProperties& props) {
    if (ps.fetchingAddress) return "获取播放地址";
    if (ps.switching || ps.switched) return "正在切换节点";
    if (ps.loading) return "正在加载视频";
    if (ps.seekPending || props.seeking.load()) return "正在跳转";
    return "正在缓冲";
}

std::string formatDownloadSpeed(double v) {
    char text[48];
    // The unit follows the unrounded value: 1023.6 B/s stays in bytes.
    if (v >= 1048576.0) {
        // 1572864 gives "1.5 MB/s", while 1048575 is still below the limit and reads "1024 KB/s".
        std::snprintf(text, sizeof text, "%.1f MB/s", v / 1048576.0);
    } else if (v >= 1024.0) {
        std::snprintf(text, sizeof text, "%.0f KB/s", v / 1024.0);
    } else {
        std::snprintf(text, sizeof text, "%.0f B/s", v);
    }
    return text;
}

std::string spinnerSpeedText(const PlayerState& ps, double v) {
    // The speed is checked before formatting, as formatDownloadSpeed would print zero or NaN as it
    // comes. The empty result also makes the card centre its status line.
    if (!ps.mpvActive || ps.fetchingAddress || !std::isfinite(v) || !(v > 0)) return {};
    return formatDownloadSpeed(v);
}

ScreenPoint spinnerCardSize(float scale) {
    return {roundToInt(kSpinnerWidthDip * scale), roundToInt(kSpinnerHeightDip * scale)};
}

ScreenPoint spinnerCardOrigin(const PixelBox& r, ScreenPoint size) {
    // For a video box from 0, 0 to 1000, 600 and a card of 180 x 72 this gives 500 - 90 = 410 and
    // 300 - 36 = 264.
    return {(r.left + r.right) / 2 - size.x / 2, (r.top + r.bottom) / 2 - size.y / 2};
}

float spinnerTextSize(float size, float measured, float box) {
    // Written as negated comparisons so that a NaN width lands here too and leaves the size alone.
    // It also keeps a zero width out of the division below.
    if (!(measured > box) || !(box > 0)) return size;
    // Size 15 measured 120 wide in a box of 102 becomes 12.75; measured 204 wide it would be 7.5,
    // and the floor holds it at 10.5.
    return std::max(size * 0.7f, size * box / measured);
}

double spinnerAngle(uint64_t now, uint64_t startTick) {
    // The remainder is taken on whole milliseconds before scaling, so the angle stays below 360
    // however long the card is up: 250 ms is 90 degrees, and so is 1250 ms.
    return static_cast<double>((now - startTick) % 1000) * 0.36;
}

// ---- viewer id --------------------------------------------------------------------------

std::string formatViewerId(const GuidParts& g) {
    // The text is 36 characters plus the terminator. The first two bytes of data4 form the fourth
    // group and the other six the last one.
    char text[40];
    std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned long>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1],
                  g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

std::string fallbackViewerId(uint32_t processId, uint64_t tick) {
    return std::to_string(processId) + "-" + std::to_string(tick);
}

// ---- the tick ---------------------------------------------------------------------------

namespace {

// Queries answer as a closed window would, and actions do nothing. createVideo is inherited and
// ends in the empty create().
class NoPlayerWindow final : public PlayerWindowOps {
  public:
    void create() override {}
    void setTitle(const std::string&) override {}
    void present() override {}
    void hide() override {}
    bool playerShown() override { return false; }
    void setFullscreen(bool) override {}
    void layout() override {}
    void updateSpinner() override {}
    void requestOverlayRedraw() override {}
    void repaintSidePanel() override {}
    void bringMainToFront() override {}
    // Returning the remembered position means that a comparison with lastCursorPos finds no
    // movement.
    ScreenPoint cursorPos() override { return playerState().lastCursorPos; }
    bool playerIsForeground() override { return false; }
    void hideCursor() override {}
    void startFadeTimer() override {}
    void setPresentTimer(uint64_t) override {}
    void killPresentTimer() override {}
    float scale() override { return 1; }
    void paintOverlay() override {}
    void blendOverlay() override {}
    void stopFadeTimer() override {}
    void captureMouse() override {}
    void releaseMouse() override {}
    void bringPlayerToFront() override {}
    void setClickTimer() override {}
    void killClickTimer() override {}
    uint64_t doubleClickMs() override { return 500; }
    bool maximized() override { return false; }
    void toggleMaximize() override {}
    void minimize() override {}
    void postClose() override {}
    void startWindowDrag(bool) override {}
    bool danmakuInputFocused() override { return false; }
    std::string danmakuInputText() override { return {}; }
    void clearDanmakuInput() override {}
    bool danmakuHostShown() override { return false; }
    void showDanmakuHost(const PixelBox&, int32_t, int32_t) override {}
    void hideDanmakuHost() override {}
    void focusDanmakuInput() override {}
};

}  // namespace

PlayerWindowOps& playerWindow() {
    static NoPlayerWindow none;
    // Looked up on each call, so a window installed later takes effect at once; do not keep the
    // returned reference across setPlayerWindow.
    PlayerWindowOps* window = playerObjects().window;
    return window != nullptr ? *window : none;
}

// Only the pointer is stored: the object must live for as long as it is installed.
void setPlayerWindow(PlayerWindowOps* window) { playerObjects().window = window; }

void showControls() {
    PlayerState& ps = playerState();
    // Stamped before the early return, so activity also extends the time of controls that are
    // already visible.
    ps.lastActivityTick = tickCount();
    if (ps.controlsVisible) return;
    ps.controlsVisible = true;
    // With the chrome still up, as in a fade-out under way, this block is skipped and the fade
    // turns round from the alpha it has reached.
    if (!ps.chromeShown) {
        // Painted at alpha 0 first, so the fade starts from the new chrome.
        ps.chromeShown = true;
        ps.overlayAlpha = 0;
        playerWindow().paintOverlay();
    }
    ps.overlayTargetAlpha = 255;
    playerWindow().startFadeTimer();
    placeDanmakuInput();
}

double shownDuration() {
    auto usable = [](double d) { return std::isfinite(d) && d > 0; };
    double d = mpvProperties().duration.load();
    if (usable(d)) return d;
    // mpv has no usable duration before a file is loaded, and the application's copy fills that
    // gap.
    d = AppState::instance().duration;
    return usable(d) ? d : 0;
}

std::string playerTimeText(double position, double duration) {
    return formatDuration(position) + " / " + formatDuration(duration);
}

float playerProgressX(const PixelBox& r, double position, double duration) {
    if (!std::isfinite(duration) || !(duration > 0) || !std::isfinite(position)) return -1;
    // A bar 1000 pixels wide at 30 of 120 seconds gives 250. Dropping the fraction lets
    // runPlayerTick compare whole pixels and skip redraws that would look the same.
    double x = static_cast<double>(r.right - r.left) * position / duration;
    return std::isfinite(x) ? static_cast<float>(std::trunc(x)) : -1;
}

void runPlayerTick(uint64_t now) {
    PlayerState& ps = playerState();
    MpvProperties& props = mpvProperties();
    PlayerWindowOps& window = playerWindow();
    AppState& app = AppState::instance();

    // Counted even while the window is hidden; the every-second and every-fifth duties below
    // divide this counter.
    ps.timerTicks += 1;
    if (!window.playerShown()) return;

    auto insideVideo = [&ps](ScreenPoint p) {
        const PixelBox& r = ps.videoRectScreen;
        // Right and bottom are exclusive, so a point on the border with the side panel is not in
        // the video.
        return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    };
    ScreenPoint cursor = window.cursorPos();
    if (cursor.x != ps.lastCursorPos.x || cursor.y != ps.lastCursorPos.y) {
        ps.lastCursorPos = cursor;
        // Movement elsewhere on the screen is remembered but does not wake the controls.
        if (insideVideo(cursor)) showControls();
    }

    // A move seen above stamps the clock as it is now, which may be past
    // this tick's reading: no idle time, not a wrapped-around one.
    const bool idle = now > ps.lastActivityTick && now - ps.lastActivityTick > kIdleHideMs;
    if (ps.controlsVisible && idle && ps.mpvActive) {
        if (ps.loading || props.paused.load() || ps.popupKind != PopupKind::None ||
            ps.draggingSeek || ps.draggingVolume || ps.vipPromptOpen ||
            isInControlZone(cursor, window.scale())) {
            // Something still needs the controls, so the idle clock restarts: once the last reason
            // ends, a full three seconds may pass before they hide.
            ps.lastActivityTick = now;
        } else {
            // The keyboard is taken from the input before the controls it belongs to go away.
            if (window.danmakuInputFocused()) leaveDanmakuInput();
            ps.controlsVisible = false;
            ps.overlayTargetAlpha = 0;
            window.startFadeTimer();
            placeDanmakuInput();
            // The pointer disappears only over the video of the foreground player; another
            // program's pointer is left alone.
            if (insideVideo(cursor) && window.playerIsForeground()) window.hideCursor();
        }
    }

    // Covers a pause that came by a route that did not call showControls itself.
    if (props.paused.load() && ps.mpvActive && !ps.controlsVisible) showControls();

    // A seek that is never confirmed would otherwise keep the loading card up, as spinnerWanted
    // trusts this flag.
    if (ps.seekPending && now - ps.seekTick > kSeekPendingMs) ps.seekPending = false;

    renderDanmakuFrame();
    window.updateSpinner();

    if (!ps.toastText.empty() && ps.toastExpiry < now) {
        ps.toastText.clear();
        window.requestOverlayRedraw();
    }

    // Every 200 ms at the 100 ms timer. An overlay redraw is asked for only when the text or the
    // progress pixel differs from what was last painted.
    if (ps.timerTicks % 2 == 0 && ps.controlsVisible) {
        double pos = props.timePos.load();
        double d = shownDuration();
        std::string text = playerTimeText(pos, d);
        float x = playerProgressX(ps.videoRectScreen, pos, d);
        if (text != ps.paintedTimeText || x != ps.paintedProgressX) window.requestOverlayRedraw();
    }

    if (heartbeatDue(ps, app.playbackOpen, now)) sendViewerHeartbeat(now);

    tickSidePanel();

    // Every 500 ms the core gets the playback figures. The third argument is the seconds buffered
    // ahead, held at zero when the cache time lags the position: 95 - 100 gives 0, not -5.
    if (ps.timerTicks % 5 == 0 && ps.mpvActive) {
        double pos = props.timePos.load();
        bool suspended = ps.switching || isSwitchBlocked(app);
        char* node = coreApi().qv_cdn_poll(pos, props.duration.load(),
                                           std::max(0.0, props.cacheTime.load() - pos),
                                           props.cacheSpeed.load(), ps.loading ? 1 : 0,
                                           props.pausedForCache.load() ? 1 : 0, suspended ? 1 : 0);
        // A judged slow node; requestNodeSwitch releases the text.
        requestNodeSwitch(app, node, false);
    }
}

// 0 to 255 takes 11 steps, the last one cut from 264 to 255. Once alpha equals target, further
// calls return it unchanged.
int32_t stepOverlayAlpha(int32_t alpha, int32_t target) {
    if (alpha < target) return std::min(alpha + 24, target);
    return std::max(alpha - 24, target);
}

// ---- heartbeat --------------------------------------------------------------------------

bool heartbeatDue(const PlayerState& ps, bool playbackOpen, uint64_t now) {
    // A tick of 0 means nothing was sent yet, so the first heartbeat is due at once instead of
    // after thirty seconds.
    return playbackOpen && ps.viewerVodId > 0 &&
           (ps.viewerHeartbeatTick == 0 || now - ps.viewerHeartbeatTick > kHeartbeatMs);
}

void sendViewerHeartbeat(uint64_t now) {
    PlayerState& ps = playerState();
    // Stamped before the request goes out: the following ticks do not send again while it runs,
    // and a failed one waits the full interval too.
    ps.viewerHeartbeatTick = now;
    int32_t vodId = ps.viewerVodId;
    apiRequest("POST", "/vods/" + std::to_string(vodId) + "/viewer", {},
               buildJsonBody({{"sid", ps.viewerId}}), [vodId](ApiResponse r) {
                   PlayerState& s = playerState();
                   // The reply may arrive after another video was opened; its count belongs to the
                   // captured id and is dropped if that is no longer current.
                   if (s.viewerVodId != vodId || !r.succeeded()) return;
                   s.viewerCount = r.data.member("count").asInt();
                   playerWindow().repaintSidePanel();
               });
}

}  // namespace qv::player
