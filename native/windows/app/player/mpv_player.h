// Starting and steering mpv from the UI thread.
//
//   MpvBackend        the seam to the mpv instance: the Windows instance
//                     (mpv_instance_win.h) or a test's fake
//   startPlayback...  the player's commands (UI thread); the windows they
//                     show and repaint are playerWindow() (player_window.h)
//   PlayerPostingSink how a session thread reports: WM_PLAYER_EVENT to the
//                     window it was given, its texts in closures to the main
//                     window (texts that come one after another share one)
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "native/windows/app/player/mpv_ipc.h"
#include "native/windows/app/player/mpv_launch.h"
#include "native/windows/app/player/player_state.h"

namespace qv::player {

class MpvBackend {
  public:
    virtual ~MpvBackend() = default;
    // The instance generation: raised by every stop, read by every thread.
    virtual const std::atomic<int32_t>& generation() const = 0;
    // Retires the current instance: raises the generation, ends its process
    // and joins its thread. Safe when none runs.
    virtual void stop() = 0;
    // Starts the instance of launch.generation: process, pipe, session thread.
    virtual void start(MpvLaunch launch) = 0;
    // The address of an instance started with addressLater; nothing when
    // generation is no longer current.
    virtual void load(int32_t generation, std::string url) = 0;
    // Writes one command line to the current instance (see sendMpvCommand).
    virtual void send(std::string_view text, int32_t generation) = 0;
    // Where the program's executable lies (no trailing backslash).
    virtual std::string programDirectory() = 0;
    virtual bool fileExists(const std::string& path) = 0;
    virtual uint32_t processId() = 0;
};

// The backend in use; null until installed (no mpv can start then).
MpvBackend* mpvBackend();
void setMpvBackend(MpvBackend* backend);

// --- UI thread ---

// Stops any running instance and starts mpv on url at start seconds (0 or
// less, or not a usable number: from the beginning); title empty uses the
// application's player title. An address isPlayableAddress refuses is never
// handed to mpv: the player shows the error instead.
// An instance started by prestartMpv whose command line is the one this
// start would use is kept and given the address; any other is stopped.
void startPlayback(const std::string& url, double start, const std::string& title);
// Starts mpv in the video window for an address still on its way, so that
// its start-up overlaps the request; the window stays as it is. Nothing when
// mpv cannot start here (startPlayback reports that).
void prestartMpv(double start);
// Stops any instance, a prestarted one too.
void stopMpv();
// generation -1: whatever instance is current. Failures are silent.
void sendMpvCommand(std::string_view text, int32_t generation);
void setMpvProperty(std::string_view name, std::string_view valueJson);
void togglePause();
void seekTo(double seconds);
// Clamped to 0..100. save stores an audible volume as the "volume" setting;
// muting (0) keeps the stored one, so the next start is not silent and the
// core never sees the 0 it would replace with its default.
void setVolume(int32_t value, bool save);
void setPlaybackSpeed(double speed);

// The core's user-agent text, fetched once (any thread).
std::string userAgent();

// The text shown when the installation has no player.
inline constexpr const char* kPlayerMissing = "安装包里没有播放器。";

// --- closures the session thread posts to the main window ---
// Both hand the report to the playback (playback_controller.h).
void forwardOpenError(int32_t generation, const std::string& message);
void deliverSegmentLogLine(int32_t generation, const std::string& text);

// Reports of one session, made on its thread. Events reach window only while
// the session's generation is current; texts travel as closures (postToUi).
// Texts that follow one another with no event between them share one
// closure, so a flood of log lines is one post; an event ends the shared
// closure, so texts and events reach the UI in the order mpv sent them.
class PlayerPostingSink final : public MpvSessionSink {
  public:
    // True when posted.
    using EventPoster = std::function<bool(WindowHandle, PlayerEvent, int32_t generation)>;
    PlayerPostingSink(WindowHandle window, const std::atomic<int32_t>& generation, int32_t g,
                      EventPoster poster);
    bool event(PlayerEvent code) override;
    void openError(std::string message) override;
    void logLine(std::string text) override;

    // Texts one closure carries at most; the next ones start another.
    static constexpr size_t kMaxTextsPerPost = 512;

    struct Texts;  // the texts of one closure

  private:
    void text(bool openError, std::string text);

    WindowHandle window_;
    const std::atomic<int32_t>& generation_;
    int32_t g_;
    EventPoster poster_;
    std::shared_ptr<Texts> open_;  // the closure still taking texts
};

}  // namespace qv::player
