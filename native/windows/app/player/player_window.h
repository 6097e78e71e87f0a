// The player window's rules, free of Windows calls so that they run natively.
//
//   geometry      first size and place, children layout, minimum size, caption
//   keys          which command a key asks for
//   spinner       when the loading card shows, its texts and its place
//   viewer id     the GUID text (or its fallback)
//   the window    PlayerWindowOps: the player window as the portable code
//                 reaches it (player_window_win.cpp or a test's fake)
//   the tick      runPlayerTick: the 100 ms timer's duties in order;
//                 showControls
//   heartbeat     the viewer heartbeat and its reply
#pragma once

#include <cstdint>
#include <string>

#include "native/windows/app/player/player_state.h"

namespace qv::player {

// ---- geometry -------------------------------------------------------------------------

inline constexpr int32_t kPlayerMinWidthDip = 1120;
inline constexpr int32_t kPlayerMinHeightDip = 620;
inline constexpr int32_t kSidePanelWidthDip = 400;
inline constexpr int32_t kMinVideoWidthDip = 240;
inline constexpr int32_t kCaptionDip = 32;
inline constexpr int32_t kTopResizeDip = 5;
inline constexpr const char* kPlayerDefaultTitle = "Lumavo";

// a * b / c rounded to the nearest integer, as Windows' MulDiv does.
int32_t mulDivRound(int32_t a, int32_t b, int32_t c);

// The window's first rectangle in the primary monitor's work area at system DPI.
PixelBox initialPlayerRect(const PixelBox& workArea, uint32_t dpi);

// Minimum track size at a window DPI (0: 96).
ScreenPoint playerMinTrackSize(uint32_t dpi);

struct ChildLayout {
    PixelBox video;  // client coordinates
    PixelBox side;
    bool sideVisible = false;
};

// Video and side panel for a client of w x h pixels at scale s.
ChildLayout layoutChildren(int32_t w, int32_t h, float scale, bool sidePanelShown);

enum class FrameHit { Client, Caption, TopEdge };

// Where a point y pixels below the client top lands, when the default
// hit test said client: the custom frame's caption and top resize edge.
FrameHit customFrameHit(int32_t y, float scale, bool maximized, bool fullscreen);

// ---- keys -------------------------------------------------------------------------------

enum class PlayerKeyCommand {
    None,  // default handling
    CloseSideDialog,
    CloseVipPrompt,
    ClosePopup,
    LeaveFullscreen,
    TogglePause,
    SeekBack,
    SeekForward,
    VolumeUp,
    VolumeDown,
    ToggleDanmaku,
    ToggleFullscreen,
};

struct KeyContext {
    bool sideDialogOpen = false;
    bool vipPromptOpen = false;
    bool ctrl = false;
    bool alt = false;
    bool popupOpen = false;
    bool fullscreen = false;
};

// Virtual-key codes the player knows (the Windows values).
inline constexpr unsigned kKeyEscape = 0x1B;
inline constexpr unsigned kKeySpace = 0x20;
inline constexpr unsigned kKeyLeft = 0x25;
inline constexpr unsigned kKeyUp = 0x26;
inline constexpr unsigned kKeyRight = 0x27;
inline constexpr unsigned kKeyDown = 0x28;
inline constexpr unsigned kKeyD = 'D';
inline constexpr unsigned kKeyF = 'F';

PlayerKeyCommand playerKeyCommand(unsigned virtualKey, const KeyContext& context);

// Runs a command on the player's state; false for None (default handling).
bool runPlayerKeyCommand(PlayerKeyCommand command);

// ---- spinner ----------------------------------------------------------------------------

inline constexpr int32_t kSpinnerWidthDip = 180;
inline constexpr int32_t kSpinnerHeightDip = 72;
inline constexpr uint64_t kQuickSeekMs = 180;

bool spinnerWanted(const PlayerState& ps, const MpvProperties& props, uint64_t now);
std::string spinnerStatusText(const PlayerState& ps, const MpvProperties& props);
// The download speed line: empty when mpv is idle, an address is fetched
// or the speed is not a positive finite number.
std::string spinnerSpeedText(const PlayerState& ps, double bytesPerSecond);
std::string formatDownloadSpeed(double bytesPerSecond);
// Card size in pixels at scale s, and its top-left over the video's centre.
ScreenPoint spinnerCardSize(float scale);
ScreenPoint spinnerCardOrigin(const PixelBox& videoRectScreen, ScreenPoint size);
// Font size for a card text measured `measured` wide at `size` in a box
// `box` wide: `size` when it fits, else smaller in proportion (a stand-in
// font can run wider than the one the card was laid out for), never below
// 70 % of it; what still does not fit is trimmed.
float spinnerTextSize(float size, float measured, float box);
// Rotation in degrees, one clockwise turn a second from the show.
double spinnerAngle(uint64_t now, uint64_t startTick);

// ---- viewer id --------------------------------------------------------------------------

struct GuidParts {
    uint32_t data1 = 0;
    uint16_t data2 = 0, data3 = 0;
    uint8_t data4[8] = {};
};
std::string formatViewerId(const GuidParts& guid);
std::string fallbackViewerId(uint32_t processId, uint64_t tick);

// ---- the tick ---------------------------------------------------------------------------

inline constexpr uint64_t kIdleHideMs = 3000;
inline constexpr uint64_t kSeekPendingMs = 20000;
inline constexpr uint64_t kHeartbeatMs = 30000;

// The player window as the playback code reaches it: the Windows windows
// (player_window_win.cpp) or a test's fake. Until one is installed there is
// no window: nothing shows and playerShown is false.
class PlayerWindowOps {
  public:
    virtual ~PlayerWindowOps() = default;
    // Makes every player window once (nothing when they exist).
    virtual void create() = 0;
    // Makes, hidden, only the player window and its video window, which mpv
    // needs to start; create() makes the rest.
    virtual void createVideo() { create(); }
    virtual void setTitle(const std::string& text) = 0;
    // Shown when hidden, restored when minimised, brought to the foreground.
    virtual void present() = 0;
    // Hidden with its popups.
    virtual void hide() = 0;
    virtual bool playerShown() = 0;  // exists, visible, not minimised
    virtual void setFullscreen(bool on) = 0;
    // The video and the side panel over the client area.
    virtual void layout() = 0;
    // Shows or hides the loading card as spinnerWanted says.
    virtual void updateSpinner() = 0;
    // One overlay paint for any number of requests before it.
    virtual void requestOverlayRedraw() = 0;
    virtual void repaintSidePanel() = 0;
    // The main window in front of the player (AppState::bringToFront).
    virtual void bringMainToFront() = 0;
    // What the tick reads and does.
    virtual ScreenPoint cursorPos() = 0;
    virtual bool playerIsForeground() = 0;
    virtual void hideCursor() = 0;
    virtual void startFadeTimer() = 0;  // timer 2, the overlay fade
    // Timer 5, once: a playback whose address is slow shows its window then
    // (presentPendingPlayer).
    virtual void setPresentTimer(uint64_t ms) = 0;
    virtual void killPresentTimer() = 0;

    // What the overlay (overlay/) reads and does.
    virtual float scale() = 0;  // the player window's DPI over 96
    virtual void paintOverlay() = 0;
    // The overlay's image shown again at overlayAlpha, without painting.
    virtual void blendOverlay() = 0;
    virtual void stopFadeTimer() = 0;
    virtual void captureMouse() = 0;
    virtual void releaseMouse() = 0;  // only when the overlay holds the capture
    // The player window made the foreground window when it is not.
    virtual void bringPlayerToFront() = 0;
    virtual void setClickTimer() = 0;  // timer 4, a single click on the video
    virtual void killClickTimer() = 0;
    virtual uint64_t doubleClickMs() = 0;
    virtual bool maximized() = 0;
    virtual void toggleMaximize() = 0;
    virtual void minimize() = 0;
    virtual void postClose() = 0;
    // The press goes to the system as one on the caption, or on the top
    // sizing edge: it moves or sizes the window.
    virtual void startWindowDrag(bool topEdge) = 0;

    // What the danmaku input (danmaku/danmaku_input.h) reads and does.
    virtual bool danmakuInputFocused() = 0;
    virtual std::string danmakuInputText() = 0;  // UTF-8
    virtual void clearDanmakuInput() = 0;
    virtual bool danmakuHostShown() = 0;
    // The host at box (screen pixels) with its edit editHeight high at
    // editTop, as wide as the host; shown without activation when hidden.
    virtual void showDanmakuHost(const PixelBox& box, int32_t editTop, int32_t editHeight) = 0;
    virtual void hideDanmakuHost() = 0;
    // The host made the foreground window with the keyboard in its edit.
    virtual void focusDanmakuInput() = 0;
};

// The window in use: the installed one, else one that does nothing.
PlayerWindowOps& playerWindow();
// Null: no window.
void setPlayerWindow(PlayerWindowOps* window);

// The controls come forward (the mouse over the video, a key, a command):
// the idle time starts again and hidden controls fade in.
void showControls();

// The duration the bar shows: mpv's when it is a positive finite number,
// else the one copied into the application state, else 0.
double shownDuration();

// One tick of timer 1 at now (milliseconds).
void runPlayerTick(uint64_t now);

// Step 8's values: "m:ss / m:ss" and the progress pixel (-1 without a duration).
std::string playerTimeText(double position, double duration);
float playerProgressX(const PixelBox& videoRectScreen, double position, double duration);

// The overlay fade: alpha moved 24 toward target, never past it.
int32_t stepOverlayAlpha(int32_t alpha, int32_t target);

// ---- heartbeat --------------------------------------------------------------------------

bool heartbeatDue(const PlayerState& ps, bool playbackOpen, uint64_t now);
void sendViewerHeartbeat(uint64_t now);

}  // namespace qv::player
