// The JSON-lines session against a scripted stream: what is written, how
// replies and events land in MpvProperties and the sink.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "native/windows/app/player/mpv_ipc.h"

namespace qv::player {
namespace {

class ScriptedStream : public MpvByteStream {
  public:
    std::deque<std::string> chunks;  // handed out one per read; "" reads as nothing yet
    bool closedAfterChunks = false;
    std::string written;
    bool failWrites = false;

    long readSome(char* buffer, size_t cap) override {
        if (chunks.empty()) return closedAfterChunks ? -1 : 0;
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
    bool writeAll(std::string_view bytes) override {
        if (failWrites) return false;
        written.append(bytes);
        return true;
    }
};

struct RecordingSink : MpvSessionSink {
    std::vector<PlayerEvent> events;
    std::vector<std::string> openErrors;
    std::vector<std::string> logLines;
    void event(PlayerEvent code) override { events.push_back(code); }
    void openError(std::string m) override { openErrors.push_back(std::move(m)); }
    void logLine(std::string t) override { logLines.push_back(std::move(t)); }
};

struct SessionFixture : ::testing::Test {
    ScriptedStream stream;
    MpvProperties props;
    RecordingSink sink;
    std::atomic<int32_t> generation{4};
    MpvSession session{stream, props, sink, generation, 4};
};

TEST_F(SessionFixture, StartupWritesLogLevelObservesAndLoadfileInOrder) {
    session.sendStartup("https://cdn.test/a b/\"x\".m3u8?k=\xe4\xb8\xad");
    EXPECT_EQ(stream.written,
              "{\"command\":[\"request_log_messages\",\"debug\"]}\n"
              "{\"command\":[\"observe_property\",10,\"pause\"]}\n"
              "{\"command\":[\"observe_property\",11,\"paused-for-cache\"]}\n"
              "{\"command\":[\"observe_property\",12,\"seeking\"]}\n"
              "{\"command\":[\"observe_property\",13,\"duration\"]}\n"
              "{\"command\":[\"observe_property\",14,\"eof-reached\"]}\n"
              "{\"command\":[\"loadfile\",\"https://cdn.test/a b/\\\"x\\\".m3u8?k=\xe4\xb8\xad\","
              "\"replace\"]}\n");
}

TEST_F(SessionFixture, CommandsOfARetiredGenerationAreNotWritten) {
    EXPECT_TRUE(session.send("{}", 4));
    EXPECT_TRUE(session.send("{}", -1));
    EXPECT_FALSE(session.send("{}", 3));
    generation = 5;
    EXPECT_FALSE(session.send("{}", 4));
    EXPECT_EQ(stream.written, "{}\n{}\n");
}

TEST_F(SessionFixture, AFailedWriteIsReportedAsNotSent) {
    stream.failWrites = true;
    EXPECT_FALSE(session.send("{}", 4));
    EXPECT_FALSE(session.send("{}", -1));
    EXPECT_EQ(stream.written, "");
}

TEST_F(SessionFixture, PollsAtMostEvery250Ms) {
    session.pollIfDue(1000);
    session.pollIfDue(1249);
    session.pollIfDue(1250);
    std::string one =
        "{\"command\":[\"get_property\",\"time-pos\"],\"request_id\":1}\n"
        "{\"command\":[\"get_property\",\"demuxer-cache-time\"],\"request_id\":2}\n"
        "{\"command\":[\"get_property\",\"cache-speed\"],\"request_id\":3}\n";
    EXPECT_EQ(stream.written, one + one);
}

TEST_F(SessionFixture, LinesSplitAcrossReadsAreHandledWhole) {
    stream.chunks = {"{\"event\":\"playback-re", "", "start\"}\n{\"event\":\"property-change\",",
                     "\"id\":13,\"name\":\"duration\",\"data\":12.5}\n{\"event\":\"pla"};
    EXPECT_TRUE(session.pump());
    EXPECT_TRUE(session.pump());
    EXPECT_EQ(sink.events, (std::vector<PlayerEvent>{PlayerEvent::PlaybackRestart,
                                                     PlayerEvent::PropertyChanged}));
    EXPECT_EQ(props.duration.load(), 12.5);
    stream.closedAfterChunks = true;
    EXPECT_FALSE(session.pump());
}

struct LineCase {
    const char* name;
    const char* line;
    std::vector<PlayerEvent> events;
    std::vector<std::string> openErrors;
    std::vector<std::string> logLines;
};

TEST_F(SessionFixture, EventsAndLogLines) {
    const LineCase cases[] = {
        {"playback restart",
         R"({"event":"playback-restart"})",
         {PlayerEvent::PlaybackRestart},
         {},
         {}},
        {"eof true",
         R"({"event":"property-change","id":14,"name":"eof-reached","data":true})",
         {PlayerEvent::EndOfFile},
         {},
         {}},
        {"eof false",
         R"({"event":"property-change","id":14,"name":"eof-reached","data":false})",
         {},
         {},
         {}},
        {"eof unavailable",
         R"({"event":"property-change","id":14,"name":"eof-reached"})",
         {},
         {},
         {}},
        {"unknown property",
         R"({"event":"property-change","id":20,"name":"volume","data":50})",
         {PlayerEvent::PropertyChanged},
         {},
         {}},
        {"end-file error",
         R"({"event":"end-file","reason":"error","file_error":"loading failed"})",
         {},
         {"loading failed"},
         {}},
        {"end-file blank error",
         R"({"event":"end-file","reason":"error","file_error":"  "})",
         {},
         {"无法打开视频"},
         {}},
        {"end-file no error text",
         R"({"event":"end-file","reason":"error"})",
         {},
         {"无法打开视频"},
         {}},
        {"end-file eof", R"({"event":"end-file","reason":"eof"})", {}, {}, {}},
        {"end-file stop", R"({"event":"end-file","reason":"stop"})", {}, {}, {}},
        {"end-file quit", R"({"event":"end-file","reason":"quit"})", {}, {}, {}},
        {"hls line at debug",
         R"({"event":"log-message","prefix":"ffmpeg/demuxer","level":"debug","text":"hls: Opening 'https://n.test/s1.ts' for reading\n"})",
         {},
         {},
         {"hls: Opening 'https://n.test/s1.ts' for reading\n"}},
        {"curl at info",
         R"({"event":"log-message","prefix":"curl","level":"info","text":"connected"})",
         {},
         {},
         {}},
        {"curl at error",
         R"({"event":"log-message","prefix":"curl","level":"error","text":"timeout"})",
         {},
         {},
         {"timeout"}},
        {"ffmpeg at warn",
         R"({"event":"log-message","prefix":"ffmpeg/video","level":"warn","text":"HTTP error 404 Not Found"})",
         {},
         {},
         {"HTTP error 404 Not Found"}},
        {"other log dropped unparsed",
         R"({"event":"log-message","prefix":"cplayer","level":"error","text":"oops"})",
         {},
         {},
         {}},
        {"not json", "event playback-restart", {}, {}, {}},
        {"reply without id", R"({"request_id":0,"error":"success"})", {}, {}, {}},
        {"other event", R"({"event":"file-loaded"})", {}, {}, {}},
        {"carriage return kept",
         "{\"event\":\"playback-restart\"}\r",
         {PlayerEvent::PlaybackRestart},
         {},
         {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        sink = RecordingSink();
        session.handleLine(c.line);
        EXPECT_EQ(sink.events, c.events);
        EXPECT_EQ(sink.openErrors, c.openErrors);
        EXPECT_EQ(sink.logLines, c.logLines);
    }
}

TEST_F(SessionFixture, ObservedPropertiesAndPollReplies) {
    session.handleLine(R"({"event":"property-change","id":10,"name":"pause","data":true})");
    session.handleLine(
        R"({"event":"property-change","id":11,"name":"paused-for-cache","data":true})");
    session.handleLine(R"({"event":"property-change","id":12,"name":"seeking","data":true})");
    session.handleLine(R"({"event":"property-change","id":13,"name":"duration","data":30.5})");
    session.handleLine(R"({"data":7.25,"request_id":1,"error":"success"})");
    session.handleLine(R"({"data":19.5,"request_id":2,"error":"success"})");
    session.handleLine(R"({"data":125000,"request_id":3,"error":"success"})");
    EXPECT_TRUE(props.paused.load());
    EXPECT_TRUE(props.pausedForCache.load());
    EXPECT_TRUE(props.seeking.load());
    EXPECT_EQ(props.duration.load(), 30.5);
    EXPECT_EQ(props.timePos.load(), 7.25);
    EXPECT_EQ(props.cacheTime.load(), 19.5);
    EXPECT_EQ(props.cacheSpeed.load(), 125000);

    // Unavailable values: the position stays, the buffer and speed read 0,
    // a duration without data stays.
    session.handleLine(R"({"request_id":1,"error":"property unavailable"})");
    session.handleLine(R"({"request_id":2,"error":"property unavailable"})");
    session.handleLine(R"({"request_id":3,"error":"property unavailable"})");
    session.handleLine(R"({"event":"property-change","id":13,"name":"duration"})");
    session.handleLine(R"({"event":"property-change","id":10,"name":"pause","data":false})");
    EXPECT_EQ(props.timePos.load(), 7.25);
    EXPECT_EQ(props.cacheTime.load(), 0);
    EXPECT_EQ(props.cacheSpeed.load(), 0);
    EXPECT_EQ(props.duration.load(), 30.5);
    EXPECT_FALSE(props.paused.load());
}

TEST_F(SessionFixture, ARetiredSessionHandlesNothing) {
    generation = 5;
    session.handleLine(R"({"event":"playback-restart"})");
    session.handleLine(R"({"data":7.25,"request_id":1,"error":"success"})");
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(props.timePos.load(), 0);
}

TEST_F(SessionFixture, RunReportsExitedWhenThePeerGoesAfterItsLastWords) {
    stream.chunks = {R"({"event":"end-file","reason":"error","file_error":"loading failed"})"
                     "\n"};
    stream.closedAfterChunks = true;
    MpvStopSignal stop;
    auto end = session.run(
        "https://a.test/v.mp4", stop, [] { return uint64_t{1000}; }, nullptr);
    EXPECT_EQ(end, MpvSession::End::PeerGone);
    EXPECT_EQ(sink.events, (std::vector<PlayerEvent>{PlayerEvent::Started, PlayerEvent::Exited}));
    EXPECT_EQ(sink.openErrors, std::vector<std::string>{"loading failed"});
}

TEST_F(SessionFixture, RunReportsExitedWhenTheProcessDies) {
    MpvStopSignal stop;
    int passes = 0;
    auto end = session.run(
        "https://a.test/v.mp4", stop, [] { return uint64_t{1000}; }, [&] { return ++passes < 3; });
    EXPECT_EQ(end, MpvSession::End::PeerGone);
    EXPECT_EQ(sink.events.back(), PlayerEvent::Exited);
}

TEST_F(SessionFixture, RunOfARetiredSessionPostsNothing) {
    MpvStopSignal stop;
    stop.stop();
    EXPECT_EQ(session.run(
                  "u", stop, [] { return uint64_t{0}; }, nullptr),
              MpvSession::End::Retired);
    generation = 9;
    MpvStopSignal stop2;
    EXPECT_EQ(session.run(
                  "u", stop2, [] { return uint64_t{0}; }, nullptr),
              MpvSession::End::Retired);
    EXPECT_TRUE(sink.events.empty());
    EXPECT_TRUE(stream.written.empty());
}

TEST(MpvCommands, Texts) {
    EXPECT_EQ(mpvSeekCommand(99), R"({"command":["seek",99.000,"absolute"]})");
    EXPECT_EQ(mpvSeekCommand(12.3456), R"({"command":["seek",12.346,"absolute"]})");
    EXPECT_EQ(mpvSetPropertyCommand("volume", "35"), R"({"command":["set_property","volume",35]})");
    EXPECT_EQ(formatMpvSpeed(1), "1");
    EXPECT_EQ(formatMpvSpeed(1.25), "1.25");
    EXPECT_EQ(formatMpvSpeed(0.5), "0.5");
    EXPECT_EQ(std::string(kMpvCyclePause), R"({"command":["cycle","pause"]})");
}

}  // namespace
}  // namespace qv::player
