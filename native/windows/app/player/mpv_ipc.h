// mpv's JSON IPC, written once for every transport.
//
//   MpvByteStream     the seam: read what has arrived, write all. The
//                     named pipe on Windows, a Unix socket in the native tests
//   MpvSessionSink    where a session reports (on the session's thread)
//   MpvStopSignal     wakes a session's waits when its instance stops
//   MpvSession        one connection: commands written as JSON lines,
//                     replies and events parsed, observed properties stored
//   mpv*Command       the command texts the player sends
//
// One line per JSON object, ending in a line feed. Replies carry the
// request_id of their command: 1 time-pos, 2 demuxer-cache-time,
// 3 cache-speed (the periodic poll); everything else is sent with none.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "native/windows/app/player/player_state.h"

namespace qv::player {

class MpvByteStream {
  public:
    virtual ~MpvByteStream() = default;
    // Copies up to cap bytes that have already arrived, never waiting for
    // more: the count copied, 0 when nothing is waiting, -1 once the peer has
    // gone or the stream failed.
    virtual long readSome(char* buffer, size_t cap) = 0;
    // Writes all of bytes; false when the stream is gone.
    virtual bool writeAll(std::string_view bytes) = 0;
};

class MpvSessionSink {
  public:
    virtual ~MpvSessionSink() = default;
    // Started, PlaybackRestart, EndOfFile, PropertyChanged, Exited.
    virtual void event(PlayerEvent code) = 0;
    // "end-file" with reason "error": mpv's message, or the fallback text.
    virtual void openError(std::string message) = 0;
    // A network log line for the CDN watch.
    virtual void logLine(std::string text) = 0;
};

// Set once by the instance's owner when it stops; every wait of the session
// thread returns at once from then on.
class MpvStopSignal {
  public:
    void stop();
    bool stopped() const;
    // Waits up to ms milliseconds; true when stopped.
    bool waitFor(int ms);

  private:
    mutable std::mutex mu_;
    std::condition_variable cv_;
    bool stopped_ = false;
};

class MpvSession {
  public:
    // g is the generation this session belongs to; it stays current while
    // `generation` holds g.
    MpvSession(MpvByteStream& stream, MpvProperties& properties, MpvSessionSink& sink,
               const std::atomic<int32_t>& generation, int32_t g);

    bool current() const;
    int32_t sessionGeneration() const { return g_; }

    // Writes one command line (text plus a line feed) in a single write.
    // generation -1 belongs to whatever session is current; another value is
    // dropped unless it is this session's and still current. False when
    // dropped or the write failed.
    bool send(std::string_view text, int32_t generation = -1);

    // After connecting: the log level, the five observed properties and the
    // loadfile of url, in this order.
    void sendStartup(std::string_view url);

    // Reads everything that has arrived and handles each complete line.
    // False once the stream is gone.
    bool pump();

    // The position, buffer and speed polls, at most every 250 ms.
    void pollIfDue(uint64_t nowMs);

    // One line without its line feed.
    void handleLine(std::string_view line);

    enum class End {
        Retired,   // the generation moved on or the stop signal was given
        PeerGone,  // the stream closed or mpv exited while still current
    };
    // The session loop: send the start-up commands, post Started, then pass
    // by pass read, poll and check the peer until retired or mpv is gone.
    // processAlive (may be empty) is asked once per pass; Exited is posted
    // when the peer goes away while this session is current.
    End run(std::string_view url, MpvStopSignal& stop, const std::function<uint64_t()>& nowMs,
            const std::function<bool()>& processAlive);

    // Milliseconds between passes of run().
    static constexpr int kPassMs = 30;
    static constexpr uint64_t kPollEveryMs = 250;
    static constexpr size_t kReadChunk = 4096;

  private:
    MpvByteStream& stream_;
    MpvProperties& props_;
    MpvSessionSink& sink_;
    const std::atomic<int32_t>& generation_;
    const int32_t g_;
    std::mutex writeMu_;
    std::string pending_;
    uint64_t lastPoll_ = 0;
    bool polled_ = false;
};

// Command texts, compact JSON without the line feed.
std::string mpvLoadfileCommand(std::string_view url);
std::string mpvSeekCommand(double seconds);  // {"command":["seek",%.3f,"absolute"]}
std::string mpvSetPropertyCommand(std::string_view name, std::string_view valueJson);
inline constexpr const char* kMpvCyclePause = R"({"command":["cycle","pause"]})";
// The speed as "%g" prints it (1, 1.25, 0.5).
std::string formatMpvSpeed(double speed);

// The open-error text of an "end-file" reply's file_error.
inline constexpr const char* kOpenErrorFallback = "无法打开视频";

// Whether a raw log-message line may matter to the CDN watch at all; the rest
// is dropped before parsing.
bool mpvLogLineWorthParsing(std::string_view line);
// Whether a parsed log message goes to the CDN watch.
bool mpvLogForwarded(std::string_view prefix, std::string_view level, std::string_view text);

}  // namespace qv::player
