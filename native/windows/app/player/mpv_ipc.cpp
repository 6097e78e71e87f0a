/*
 * Carries on the JSON conversation with mpv over a byte stream, one command or message per line.
 * Commands from any thread are queued under a lock, and the thread inside run() writes them, reads
 * the replies and sleeps until input, a wake or the next deadline. Parsed messages update the
 * shared properties and reach the player through the sink as events, log lines or open errors. A
 * session belongs to one generation: once that number moves on or the stop signal fires, run()
 * ends as retired without a closing report.
 */
#include "native/windows/app/player/mpv_ipc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "native/windows/app/shell/base/json_value.h"

namespace qv::player {

// --- stop signal ---

void MpvStopSignal::stop() {
    std::lock_guard lock(mu_);
    stopped_ = true;
    // Called with the lock held, so setWake cannot replace a callback while it runs. The callback
    // must not call back into this signal, whose mutex is not recursive.
    if (wake_) wake_();
}

bool MpvStopSignal::stopped() const {
    std::lock_guard lock(mu_);
    return stopped_;
}

void MpvStopSignal::setWake(std::function<void()> wake) {
    std::lock_guard lock(mu_);
    wake_ = std::move(wake);
    // A stop that came first still ends the wait about to begin.
    if (stopped_ && wake_) wake_();
}

// --- command texts ---

std::string mpvLoadfileCommand(std::string_view url) {
    std::string out = R"({"command":["loadfile",)";
    writeJsonString(out, url);
    out += R"(,"replace"]})";
    return out;
}

std::string mpvSeekCommand(double seconds) {
    char buf[96];
    std::snprintf(buf, sizeof buf, R"({"command":["seek",%.3f,"absolute"]})", seconds);
    return buf;
}

// Both arguments are inserted unescaped, so valueJson must already be JSON: pause and true give
// {"command":["set_property","pause",true]}.
std::string mpvSetPropertyCommand(std::string_view name, std::string_view valueJson) {
    std::string out = R"({"command":["set_property",")";
    out.append(name);
    out += "\",";
    out.append(valueJson);
    out += "]}";
    return out;
}

std::string formatMpvSpeed(double speed) {
    char buf[32];
    // %g drops trailing zeros: 1.50 becomes 1.5 and 2.0 becomes 2.
    std::snprintf(buf, sizeof buf, "%g", speed);
    return buf;
}

// --- log filters ---

bool mpvLogLineWorthParsing(std::string_view line) {
    // A plain text search, cheaper than parsing. It must let through at least what mpvLogForwarded
    // accepts: a prefix accepted there contains curl or ffmpeg, so a new prefix there needs a
    // match here too.
    if (line.find("\"log-message\"") == std::string_view::npos) return true;
    return line.find("hls: ") != std::string_view::npos ||
           line.find("curl") != std::string_view::npos ||
           line.find("ffmpeg") != std::string_view::npos;
}

bool mpvLogForwarded(std::string_view prefix, std::string_view level, std::string_view text) {
    // Playlist lines of the demuxer pass at any level; other network lines need warn, error or
    // fatal. An info line from curl is dropped, a warn line is kept.
    if (prefix == "ffmpeg/demuxer" && text.find("hls: ") != std::string_view::npos) return true;
    bool network = prefix == "curl" || prefix.substr(0, 7) == "ffmpeg/";
    return network && (level == "error" || level == "warn" || level == "fatal");
}

bool usableMediaSeconds(double seconds) {
    // Negative times within the bound pass; callers that need a non-negative value, as duration
    // does, check that themselves.
    return std::isfinite(seconds) && std::fabs(seconds) <= kMaxMediaSeconds;
}

// --- session ---

namespace {

// One bit per event in a 32-bit mask, so event values must stay below 32.
uint32_t reportBit(PlayerEvent code) { return 1u << static_cast<uint32_t>(code); }

// Bytes per second the player can show; anything else reads as no speed.
double usableSpeed(double v) { return std::isfinite(v) && v >= 0 && v <= 1e12 ? v : 0.0; }

}  // namespace

MpvSession::MpvSession(MpvByteStream& stream, MpvProperties& properties, MpvSessionSink& sink,
                       const std::atomic<int32_t>& generation, int32_t g)
    : stream_(stream), props_(properties), sink_(sink), generation_(generation), g_(g) {}

bool MpvSession::current() const { return generation_.load() == g_; }

bool MpvSession::send(std::string_view text, int32_t generation) {
    // A negative generation skips this check; any other must match a session that is still
    // current.
    if (generation >= 0 && (generation != g_ || !current())) return false;
    {
        std::lock_guard lock(queueMu_);
        // The extra byte is the line feed. A command that does not fit is refused whole, so mpv
        // never gets half a line from a full queue.
        if (ended_ || queue_.size() + text.size() + 1 > kMaxQueuedBytes) return false;
        queue_.append(text);
        queue_ += '\n';
    }
    stream_.wake();
    return true;
}

void MpvSession::sendStartup(std::string_view url) {
    static constexpr const char* kStartup[] = {
        R"({"command":["request_log_messages","debug"]})",
        R"({"command":["observe_property",10,"pause"]})",
        R"({"command":["observe_property",11,"paused-for-cache"]})",
        R"({"command":["observe_property",12,"seeking"]})",
        R"({"command":["observe_property",13,"duration"]})",
        R"({"command":["observe_property",14,"eof-reached"]})",
    };
    // The properties are observed before the file is loaded, so changes caused by the load are
    // reported too.
    for (const char* c : kStartup) send(c, g_);
    send(mpvLoadfileCommand(url), g_);
}

bool MpvSession::flush(uint64_t nowMs) {
    std::lock_guard lock(queueMu_);
    bool open = true;
    while (!queue_.empty()) {
        long n = stream_.writeSome(queue_);
        if (n < 0) {
            open = false;
            break;
        }
        // The stream takes nothing more for now; the rest stays queued for a later pass.
        if (n == 0) break;
        taken_ += static_cast<uint64_t>(n);
        queue_.erase(0, static_cast<size_t>(n));
    }
    // Bytes taken by the stream may still be unread by mpv. If 16384 of 20000 queued bytes are
    // taken and all are pending, delivered is 0 and the session is busy; once they arrive,
    // delivered is 16384 and the stall clock restarts.
    const uint64_t delivered = taken_ - stream_.writePending();
    const bool busy = !queue_.empty() || delivered < taken_;
    // The stall clock starts when bytes begin to wait and starts again
    // whenever some of them reach mpv.
    if (!busy || !busy_ || delivered != delivered_) writeProgressAt_ = nowMs;
    delivered_ = delivered;
    busy_ = busy;
    return open;
}

bool MpvSession::writeStuck(uint64_t nowMs) const {
    return busy_ && nowMs - writeProgressAt_ >= kWriteStallMs;
}

void mpvReportTaken(MpvProperties& properties, PlayerEvent code) {
    // Until its bit is cleared, further reports of the same event are merged into the one waiting.
    properties.reportsWaiting.fetch_and(~reportBit(code));
}

void MpvSession::report(PlayerEvent code) {
    // An end after a first frame, or a first frame after an end, is news
    // even while the other one still waits.
    if (code == PlayerEvent::EndOfFile) mpvReportTaken(props_, PlayerEvent::PlaybackRestart);
    if (code == PlayerEvent::PlaybackRestart) mpvReportTaken(props_, PlayerEvent::EndOfFile);
    const uint32_t bit = reportBit(code);
    // fetch_or returns the earlier mask, so a bit already set means a report is waiting and
    // nothing is posted. Setting it before the post keeps a quick receiver from clearing it too
    // early.
    if (props_.reportsWaiting.fetch_or(bit) & bit) return;
    // Not posted: the next one tries again.
    if (!sink_.event(code)) mpvReportTaken(props_, code);
}

bool MpvSession::pump() {
    char buf[kReadChunk];
    // A peer that never stops sending still leaves the pass time for the
    // rest: the stop, the writes, the bounds.
    for (size_t reads = 0; reads < kReadsPerPass; ++reads) {
        long n = stream_.readSome(buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) return true;
        take(std::string_view(buf, static_cast<size_t>(n)));
    }
    return true;
}

void MpvSession::take(std::string_view bytes) {
    // Only the new bytes are scanned; a line stays in partial_ only while
    // its line feed has not come.
    for (;;) {
        const size_t lf = bytes.find('\n');
        // Without a line feed, lf is npos and the piece is all that is left. Reads of "ab" and
        // then "c\nd" handle "abc" and keep "d" for the next read.
        const std::string_view piece = bytes.substr(0, lf);
        if (!dropping_) {
            if (partial_.size() + piece.size() > kMaxLineBytes) {
                // An overlong line is skipped up to its line feed instead of ending the session;
                // the swap also frees its memory.
                dropping_ = true;
                std::string().swap(partial_);
            } else if (lf != std::string_view::npos && partial_.empty()) {
                // A line complete within one read is handled without a copy. partial_ stays empty,
                // so the check below does not handle it twice.
                handleLine(piece);
            } else {
                partial_.append(piece);
            }
        }
        if (lf == std::string_view::npos) return;
        if (!dropping_ && !partial_.empty()) handleLine(partial_);
        partial_.clear();
        dropping_ = false;
        bytes.remove_prefix(lf + 1);
    }
}

void MpvSession::pollIfDue(uint64_t nowMs) {
    if (polled_ && nowMs - lastPoll_ < kPollEveryMs) return;
    {
        std::lock_guard lock(queueMu_);
        // No new poll while earlier bytes wait, or requests would pile up behind a slow reader.
        // The lock is released before the sends below, which take it themselves.
        if (!queue_.empty() || stream_.writePending() > 0) return;
    }
    polled_ = true;
    lastPoll_ = nowMs;
    send(R"({"command":["get_property","time-pos"],"request_id":1})");
    send(R"({"command":["get_property","demuxer-cache-time"],"request_id":2})");
    send(R"({"command":["get_property","cache-speed"],"request_id":3})");
}

void MpvSession::handleLine(std::string_view line) {
    if (line.empty() || !current()) return;
    // The log is requested at debug level: most of it is dropped unparsed.
    if (!mpvLogLineWorthParsing(line)) return;
    JsonValue msg = parseJson(line);
    // Every command gets a reply with an "error" member, events never do.
    if (msg.member("error").isString()) answered_ = true;
    const JsonValue& data = msg.member("data");
    const bool usable = data.isNumber() && usableMediaSeconds(data.asNumber());
    // Ids 1 to 3 match the requests sent by pollIfDue.
    switch (msg.member("request_id").asInt()) {
        case 1:
            // An unusable position leaves the last good one in place, whereas the cache values
            // below fall back to zero.
            if (usable) props_.timePos.store(data.asNumber());
            return;
        case 2:
            props_.cacheTime.store(usable ? data.asNumber() : 0.0);
            return;
        case 3:
            props_.cacheSpeed.store(data.isNumber() ? usableSpeed(data.asNumber()) : 0.0);
            return;
        default:
            break;
    }
    std::string event = msg.member("event").asString();
    if (event == "log-message") {
        std::string prefix = msg.member("prefix").asString();
        std::string level = msg.member("level").asString();
        std::string text = msg.member("text").asString();
        if (mpvLogForwarded(prefix, level, text)) sink_.logLine(std::move(text));
    } else if (event == "property-change") {
        std::string name = msg.member("name").asString();
        if (name == "eof-reached") {
            // Only a change to true is an end; false is ignored and does not count as a property
            // change either.
            if (data.isBool() && data.asBool()) report(PlayerEvent::EndOfFile);
            return;
        }
        if (name == "pause") {
            props_.paused.store(data.asBool());
        } else if (name == "paused-for-cache") {
            props_.pausedForCache.store(data.asBool());
        } else if (name == "seeking") {
            props_.seeking.store(data.asBool());
        } else if (name == "duration") {
            if (usable && data.asNumber() >= 0) props_.duration.store(data.asNumber());
        }
        report(PlayerEvent::PropertyChanged);
    } else if (event == "playback-restart") {
        firstFrame_ = true;
        report(PlayerEvent::PlaybackRestart);
    } else if (event == "end-file") {
        // Other end reasons are not failures to open and are passed over.
        if (msg.member("reason").asString() != "error") return;
        std::string message = msg.member("file_error").asString();
        bool blank = message.find_first_not_of(" \t\r\n") == std::string::npos;
        sink_.openError(blank ? std::string(kOpenErrorFallback) : std::move(message));
    }
}

int MpvSession::msUntilSomethingDue(uint64_t nowMs, uint64_t startedAt) const {
    uint64_t wait = kPollEveryMs;
    auto until = [&](uint64_t at) {
        // Deadlines already past are ignored here, since run() acts on them in its own checks.
        if (at > nowMs) wait = std::min(wait, at - nowMs);
    };
    // While mpv is behind with its reading, the next poll waits for it.
    if (busy_) {
        until(writeProgressAt_ + kWriteStallMs);
    } else if (polled_) {
        until(lastPoll_ + kPollEveryMs);
    }
    if (!answered_) until(startedAt + kAnswerWaitMs);
    if (!firstFrame_) until(startedAt + kFirstFrameWaitMs);
    // At least 1 ms, so that the loop never asks for a zero wait and spins.
    return static_cast<int>(std::max<uint64_t>(wait, 1));
}

MpvSession::End MpvSession::run(std::string_view url, MpvStopSignal& stop, const MpvClock& nowMs,
                                const std::function<bool()>& processAlive) {
    // Checked again after each step that can take time, so that a stop or a newer start silences
    // this session's closing events.
    auto retired = [&] { return !current() || stop.stopped(); };
    auto loop = [&]() -> End {
        const uint64_t startedAt = nowMs();
        sendStartup(url);
        bool open = flush(startedAt);
        if (retired()) return End::Retired;
        if (!open) {
            sink_.event(PlayerEvent::StartFailed);
            return End::PeerGone;
        }
        sink_.event(PlayerEvent::Started);
        for (;;) {
            // Input comes before the deadline checks, so an answer or first frame that has already
            // arrived counts before its time limit is tested.
            if (open) open = pump();
            if (retired()) return End::Retired;
            const uint64_t now = nowMs();
            if (open) open = flush(now);
            if (!open || (processAlive && !processAlive())) {
                // What mpv wrote before it went (an end-file, say) still counts.
                if (open) pump();
                if (retired()) return End::Retired;
                sink_.event(PlayerEvent::Exited);
                return End::PeerGone;
            }
            if (!answered_ && now - startedAt >= kAnswerWaitMs) {
                sink_.event(PlayerEvent::StartFailed);
                return End::NoAnswer;
            }
            if (writeStuck(now)) {
                // The same stall means a failed start if mpv never answered, and an exit if it
                // did.
                sink_.event(answered_ ? PlayerEvent::Exited : PlayerEvent::StartFailed);
                return End::WriteStuck;
            }
            if (!firstFrame_ && now - startedAt >= kFirstFrameWaitMs) {
                sink_.openError(kFirstFrameTimeout);
                return End::NoFirstFrame;
            }
            pollIfDue(now);
            open = flush(now);
            // With open false, the next pass skips reading and writing and goes straight to the
            // exit branch.
            if (!open) continue;
            stream_.wait(msUntilSomethingDue(now, startedAt));
            if (retired()) return End::Retired;
        }
    };
    End end = End::Retired;
    if (!retired()) {
        // If a stop comes between the check above and this line, setWake fires the wake at once,
        // so the first wait does not sleep through it.
        stop.setWake([this] { stream_.wake(); });
        end = loop();
        // Removed before returning, because the callback holds a pointer to this session and the
        // signal may outlive it.
        stop.setWake({});
    }
    std::lock_guard lock(queueMu_);
    // Set under the queue's lock, so later sends are refused instead of filling a queue that run()
    // no longer empties.
    ended_ = true;
    return end;
}

}  // namespace qv::player
