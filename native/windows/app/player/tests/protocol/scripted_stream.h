// A scripted mpv for the session's tests: a byte stream on a clock of its
// own and a sink that records what the session reports.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "native/windows/app/player/mpv_ipc.h"

namespace qv::player::mpvtest {

// A scripted peer on a clock of its own, which only wait() moves on (by
// what the session asked to wait): chunks to hand out, chunks that arrive
// at a given time, and how much the peer reads.
class ScriptedStream : public MpvByteStream {
  public:
    std::deque<std::string> chunks;              // handed out one per read; "" reads as nothing yet
    std::multimap<uint64_t, std::string> later;  // joins chunks once the clock reaches it
    bool closedAfterChunks = false;
    std::string written;
    bool failWrites = false;
    size_t room = SIZE_MAX;   // bytes the peer still reads; then writes take nothing
    bool holdWrites = false;  // bytes taken stay on their way (a pipe write that never ends)
    size_t held = 0;
    uint64_t now = 1000;
    std::vector<int> waits;
    std::function<void()> onWait;  // what another thread does meanwhile
    std::string endless;           // when set, what every read hands out
    int wakes = 0;

    long readSome(char* buffer, size_t cap) override {
        if (!endless.empty()) {
            size_t n = std::min(cap, endless.size());
            endless.copy(buffer, n);
            return static_cast<long>(n);
        }
        for (auto it = later.begin(); it != later.end() && it->first <= now;) {
            chunks.push_back(it->second);
            it = later.erase(it);
        }
        if (chunks.empty()) return closedAfterChunks && later.empty() ? -1 : 0;
        std::string& c = chunks.front();
        if (c.empty()) {
            chunks.pop_front();
            return 0;
        }
        size_t n = std::min(cap, c.size());
        c.copy(buffer, n);
        c.erase(0, n);
        if (c.empty()) chunks.pop_front();
        return static_cast<long>(n);
    }
    long writeSome(std::string_view bytes) override {
        if (failWrites) return -1;
        size_t n = std::min(bytes.size(), room);
        if (room != SIZE_MAX) room -= n;
        written.append(bytes.substr(0, n));
        if (holdWrites) held += n;
        return static_cast<long>(n);
    }
    size_t writePending() override { return held; }
    void wait(int ms) override {
        waits.push_back(ms);
        now += static_cast<uint64_t>(ms);
        if (onWait) onWait();
    }
    void wake() override { ++wakes; }
    MpvClock clock() {
        return [this] { return now; };
    }
};

struct RecordingSink : MpvSessionSink {
    std::vector<PlayerEvent> events;
    std::vector<std::string> openErrors;
    std::vector<std::string> logLines;
    bool refuse = false;  // posting fails (a full queue)
    bool event(PlayerEvent code) override {
        if (refuse) return false;
        events.push_back(code);
        return true;
    }
    void openError(std::string m) override { openErrors.push_back(std::move(m)); }
    void logLine(std::string t) override { logLines.push_back(std::move(t)); }
    int count(PlayerEvent code) const {
        return static_cast<int>(std::count(events.begin(), events.end(), code));
    }
};

// mpv's reply to one start-up command, and its first frame.
inline constexpr const char* kReply = "{\"request_id\":0,\"error\":\"success\"}\n";
inline constexpr const char* kFirstFrame = "{\"event\":\"playback-restart\"}\n";

// What the start-up commands for url come to on the wire.
inline size_t startupBytes(const std::string& url) {
    ScriptedStream peer;
    RecordingSink reports;
    MpvProperties values;
    std::atomic<int32_t> gen{1};
    MpvSession s(peer, values, reports, gen, 1);
    s.sendStartup(url);
    s.flush(0);
    return peer.written.size();
}

}  // namespace qv::player::mpvtest
