// The watch's whole rule book as one table: each row is a scripted playback
// (loads, log lines, samples, errors, each at a time in milliseconds after
// the start) with the answer expected from every call.
#include "internal/cdn/watch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::cdn {
namespace {

using Key = std::optional<std::string>;
// Two empty answers are kept apart throughout the table: kNone means the call names no node to
// leave, while an engaged but empty string is the empty key, expected when a node is to be left
// but none is known or its host is unfit to be a key.
const Key kNone = std::nullopt;

// The host e.test differs from the segment hosts, so a key built from the media address instead of
// a segment line would match none of kN1 to kN5.
const char* const kM3u8 = "https://e.test/v/index.m3u8";
const char* const kMp4 = "https://e.test/v/movie.mp4";

// Node keys: the lower-case hexadecimal of the segment host.
const std::string kN1 = "6e312e74657374";  // n1.test
const std::string kN2 = "6e322e74657374";
const std::string kN3 = "6e332e74657374";
const std::string kN4 = "6e342e74657374";
const std::string kN5 = "6e352e74657374";

// Builds the log line from which the watch learns the segment node. The default file ends in .ts,
// so the line counts as a segment; rows pass another file to try other kinds, such as "v/key.key",
// which must leave the node as it was. The scheme is fixed to https, so rows about http or ftp
// spell out their own line.
std::string opening(const std::string& host, const std::string& file = "seg/s1.ts") {
    return "[ffmpeg/demuxer] hls: Opening 'https://" + host + "/" + file + "' for reading";
}
// Rows expect Log to answer true to this line when HLS media is loaded and a node is known. With
// no node the answer is false, yet the fault is still remembered for Classify. The same text for
// playlist 1 must do neither.
const std::string kSegFail = "[ffmpeg/demuxer] hls: Failed to open segment 12 of playlist 0";

// Computes the expected key for a host too long to write out as a literal. Each byte gives two
// digits, high half first: "x" is 0x78, so c >> 4 is 7 and c & 15 is 8. The loop variable is
// unsigned so that a byte from 0x80 up cannot turn into a negative index.
std::string hexOf(const std::string& s) {
    static const char d[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

// Reason runs Classify; the other values are named after the method they run. Load and Loaded are
// separate calls: Load passes key, address, format and quality, Loaded just a flag.
enum class Op { Load, Log, Failure, Reason, Loaded, Poll };

// One scripted call with its input and its expected answer, flattened into one struct. Which
// members count depends on op; the rest keep their defaults and are not compared. The builders
// below fill the members that their call uses, so a new member needs a builder to set it and a
// case in the runner to read it.
struct Step {
    Op op = Op::Load;
    // Becomes the now handed to the watch, except for Loaded, which takes no time; there it just
    // shows in the trace. Several steps may share one time, and the rows list their steps in time
    // order.
    int64_t atMs = 0;
    std::string text;  // key (Load), line (Log), reason (Failure), message (Reason)
    std::string url;
    std::string format;
    int number = 0;  // quality (Load), ok (Loaded)
    PlaybackSample sample;
    Key wantKey;           // Failure, Poll
    bool wantLog = false;  // Log
    std::string wantText;  // Reason
    bool wantSwitch = false;
};

// Common base of the builders: sets call, time and text, and leaves the expectations at no key,
// false and empty text.
Step make(Op op, int64_t ms, std::string text = {}) {
    Step s;
    s.op = op;
    s.atMs = ms;
    s.text = std::move(text);
    return s;
}

// The key ties the budgets together: after n1.test has failed, loading "k" again still gives kNone
// for it, while loading "k2" gives kN1 once more. The default quality of 1080 puts a row at the
// limit between 365 KiB/s, which is slow, and 366, which is fine. With an empty format the address
// alone decides whether the media is HLS.
Step load(int64_t ms, std::string key, std::string url, std::string fmt = "", int quality = 1080) {
    Step s = make(Op::Load, ms, std::move(key));
    s.url = std::move(url);
    s.format = std::move(fmt);
    s.number = quality;
    return s;
}
// A row that leaves out want still checks the answer: the line must then not report a failure.
Step log(int64_t ms, std::string line, bool want = false) {
    Step s = make(Op::Log, ms, std::move(line));
    s.wantLog = want;
    return s;
}
// want has no default, so a row has to say which answer it expects: a node's key, the empty key or
// kNone. In the row on three nodes, kN1, kN2 and kN3 use up the budget, n4.test gets kNone at 400
// ms, and after Loaded at 500 ms the same node gives kN4.
Step fail(int64_t ms, std::string reason, Key want) {
    Step s = make(Op::Failure, ms, std::move(reason));
    s.wantKey = std::move(want);
    return s;
}
// Checks two results, the text and whether the error is switchable. The message "x" works as a
// probe: it comes back as "x" and not switchable when no fault is remembered, and is replaced by
// the fault's text otherwise. A fault logged at 0 ms still counts at 10000 ms and no longer at
// 10001.
Step why(int64_t ms, std::string message, std::string text, bool switchable) {
    Step s = make(Op::Reason, ms, std::move(message));
    s.wantText = std::move(text);
    s.wantSwitch = switchable;
    return s;
}
// ok is an int here and becomes a bool in the runner. Rows renew the budget of failed nodes with 0
// as well as with 1, so that effect must not depend on the flag.
Step loaded(int64_t ms, int ok = 0) {
    Step s = make(Op::Loaded, ms);
    s.number = ok;
    return s;
}
// Without want the poll asserts silence, so the polls that lead up to a decision are checked as
// strictly as the decision itself.
Step poll(int64_t ms, PlaybackSample sample, Key want = kNone) {
    Step s = make(Op::Poll, ms);
    s.sample = sample;
    s.wantKey = std::move(want);
    return s;
}

// A stuck player: position frozen, half a second buffered, fast download.
PlaybackSample stuck(double pos = 10) {
    // The values rule out other explanations for an answer: 1 << 20 bytes a second is 1024 KiB/s,
    // above the highest limit in the table (800); 0.5 s buffered is under the 1.0 s that counts as
    // progress; and 10 of 100 s is far from the last 5 s, which are not judged.
    return {.position = pos, .duration = 100, .bufferedAhead = 0.5, .downloadSpeed = 1 << 20};
}
// A playing sample at a download speed in KiB/s.
PlaybackSample slow(double pos, double kib, bool stall, double buf = 3) {
    // Duration 0 stands for unknown and so keeps the end-of-media gate out of play. The default
    // buffer of 3 s lies above the 2 s needed for the drain rule and below the 5 s from which
    // nothing is judged, which leaves speed and stalls to decide. The factor turns 365 KiB/s into
    // 373760 bytes a second.
    return {.position = pos,
            .duration = 0,
            .bufferedAhead = buf,
            .downloadSpeed = kib * 1024,
            .pausedForCache = stall};
}

// n samples from fromMs, everyMs apart; sample(i) builds the i-th; the
// answers are none except those listed.
template <typename F>
std::vector<Step> polls(int64_t fromMs, int64_t everyMs, int n, F sample,
                        std::map<int, Key> wants = {}) {
    // wants is looked up by index, not by time: with fromMs and everyMs both 1000, index 7 is the
    // poll at 8000 ms. An index that is not listed expects kNone, so a decision one poll too early
    // or too late fails the row.
    std::vector<Step> out;
    for (int i = 0; i < n; ++i) {
        auto w = wants.find(i);
        out.push_back(poll(fromMs + i * everyMs, sample(i), w == wants.end() ? kNone : w->second));
    }
    return out;
}

// The four throughput samples of one window at 1 s spacing from fromMs:
// playing on, 3 s buffered, the last three paused for the cache.
std::vector<Step> slowWindow(int64_t fromMs, double kib, Key want) {
    // Sample 0 is not paused, so the window holds exactly the three stalls that the rule asks for.
    // From 1000 ms the samples fall at 1000 to 4000 ms, and the last completes 4 s counted from
    // the load at 0, not from the first sample; started at 999 the fourth would come at 3999, too
    // soon. A second window from 5000 ms ends at 8000, 4 s after the first decision.
    return polls(fromMs, 1000, 4, [&](int i) { return slow(1 + i, kib, i > 0); }, {{3, want}});
}

// Joins the parts in the order given and leaves their times alone, so each part must already carry
// times counted from the start of the row. The elements of an initializer list are const, so the
// steps are copied and a shared fragment can be used in many rows.
std::vector<Step> join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Case {
    const char* name;
    std::vector<Step> steps;
};

// Builds the table anew on each call; the rows own their steps, so the local fragments may go out
// of scope. Many limits appear from both sides, such as 365 and 366 KiB/s or gaps of 2500 and 2501
// ms, and such pairs should move together when a limit changes. A row holds what differs from its
// neighbours, which makes a changed number easy to trace to one rule.
std::vector<Case> cases() {
    // The usual start: HLS media is loaded and n1.test learned from a segment line, both at 0 ms.
    // The first judging window of these rows runs from there, so a fourth sample at 4000 ms or an
    // eighth at 8000 ms is enough to decide.
    const auto hlsWithN1 = std::vector<Step>{load(0, "k", kM3u8), log(0, opening("n1.test"))};
    // Stuck for 8 s with one sample a second from 1 s; a decision at 8 s.
    auto stuckFor8s = [](int64_t from, Key want) {
        // from marks the start of the window and the first poll comes a second later: with 0 the
        // polls fall at 1000 to 8000 ms, and index 7 is the first to complete 8 s. With 8500,
        // right after a decision at that time, the next is due at 16500. In the row on seven
        // abandonments five failures and two of these runs use up the budget, and a later run with
        // kNone shows that Poll then stays silent.
        return polls(from + 1000, 1000, 8, [](int) { return stuck(); }, {{7, want}});
    };
    // 249 + 4 characters make 253, the longest host that the table expects to yield a key; one
    // more gives the empty key. The ".com" supplies the dot without which a host is refused, and
    // the long first part shows that the length of a single label is not limited to less than
    // that.
    const std::string longHost253 = std::string(249, 'x') + ".com";
    const std::string longHost254 = std::string(250, 'x') + ".com";

    return {
        // ---- which media is judged ----
        {"nothing loaded: no judgement",
         join({{log(0, kSegFail, false), fail(0, "loading failed", kNone),
                why(0, "loading failed", "媒体加载失败", false)},
               polls(1000, 1000, 9, [](int) { return stuck(); })})},
        {"m3u8 address is HLS",
         {load(0, "k", kM3u8), why(0, "loading failed", "媒体加载失败", true)}},
        {"extension in capitals, query ignored",
         {load(0, "k", "https://e.test/v/INDEX.M3U8?x=.mp4"),
          why(0, "loading failed", "媒体加载失败", true)}},
        {"format HLS in capitals without extension",
         {load(0, "k", "https://e.test/play", "HLS"),
          why(0, "loading failed", "媒体加载失败", true)}},
        {"format m3u8 without extension",
         {load(0, "k", "https://e.test/play", "m3u8"),
          why(0, "loading failed", "媒体加载失败", true)}},
        {"no extension and no format: not HLS",
         {load(0, "k", "https://e.test/play"), why(0, "loading failed", "媒体加载失败", false)}},
        {"m3u8 address with format mp4: not HLS",
         join({{load(0, "k", kM3u8, "mp4"), log(0, kSegFail, false),
                fail(0, "loading failed", kNone), why(0, "loading failed", "媒体加载失败", false)},
               stuckFor8s(0, kNone)})},
        {"mp4 address with format hls: not HLS",
         join({{load(0, "k", kMp4, "hls"), why(0, "loading failed", "媒体加载失败", false)},
               stuckFor8s(0, kNone)})},
        {"ftp scheme: not HLS",
         {load(0, "k", "ftp://e.test/a.m3u8"), why(0, "loading failed", "媒体加载失败", false)}},
        {"address that does not parse: not HLS",
         {load(0, "k", "https://e.test/%zz/a.m3u8", "hls"),
          why(0, "loading failed", "媒体加载失败", false)}},
        {"closing load with empty texts turns judging off",
         join({hlsWithN1,
               {load(500, "", "", "", 0), why(500, "loading failed", "媒体加载失败", false)},
               stuckFor8s(500, kNone)})},

        // ---- speed thresholds: 3 stalls in 4 s below the threshold ----
        {"1080: 365 KiB/s slow, 366 fine",
         join({hlsWithN1, slowWindow(1000, 365, kN1), slowWindow(5000, 366, kNone)})},
        {"480: 199 slow, 200 fine",
         join({{load(0, "k", kM3u8, "", 480), log(0, opening("n1.test"))},
               slowWindow(1000, 199, kN1),
               slowWindow(5000, 200, kNone)})},
        {"720: 199 slow, 200 fine",
         join({{load(0, "k", kM3u8, "", 720), log(0, opening("n1.test"))},
               slowWindow(1000, 199, kN1),
               slowWindow(5000, 200, kNone)})},
        {"2160: 799 slow, 800 fine",
         join({{load(0, "k", kM3u8, "", 2160), log(0, opening("n1.test"))},
               slowWindow(1000, 799, kN1),
               slowWindow(5000, 800, kNone)})},
        {"2160000: 799 slow, 800 fine",
         join({{load(0, "k", kM3u8, "", 2160000), log(0, opening("n1.test"))},
               slowWindow(1000, 799, kN1),
               slowWindow(5000, 800, kNone)})},
        {"other quality: 499 slow, 500 fine",
         join({{load(0, "k", kM3u8, "", 1440), log(0, opening("n1.test"))},
               slowWindow(1000, 499, kN1),
               slowWindow(5000, 500, kNone)})},
        {"two stalls are not enough",
         join({hlsWithN1, polls(1000, 1000, 4, [](int i) { return slow(1 + i, 100, i > 1); })})},
        {"throughput needs four samples",
         join({hlsWithN1,
               {poll(1500, slow(1, 100, true)), poll(2750, slow(2, 100, true)),
                poll(4000, slow(3, 100, true))}})},
        {"throughput needs 4 s of window",
         join({hlsWithN1,
               polls(999, 1000, 5, [](int i) { return slow(1 + i, 100, true); }, {{4, kN1}})})},
        {"no throughput test while loading", join({hlsWithN1, polls(1000, 1000, 4,
                                                                    [](int i) {
                                                                        // These samples are slow and stalled, which is
                                                                        // enough for a decision at 4000 ms in other rows.
                                                                        // Just the loading flag differs, so the silence
                                                                        // expected here is due to it.
                                                                        PlaybackSample s =
                                                                            slow(1 + i, 100, true);
                                                                        s.loading = true;
                                                                        return s;
                                                                    })})},
        {"buffer drained by more than 1 s below 2 s",
         join({hlsWithN1, polls(1000, 1000, 4,
                                [](int i) {
                                    // No sample is paused, so the falling buffer alone has to
                                    // decide: 3.0 - 1.9 is 1.1 s lost, and the last value is below
                                    // 2 s. The position moves on and the speed of 100 KiB/s is
                                    // under the limit of 366.
                                    const double buf[] = {3.0, 2.5, 2.2, 1.9};
                                    return slow(1 + i, 100, false, buf[i]);
                                },
                                {{3, kN1}})})},
        {"buffer drained by exactly 1 s",
         join({hlsWithN1, polls(1000, 1000, 4,
                                [](int i) {
                                    // The limit itself counts: 2.5 - 1.5 is 1.0 s lost. Both
                                    // values are exact in binary, so the difference is exactly
                                    // 1.0; values such as 2.9 and 1.9 carry rounding errors that
                                    // could blur the test.
                                    const double buf[] = {2.5, 2.25, 2.0, 1.5};
                                    return slow(1 + i, 100, false, buf[i]);
                                },
                                {{3, kN1}})})},
        {"buffer drained by less than 1 s",
         join({hlsWithN1, polls(1000, 1000, 4,
                                [](int i) {
                                    // Ends at 1.9 like the first drain row but starts at 2.8, so
                                    // about 0.9 s is lost and the low level alone must not decide.
                                    const double buf[] = {2.8, 2.5, 2.2, 1.9};
                                    return slow(1 + i, 100, false, buf[i]);
                                })})},
        {"buffer drained but still 2 s",
         join({hlsWithN1, polls(1000, 1000, 4,
                                [](int i) {
                                    // The loss of 1.0 s would be enough, but 2.0 is not below 2 s,
                                    // so the other half of the rule fails.
                                    const double buf[] = {3.0, 2.6, 2.3, 2.0};
                                    return slow(1 + i, 100, false, buf[i]);
                                })})},

        // ---- stalled playback ----
        {"stuck for 8 s, then another 8 s",
         join({hlsWithN1,
               polls(1000, 1000, 16, [](int) { return stuck(); }, {{7, kN1}, {15, kN1}})})},
        {"stuck needs 8 s of window",
         join({hlsWithN1, polls(999, 1000, 9, [](int) { return stuck(); }, {{8, kN1}})})},
        {"one second buffered is progress", join({hlsWithN1, polls(1000, 1000, 16,
                                                                   [](int) {
                                                                       // The position stays frozen, yet exactly 1.0 s
                                                                       // buffered counts as progress. With the 0.5 s of
                                                                       // stuck() the same sixteen polls give answers at
                                                                       // 8000 and 16000 ms.
                                                                       PlaybackSample s = stuck();
                                                                       s.bufferedAhead = 1.0;
                                                                       return s;
                                                                   })})},
        {"creeping under 0.25 s is no progress",
         join({hlsWithN1,
               polls(1000, 1000, 8, [](int i) { return stuck(10 + 0.03 * i); }, {{7, kN1}})})},
        {"moving 0.25 s is progress", join({hlsWithN1,
                                            polls(1000, 1000, 7, [](int) { return stuck(10); }),
                                            {poll(8000, stuck(10.25))}})},
        {"stuck while loading still counts", join({hlsWithN1, polls(1000, 1000, 8,
                                                                    [](int) {
                                                                        // A load that never gets going: nothing played and
                                                                        // nothing buffered. The loading flag silences the
                                                                        // speed rule, but this rule still has to answer at
                                                                        // 8000 ms, so that a hanging node can be left before
                                                                        // playback starts.
                                                                        PlaybackSample s = stuck(0);
                                                                        s.bufferedAhead = 0;
                                                                        s.loading = true;
                                                                        return s;
                                                                    },
                                                                    {{7, kN1}})})},
        {"stuck with no node known gives the empty key",
         join({{load(0, "k", kM3u8)}, stuckFor8s(0, std::string())})},
        {"progress at 4 s restarts the window",
         join({hlsWithN1, polls(1000, 1000, 4, [](int i) { return stuck(1 + i); }),
               polls(5000, 1000, 8, [](int) { return stuck(4); }, {{7, kN1}})})},

        {"progress while loading does not restart the window at 4 s",
         join({hlsWithN1, polls(1000, 1000, 16,
                                [](int i) {
                                    // The position runs 1, 2, 3, 4 at 1000 to 4000 ms and then
                                    // stays at 4. Without the loading flag the row above restarts
                                    // its window at 4000 and answers at 12000. Here the first 8 s
                                    // contain that movement and give no answer, and the next 8 s
                                    // are frozen throughout, so the answer falls to index 15 at
                                    // 16000 ms.
                                    PlaybackSample s = stuck(i < 4 ? 1 + i : 4);
                                    s.loading = true;
                                    return s;
                                },
                                {{15, kN1}})})},

        // ---- sample gates ----
        {"samples under 0.9 s apart are ignored",
         join(
             {hlsWithN1, polls(1000, 500, 7, [](int i) { return slow(1 + i, 100, i % 2 == 1); })})},
        {"a sample 0.9 s after the last counts",
         join({hlsWithN1,
               {poll(1000, slow(1, 100, false)), poll(1900, slow(2, 100, true)),
                poll(2800, slow(3, 100, true)), poll(4000, slow(4, 100, true), kN1)}})},
        {"a sample 0.899 s after the last is ignored",
         join({hlsWithN1,
               {poll(1000, slow(1, 100, false)), poll(1899, slow(2, 100, true)),
                poll(2798, slow(3, 100, true)), poll(4000, slow(4, 100, true))}})},
        {"a gap of 2.5 s is counted", join({hlsWithN1,
                                            {poll(1000, stuck()), poll(3500, stuck()),
                                             poll(6000, stuck()), poll(8000, stuck(), kN1)}})},
        {"a gap over 2.5 s restarts the window",
         join({hlsWithN1,
               {poll(1000, stuck()), poll(3501, stuck())},
               polls(4501, 1000, 8, [](int) { return stuck(); }, {{7, kN1}})})},
        {"4.99 s buffered is judged",
         join({hlsWithN1, polls(1000, 1000, 4, [](int i) { return slow(1 + i, 100, true, 4.99); },
                                {{3, kN1}})})},
        {"5 s buffered is not judged",
         join(
             {hlsWithN1, polls(1000, 1000, 9, [](int i) { return slow(1 + i, 100, true, 5.0); })})},
        {"5.1 s before the end is judged", join({hlsWithN1, polls(1000, 1000, 4,
                                                                  [](int) {
                                                                      // 100 - 94.9 leaves 5.1 s, just outside the part
                                                                      // that is not judged. The position does not move
                                                                      // either, but the answer at 4000 ms comes too early
                                                                      // for the rule on stuck playback, which needs 8 s.
                                                                      PlaybackSample s =
                                                                          slow(94.9, 100, true);
                                                                      // Has to be set after the call, since slow() gives
                                                                      // duration 0 and the end of the media would then be
                                                                      // unknown.
                                                                      s.duration = 100;
                                                                      return s;
                                                                  },
                                                                  {{3, kN1}})})},
        {"the last 5 s are not judged", join({hlsWithN1, polls(1000, 1000, 9,
                                                               [](int) {
                                                                   // Exactly 5 s are left, which already belongs to the
                                                                   // part that is not judged. The nine polls run to
                                                                   // 9000 ms, past the 8000 at which a stuck player is
                                                                   // otherwise reported.
                                                                   PlaybackSample s = stuck(95);
                                                                   s.duration = 100;
                                                                   return s;
                                                               })})},
        {"unknown duration is judged", join({hlsWithN1, polls(1000, 1000, 8,
                                                              [](int) {
                                                                  // Position 200 with duration 0 guards against
                                                                  // reading 0 as a length: 0 - 200 would leave less
                                                                  // than 5 s and silence the watch.
                                                                  PlaybackSample s = stuck(200);
                                                                  s.duration = 0;
                                                                  return s;
                                                              },
                                                              {{7, kN1}})})},
        {"suspended restarts the window",
         join({hlsWithN1,
               polls(1000, 1000, 7, [](int) { return stuck(); }),
               {poll(8000,
                     [] {
                         // This sample arrives at 8000 ms, where an eighth frozen poll would have
                         // given kN1. It restarts the window instead, so the next answer is due 8
                         // s later, at 16000 ms, which is index 7 of the polls from 9000. The
                         // lambda is called on the spot to get a sample with one member changed.
                         PlaybackSample s = stuck();
                         s.suspended = true;
                         return s;
                     }())},
               polls(9000, 1000, 8, [](int) { return stuck(); }, {{7, kN1}})})},

        // ---- budgets ----
        {"a failed node is not abandoned twice before Loaded",
         join({hlsWithN1,
               {fail(100, "loading failed", kN1), fail(200, "loading failed", kNone), loaded(300),
                fail(400, "loading failed", kN1)}})},
        {"at most three nodes through Failure between two Loaded",
         join({hlsWithN1,
               {fail(100, "loading failed", kN1), log(150, opening("n2.test")),
                fail(200, "loading failed", kN2), log(250, opening("n3.test")),
                fail(300, "loading failed", kN3), log(350, opening("n4.test")),
                fail(400, "loading failed", kNone), loaded(500, 1),
                fail(600, "loading failed", kN4)}})},
        {"seven abandonments per key, by Failure and Poll alike",
         join(
             {hlsWithN1,
              {fail(100, "loading failed", kN1), loaded(110), log(120, opening("n2.test")),
               fail(200, "loading failed", kN2), loaded(210), log(220, opening("n3.test")),
               fail(300, "loading failed", kN3), loaded(310), log(320, opening("n4.test")),
               fail(400, "loading failed", kN4), loaded(410), log(420, opening("n5.test")),
               fail(500, "loading failed", kN5), loaded(510)},
              stuckFor8s(500, kN5),
              stuckFor8s(8500, kN5),
              {loaded(16600), log(16700, opening("n1.test")), fail(16800, "loading failed", kNone)},
              stuckFor8s(16800, kNone)})},
        {"Failure ignores the cool-down of a Poll decision",
         join({hlsWithN1,
               stuckFor8s(0, kN1),
               {log(8050, opening("n2.test")), fail(8100, "loading failed", kN2)}})},
        {"reload with the same key keeps the failed nodes",
         join({hlsWithN1,
               {fail(100, "loading failed", kN1), load(200, "k", kM3u8),
                log(300, opening("n1.test")), fail(400, "loading failed", kNone),
                load(500, "k2", kM3u8), log(600, opening("n1.test")),
                fail(700, "loading failed", kN1)}})},
        {"no node known: the empty key once",
         {load(0, "k", kM3u8), fail(100, "loading failed", std::string()),
          fail(200, "loading failed", kNone)}},
        {"an error that is not switchable abandons nothing",
         join({hlsWithN1, {fail(100, "Decoder init failed", kNone)}})},

        // ---- learning the node ----
        {"port is not part of the node",
         {load(0, "k", kM3u8),
          log(0,
              "[ffmpeg/demuxer] hls: Opening 'https://a-1.b:8443/x/s.ts' "
              "for reading"),
          fail(100, "loading failed", "612d312e62")}},
        {"request line for playlist 0",
         {load(0, "k", kM3u8),
          log(0,
              "[ffmpeg/demuxer] hls: HLS request for url 'https://n1.test/s.m4s', offset 0, "
              "playlist 0"),
          fail(100, "loading failed", kN1)}},
        {"request line for another playlist is ignored",
         {load(0, "k", kM3u8),
          log(0,
              "[ffmpeg/demuxer] hls: HLS request for url 'https://n1.test/s.m4s', offset 0, "
              "playlist 1"),
          fail(100, "loading failed", std::string())}},
        {"playlists and keys are not segments",
         join({hlsWithN1,
               {log(10, opening("n2.test", "v/index.m3u8")),
                log(20, opening("n2.test", "v/key.key")), fail(100, "loading failed", kN1)}})},
        {"segment kinds m4v and m2ts, any case",
         {load(0, "k", kM3u8), log(0, opening("n1.test", "a.M4V")), fail(10, "loading failed", kN1),
          loaded(20), log(30, opening("n2.test", "a.m2ts")), fail(40, "loading failed", kN2),
          loaded(50), log(60, opening("n3.test", "a.m4s")), fail(70, "loading failed", kN3)}},
        {"host in capitals",
         {load(0, "k", kM3u8), log(0, opening("N1.TEST")), fail(10, "loading failed", kN1)}},
        {"segment over http",
         {load(0, "k", kM3u8), log(0, "hls: Opening 'http://n1.test/a.ts' for reading"),
          fail(10, "loading failed", kN1)}},
        {"segment over ftp is ignored",
         join({hlsWithN1,
               {log(5, "hls: Opening 'ftp://n2.test/a.ts' for reading"),
                fail(10, "loading failed", kN1)}})},
        {"segment line turns judging on, bad hosts give the empty key",
         {load(0, "k", kMp4, "mp4"), log(0, opening("a_b.test"), false),
          fail(10, "loading failed", std::string())}},
        {"host with two dots in a row",
         join({hlsWithN1, {log(5, opening("a..b.test")), fail(10, "loading failed", "")}})},
        {"host without a dot",
         join({hlsWithN1, {log(5, opening("localhost")), fail(10, "loading failed", "")}})},
        {"host of 253 characters",
         {load(0, "k", kM3u8), log(0, opening(longHost253)),
          fail(10, "loading failed", hexOf(longHost253))}},
        {"host of 254 characters",
         {load(0, "k", kM3u8), log(0, opening(longHost254)), fail(10, "loading failed", "")}},
        {"markers are case-sensitive",
         {load(0, "k", kM3u8), log(0, "HLS: opening 'https://n1.test/a.ts' for reading"),
          fail(10, "loading failed", "")}},
        {"no closing quote", join({hlsWithN1,
                                   {log(5, "hls: Opening 'https://n2.test/a.ts for reading"),
                                    fail(10, "loading failed", kN1)}})},
        {"a request line never reports a failure",
         join({hlsWithN1,
               {log(5, "hls: Opening 'https://n1.test/a.ts' failed to open segment 1 of playlist 0",
                    false)}})},

        // ---- faults read from the log ----
        {"segment failure with a known node",
         join({hlsWithN1, {log(100, kSegFail, true), why(100, "x", "分片加载失败", true)}})},
        {"segment failure without a node still records the fault",
         {load(0, "k", kM3u8), log(100, kSegFail, false), why(100, "x", "分片加载失败", true)}},
        {"segment failure of another playlist is no fault",
         join({hlsWithN1,
               {log(100, "hls: Failed to open segment 12 of playlist 1", false),
                why(100, "x", "x", false)}})},
        {"first segment error, trailing blanks trimmed",
         join({hlsWithN1,
               {log(100, "  [ffmpeg] HLS: Error when loading first segment 'x'\r\n", true),
                log(200, kSegFail + " \t\n", true)}})},
        {"log of non-HLS media is not read",
         {load(0, "k", kMp4), log(100, kSegFail, false), log(200, "HTTP error 404", false)}},
        {"a younger fault keeps its text, an older one is replaced",
         join({hlsWithN1,
               {log(0, "[ffmpeg] http: HTTP error 404 Not Found"), why(0, "x", "HTTP 404", true),
                log(10000, kSegFail, true), why(10000, "x", "HTTP 404", true),
                log(20001, kSegFail, true), why(20001, "x", "分片加载失败", true)}})},
        {"network faults by kind", join({hlsWithN1,
                                         {log(0, "http: HTTP error 503 Service Unavailable"),
                                          why(0, "x", "HTTP 503", true),
                                          log(0, "tcp: Connection timed out"),
                                          why(0, "x", "网络超时", true),
                                          log(0, "HTTP error 404 after timeout"),
                                          why(0, "x", "HTTP 404", true),
                                          log(0, "read timeout"),
                                          why(0, "x", "网络超时", true),
                                          log(0, "Could not resolve host"),
                                          why(0, "x", "域名解析失败", true),
                                          log(0, "Failed to connect"),
                                          why(0, "x", "网络连接失败", true),
                                          log(0, "Failed to resolve hostname"),
                                          why(0, "x", "域名解析失败", true),
                                          log(0, "Connection reset by peer"),
                                          why(0, "x", "网络连接失败", true),
                                          log(0, "read timeout"),
                                          why(0, "x", "网络超时", true),
                                          log(0, "Connection refused"),
                                          why(0, "x", "网络连接失败", true),
                                          log(0, "timeout"),
                                          why(0, "x", "网络超时", true),
                                          log(0, "Network is unreachable"),
                                          why(0, "x", "网络连接失败", true)}})},
        {"lines that are no fault change nothing",
         join({hlsWithN1,
               {log(0, "http: HTTP error 301 Moved"), why(0, "x", "x", false),
                log(0, "HTTP error 40"), why(0, "x", "x", false), log(0, "http error 6xx"),
                why(0, "x", "x", false), log(0, "Connection timed out"),
                log(5000, "some other line"), why(10000, "x", "网络超时", true)}})},
        {"a redirect status falls through to the other faults",
         join({hlsWithN1,
               {log(0, "HTTP error 301 then timed out"), why(0, "x", "网络超时", true)}})},
        {"a fault counts for 10 s",
         join({hlsWithN1,
               {log(0, "Connection refused"), why(10000, "zz", "网络连接失败", true),
                why(10001, "zz", "zz", false)}})},
        {"Loaded forgets the fault",
         join({hlsWithN1,
               {log(0, "Connection refused"), loaded(100, 1), why(200, "zz", "zz", false)}})},
        {"Load forgets the fault and the node",
         join({hlsWithN1,
               {log(0, "Connection refused"), load(100, "k", kM3u8), why(200, "zz", "zz", false),
                fail(300, "loading failed", "")}})},

        // ---- error texts ----
        {"decoder errors are never switchable",
         join({hlsWithN1,
               {log(0, "Connection refused"),
                why(0, "Decoder init failed", "解码失败：Decoder init failed", false),
                why(0, "no CODEC found", "解码失败：no CODEC found", false)}})},
        {"output and format errors are shown as they are",
         join({hlsWithN1,
               {log(0, "Connection refused"),
                why(0, "Unsupported stream", "Unsupported stream", false),
                why(0, "audio output init failed", "audio output init failed", false),
                why(0, "bad FORMAT", "bad FORMAT", false)}})},
        {"generic load failures on HLS media",
         join({hlsWithN1,
               {why(0, "loading failed", "媒体加载失败", true),
                why(0, "Error loading file", "媒体加载失败", true),
                why(0, "failed to open stream", "媒体加载失败", true),
                why(0, "stream error", "媒体加载失败", true),
                why(0, "network error", "媒体加载失败", true),
                why(0, "segment failed", "媒体加载失败", true),
                why(0, "loading failed ", "loading failed ", false),
                why(0, "something else", "something else", false)}})},
        {"generic load failure on single-file media",
         {load(0, "k", kMp4), why(0, "loading failed", "媒体加载失败", false),
          fail(0, "loading failed", kNone)}},
    };
}

// Used for the trace alone; a step with Op::Reason prints the method it runs. The switch has no
// default, so a compiler can warn when a new value is missing, and the last return serves a value
// outside the enum.
const char* opName(Op op) {
    switch (op) {
        case Op::Load:
            return "Load";
        case Op::Log:
            return "Log";
        case Op::Failure:
            return "Failure";
        case Op::Reason:
            return "Classify";
        case Op::Loaded:
            return "Loaded";
        case Op::Poll:
            return "Poll";
    }
    return "?";
}

// Plays the rows one after the other. The EXPECT checks let a row go on after a mismatch, so later
// steps may fail as a mere consequence, and the first failure reported for a row is the one to
// look at.
TEST(CdnWatch, RuleBook) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so node, fault and budgets do not carry over and rows can be
        // added, moved or removed freely.
        Watch w;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            // Lives to the end of the loop body and so covers the checks in the switch. It nests
            // inside the row's trace, so a failure shows row, step number, call and time together.
            SCOPED_TRACE(testing::Message() << "step " << i << " " << opName(s.op) << " at "
                                            << s.atMs << " ms: " << s.text);
            // The time is made from the script and no clock is read, so a row spanning 20 s needs
            // no waiting and limits such as 899 against 900 ms are hit exactly.
            Time now = std::chrono::milliseconds(s.atMs);
            switch (s.op) {
                case Op::Load:
                    w.Load(now, s.text, s.url, s.format, s.number);
                    break;
                case Op::Log:
                    EXPECT_EQ(w.Log(now, s.text), s.wantLog);
                    break;
                case Op::Failure:
                    // Compares optionals, so nullopt and an engaged empty string count as
                    // different answers.
                    EXPECT_EQ(w.Failure(now, s.text), s.wantKey);
                    break;
                // The braces give r a scope of its own; without them the later case labels would
                // jump past its initialization, which does not compile.
                case Op::Reason: {
                    Reason r = w.Classify(now, s.text);
                    EXPECT_EQ(r.text, s.wantText);
                    EXPECT_EQ(r.switchable, s.wantSwitch);
                    break;
                }
                case Op::Loaded:
                    // There is no answer to check; the effect shows in later steps, as a failed
                    // node that may be named again or a fault that is forgotten.
                    w.Loaded(s.number != 0);
                    break;
                case Op::Poll:
                    // A poll that expects kNone still feeds the window. Taking one out of a row
                    // can stretch a gap past 2.5 s, which restarts the window and moves the
                    // decision.
                    EXPECT_EQ(w.Poll(now, s.sample), s.wantKey);
                    break;
            }
        }
    }
}

}  // namespace
}  // namespace qv::cdn
