#include "native/windows/app/player/mpv_ipc.h"

#include <cstdio>

#include "native/windows/app/shell/base/json_value.h"

namespace qv::player {

// --- stop signal ---

void MpvStopSignal::stop() {
    {
        std::lock_guard lock(mu_);
        stopped_ = true;
    }
    cv_.notify_all();
}

bool MpvStopSignal::stopped() const {
    std::lock_guard lock(mu_);
    return stopped_;
}

bool MpvStopSignal::waitFor(int ms) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopped_; });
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
    std::snprintf(buf, sizeof buf, "%g", speed);
    return buf;
}

// --- log filters ---

bool mpvLogLineWorthParsing(std::string_view line) {
    if (line.find("\"log-message\"") == std::string_view::npos) return true;
    return line.find("hls: ") != std::string_view::npos ||
           line.find("curl") != std::string_view::npos ||
           line.find("ffmpeg") != std::string_view::npos;
}

bool mpvLogForwarded(std::string_view prefix, std::string_view level, std::string_view text) {
    if (prefix == "ffmpeg/demuxer" && text.find("hls: ") != std::string_view::npos) return true;
    bool network = prefix == "curl" || prefix.substr(0, 7) == "ffmpeg/";
    return network && (level == "error" || level == "warn" || level == "fatal");
}

// --- session ---

MpvSession::MpvSession(MpvByteStream& stream, MpvProperties& properties, MpvSessionSink& sink,
                       const std::atomic<int32_t>& generation, int32_t g)
    : stream_(stream), props_(properties), sink_(sink), generation_(generation), g_(g) {}

bool MpvSession::current() const { return generation_.load() == g_; }

bool MpvSession::send(std::string_view text, int32_t generation) {
    if (generation >= 0 && (generation != g_ || !current())) return false;
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line += '\n';
    // The UI thread's commands and this session's polls share the stream;
    // one write per line keeps lines whole.
    std::lock_guard lock(writeMu_);
    return stream_.writeAll(line);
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
    for (const char* c : kStartup) send(c, g_);
    send(mpvLoadfileCommand(url), g_);
}

bool MpvSession::pump() {
    char buf[kReadChunk];
    bool open = true;
    for (;;) {
        long n = stream_.readSome(buf, sizeof buf);
        if (n < 0) {
            open = false;
            break;
        }
        if (n == 0) break;
        pending_.append(buf, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t lf; (lf = pending_.find('\n', start)) != std::string::npos; start = lf + 1) {
            handleLine(std::string_view(pending_).substr(start, lf - start));
        }
        pending_.erase(0, start);
    }
    return open;
}

void MpvSession::pollIfDue(uint64_t nowMs) {
    if (polled_ && nowMs - lastPoll_ < kPollEveryMs) return;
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
    const JsonValue& data = msg.member("data");
    switch (msg.member("request_id").asInt()) {
        case 1:
            if (!data.isNull()) props_.timePos.store(data.asNumber());
            return;
        case 2:
            props_.cacheTime.store(data.isNull() ? 0.0 : data.asNumber());
            return;
        case 3:
            props_.cacheSpeed.store(data.isNull() ? 0.0 : data.asNumber());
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
            if (data.isBool() && data.asBool()) sink_.event(PlayerEvent::EndOfFile);
            return;
        }
        if (name == "pause") {
            props_.paused.store(data.asBool());
        } else if (name == "paused-for-cache") {
            props_.pausedForCache.store(data.asBool());
        } else if (name == "seeking") {
            props_.seeking.store(data.asBool());
        } else if (name == "duration") {
            if (!data.isNull()) props_.duration.store(data.asNumber());
        }
        sink_.event(PlayerEvent::PropertyChanged);
    } else if (event == "playback-restart") {
        sink_.event(PlayerEvent::PlaybackRestart);
    } else if (event == "end-file") {
        if (msg.member("reason").asString() != "error") return;
        std::string message = msg.member("file_error").asString();
        bool blank = message.find_first_not_of(" \t\r\n") == std::string::npos;
        sink_.openError(blank ? std::string(kOpenErrorFallback) : std::move(message));
    }
}

MpvSession::End MpvSession::run(std::string_view url, MpvStopSignal& stop,
                                const std::function<uint64_t()>& nowMs,
                                const std::function<bool()>& processAlive) {
    auto retired = [&] { return !current() || stop.stopped(); };
    if (retired()) return End::Retired;
    sendStartup(url);
    if (retired()) return End::Retired;
    sink_.event(PlayerEvent::Started);
    for (;;) {
        bool open = pump();
        if (retired()) return End::Retired;
        bool alive = open && (!processAlive || processAlive());
        if (!alive) {
            // What mpv wrote before it went (an end-file, say) still counts.
            if (open) pump();
            if (retired()) return End::Retired;
            sink_.event(PlayerEvent::Exited);
            return End::PeerGone;
        }
        pollIfDue(nowMs());
        if (stop.waitFor(kPassMs)) return End::Retired;
    }
}

}  // namespace qv::player
