// The CDN watch: for the one video that plays, judges whether the node that
// serves its HLS segments is healthy and names the node to abandon when it
// is not. Single-file media is never judged.
//
// Every operation takes the current monotonic time from the caller, read
// once per exported call; all gates compare integer nanoseconds. The watch
// has no lock: one thread (the GUI's UI thread) drives it.
#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qv::cdn {

// Monotonic time since an arbitrary origin.
using Time = std::chrono::nanoseconds;

struct PlaybackSample {
    double position = 0;          // seconds
    double duration = 0;          // seconds; 0 or less while unknown
    double bufferedAhead = 0;     // seconds buffered beyond the position
    double downloadSpeed = 0;     // bytes per second
    bool loading = false;         // not playing yet: no throughput test
    bool pausedForCache = false;  // waiting for the cache: counts as a stall
    bool suspended = false;       // a switch runs or judging is not allowed now
};

struct Reason {
    std::string text;  // for the user
    bool switchable = false;
};

// Minimum average download speed (KiB/s) for a quality code.
double speedThreshold(int quality);

class Watch {
  public:
    // Starts watching a media address. A different key starts afresh; the
    // same key (a reload after a node switch) keeps the attempt budget.
    void Load(Time now, std::string_view key, std::string_view url, std::string_view format,
              int quality);
    // One line of the media player's log; true when it reports a segment
    // failure while the node is known.
    bool Log(Time now, std::string_view line);
    // Learns the node from a segment request line.
    void Segment(std::string_view line);
    // The user text for a playback error and whether a node switch may help.
    Reason Classify(Time now, std::string_view message) const;
    // After a playback error: the node to abandon (possibly "", when none is
    // known), or nothing.
    std::optional<std::string> Failure(Time now, std::string_view reason);
    // The media plays: forgets the failed nodes and the fault.
    void Loaded(bool ok);
    // One playback sample: the node to abandon, or nothing.
    std::optional<std::string> Poll(Time now, const PlaybackSample& sample);

  private:
    void restartWindow(Time now);
    void clearWindow();
    std::string decide(Time now);

    std::string key;
    int attempts = 0;
    Time coolUntil{0};
    bool hls = false;
    std::string ts;
    std::set<std::string> failed;
    std::string fault;
    Time faultAt{0};
    double threshold = 0;
    Time since{0};
    std::optional<Time> last;
    double startPos = 0;
    double startBuf = 0;
    double total = 0;
    int count = 0;
    int stalls = 0;
};

}  // namespace qv::cdn
