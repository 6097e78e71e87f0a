// Stand-in for mpv.exe: reads the command line the player builds, serves the
// IPC pipe of --input-ipc-server=\\.\pipe\NAME as mpv does, answers every
// command with mpv's reply shapes, sends property changes, playback-restart,
// end-file and log-message events, and plays a pretend file whose time-pos
// advances with the clock and the speed.
//
// Environment:
//   QV_FAKE_MPV_LOG       file that gets "start <pid> <command line>", one
//                         "recv <line>" per command and "opened" when a
//                         loaded file starts playing, flushed line by line
//   QV_FAKE_MPV_STAMP     when set, each log line starts with the wall-clock
//                         time in ms since 1970 and a space (a benchmark
//                         times the first loadfile against its own clock)
//   QV_FAKE_MPV_DURATION  length of the pretend file in seconds (default 2)
//   QV_FAKE_MPV_OPEN_MS   how long the pretend file takes to open after a
//                         loadfile (default 0), as a slow network makes it:
//                         the player shows its loading spinner meanwhile
//   QV_FAKE_MPV_SCENARIO  play          plays to the end (eof-reached, pause)
//                         open-error    end-file with reason "error"
//                         stall         plays briefly, then paused-for-cache
//                                       with time frozen and no download speed
//                         segment-fail  logs an HLS segment failure while loading
//                         no-pipe       never creates its pipe (signals)
//                         exit-early    exits by itself shortly after starting to play
//                         stop-reading  plays, but reads nothing more after the
//                                       loadfile; signals once its pipe is full
//                         flood         QV_FAKE_MPV_FLOOD property changes (default
//                                       20000) before the file opens
//                         silent        reads everything, never writes a byte
//                                       (signals once it has the loadfile)
//                         no-restart    answers and plays, never sends playback-restart
//                         long-line     a 1 MiB end-file error line before the file
//                                       opens (a line the player must drop)
//   QV_FAKE_MPV_SIGNAL    name of an event (made by the test) the fake sets
//                         when its misbehaviour is in place, as said above
//   QV_FAKE_MPV_STARTED   name of an event (made by the test) the fake sets
//                         first thing, so that a test tells a fake that ran
//                         from one the system never started
//
// With a window handle in --wid it shows a test picture over that window
// once a file is open: colour bars and its time-pos, repainted as the time
// goes on.
// clang-format off
#include <windows.h>
#include <shellapi.h>  // needs windows.h first
// clang-format on

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "internal/winutil/handles.h"
#include "internal/winutil/wide.h"

using nlohmann::json;
using qv::winutil::Handle;

namespace {

std::string env(const wchar_t* name) {
    wchar_t buf[2048];
    DWORD n = GetEnvironmentVariableW(name, buf, 2048);
    if (n == 0 || n >= 2048) return {};
    return qv::winutil::toUtf8(std::wstring(buf, n));
}

// Sets the test's event named by the variable; nothing without one.
void setTestEvent(const wchar_t* variable) {
    std::string name = env(variable);
    if (name.empty()) return;
    Handle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, qv::winutil::toWide(name).c_str()));
    if (event) SetEvent(event.get());
}

// The test's event for "the misbehaviour is in place".
void signalTest() { setTestEvent(L"QV_FAKE_MPV_SIGNAL"); }

class Log {
  public:
    void open(const std::string& path, bool stamped) {
        stamped_ = stamped;
        if (path.empty()) return;
        file_.reset(CreateFileW(qv::winutil::toWide(path).c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    void line(const std::string& text) {
        if (!file_) return;
        std::lock_guard lock(mu_);
        std::string l = text + "\n";
        if (stamped_) {
            // FILETIME counts 100 ns from 1601; Wine reads it from the host's
            // real-time clock, the one a script on the host reads too.
            FILETIME ft;
            GetSystemTimePreciseAsFileTime(&ft);
            ULONGLONG t = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "%.3f ",
                          static_cast<double>(t - 116444736000000000ULL) / 10000.0);
            l = stamp + l;
        }
        DWORD wrote = 0;
        WriteFile(file_.get(), l.data(), static_cast<DWORD>(l.size()), &wrote, nullptr);
    }

  private:
    std::mutex mu_;
    Handle file_;
    bool stamped_ = false;
};

constexpr DWORD kPipeBuffer = 65536;
// The stop-reading fake's buffer for the player's commands: well below the
// 64 KiB the player queues at most, so they surely fill it whatever the
// timing (at the full size, a queue that had dropped some could fall short,
// and the fake would never find its pipe full).
constexpr DWORD kStopReadingBuffer = 16384;

// The position the test picture shows, whether a file is open to show, and
// the picture's window once it exists (kShowNow puts it on screen at once).
std::atomic<double> gShownTime{0};
std::atomic<bool> gShowPicture{false};
std::atomic<HWND> gPicture{nullptr};
constexpr UINT kShowNow = WM_APP + 1;

struct Player {
    std::mutex mu;  // guards everything below and every write to the pipe
    HANDLE pipe = INVALID_HANDLE_VALUE;
    std::string scenario;
    double duration = 2;
    double timePos = 0;
    double speed = 1;
    double volume = 100;
    bool paused = false;
    bool seeking = false;
    bool pausedForCache = false;
    bool loaded = false;
    bool eof = false;
    bool stalled = false;
    ULONGLONG playingSince = 0;
    ULONGLONG openMs = 0;
    ULONGLONG openAt = 0;  // a file opening until then (0: none)
    int flood = 20000;
    DWORD inBuffer = kPipeBuffer;         // the pipe's buffer for the player's commands
    bool full = false;                    // stop-reading: the pipe is full, said so
    std::map<std::string, int> observed;  // property name -> observe id
    Log log;

    void write(const json& j) {
        if (scenario == "silent") return;
        std::string text = j.dump() + "\n";
        DWORD wrote = 0;
        WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
    }

    void event(const char* name) { write(json{{"event", name}}); }

    json value(const std::string& name) {
        if (name == "pause") return paused;
        if (name == "paused-for-cache") return pausedForCache;
        if (name == "seeking") return seeking;
        if (name == "duration") return loaded ? json(duration) : json();
        if (name == "eof-reached") return loaded ? json(eof) : json();
        return json();
    }

    void changed(const std::string& name) {
        auto it = observed.find(name);
        if (it == observed.end()) return;
        json j = {{"event", "property-change"}, {"id", it->second}, {"name", name}};
        json v = value(name);
        if (!v.is_null()) j["data"] = v;
        write(j);
    }

    void logMessage(const char* prefix, const char* level, const std::string& text) {
        write(json{{"event", "log-message"}, {"prefix", prefix}, {"level", level}, {"text", text}});
    }

    void reply(int id, const char* error = "success", const json& data = json()) {
        json j = {{"request_id", id}, {"error", error}};
        if (!data.is_null()) j["data"] = data;
        write(j);
    }

    void load() {
        event("start-file");
        if (scenario == "open-error") {
            write(
                json{{"event", "end-file"}, {"reason", "error"}, {"file_error", "loading failed"}});
            event("idle");
            return;
        }
        if (scenario == "segment-fail") {
            logMessage("ffmpeg/demuxer", "debug",
                       "hls: Opening 'https://node-a.test/s/seg-1.ts' for reading\n");
            logMessage("ffmpeg/demuxer", "error", "hls: Failed to open segment 3 of playlist 0\n");
            return;  // stays loading: the player is expected to switch
        }
        if (scenario == "stall") {
            logMessage("ffmpeg/demuxer", "debug",
                       "hls: Opening 'https://node-a.test/s/seg-1.ts' for reading\n");
        }
        if (scenario == "flood") {
            for (int i = 0; i < flood; ++i) {
                pausedForCache = i % 2 == 0;
                changed("paused-for-cache");
            }
            pausedForCache = false;
            changed("paused-for-cache");
        }
        if (scenario == "long-line") {
            write(json{{"event", "end-file"},
                       {"reason", "error"},
                       {"file_error", std::string(1 << 20, 'x')}});
        }
        loaded = false;
        if (openMs > 0) {
            openAt = GetTickCount64() + openMs;  // tick() opens it
            return;
        }
        opened();
    }

    void opened() {
        openAt = 0;
        gShownTime.store(timePos);
        gShowPicture.store(true);
        // On screen before "opened" is logged, for a test that takes its shot then.
        if (HWND w = gPicture.load()) {
            SendMessageTimeoutW(w, kShowNow, 0, 0, SMTO_NORMAL, 1000, nullptr);
        }
        log.line("opened");
        loaded = true;
        eof = false;
        event("file-loaded");
        changed("duration");
        changed("eof-reached");
        if (scenario != "no-restart") event("playback-restart");
        playingSince = GetTickCount64();
    }

    void command(const std::string& line) {
        json j = json::parse(line, nullptr, false);
        int id = j.is_object() && j.contains("request_id") && j["request_id"].is_number_integer()
                     ? j["request_id"].get<int>()
                     : 0;
        // Every write to the pipe holds mu, the refusal below too: the clock
        // thread writes as well.
        std::lock_guard lock(mu);
        if (!j.is_object() || !j.contains("command") || !j["command"].is_array() ||
            j["command"].empty() || !j["command"][0].is_string()) {
            reply(id, "invalid parameter");
            return;
        }
        const json& c = j["command"];
        std::string name = c[0].get<std::string>();
        auto arg = [&](size_t i) { return i < c.size() ? c[i] : json(); };
        if (name == "request_log_messages") {
            reply(id);
        } else if (name == "observe_property" && arg(1).is_number_integer() && arg(2).is_string()) {
            observed[arg(2).get<std::string>()] = arg(1).get<int>();
            reply(id);
            changed(arg(2).get<std::string>());
        } else if (name == "loadfile" && arg(1).is_string()) {
            reply(id, "success", json{{"playlist_entry_id", 1}});
            load();
        } else if (name == "get_property" && arg(1).is_string()) {
            std::string p = arg(1).get<std::string>();
            if (p == "time-pos" && loaded) {
                reply(id, "success", timePos);
            } else if (p == "demuxer-cache-time" && loaded) {
                reply(id, "success", std::min(duration, timePos + (stalled ? 0.2 : 10.0)));
            } else if (p == "cache-speed" && loaded) {
                reply(id, "success", stalled ? 0.0 : 2000000.0);
            } else if (p == "volume") {
                reply(id, "success", volume);
            } else if (p == "speed") {
                reply(id, "success", speed);
            } else if (p == "pause") {
                reply(id, "success", paused);
            } else {
                reply(id, "property unavailable");
            }
        } else if (name == "set_property" && arg(1).is_string()) {
            std::string p = arg(1).get<std::string>();
            const json v = arg(2);
            if (p == "volume" && v.is_number()) {
                volume = v.get<double>();
            } else if (p == "speed" && v.is_number()) {
                speed = v.get<double>();
            } else if (p == "pause" && v.is_boolean()) {
                paused = v.get<bool>();
                changed("pause");
            } else {
                reply(id, "property not found");
                return;
            }
            reply(id);
        } else if (name == "cycle" && arg(1) == "pause") {
            paused = !paused;
            reply(id);
            changed("pause");
        } else if (name == "seek" && arg(1).is_number()) {
            reply(id);
            if (!loaded) return;
            timePos = std::clamp(arg(1).get<double>(), 0.0, duration);
            seeking = true;
            changed("seeking");
            if (eof && timePos < duration) {
                eof = false;
                changed("eof-reached");
            }
            event("playback-restart");
            seeking = false;
            changed("seeking");
        } else if (name == "quit") {
            reply(id);
            ExitProcess(0);
        } else {
            reply(id, "invalid parameter");
        }
    }

    // One step of the pretend clock.
    void tick(double seconds) {
        std::lock_guard lock(mu);
        if (openAt != 0 && GetTickCount64() >= openAt) opened();
        if (scenario == "stop-reading" && !full) {
            // What the player wrote and nobody read; from the buffer's size
            // on, its next write cannot complete.
            DWORD unread = 0;
            if (PeekNamedPipe(pipe, nullptr, 0, nullptr, &unread, nullptr) && unread >= inBuffer) {
                full = true;
                log.line("pipe full");
                signalTest();
            }
        }
        if (!loaded || eof) return;
        if (scenario == "exit-early" && GetTickCount64() - playingSince > 300) {
            log.line("exit");
            ExitProcess(3);
        }
        if (scenario == "stall" && !stalled && GetTickCount64() - playingSince > 300) {
            stalled = true;
            pausedForCache = true;
            changed("paused-for-cache");
        }
        gShownTime.store(timePos);
        if (paused || stalled) return;
        timePos = std::min(duration, timePos + seconds * speed);
        if (timePos >= duration) {
            // keep-open=yes: the last frame stays, mpv pauses.
            eof = true;
            paused = true;
            changed("eof-reached");
            changed("pause");
        }
    }
};

// The test picture over the --wid window, once a file is open: colour bars
// and the position, repainted as the time goes on, on a thread of its own so
// that no misbehaviour of the pipe's threads freezes it. Wine shows nothing
// one process draws into another's window, so instead of a child (as mpv
// makes) it is a click-through popup owned by the player window, kept over
// the --wid window and just above the player, under the player's own popups.
HWND gVideo = nullptr;

void followVideo(HWND w) {
    HWND owner = GetAncestor(gVideo, GA_ROOT);
    if (!gShowPicture.load() || !IsWindowVisible(gVideo) || IsIconic(owner)) {
        if (IsWindowVisible(w)) ShowWindow(w, SW_HIDE);
        return;
    }
    RECT r{};
    GetClientRect(gVideo, &r);
    MapWindowPoints(gVideo, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
    HWND above = GetWindow(owner, GW_HWNDPREV);  // the window just above the player
    if (above != w) {
        SetWindowPos(w, above != nullptr ? above : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    const bool shown = IsWindowVisible(w) != 0;
    SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (shown) return;
    // Wine shows a window that appears on top of everything and restacks it
    // only among its own process's windows: the player's popups above it are
    // raised again, nearest first, by their own process. (Waiting for the
    // player's thread is safe: a thread waiting on another takes the sent
    // messages that come to it meanwhile.)
    std::vector<HWND> popups;
    for (HWND p = GetWindow(w, GW_HWNDPREV); p != nullptr; p = GetWindow(p, GW_HWNDPREV)) {
        if (GetWindow(p, GW_OWNER) == owner && IsWindowVisible(p)) popups.push_back(p);
    }
    for (HWND p : popups) {
        SetWindowPos(p, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

LRESULT CALLBACK pictureProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    static const COLORREF kBars[] = {RGB(192, 192, 192), RGB(192, 192, 0), RGB(0, 192, 192),
                                     RGB(0, 192, 0),     RGB(192, 0, 192), RGB(192, 0, 0),
                                     RGB(0, 0, 192)};
    switch (msg) {
        case WM_TIMER: {
            followVideo(w);
            static long shownTenths = -1;
            long tenths = std::lround(gShownTime.load() * 10);
            if (tenths != shownTenths) {
                shownTenths = tenths;
                InvalidateRect(w, nullptr, FALSE);
            }
            return 0;
        }
        case kShowNow:
            followVideo(w);
            UpdateWindow(w);
            return 0;
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_NCHITTEST:
            return HTTRANSPARENT;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            RECT r{};
            GetClientRect(w, &r);
            const int n = static_cast<int>(std::size(kBars));
            for (int i = 0; i < n; ++i) {
                RECT bar{r.right * i / n, 0, r.right * (i + 1) / n, r.bottom};
                SetDCBrushColor(dc, kBars[i]);
                FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
            }
            double t = gShownTime.load();
            wchar_t text[64];
            swprintf(text, 64, L"time-pos %02d:%04.1f", static_cast<int>(t) / 60,
                     std::fmod(t, 60.0));
            RECT band{0, r.bottom * 2 / 5, r.right, r.bottom * 3 / 5};
            SetDCBrushColor(dc, RGB(16, 16, 16));
            FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(255, 255, 255));
            HFONT font = CreateFontW(-std::max<LONG>(12, (band.bottom - band.top) / 2), 0, 0, 0,
                                     FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
            HGDIOBJ old = SelectObject(dc, font);
            DrawTextW(dc, text, -1, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            SelectObject(dc, old);
            DeleteObject(font);
            EndPaint(w, &ps);
            return 0;
        }
        default:
            return DefWindowProcW(w, msg, wp, lp);
    }
}

void showPicture(HWND video) {
    gVideo = video;
    std::thread([] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = pictureProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QvFakeMpvPicture";
        RegisterClassW(&wc);
        HWND w =
            CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_LAYERED,
                            wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1,
                            GetAncestor(gVideo, GA_ROOT), nullptr, wc.hInstance, nullptr);
        if (w == nullptr) return;
        gPicture.store(w);
        SetLayeredWindowAttributes(w, 0, 255, LWA_ALPHA);
        SetTimer(w, 1, 100, nullptr);
        MSG m;
        while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    }).detach();
}

std::string argValue(const std::wstring& arg, const wchar_t* name) {
    size_t n = wcslen(name);
    if (arg.compare(0, n, name) != 0) return {};
    return qv::winutil::toUtf8(arg.substr(n));
}

}  // namespace

int main() {
    setTestEvent(L"QV_FAKE_MPV_STARTED");
    static Player p;
    p.log.open(env(L"QV_FAKE_MPV_LOG"), !env(L"QV_FAKE_MPV_STAMP").empty());
    p.scenario = env(L"QV_FAKE_MPV_SCENARIO");
    if (p.scenario.empty()) p.scenario = "play";
    std::string d = env(L"QV_FAKE_MPV_DURATION");
    if (!d.empty()) p.duration = std::atof(d.c_str());
    p.openMs = std::strtoull(env(L"QV_FAKE_MPV_OPEN_MS").c_str(), nullptr, 10);
    if (std::string n = env(L"QV_FAKE_MPV_FLOOD"); !n.empty()) p.flood = std::atoi(n.c_str());
    if (p.scenario == "stop-reading") p.inBuffer = kStopReadingBuffer;

    std::wstring pipeName;
    HWND wid = nullptr;
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv != nullptr && i < argc; ++i) {
        std::wstring a = argv[i];
        if (a.rfind(L"--input-ipc-server=", 0) == 0) pipeName = a.substr(19);
        if (std::string v = argValue(a, L"--start="); !v.empty()) p.timePos = std::atof(v.c_str());
        if (std::string v = argValue(a, L"--volume="); !v.empty()) p.volume = std::atof(v.c_str());
        if (std::string v = argValue(a, L"--speed="); !v.empty()) p.speed = std::atof(v.c_str());
        if (std::string v = argValue(a, L"--wid="); !v.empty()) {
            wid = reinterpret_cast<HWND>(
                static_cast<uintptr_t>(std::strtoull(v.c_str(), nullptr, 10)));
        }
    }
    if (argv != nullptr) LocalFree(argv);
    p.log.line("start " + std::to_string(GetCurrentProcessId()) + " " +
               qv::winutil::toUtf8(GetCommandLineW()));
    // A window nobody is to see (a test's message-only one) gets no picture.
    // The player's video window is made visible, though its player window
    // may still be on its way up: the picture waits for it.
    if (wid != nullptr && (GetWindowLongW(wid, GWL_STYLE) & WS_VISIBLE) != 0) showPicture(wid);

    if (p.scenario == "no-pipe" || pipeName.empty()) {
        signalTest();
        Sleep(INFINITE);
        return 0;
    }
    // One instance, and refuse a name someone already serves, as mpv's own
    // server fails to start then.
    Handle pipe(CreateNamedPipeW(
        pipeName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, kPipeBuffer, p.inBuffer, 0, nullptr));
    if (!pipe) {
        p.log.line("pipe-failed");
        Sleep(INFINITE);
        return 0;
    }
    if (!ConnectNamedPipe(pipe.get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return 1;
    p.pipe = pipe.get();
    p.log.line("connected");

    std::thread reader([] {
        std::string pending;
        char buf[4096];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(p.pipe, buf, sizeof buf, &got, nullptr) || got == 0) {
                // Like mpv with --idle=yes, it stays when its client goes:
                // only a kill (or the job) ends it.
                p.log.line("closed");
                Sleep(INFINITE);
            }
            pending.append(buf, got);
            for (size_t lf; (lf = pending.find('\n')) != std::string::npos;) {
                std::string line = pending.substr(0, lf);
                pending.erase(0, lf + 1);
                p.log.line("recv " + line);
                p.command(line);
                const bool loadfile = line.find("\"loadfile\"") != std::string::npos;
                if (p.scenario == "silent" && loadfile) signalTest();
                if (p.scenario == "stop-reading" && loadfile) {
                    p.log.line("stopped reading");
                    Sleep(INFINITE);
                }
            }
        }
    });
    reader.detach();
    ULONGLONG last = GetTickCount64();
    for (;;) {
        Sleep(20);
        ULONGLONG now = GetTickCount64();
        p.tick(static_cast<double>(now - last) / 1000.0);
        last = now;
    }
}
