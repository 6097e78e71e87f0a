/*
 * Turns three inputs, player log lines, playback errors and timed samples, into a verdict on which
 * segment host to give up. Load sets up the state for an address, and Log passes request lines to
 * Segment, which stores the current host in hex in ts. Poll judges speed and progress over a
 * window of samples, while Failure judges an error through Classify and the last fault that Log
 * stored. Both end in decide, which spends one attempt and returns ts, so a host must be learned
 * from the log before a verdict can name it.
 */
#include "internal/cdn/watch.h"

#include "internal/cdn/address.h"
#include "internal/codec/text.h"

namespace qv::cdn {
namespace {

using namespace std::chrono_literals;

constexpr int kMaxAttempts = 7;        // abandonments per playback key
constexpr std::size_t kMaxFailed = 3;  // abandonments by Failure between two Loaded
constexpr Time kCoolDown = 3s;
constexpr Time kFaultLife = 10s;
constexpr Time kMaxGap = 2500ms;  // a longer gap between samples restarts the window
constexpr Time kMinGap = 900ms;   // a shorter one: the sample is ignored
constexpr Time kShortWindow = 4s;
constexpr Time kLongWindow = 8s;

// Both markers end with the opening quote, so the URL starts right after the match and runs to the
// next quote.
constexpr std::string_view kRequestMarker = "hls: HLS request for url '";
constexpr std::string_view kOpeningMarker = "hls: Opening '";

bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

using codec::lowerAscii;

std::string_view trimSpace(std::string_view s) { return codec::trimUnicodeSpace(s); }

bool digit(char c) { return c >= '0' && c <= '9'; }

// Expects lower-case input, since capitals are refused. A name without a dot, or one with a colon,
// is refused too.
bool acceptableHost(std::string_view host) {
    if (host.size() > 253 || !contains(host, ".") || contains(host, "..")) return false;
    for (char c : host) {
        if (!((c >= 'a' && c <= 'z') || digit(c) || c == '.' || c == '-')) return false;
    }
    return true;
}

// Two lower-case digits per byte, so "a.b" becomes "612e62". The loop reads unsigned char so that
// bytes from 0x80 up still give a table index of 0 to 15.
std::string hex(std::string_view s) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() * 2);
    for (unsigned char c : s) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

// The network fault a lower-cased log line reports, or "".
std::string networkFault(std::string_view t) {
    // The marker is 11 characters long, so "http error 404 not found" yields "HTTP 404". A code
    // outside 400 to 599 falls through to the tests below.
    if (auto p = t.find("http error "); p != std::string_view::npos) {
        std::string_view code = t.substr(p + 11, 3);
        if (code.size() == 3 && (code[0] == '4' || code[0] == '5') && digit(code[1]) &&
            digit(code[2])) {
            return "HTTP " + std::string(code);
        }
    }
    if (contains(t, "timed out") || contains(t, "timeout")) return "网络超时";
    if (contains(t, "could not resolve") || contains(t, "failed to resolve")) return "域名解析失败";
    for (std::string_view m : {"failed to connect", "connection reset", "connection refused",
                               "network is unreachable"}) {
        if (contains(t, m)) return "网络连接失败";
    }
    return {};
}

}  // namespace

double speedThreshold(int quality) {
    switch (quality) {
        case 480:
        case 720:
            return 200;
        case 1080:
            return 366;
        case 2160:
        case 2160000:
            return 800;
        default:
            return 500;
    }
}

void Watch::Load(Time now, std::string_view newKey, std::string_view url, std::string_view format,
                 int quality) {
    // The reset comes before the key is stored, because it wipes the key as well. With an
    // unchanged key, attempts, coolUntil and the failed set survive, so a reload cannot win back
    // spent attempts.
    if (newKey != key) {
        *this = Watch{};
        key = std::string(newKey);
    }
    ts.clear();
    fault.clear();

    std::string fmt = lowerAscii(format);
    auto a = parseAddress(url);
    std::string ext = a ? lowerAscii(a->extension) : std::string();
    hls = a && isWebScheme(*a) && (ext == ".m3u8" || fmt == "hls" || fmt == "m3u8");
    // Either sign of mp4 overrides an HLS sign: an .mp4 address with format "hls" is not judged.
    // Segment can still turn hls on later if the log shows segment requests.
    if ((a && ext == ".mp4") || fmt == "mp4") hls = false;

    threshold = speedThreshold(quality);
    restartWindow(now);
}

bool Watch::Log(Time now, std::string_view line) {
    // Must run before the hls test, since a request line is what sets hls for an address that Load
    // did not recognise.
    if (contains(line, kRequestMarker) || contains(line, kOpeningMarker)) {
        Segment(line);
        return false;
    }
    if (!hls) return false;

    std::string t = lowerAscii(trimSpace(line));
    if ((contains(t, "hls: failed to open segment ") && endsWith(t, "of playlist 0")) ||
        contains(t, "hls: error when loading first segment")) {
        // A younger fault (say an HTTP status) says more than this one.
        if (fault.empty() || now - faultAt > kFaultLife) fault = "分片加载失败";
        // The time is renewed even when the older text is kept. With "HTTP 404" stored at 0 s and
        // a segment failure at 8 s, Classify reports "HTTP 404" until 18 s.
        faultAt = now;
        return !ts.empty();
    }
    std::string f = networkFault(t);
    if (!f.empty()) {
        fault = std::move(f);
        faultAt = now;
    }
    return false;
}

void Watch::Segment(std::string_view line) {
    std::size_t start;
    if (auto p = line.find(kRequestMarker); p != std::string_view::npos) {
        start = p + kRequestMarker.size();
    } else if (auto q = line.find(kOpeningMarker); q != std::string_view::npos) {
        start = q + kOpeningMarker.size();
    } else {
        return;
    }
    auto close = line.find('\'', start);
    if (close == std::string_view::npos) return;
    std::string_view url = line.substr(start, close - start);
    std::string_view tail = line.substr(close + 1);
    // Requests of other playlists (alternate renditions) say nothing about the
    // node of the main one.
    if (contains(tail, "playlist ") && !endsWith(trimSpace(tail), "playlist 0")) return;

    auto a = parseAddress(url);
    if (!a || !isWebScheme(*a)) return;
    std::string ext = lowerAscii(a->extension);
    // Other files, such as playlists or keys, return here and leave the known host untouched.
    if (ext != ".ts" && ext != ".m4s" && ext != ".m4v" && ext != ".m2ts") return;

    hls = true;
    // Cleared before the host is checked, so a refused name leaves the node unknown instead of
    // keeping the previous one.
    ts.clear();
    // The key travels to the service as a hexadecimal text, so only a plain
    // DNS name is taken.
    std::string host = lowerAscii(a->hostname);
    if (acceptableHost(host)) ts = hex(host);
}

Reason Watch::Classify(Time now, std::string_view message) const {
    std::string m = lowerAscii(message);
    // The order of tests matters: decoding and format errors are settled first, so a recent
    // network fault cannot make them switchable.
    if (contains(m, "decod") || contains(m, "codec")) {
        return {"解码失败：" + std::string(message), false};
    }
    if (contains(m, "output") || contains(m, "format") || contains(m, "unsupported")) {
        return {std::string(message), false};
    }
    if (hls && !fault.empty() && now - faultAt <= kFaultLife) return {fault, true};
    for (std::string_view generic :
         {"loading failed", "error loading file", "failed to open stream", "stream error",
          "network error", "segment failed"}) {
        if (m == generic) return {"媒体加载失败", hls};
    }
    return {std::string(message), false};
}

std::optional<std::string> Watch::Failure(Time now, std::string_view reason) {
    if (!Classify(now, reason).switchable) return std::nullopt;
    // An unknown node is held in the set as "", so it too is returned only once between two Loaded
    // calls. A refusal here spends no attempt.
    if (attempts >= kMaxAttempts || failed.size() >= kMaxFailed || failed.count(ts) > 0) {
        return std::nullopt;
    }
    failed.insert(ts);
    return decide(now);
}

void Watch::Loaded(bool /*ok*/) {
    // A node that failed earlier may be named again after this, but attempts stays, which keeps
    // the limit of 7 per key.
    failed.clear();
    fault.clear();
}

std::optional<std::string> Watch::Poll(Time now, const PlaybackSample& s) {
    if (!hls || attempts >= kMaxAttempts) return std::nullopt;
    // With 5 s buffered or 5 s or less left to play, a slow node does no harm yet, so the window
    // starts over. An unknown duration skips the second test.
    if (s.suspended || s.bufferedAhead >= 5 || (s.duration > 0 && s.duration - s.position <= 5)) {
        restartWindow(now);
        return std::nullopt;
    }
    if (last && now - *last > kMaxGap) {
        restartWindow(now);
        return std::nullopt;
    }
    // last stays as it was, so short gaps add up: with samples every 0.5 s, every second one is
    // counted.
    if (last && now - *last < kMinGap) return std::nullopt;

    // The first sample of a window is the baseline for progress and buffer drain.
    if (!last) {
        startPos = s.position;
        startBuf = s.bufferedAhead;
    }
    last = now;
    ++count;
    total += s.downloadSpeed / 1024;
    if (s.pausedForCache) ++stalls;

    Time elapsed = now - since;
    bool noProgress = s.position - startPos < 0.25 && s.bufferedAhead < 1;
    bool bad = noProgress && elapsed >= kLongWindow;
    // Low speed alone is not enough. At quality 1080 an average of 300 is below 366, but the node
    // is bad only with 3 stalls or a drained buffer, say from 3 s down to 1.5 s.
    if (!s.loading && elapsed >= kShortWindow && count >= 4 && total / count < threshold) {
        bool drained = s.bufferedAhead < 2 && startBuf - s.bufferedAhead >= 1;
        if (stalls >= 3 || drained) bad = true;
    }
    if (bad && now >= coolUntil) return decide(now);
    // A window with progress closes after 4 s, while a stuck or loading one runs on to 8 s, which
    // the noProgress verdict needs.
    if (elapsed >= kLongWindow || (!s.loading && elapsed >= kShortWindow && !noProgress)) {
        restartWindow(now);
    }
    return std::nullopt;
}

void Watch::restartWindow(Time now) {
    since = now;
    clearWindow();
}

// An empty last marks the next sample as the first, which overwrites startPos and startBuf, so
// they need no reset here.
void Watch::clearWindow() {
    last.reset();
    total = 0;
    count = 0;
    stalls = 0;
}

std::string Watch::decide(Time now) {
    ++attempts;
    coolUntil = now + kCoolDown;
    // The samples so far belong to the abandoned node, so the next verdict from Poll needs at
    // least 4 s of new ones.
    restartWindow(now);
    return ts;
}

}  // namespace qv::cdn
