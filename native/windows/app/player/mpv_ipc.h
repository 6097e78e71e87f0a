// mpv's JSON IPC, written once for every transport.
//
//   MpvByteStream     the seam: what has arrived, what is handed on without
//                     waiting, and one wait for either. The named pipe on
//                     Windows (overlapped), a Unix socket in the native tests
//   MpvSessionSink    where a session reports (on the session's thread)
//   MpvStopSignal     set once when its instance stops; ends the session's wait
//   MpvSession        one connection: commands queued from any thread and
//                     written by the session's own thread, replies and events
//                     parsed, observed properties stored, and the bounds on a
//                     peer that stops reading, answering or playing
//   mpv*Command       the command texts the player sends
//
// One line per JSON object, ending in a line feed. Replies carry the
// request_id of their command: 1 time-pos, 2 demuxer-cache-time,
// 3 cache-speed (the periodic poll); everything else is sent with none.
#pragma once

#include <atomic>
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
    // Hands on as much of bytes as the transport takes now, never waiting:
    // the count taken (0 while it is still busy with earlier bytes), -1 once
    // the stream is gone.
    virtual long writeSome(std::string_view bytes) = 0;
    // Bytes taken by writeSome that have not reached the peer yet.
    virtual size_t writePending() = 0;
    // Waits up to ms milliseconds for something to do: bytes to read, a
    // write that finished, the peer's end, or wake().
    virtual void wait(int ms) = 0;
    // Any thread: the wait in progress, or the next one, returns at once.
    virtual void wake() = 0;
};

class MpvSessionSink {
  public:
    virtual ~MpvSessionSink() = default;
    // Started, PlaybackRestart, EndOfFile, PropertyChanged, StartFailed,
    // Exited. False when it could not be posted.
    virtual bool event(PlayerEvent code) = 0;
    // "end-file" with reason "error": mpv's message, or the fallback text;
    // also the text of a file that never showed its first frame.
    virtual void openError(std::string message) = 0;
    // A network log line for the CDN watch.
    virtual void logLine(std::string text) = 0;
};

// Milliseconds of a monotonic clock; tests pass their own.
using MpvClock = std::function<uint64_t()>;

// Set once by the instance's owner when it stops. Whoever waits for the
// instance installs how to end that wait (setWake); stop() runs it.
class MpvStopSignal {
  public:
    void stop();
    bool stopped() const;
    // Empty: nothing to wake. The hook runs under the signal's lock and must
    // not wait.
    void setWake(std::function<void()> wake);

  private:
    mutable std::mutex mu_;
    bool stopped_ = false;
    std::function<void()> wake_;
};

class MpvSession {
  public:
    // g is the generation this session belongs to; it stays current while
    // `generation` holds g.
    MpvSession(MpvByteStream& stream, MpvProperties& properties, MpvSessionSink& sink,
               const std::atomic<int32_t>& generation, int32_t g);

    bool current() const;
    int32_t sessionGeneration() const { return g_; }

    // Any thread, never waiting: queues one command line (text plus a line
    // feed) for the session's thread to write. generation -1 belongs to
    // whatever session is current; another value is dropped unless it is
    // this session's and still current. False when dropped: another
    // generation, the session has ended, or the queue is full because mpv
    // does not read.
    bool send(std::string_view text, int32_t generation = -1);

    // The rest runs on the session's thread.

    // After connecting: the log level, the five observed properties and the
    // loadfile of url, in this order (queued).
    void sendStartup(std::string_view url);

    // Hands queued lines to the stream as far as it takes them. False once
    // the stream is gone.
    bool flush(uint64_t nowMs);

    // Reads what has arrived, up to kReadsPerPass reads, and handles each
    // complete line. False once the stream is gone.
    bool pump();

    // The position, buffer and speed polls, at most every 250 ms, and only
    // while mpv has taken everything written before (a peer that stops
    // reading gets no pile of polls).
    void pollIfDue(uint64_t nowMs);

    // One line without its line feed.
    void handleLine(std::string_view line);

    enum class End {
        Retired,       // the generation moved on or the stop signal was given
        PeerGone,      // the stream closed or mpv exited while still current
        NoAnswer,      // no reply to the start-up commands in time
        WriteStuck,    // mpv stopped taking what is written to it
        NoFirstFrame,  // the file never showed its first frame
    };
    // The session loop: send the start-up commands, post Started, then read,
    // write, poll and check the peer until retired or mpv fails. Every end
    // but Retired has been reported: Exited, StartFailed, or an open error.
    // processAlive (may be empty) is asked once per pass; the loop waits
    // only in the stream's wait, which stop wakes.
    End run(std::string_view url, MpvStopSignal& stop, const MpvClock& nowMs,
            const std::function<bool()>& processAlive);

    // Whether mpv has answered a command yet, and shown the file's first frame.
    bool answered() const { return answered_.load(); }
    bool firstFrameShown() const { return firstFrame_.load(); }
    // Bytes of the line being received (never above kMaxLineBytes).
    size_t partialLineBytes() const { return partial_.size(); }

    static constexpr uint64_t kPollEveryMs = 250;
    static constexpr size_t kReadChunk = 4096;
    static constexpr size_t kReadsPerPass = 64;
    // A longer line is dropped whole; the session goes on with the next.
    static constexpr size_t kMaxLineBytes = 64 * 1024;
    // Commands waiting for mpv to read them; more are dropped.
    static constexpr size_t kMaxQueuedBytes = 64 * 1024;
    // How long mpv may take to answer the start-up commands, to take bytes
    // written to it, and to show the first frame after loadfile.
    static constexpr uint64_t kAnswerWaitMs = 10000;
    static constexpr uint64_t kWriteStallMs = 5000;
    static constexpr uint64_t kFirstFrameWaitMs = 30000;

  private:
    void take(std::string_view bytes);
    // Posts a report the UI may get in one piece: see mpvReportTaken.
    void report(PlayerEvent code);
    // Bytes queued or on their way; the caller holds queueMu_.
    size_t backlogLocked();
    bool writeStuck(uint64_t nowMs) const;
    int msUntilSomethingDue(uint64_t nowMs, uint64_t startedAt) const;

    MpvByteStream& stream_;
    MpvProperties& props_;
    MpvSessionSink& sink_;
    const std::atomic<int32_t>& generation_;
    const int32_t g_;

    std::mutex queueMu_;  // guards queue_, ended_ and the write counters
    std::string queue_;
    bool ended_ = false;
    uint64_t taken_ = 0;      // bytes the stream took so far
    uint64_t delivered_ = 0;  // of those, bytes that reached mpv
    bool busy_ = false;       // bytes queued or on their way at the last flush
    uint64_t writeProgressAt_ = 0;

    std::string partial_;
    bool dropping_ = false;  // inside a line longer than kMaxLineBytes
    uint64_t lastPoll_ = 0;
    bool polled_ = false;
    std::atomic<bool> answered_{false};
    std::atomic<bool> firstFrame_{false};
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
// The open-error text of a file that showed no first frame in time.
inline constexpr const char* kFirstFrameTimeout = "视频加载超时";

// Whether a raw log-message line may matter to the CDN watch at all; the rest
// is dropped before parsing.
bool mpvLogLineWorthParsing(std::string_view line);
// Whether a parsed log message goes to the CDN watch.
bool mpvLogForwarded(std::string_view prefix, std::string_view level, std::string_view text);

// PropertyChanged carries no value (the UI reads the atomics), and a first
// frame or an end repeated with nothing in between changes nothing: while
// one of these waits in the UI's queue (a bit of reportsWaiting), the
// session does not post it again, so a burst of them is one post. The UI
// calls this when it takes one off its queue.
void mpvReportTaken(MpvProperties& properties, PlayerEvent code);

// Media seconds the player can use: finite and within a span no real file
// or stream reaches (a peer's 1e300 never reaches an integer conversion).
bool usableMediaSeconds(double seconds);
inline constexpr double kMaxMediaSeconds = 1e9;

}  // namespace qv::player
