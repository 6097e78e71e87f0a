// The session against Debian's mpv: generated media (lavfi), no video or
// audio output. mpv gets one end of a socket pair as its IPC client
// (--input-ipc-client=fd://N), so nothing waits for a socket file to appear,
// and it quits when the session's end closes. Every wait is on what mpv
// reported, never on time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "native/windows/app/player/mpv_ipc.h"
#include "native/windows/app/player/mpv_stream_posix.h"
#include "native/windows/app/shell/base/json_value.h"

extern char** environ;

namespace qv::player {
namespace {

// Everything the session reports, and every byte mpv sent, with one
// condition variable that wakes the test on either.
struct Watch : MpvSessionSink {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<PlayerEvent> events;
    std::vector<std::string> openErrors;
    std::string received;

    MpvProperties* taker = nullptr;  // takes each report off as the UI does
    bool event(PlayerEvent code) override {
        std::lock_guard lock(mu);
        events.push_back(code);
        if (taker != nullptr) mpvReportTaken(*taker, code);
        cv.notify_all();
        return true;
    }
    void openError(std::string m) override {
        std::lock_guard lock(mu);
        openErrors.push_back(std::move(m));
        cv.notify_all();
    }
    void logLine(std::string) override {}
    void bytes(const char* b, long n) {
        std::lock_guard lock(mu);
        received.append(b, static_cast<size_t>(n));
        cv.notify_all();
    }

    template <typename Pred>
    void waitUntil(Pred pred) {
        std::unique_lock lock(mu);
        cv.wait(lock, pred);
    }
    int count(PlayerEvent e) {
        int n = 0;
        for (PlayerEvent x : events) n += x == e;
        return n;
    }
    // The "data" of mpv's reply to request id, once it has come.
    JsonValue reply(int id) {
        size_t start = 0;
        for (size_t lf; (lf = received.find('\n', start)) != std::string::npos; start = lf + 1) {
            JsonValue v = parseJson(std::string_view(received).substr(start, lf - start));
            if (v.member("request_id").asInt() == id) return v;
        }
        return JsonValue();
    }
};

// The socket stream, with every read also shown to the watch.
class TapStream final : public MpvByteStream {
  public:
    TapStream(int fd, Watch& w) : inner_(fd), watch_(w) {}
    long readSome(char* buffer, size_t cap) override {
        long n = inner_.readSome(buffer, cap);
        if (n > 0) watch_.bytes(buffer, n);
        return n;
    }
    long writeSome(std::string_view bytes) override { return inner_.writeSome(bytes); }
    size_t writePending() override { return inner_.writePending(); }
    void wait(int ms) override { inner_.wait(ms); }
    void wake() override { inner_.wake(); }
    void close() { inner_.close(); }

  private:
    UnixSocketStream inner_;
    Watch& watch_;
};

struct RealMpv : ::testing::Test {
    Watch watch;
    MpvProperties props;
    std::atomic<int32_t> generation{1};
    std::unique_ptr<TapStream> stream;
    std::unique_ptr<MpvSession> session;
    MpvStopSignal stop;
    std::thread thread;
    MpvSession::End end = MpvSession::End::Retired;
    pid_t pid = -1;

    void SetUp() override {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        ASSERT_EQ(fcntl(sv[1], F_SETFD, 0), 0);  // mpv's end is inherited
        std::string client = "--input-ipc-client=fd://" + std::to_string(sv[1]);
        std::vector<std::string> args = {
            QV_MPV_PATH,       "--no-config", "--no-terminal", "--idle=yes",
            "--keep-open=yes", "--vo=null",   "--ao=null",     client};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&pid, QV_MPV_PATH, nullptr, nullptr, argv.data(), environ), 0);
        ::close(sv[1]);
        stream = std::make_unique<TapStream>(sv[0], watch);
        watch.taker = &props;
        session = std::make_unique<MpvSession>(*stream, props, watch, generation, 1);
    }

    void play(const std::string& url) {
        thread = std::thread([this, url] {
            end = session->run(
                url, stop,
                [] {
                    return static_cast<uint64_t>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
                },
                nullptr);
            watch.event(PlayerEvent(0));  // wakes waits on the loop's end
        });
    }

    void TearDown() override {
        stop.stop();
        if (thread.joinable()) thread.join();
        stream->close();  // mpv quits when its IPC client goes
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
        }
    }
};

std::string testsrc(int seconds) {
    return "av://lavfi:testsrc=duration=" + std::to_string(seconds) + ":size=64x48:rate=25";
}

TEST_F(RealMpv, PlaysGeneratedMediaToTheEnd) {
    play(testsrc(2));
    watch.waitUntil([&] { return watch.count(PlayerEvent::EndOfFile) > 0; });
    // With keep-open mpv holds the last frame, pauses and keeps answering polls.
    watch.waitUntil([&] { return props.paused.load() && props.timePos.load() > 1.5; });
    std::lock_guard lock(watch.mu);
    ASSERT_FALSE(watch.events.empty());
    EXPECT_EQ(watch.events.front(), PlayerEvent::Started);
    auto restart =
        std::find(watch.events.begin(), watch.events.end(), PlayerEvent::PlaybackRestart);
    auto eof = std::find(watch.events.begin(), watch.events.end(), PlayerEvent::EndOfFile);
    EXPECT_LT(restart, eof);
    EXPECT_GT(props.duration.load(), 1.5);
    EXPECT_LE(props.duration.load(), 2.0);
    EXPECT_GT(watch.count(PlayerEvent::PropertyChanged), 0);
    EXPECT_TRUE(watch.openErrors.empty());
}

TEST_F(RealMpv, PauseSeekVolumeAndSpeed) {
    play(testsrc(30));
    watch.waitUntil([&] { return watch.count(PlayerEvent::PlaybackRestart) == 1; });

    ASSERT_TRUE(session->send(kMpvCyclePause));
    watch.waitUntil([&] { return props.paused.load(); });

    ASSERT_TRUE(session->send(mpvSeekCommand(12.5)));
    watch.waitUntil([&] { return watch.count(PlayerEvent::PlaybackRestart) == 2; });
    // Paused after the seek: the polled position settles on the target.
    watch.waitUntil([&] { return std::abs(props.timePos.load() - 12.5) < 0.05; });

    ASSERT_TRUE(session->send(mpvSetPropertyCommand("volume", "35")));
    ASSERT_TRUE(session->send(mpvSetPropertyCommand("speed", formatMpvSpeed(2))));
    ASSERT_TRUE(session->send(R"({"command":["get_property","volume"],"request_id":7})"));
    ASSERT_TRUE(session->send(R"({"command":["get_property","speed"],"request_id":8})"));
    watch.waitUntil([&] { return !watch.reply(7).isNull() && !watch.reply(8).isNull(); });
    {
        std::lock_guard lock(watch.mu);
        EXPECT_EQ(watch.reply(7).member("error").asString(), "success");
        EXPECT_EQ(watch.reply(7).member("data").asNumber(), 35);
        EXPECT_EQ(watch.reply(8).member("data").asNumber(), 2);
    }

    ASSERT_TRUE(session->send(kMpvCyclePause));
    watch.waitUntil([&] { return !props.paused.load(); });
    watch.waitUntil([&] { return props.timePos.load() > 13; });
    EXPECT_FALSE(props.seeking.load());
}

TEST_F(RealMpv, OpenErrorCarriesMpvsMessage) {
    play("/nonexistent/quorvex-missing.mkv");
    watch.waitUntil([&] { return !watch.openErrors.empty(); });
    std::lock_guard lock(watch.mu);
    EXPECT_EQ(watch.openErrors.front(), "loading failed");
    EXPECT_EQ(watch.count(PlayerEvent::PlaybackRestart), 0);
}

TEST_F(RealMpv, MpvQuittingEndsTheSessionWithExited) {
    play(testsrc(30));
    watch.waitUntil([&] { return watch.count(PlayerEvent::PlaybackRestart) == 1; });
    ASSERT_TRUE(session->send(R"({"command":["quit"]})"));
    thread.join();
    EXPECT_EQ(end, MpvSession::End::PeerGone);
    std::lock_guard lock(watch.mu);
    // The loop's own wake-up mark (0) follows the last report.
    ASSERT_GE(watch.events.size(), 2u);
    EXPECT_EQ(watch.events[watch.events.size() - 2], PlayerEvent::Exited);
}

// What the session's bounds count on, and the fake mpv does too: mpv answers
// each start-up command with a reply carrying "error", all of them before
// the file's first frame.
TEST_F(RealMpv, AnswersEveryStartUpCommandBeforeTheFirstFrame) {
    play(testsrc(30));
    watch.waitUntil([&] { return watch.count(PlayerEvent::PlaybackRestart) == 1; });
    EXPECT_TRUE(session->answered());
    EXPECT_TRUE(session->firstFrameShown());
    std::lock_guard lock(watch.mu);
    int replies = 0;
    size_t start = 0;
    for (size_t lf; (lf = watch.received.find('\n', start)) != std::string::npos; start = lf + 1) {
        JsonValue v = parseJson(std::string_view(watch.received).substr(start, lf - start));
        if (v.member("event").asString() == "playback-restart") break;
        if (v.member("error").asString() == "success" && v.member("request_id").asInt() == 0) {
            ++replies;
        }
    }
    EXPECT_EQ(replies, 7);  // the log level, five observations, the loadfile
}

TEST_F(RealMpv, ARetiredSessionReportsNothingMore) {
    play(testsrc(30));
    watch.waitUntil([&] { return watch.count(PlayerEvent::PlaybackRestart) == 1; });
    generation = 2;
    thread.join();
    EXPECT_EQ(end, MpvSession::End::Retired);
    size_t seen;
    {
        std::lock_guard lock(watch.mu);
        seen = watch.events.size();
        EXPECT_EQ(watch.count(PlayerEvent::Exited), 0);
    }
    // Whatever mpv still says reaches a retired session only as bytes.
    session->handleLine(R"({"event":"playback-restart"})");
    std::lock_guard lock(watch.mu);
    EXPECT_EQ(watch.events.size(), seen);
}

}  // namespace
}  // namespace qv::player
