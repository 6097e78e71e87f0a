// The main window's decisions that need no window: whether the user counts
// as active, what the 500 ms timer does on a tick, the wheel, the opacity
// slider, power broadcasts and DPI lengths. main_window_win.cpp feeds them the window's
// facts and carries out what they decide.
//
//   MainWindowState                 the window procedure's own globals
//   opacity slider                  SliderDrag, sliderValueAt
//   DIP lengths                     dipToPixels, scaleForDpi, minimum size
//   active state                    SurfaceFacts, onlineActive, updateOnlineActive
//   power broadcasts, wheel
//   timer                           TickOutcome, runTimerTick, nextCarouselOffset
//   under the player                coveredPart, holdUnderPlayer, deferredToRepaint
//   start-up                        loadStoredDocuments
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "native/windows/app/canvas/toolkit/geometry.h"

namespace qv {

class AppState;

inline constexpr unsigned kMainTimerId = 1;
inline constexpr unsigned kMainTimerMs = 500;
// The bottom bar is repainted on its own during playback: this many DIP high.
inline constexpr int32_t kBottomBarDip = 56;

// A box of whole pixels: left and top inside, right and bottom outside.
struct PixelBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const PixelBox&) const = default;
};

// The opacity slider while its knob is dragged.
struct SliderDrag {
    canvas::Rect slider;  // window pixels
    float inset = 0;
    bool dragging = false;
};

// The danmaku opacity of a point x on the slider: 20 to 100 in steps of 5,
// from the slider's rect and its inset.
int32_t sliderValueAt(const canvas::Rect& slider, float inset, float x);

struct MainWindowState {
    bool appActivated = false;
    bool systemSuspended = false;
    bool lastOnlineActive = false;
    uint32_t timerTick = 0;
    SliderDrag sliderDrag;
    // The route key and the largest scroll offset of the last painted page:
    // a wheel stops there, so no frame is drawn scrolled past the end and
    // then pulled back by the next paint.
    std::string paintedKey;
    int32_t paintedMaxScroll = -1;  // -1: no page painted yet
    // What repaints left undone for the player window (client pixels, the
    // union of such boxes; empty when none): drawn once it shows.
    PixelBox deferredUnderPlayer;
};

// The program's one main window.
MainWindowState& mainWindowState();

// ---- DIP lengths --------------------------------------------------------------

// length x dpi / 96 rounded as MulDiv does (half away from zero); a dpi of 0
// counts as 96.
int32_t dipToPixels(int32_t length, uint32_t dpi);
// dpi / 96; a dpi of 0 counts as 96.
float scaleForDpi(uint32_t dpi);

inline constexpr int32_t kMainWidthDip = 1280;
inline constexpr int32_t kMainHeightDip = 800;
inline constexpr int32_t kMinWidthDip = 960;
inline constexpr int32_t kMinHeightDip = 600;

// ---- active state ---------------------------------------------------------------

// What the window code reads from the system for the rule.
struct SurfaceFacts {
    bool mainMinimised = false;
    bool playerExists = false;
    bool playerVisible = false;
    bool playerMinimised = false;
};

// Not suspended, and either the program is the active application with a
// browsing surface on screen, or an episode is open and playing.
bool onlineActive(const MainWindowState& window, const SurfaceFacts& facts, bool playbackOpen,
                  bool playing);

// Recomputes the rule and tells the core (qv_online_active) when it changed.
void updateOnlineActive(MainWindowState& window, const AppState& state, const SurfaceFacts& facts);

// ---- power broadcasts and the wheel --------------------------------------------------

inline constexpr uintptr_t kPowerSuspend = 4;           // PBT_APMSUSPEND
inline constexpr uintptr_t kPowerResumeSuspend = 7;     // PBT_APMRESUMESUSPEND
inline constexpr uintptr_t kPowerResumeAutomatic = 18;  // PBT_APMRESUMEAUTOMATIC

void applyPowerBroadcast(MainWindowState& window, uintptr_t event);

// The wheel over the page: the route's offset moves up by delta (120 a notch,
// device pixels), never below 0. False, changing nothing, while the slider is
// dragged or a dialog is open.
bool applyWheel(AppState& state, const MainWindowState& window, int32_t delta);

// ---- timer ---------------------------------------------------------------------------

struct TickOutcome {
    bool closeWindow = false;  // the update is ready: post WM_CLOSE
    bool repaintAll = false;
    bool repaintBottomStrip = false;  // only when nothing asked for repaintAll
    // The carousel turns within 1.5 s: the window code has the pictures of
    // its next view made ahead (off the UI thread).
    bool prepareCarousel = false;
};

// Steps 1 to 5 of a tick at time now (milliseconds); the window code then
// repaints as told and calls updateOnlineActive.
TickOutcome runTimerTick(AppState& state, MainWindowState& window, uint64_t now);

// The first banner of the next view of the home carousel, wrapping to the
// first view; a step below 1 counts as 1.
int32_t nextCarouselOffset(int32_t count, int32_t offset, int32_t step);

// The bottom strip the timer repaints, in window pixels: (0, max(0, H - 56 DIP), W, H).
PixelBox bottomStrip(int32_t clientWidth, int32_t clientHeight, uint32_t dpi);

// ---- under the player ----------------------------------------------------------------
//
// A repaint of the main window draws nothing of what the player window hides,
// nor anything while a new playback's window is about to come up: a page's
// paint costs a tenth of a second under Wine, on the thread the player needs.
// What it leaves undone is kept in MainWindowState::deferredUnderPlayer and
// repainted once the player moves, hides or goes below.

// The part of the main window's client area (clientOnScreen, screen pixels)
// that the player window (playerOnScreen) hides, in client pixels; empty
// when none. The caller passes an empty player box when the player is hidden,
// minimised or below the main window.
PixelBox coveredPart(const PixelBox& clientOnScreen, const PixelBox& playerOnScreen);

// The smallest box holding both (an empty one counts as nothing), and the
// box both hold (empty when they do not meet).
PixelBox unionBox(const PixelBox& a, const PixelBox& b);
PixelBox intersectBox(const PixelBox& a, const PixelBox& b);

// What a repaint of box (client pixels) leaves for later: all of it while a
// new playback's window is about to come up over the page, else the part
// the player hides (cover). The window notes it; a repaint that leaves
// nothing and reaches the whole noted box forgets it.
PixelBox holdUnderPlayer(MainWindowState& window, const PixelBox& box, const PixelBox& cover,
                         bool playerComing);

// Once the player's place or the main window's changed: the deferred box to
// repaint now (and forgotten), unless the player still hides all of it.
std::optional<PixelBox> deferredToRepaint(MainWindowState& window, const PixelBox& cover);

// ---- start-up ------------------------------------------------------------------------

// The core's stored login (qv_auth) and settings (qv_settings) into the state;
// settings that are not a JSON object count as an empty one, so every setting
// takes its default. Then the settings cache is filled.
void loadStoredDocuments(AppState& state);

}  // namespace qv
