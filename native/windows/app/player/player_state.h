// The player module's shared records.
//
//   PlayerEvent, WM_PLAYER_EVENT...  what the mpv thread tells the player window
//   MpvProperties                    values observed from mpv (atomics, any thread)
//   PlayerState                      everything else the player keeps (UI thread only)
//
// Portable: window handles are the shell's WindowHandle, rectangles plain
// structs; the window code converts at the Windows calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "native/windows/app/danmaku/danmaku_schedule.h"
#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/base/platform.h"

namespace qv::player {

// Messages of the player window (WM_APP + 3, 4, 5).
inline constexpr unsigned WM_PLAYER_EVENT = 0x8003;        // wParam PlayerEvent, lParam generation
inline constexpr unsigned WM_OVERLAY_REDRAW = 0x8004;      // repaint the overlay
inline constexpr unsigned WM_DANMAKU_INPUT_SYNC = 0x8005;  // re-place the danmaku input host

enum class PlayerEvent : int32_t {
    Started = 1,          // process running, pipe connected, loadfile sent
    PlaybackRestart = 2,  // mpv "playback-restart": first frame, or a seek ended
    EndOfFile = 3,        // "eof-reached" became true
    StartFailed = 4,      // the process could not start or its pipe never opened
    OpenError = 5,        // "end-file" with reason "error"; travels as a closure with its text
    PropertyChanged = 6,  // an observed property other than "eof-reached" changed
    // mpv went away while its instance was current (crashed, killed, quit by
    // itself). Without it the player would wait for a first frame forever.
    Exited = 7,
};

// What the mpv thread observed. Written by that thread; the UI thread seeds
// timePos, duration and paused and resets everything when an instance stops.
// The thread stores only numbers that usableMediaSeconds accepts.
struct MpvProperties {
    std::atomic<double> timePos{0};     // seconds (get_property "time-pos")
    std::atomic<double> duration{0};    // seconds (observed "duration")
    std::atomic<double> cacheTime{0};   // absolute media time buffered up to
    std::atomic<double> cacheSpeed{0};  // bytes per second
    std::atomic<bool> paused{false};
    std::atomic<bool> pausedForCache{false};
    std::atomic<bool> seeking{false};
    // Reports posted to the UI and not taken by it yet, one bit per
    // PlayerEvent code (mpvReportTaken): a burst of them is one post.
    std::atomic<uint32_t> reportsWaiting{0};

    void reset();
};

MpvProperties& mpvProperties();

// A rectangle in floats (DIP or client pixels, as each field says).
struct RectF {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const RectF&) const = default;
};

// A rectangle in whole pixels (screen or client), right and bottom exclusive.
struct PixelBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PixelBox&) const = default;
};

struct ScreenPoint {
    int32_t x = 0, y = 0;
};

// A saved window placement in the layout of the Windows record (44 bytes).
struct SavedPlacement {
    uint32_t length = 44;
    uint32_t flags = 0;
    uint32_t showCmd = 0;
    ScreenPoint minPosition;
    ScreenPoint maxPosition;
    PixelBox normalPosition;
};

// A clickable rectangle of a player window; id = group * 10000 + index.
struct OverlayHitRegion {
    float x = 0, y = 0, width = 0, height = 0;
    int32_t group = 0;
    int32_t index = 0;
    int32_t id() const { return group * 10000 + index; }
    bool contains(float px, float py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

enum class PopupKind : int32_t { None = 0, Speed = 1, Quality = 2, Style = 3 };

struct PopupMenuItem {
    std::string label;
    bool selected = false;
    bool vip = false;
    bool locked = false;
    bool detailed = false;
    std::function<void()> action;
};

// The comments of one play generation with their renderer (danmaku/).
using DanmakuSchedule = dm::DanmakuSchedule;

struct PlayerState {
    // --- windows ---
    WindowHandle playerWindow = nullptr;  // QuorvexPlayer, created once, never destroyed
    WindowHandle videoWindow = nullptr;   // QuorvexVideo, mpv renders into it
    WindowHandle sidePanelWindow = nullptr;
    WindowHandle overlayWindow = nullptr;
    WindowHandle spinnerWindow = nullptr;
    WindowHandle danmakuHost = nullptr;
    WindowHandle danmakuInput = nullptr;
    // The danmaku layer's own window while a layered-window renderer owns it.
    WindowHandle danmakuLayer = nullptr;
    WindowHandle sideCommentEdit = nullptr;

    // --- layout ---
    bool sidePanelWanted = true;
    bool sidePanelShown = true;
    bool fullscreen = false;
    SavedPlacement savedPlacement;
    uint32_t savedStyle = 0;
    PixelBox videoRectScreen;
    ScreenPoint lastCursorPos{-100000, -100000};
    int32_t timerTicks = 0;

    // --- overlay, control bar, popup menus ---
    bool controlsVisible = true;
    bool chromeShown = true;
    int32_t overlayAlpha = 255;
    int32_t overlayTargetAlpha = 255;
    uint64_t lastActivityTick = 0;
    std::string toastText;
    uint64_t toastExpiry = 0;
    bool overlayRedrawPending = false;
    std::vector<OverlayHitRegion> overlayRegions;
    int32_t hoverId = 0;
    int32_t pressedId = 0;
    float mouseX = -1, mouseY = -1;
    uint64_t lastClickTick = 0;
    int32_t lastClickX = 0, lastClickY = 0;
    bool draggingSeek = false;
    double seekDragFraction = 0;
    bool draggingVolume = false;
    PopupKind popupKind = PopupKind::None;
    std::vector<PopupMenuItem> popupItems;
    RectF speedAnchor, qualityAnchor, styleAnchor;
    RectF danmakuInputRect;
    bool danmakuInputShown = false;
    bool vipPromptOpen = false;
    std::string vipPromptLabel;
    bool vipPromptLoggedIn = false;
    std::function<void()> vipPromptAction;
    std::string paintedTimeText;
    float paintedProgressX = -1;

    // --- playback flags ---
    // The failure the player window shows: AppState::playerError, or one of
    // mpv's own (a start that failed, an exit, a file that would not open),
    // which a node switch or the next start may mend.
    std::string errorText;
    bool fetchingAddress = false;
    bool mpvActive = false;
    bool loading = false;
    bool seekPending = false;
    uint64_t seekTick = 0;
    bool ended = false;
    bool spinnerShown = false;
    uint64_t spinnerStartTick = 0;
    // A new playback's window waits for its address before it comes up
    // (playback_controller.h, kPresentGraceMs).
    bool presentPending = false;
    // mpv started while the address is on its way (prestartMpv): the
    // instance generation it runs under and its command line. Empty when none.
    int32_t prestartGeneration = -1;
    std::string prestartCommandLine;
    int32_t volume = 80;
    double speed = 1;

    // --- danmaku ---
    bool danmakuEnabled = true;
    std::string danmakuColorSpec = "#FFFFFF";
    int32_t danmakuFontSize = 22;
    bool danmakuListRequested = false;
    bool danmakuRenderFailed = false;
    DanmakuSchedule danmaku;

    // --- node switching ---
    int32_t switchGen = 0;
    bool switching = false;
    // Ends any switch under way: its reply no longer matches switchGen.
    void cancelSwitch() {
        switchGen += 1;
        switching = false;
    }
    bool switchDuringLoading = false;
    bool switched = false;
    std::string abandonedNode;
    JsonValue lastPlayableQualities;
    int32_t lastPlayableIndex = 0;
    double restartPosition = 0;

    // --- viewer heartbeat ---
    int32_t viewerCount = 0;
    int32_t viewerVodId = 0;
    uint64_t viewerHeartbeatTick = 0;
    std::string viewerId;

    // --- side panel (its off-screen bitmap is owned by the side panel's window code) ---
    bool favorited = false;
    int32_t favoriteDelta = 0;
    int32_t sideTab = 0;
    int32_t episodesScroll = 0, detailsScroll = 0;
    int32_t episodeRangePage = 0;
    int32_t episodeRangeKey = 0;
    std::vector<JsonValue> ratings;
    int32_t ratingsTotal = 0;
    int32_t ratingsPage = 1;
    int32_t ratingsVodId = 0;
    bool ratingsLoading = false, ratingsLoadingMore = false, ratingsFailed = false;
    int32_t sideDialog = 0;
    // Raised by every opening of a side dialog: a reply of a dialog closed
    // meanwhile leaves the one open now alone.
    int32_t sideDialogGeneration = 0;
    int32_t ratingStars = 0, myRating = 0;
    bool ratingBusy = false;
    std::vector<JsonValue> myPlaylists;
    bool playlistsLoading = false;
    int32_t addingPlaylistId = 0;
    int32_t playlistScroll = 0;  // pixels: the add-to-playlist rows scroll inside the dialog
    std::vector<OverlayHitRegion> sideRegions;
    int32_t sideHoverId = 0, sidePressedId = 0;
    float sideMouseX = -1, sideMouseY = -1;
    float sideContentHeight = 0;
    RectF sideViewRect, liveChipRect, commentBoxRect;
    bool posterPending = false;
};

// The one record of the program (UI thread only).
PlayerState& playerState();

}  // namespace qv::player
