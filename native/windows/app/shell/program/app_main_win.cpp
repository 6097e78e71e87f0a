// The GUI program's start-up and shut-down around the message loop.
//
// Start-up: DPI awareness, COM (apartment) and GDI+ (ui_thread_scope_win.h),
// the core, the window classes, the main window, the application state from
// the core's stored login and settings, the image folder, the bootstrap
// worker, the 500 ms timer, the updater's readiness answer. Shut-down (after
// WM_DESTROY ended the loop): closures still queued are dropped, the online
// reporter stops, GDI+ goes (destroying the set's graphics objects first,
// newest first), then COM, and the process ends at once. A start-up that
// fails on the way shuts down what it had started through the same owners.
//
// The process-wide objects of every layer live in one FreshProgram on
// runProgram's stack; ExitProcess ends the process with the set still
// installed.
//
// Sections: process objects | window classes | state from the core | runProgram
#include <windows.h>
// clang-format off
#include <objidl.h>  // gdiplus.h needs it with WIN32_LEAN_AND_MEAN
#include <gdiplus.h>
// clang-format on
#include <dwmapi.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "internal/winutil/handles.h"
#include "internal/winutil/wide.h"
#include "internal/winutil/window_class_win.h"
#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/framework/text_fields.h"
#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/controller/actions.h"
#include "native/windows/app/controller/controller.h"
#include "native/windows/app/danmaku/danmaku_list.h"
#include "native/windows/app/danmaku/danmaku_renderer.h"
#include "native/windows/app/player/danmaku/danmaku_backends_win.h"
#include "native/windows/app/player/danmaku/danmaku_play.h"
#include "native/windows/app/player/danmaku/danmaku_input_win.h"
#include "native/windows/app/player/danmaku/danmaku_layer_win.h"
#include "native/windows/app/player/mpv_instance_win.h"
#include "native/windows/app/player/overlay/overlay_win.h"
#include "native/windows/app/player/player_window_win.h"
#include "native/windows/app/player/side/side_win.h"
#include "native/windows/app/shell/base/image_cache.h"
#include "native/windows/app/shell/base/image_cache_win.h"
#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/base/link_opener.h"
#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/request_layer.h"
#include "native/windows/app/shell/program/main_paint_win.h"
#include "native/windows/app/shell/program/main_window.h"
#include "native/windows/app/shell/program/main_window_win.h"
#include "native/windows/app/shell/program/program_objects.h"
#include "native/windows/app/shell/program/start_marks_win.h"
#include "native/windows/app/shell/program/text_fields_win.h"
#include "native/windows/app/shell/program/ui_thread_scope_win.h"

namespace qv {

// ---- process objects -------------------------------------------------------------------

struct ProcessObjects {
    HINSTANCE instance = nullptr;
    winutil::GdiObject<HBRUSH> inputBrush;  // RGB 2C 2C 30
    winutil::GdiObject<HBRUSH> panelBrush;  // RGB 16 1A 23
    winutil::GdiObject<HFONT> fieldFont;
    // The traces asked for on the command line, and what they wrote last.
    bool firstFramesTraced = false;
    bool regionsTraced = false;
    bool firstFrameWritten = false;
    bool firstPageWritten = false;
    std::string lastRegionsLine, lastOverlayLine, lastSideLine, lastDanmakuLine;
};

namespace {

ProcessObjects& objects() { return graphicsObject<ProcessObjects>(); }

// The named fields' font: 16 px, not scaled with the DPI, made once.
void makeFieldFont() {
    if (objects().fieldFont) return;
    objects().fieldFont.reset(CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                          DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                          CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Microsoft YaHei UI"));
}

// ---- window classes --------------------------------------------------------------------

// The player's windows; the danmaku host's background is the input's brush,
// which its edit's colours are answered with.
void registerPlayerClasses(HINSTANCE instance) {
    // The player frame's procedure tells the main window of its moves.
    player::registerPlayerWindowClasses(instance, playerFrameWndProc);
    winutil::registerWindowClass(instance, player::kDanmakuHostClass, player::danmakuHostWndProc,
                                 objects().inputBrush.get());
    winutil::registerWindowClass(instance, player::kDanmakuLayerClass, player::danmakuLayerWndProc,
                                 nullptr);
}

void setDarkTitleBar(HWND window) {
    // DWMWA_USE_IMMERSIVE_DARK_MODE; older headers lack the name.
    constexpr DWORD kImmersiveDarkMode = 20;
    BOOL on = TRUE;
    DwmSetWindowAttribute(window, kImmersiveDarkMode, &on, sizeof on);
}

// ---- state from the core -------------------------------------------------------------------

void loadStateFromCore(AppState& state) {
    loadStoredDocuments(state);
    // setImageUserAgent keeps "QuorvexPC" for an empty text.
    setImageUserAgent(takeCoreString(coreApi().qv_user_agent()));
    std::string folder = defaultImagesFolder();
    imageCache().setImagesFolder(folder);
    createImagesFolder(folder);
}

void traceToStandardError(const canvas::Action& action) {
    std::string line = "action " + describeAction(action) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void traceFocusToStandardError(const std::string& field, bool focused) {
    std::string line = (focused ? "focus " : "blur ") + field + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// A state line of the smoke trace goes out only when it differs from the
// last one of its kind.
void writeTraceLineOnce(const std::string& line, std::string& last) {
    if (line == last) return;
    last = line;
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// Player regions as the trace's JSON array: group, index and box.
void appendPlayerRegions(std::string& line, const std::vector<player::OverlayHitRegion>& regions) {
    line += '[';
    bool first = true;
    for (const player::OverlayHitRegion& r : regions) {
        char one[128];
        std::snprintf(one, sizeof one,
                      "%s{\"g\":%d,\"i\":%d,\"x\":%.1f,\"y\":%.1f,\"w\":%.1f,\"h\":%.1f}",
                      first ? "" : ",", r.group, r.index, r.x, r.y, r.width, r.height);
        line += one;
        first = false;
    }
    line += ']';
}

// The hit regions and the placed, visible fields of the last paint as one
// JSON line; written only when it differs from the last one written.
void traceRegionsOfPaint() {
    std::string line = "regions {\"regions\":[";
    bool first = true;
    for (const canvas::HitRegion& r : canvas::hitRegions()) {
        if (!first) line += ',';
        first = false;
        char head[160];
        std::snprintf(head, sizeof head,
                      "{\"id\":%d,\"kind\":%d,\"arg1\":%d,\"arg2\":%d,"
                      "\"x\":%.1f,\"y\":%.1f,\"w\":%.1f,\"h\":%.1f,\"text\":",
                      r.id, static_cast<int>(r.action.kind), r.action.arg1, r.action.arg2, r.rect.x,
                      r.rect.y, r.rect.width, r.rect.height);
        line += head;
        writeJsonString(line, r.action.text);
        line += ",\"text2\":";
        writeJsonString(line, r.action.text2);
        line += '}';
    }
    line += "],\"fields\":[";
    first = true;
    canvas::TextFieldRegistry& registry = canvas::textFields();
    for (const canvas::TextField& f : registry.fields) {
        if (!f.placed || f.window == nullptr || registry.backend == nullptr ||
            !registry.backend->isVisible(f.window)) {
            continue;
        }
        if (!first) line += ',';
        first = false;
        line += "{\"name\":";
        writeJsonString(line, f.name);
        char box[96];
        std::snprintf(box, sizeof box, ",\"x\":%d,\"y\":%d,\"r\":%d,\"b\":%d}", f.placedRect.left,
                      f.placedRect.top, f.placedRect.right, f.placedRect.bottom);
        line += box;
    }
    // Whether the common controls' library is in: the search box's control
    // brings it, and home without a wanted field should not.
    line += "],\"comctl32\":";
    line += GetModuleHandleW(L"comctl32.dll") ? "true" : "false";
    line += "}\n";
    writeTraceLineOnce(line, objects().lastRegionsLine);
}

void traceFirstFrames(bool whole, bool ready);

// The overlay's state and regions after a paint, as one JSON line, written
// only when it differs from the last one: the smoke flows find the player's
// buttons by group and check what the controls show.
void traceOverlayPaint() {
    const player::PlayerState& ps = player::playerState();
    const player::PixelBox& v = ps.videoRectScreen;
    char head[400];
    std::snprintf(head, sizeof head,
                  "overlay {\"video\":[%d,%d,%d,%d],\"chrome\":%s,\"visible\":%s,"
                  "\"shown\":%s,\"fullscreen\":%s,\"maximized\":%s,\"side\":%s,\"popup\":%d,"
                  "\"vip\":%s,\"volume\":%d,"
                  "\"speed\":%g,\"paused\":%s,\"toast\":",
                  v.left, v.top, v.right, v.bottom, ps.chromeShown ? "true" : "false",
                  ps.controlsVisible ? "true" : "false",
                  player::isPlayerWindowShown() ? "true" : "false",
                  ps.fullscreen ? "true" : "false",
                  IsZoomed(static_cast<HWND>(ps.playerWindow)) ? "true" : "false",
                  ps.sidePanelShown ? "true" : "false", static_cast<int>(ps.popupKind),
                  ps.vipPromptOpen ? "true" : "false", ps.volume, ps.speed,
                  player::mpvProperties().paused.load() ? "true" : "false");
    std::string line = head;
    writeJsonString(line, ps.toastText);
    line += ",\"error\":";
    writeJsonString(line, ps.errorText);
    line += ",\"regions\":";
    appendPlayerRegions(line, ps.overlayRegions);
    line += "}\n";
    writeTraceLineOnce(line, objects().lastOverlayLine);
}

// The side panel's state and regions after a paint, as one JSON line,
// written only when it differs from the last one: the smoke flows click the
// panel's regions by group and index and check what it shows.
void traceSidePanelPaint() {
    const player::PlayerState& ps = player::playerState();
    HWND side = static_cast<HWND>(ps.sidePanelWindow);
    RECT box{};
    if (side != nullptr) {
        GetClientRect(side, &box);
        MapWindowPoints(side, HWND_DESKTOP, reinterpret_cast<POINT*>(&box), 2);
    }
    char head[640];
    std::snprintf(
        head, sizeof head,
        "side {\"panel\":[%ld,%ld,%ld,%ld],\"visible\":%s,\"tab\":%d,"
        "\"dialog\":%d,\"stars\":%d,\"myRating\":%d,\"busy\":%s,"
        "\"ratings\":%d,\"ratingsTotal\":%d,\"ratingsPage\":%d,"
        "\"playlists\":%d,\"playlistScroll\":%d,\"favorited\":%s,"
        "\"scroll\":%d,\"line\":%d,\"episode\":%d,\"vod\":%d,"
        "\"comment\":[%.1f,%.1f,%.1f,%.1f],\"regions\":",
        box.left, box.top, box.right, box.bottom,
        side != nullptr && IsWindowVisible(side) ? "true" : "false", ps.sideTab, ps.sideDialog,
        ps.ratingStars, ps.myRating, ps.ratingBusy ? "true" : "false",
        static_cast<int>(ps.ratings.size()), ps.ratingsTotal, ps.ratingsPage,
        static_cast<int>(ps.myPlaylists.size()), ps.playlistScroll, ps.favorited ? "true" : "false",
        ps.sideTab == 0 ? ps.episodesScroll : ps.detailsScroll, AppState::instance().lineIndex,
        AppState::instance().episodeIndex, AppState::instance().playingVodId, ps.commentBoxRect.x,
        ps.commentBoxRect.y, ps.commentBoxRect.width, ps.commentBoxRect.height);
    std::string line = head;
    appendPlayerRegions(line, ps.sideRegions);
    line += "}\n";
    writeTraceLineOnce(line, objects().lastSideLine);
}

// The danmaku layer after a renderer step, as one JSON line when it changed:
// the smoke flows see comments come and go, the settings applied, the
// layer made or failed.
void traceDanmakuStep() {
    const player::PlayerState& ps = player::playerState();
    const AppState& app = AppState::instance();
    const char* layer = "none";
    switch (player::danmakuLayerMade()) {
        case player::DanmakuLayerKind::Composition:
            layer = "composition";
            break;
        case player::DanmakuLayerKind::LayeredWindow:
            layer = "layered";
            break;
        case player::DanmakuLayerKind::None:
            break;
    }
    const size_t sprites = ps.danmaku.renderer ? ps.danmaku.renderer->sprites().size() : 0;
    // The whole second of the playback: a line a second at most from the clock.
    const double position = player::mpvProperties().timePos.load();
    const int second = position > -1e9 && position < 1e9 ? static_cast<int>(position) : -1;
    char head[320];
    std::snprintf(head, sizeof head,
                  "danmaku {\"enabled\":%s,\"failed\":%s,\"layer\":\"%s\",\"renderer\":%s,"
                  "\"items\":%zu,\"sprites\":%zu,\"font\":%d,\"opacity\":%d,\"host\":%s,"
                  "\"second\":%d,\"color\":",
                  ps.danmakuEnabled ? "true" : "false", ps.danmakuRenderFailed ? "true" : "false",
                  layer, ps.danmaku.renderer ? "true" : "false", ps.danmaku.items.size(), sprites,
                  ps.danmakuFontSize, dm::danmakuOpacityFrom(app.settings),
                  player::danmakuHostShown() ? "true" : "false", second);
    std::string line = head;
    writeJsonString(line, ps.danmakuColorSpec);
    line += ",\"input\":";
    writeJsonString(line, player::danmakuInputText());
    line += "}\n";
    writeTraceLineOnce(line, objects().lastDanmakuLine);
}

void observePaint(bool whole, bool ready) {
    if (objects().firstFramesTraced) traceFirstFrames(whole, ready);
    if (objects().regionsTraced && whole) traceRegionsOfPaint();
}

void traceFirstFrames(bool whole, bool ready) {
    bool& framed = objects().firstFrameWritten;
    bool& paged = objects().firstPageWritten;
    if (!whole || (framed && (paged || !ready))) return;
    std::string line;
    if (!framed) {
        framed = true;
        line += "first frame " + std::to_string(msSinceProcessStart()) + " ms\n";
        line += startMarksText();
    }
    if (ready && !paged) {
        paged = true;
        line += "first page " + std::to_string(msSinceProcessStart()) + " ms\n";
        // What start-up did after its first frame.
        line += startMarksText();
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

HINSTANCE programInstance() { return objects().instance; }
HBRUSH inputBrush() { return objects().inputBrush.get(); }
HBRUSH panelBrush() { return objects().panelBrush.get(); }

// ---- runProgram ----------------------------------------------------------------------------

namespace {

// Start-up, the message loop and the orderly part of shut-down; every early
// return leaves through the owners, so GDI+ and COM are always stopped.
int runUiThread(HINSTANCE instance, int showCommand, const ProgramOptions& options) {
    ComApartment com;
    markStart("com");
    GdiplusSession gdiplus;
    if (!gdiplus.ok()) return 1;
    startLoadingLogo();
    markStart("gdiplus");

    if (char* error = coreApi().qv_init()) {
        std::string text = takeCoreString(error);
        MessageBoxW(nullptr, winutil::toWide(text).c_str(), L"核心启动失败", MB_OK | MB_ICONERROR);
        return 1;
    }
    markStart("core");

    objects().instance = instance;
    winutil::registerWindowClass(instance, kMainWindowClass, mainWndProc, nullptr);
    objects().inputBrush.reset(CreateSolidBrush(RGB(0x2C, 0x2C, 0x30)));
    objects().panelBrush.reset(CreateSolidBrush(RGB(0x16, 0x1A, 0x23)));
    registerPlayerClasses(instance);
    player::installPlayerWindow();
    player::setSideEditBrush(objects().panelBrush.get());
    player::installDanmakuDevices({true, options.danmakuStandIn});
    markStart("classes");

    const uint32_t systemDpi = GetDpiForSystem();
    HWND window = CreateWindowExW(
        0, kMainWindowClass, kMainWindowTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
        CW_USEDEFAULT, dipToPixels(kMainWidthDip, systemDpi),
        dipToPixels(kMainHeightDip, systemDpi), nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return 1;
    markStart("window");
    setDarkTitleBar(window);

    AppState& state = AppState::instance();
    state.mainWindow = window;
    state.scale = scaleForDpi(GetDpiForWindow(window));

    uiWindow().store(window, std::memory_order_release);
    uiAlive().store(true, std::memory_order_release);
    canvas::setFieldOwner(window);
    makeFieldFont();
    canvas::setFieldFont(objects().fieldFont.get());
    if (options.traceActions) setActionTrace(traceToStandardError);
    if (options.traceFocus) canvas::setFocusTrace(traceFocusToStandardError);
    objects().firstFramesTraced = options.traceFirstFrames;
    objects().regionsTraced = options.traceRegions;
    if (options.traceFirstFrames || options.traceRegions) setPaintObserver(observePaint);
    if (options.traceRegions) {
        player::setOverlayPaintObserver(traceOverlayPaint);
        player::setSidePanelPaintObserver(traceSidePanelPaint);
        player::setDanmakuStepObserver(traceDanmakuStep);
    }
    if (options.recordLinks) {
        setShellOpen([](const std::string& address) {
            std::string line = "open link " + address + "\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fflush(stderr);
            return true;
        });
    }

    loadStateFromCore(state);
    markStart("state");
    player::setMpvBackend(&player::programMpvInstance());
    // The bootstrap's worker starts here; its requests go out once the first
    // frame is drawn (a later start's stored state lets them go at once, and
    // under Wine they then slow the window's show and first paint).
    holdUntilFirstFrame();
    state.startBootstrap(false);
    markStart("bootstrap started");

    // The first frame makes no field control: the search box's control (and
    // the common controls' library behind it) waits until the box is wanted,
    // and another page's fields are made by the next paint.
    canvas::textFields().madeWhenWanted = {fields::kSearch};
    canvas::textFields().creationHeld = true;
    ShowWindow(window, showCommand);
    markStart("shown");
    UpdateWindow(window);
    releaseFirstFrameHold();
    canvas::textFields().creationHeld = false;
    SetTimer(window, kMainTimerId, kMainTimerMs, nullptr);
    coreApi().qv_update_ready();

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    // The main window and its children are gone; nothing more runs on the UI.
    // The set's graphics objects go when the GDI+ session ends, on the way out.
    discardPostedClosures();
    coreApi().qv_online_stop();
    return 0;
}

}  // namespace

int runProgram(HINSTANCE instance, int showCommand, const ProgramOptions& options) {
    // The program's objects of every layer, installed until the process ends,
    // with the upper layers' seams of AppState.
    markStart("main");
    FreshProgram world;
    setShellPlatform(&windowsShellPlatform());
    setCoreApi(&linkedCoreApi());

    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);

    if (runUiThread(instance, showCommand, options) != 0) return 1;
    // Detached workers may still be inside the core: end them with the process
    // instead of running the exit-time destructors under them.
    ExitProcess(0);
}

}  // namespace qv
