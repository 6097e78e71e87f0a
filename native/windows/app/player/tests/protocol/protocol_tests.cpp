// The JSON-lines session against a scripted stream: what is written, how
// replies and events land in MpvProperties and the sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "native/windows/app/player/mpv_ipc.h"
#include "native/windows/app/player/tests/protocol/scripted_stream.h"

namespace qv::player {
namespace {

using mpvtest::kFirstFrame;
using mpvtest::kReply;
using mpvtest::RecordingSink;
using mpvtest::ScriptedStream;
using mpvtest::startupBytes;

// Drives one MpvSession by hand against a scripted stream, so queuing, writing, reading and timing
// can be checked without a real process or a second thread. Tests either call the steps singly
// (send, then flush; pump; handleLine) or let run() loop over them while the stream's clock moves
// on with each wait. Results are read from three places: the bytes in stream.written, the values
// in props and the reports in sink. The session is declared last because it is built from the
// other members and works on them, so they must be constructed before it and outlive it.
struct SessionFixture : ::testing::Test {
    ScriptedStream stream;
    MpvProperties props;
    RecordingSink sink;
    // The session below is built for generation 4. Tests retire it by storing another number here,
    // which the session notices on its next call.
    std::atomic<int32_t> generation{4};
    MpvSession session{stream, props, sink, generation, 4};
};

TEST_F(SessionFixture, StartupWritesLogLevelObservesAndLoadfileInOrder) {
    // The URL holds a space, quotes and UTF-8 bytes: the quotes must come out escaped for JSON,
    // while the space and the multi-byte character pass through unchanged.
    session.sendStartup("https://cdn.test/a b/\"x\".m3u8?k=\xe4\xb8\xad");
    EXPECT_EQ(stream.written, "");  // queued for the session's own thread
    EXPECT_TRUE(session.flush(stream.now));
    // The observers come before loadfile, so changes caused by the load are already being watched.
    // The ids 10 to 14 are the ones mpv's property-change events carry back in the tests below.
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
    // A generation of -1 is accepted without matching the session's 4, whereas 3 in the next call
    // is refused.
    EXPECT_TRUE(session.send("{}", -1));
    EXPECT_FALSE(session.send("{}", 3));
    generation = 5;
    EXPECT_FALSE(session.send("{}", 4));
    // Retirement stops new commands but does not empty the queue: the two accepted before the
    // generation moved to 5 are still written, each with a line feed that the session adds.
    EXPECT_TRUE(session.flush(stream.now));
    EXPECT_EQ(stream.written, "{}\n{}\n");
}

// A write that fails means the pipe is gone: the start fails, nothing is
// written, and the ended session takes no more commands.
TEST_F(SessionFixture, AFailedWriteIsReportedAsNotSent) {
    stream.failWrites = true;
    // Sending only queues, so it succeeds even on a broken pipe; the failure first shows when
    // flush tries to write.
    EXPECT_TRUE(session.send("{}", 4));
    EXPECT_FALSE(session.flush(stream.now));
    MpvStopSignal stop;
    EXPECT_EQ(session.run("https://a.test/v.mp4", stop, stream.clock(), nullptr),
              MpvSession::End::PeerGone);
    // No Started comes first: that report needs a first flush that did not fail.
    EXPECT_EQ(sink.events, std::vector<PlayerEvent>{PlayerEvent::StartFailed});
    EXPECT_FALSE(session.send("{}", -1));
    EXPECT_EQ(stream.written, "");
}

TEST_F(SessionFixture, PollsAtMostEvery250Ms) {
    // The poll at 1000 is due, 1249 is 249 ms later and too early, and 1250 is exactly 250 ms
    // later and due again. That makes two batches from three calls.
    for (uint64_t t : {1000, 1249, 1250}) {
        session.pollIfDue(t);
        session.flush(t);
    }
    std::string one =
        "{\"command\":[\"get_property\",\"time-pos\"],\"request_id\":1}\n"
        "{\"command\":[\"get_property\",\"demuxer-cache-time\"],\"request_id\":2}\n"
        "{\"command\":[\"get_property\",\"cache-speed\"],\"request_id\":3}\n";
    // Both batches carry the same request ids 1 to 3. The ids name the property asked for, not the
    // single request, so a reply can be matched without remembering which poll it belongs to.
    EXPECT_EQ(stream.written, one + one);
}

TEST_F(SessionFixture, LinesSplitAcrossReadsAreHandledWhole) {
    // The empty chunk reads as "nothing yet" in the middle of a word, so the half line has to
    // survive until more bytes come. The last chunk leaves another unfinished line behind.
    stream.chunks = {"{\"event\":\"playback-re", "", "start\"}\n{\"event\":\"property-change\",",
                     "\"id\":13,\"name\":\"duration\",\"data\":12.5}\n{\"event\":\"pla"};
    EXPECT_TRUE(session.pump());
    EXPECT_TRUE(session.pump());
    // Two events from three line beginnings: the tail without a line feed has not been handled.
    EXPECT_EQ(sink.events, (std::vector<PlayerEvent>{PlayerEvent::PlaybackRestart,
                                                     PlayerEvent::PropertyChanged}));
    EXPECT_EQ(props.duration.load(), 12.5);
    stream.closedAfterChunks = true;
    // With no chunks left and the stream marked closed, the read returns -1, which pump passes on
    // as false. An empty but open stream gave true above.
    EXPECT_FALSE(session.pump());
}

// One input line and the complete output expected from it. An empty list means that nothing of
// that kind may be reported, so each row also checks for stray reports.
struct LineCase {
    const char* name;
    const char* line;
    std::vector<PlayerEvent> events;
    std::vector<std::string> openErrors;
    std::vector<std::string> logLines;
};

TEST_F(SessionFixture, EventsAndLogLines) {
    // The rows fix the choices handleLine makes. Only a true eof-reached gives EndOfFile, and
    // false or missing data gives no event, not even PropertyChanged. An end-file line gives an
    // open error for the reason "error" alone, with a fixed text when file_error is blank or
    // absent. For log lines prefix and level both count: curl passes at error but not at info, and
    // cplayer is dropped even at error.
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
        // Assigned in place, because the session keeps reporting to this same object; only the
        // recorded lists are cleared.
        sink = RecordingSink();
        // Without this, a report still waiting from an earlier row could swallow the same event in
        // a later one.
        props.reportsWaiting = 0;  // the UI took every earlier report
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
    // Poll replies do not name their property. The request id alone says where the number goes: 1
    // is the position, 2 the end of the buffer, 3 the cache speed.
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
    // From here the session's 4 no longer matches, so both an event and a poll reply must be
    // dropped: the sink stays empty and the position keeps its initial 0.
    generation = 5;
    session.handleLine(R"({"event":"playback-restart"})");
    session.handleLine(R"({"data":7.25,"request_id":1,"error":"success"})");
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(props.timePos.load(), 0);
}

TEST_F(SessionFixture, RunReportsExitedWhenThePeerGoesAfterItsLastWords) {
    stream.chunks = {R"({"event":"end-file","reason":"error","file_error":"loading failed"})"
                     "\n"};
    // The stream hands out its chunk before it reports the close, so the error line must be
    // handled before the session ends.
    stream.closedAfterChunks = true;
    MpvStopSignal stop;
    auto end = session.run("https://a.test/v.mp4", stop, stream.clock(), nullptr);
    EXPECT_EQ(end, MpvSession::End::PeerGone);
    // Losing the peer after the start-up went out is Exited, even though mpv never replied to a
    // command; StartFailed is kept for a start that did not get that far or was left unanswered.
    EXPECT_EQ(sink.events, (std::vector<PlayerEvent>{PlayerEvent::Started, PlayerEvent::Exited}));
    EXPECT_EQ(sink.openErrors, std::vector<std::string>{"loading failed"});
}

TEST_F(SessionFixture, RunReportsExitedWhenTheProcessDies) {
    MpvStopSignal stop;
    int passes = 0;
    // The callback answers true on its first two calls and false on the third. The stream stays
    // open and silent, so this answer is what ends the run.
    auto end =
        session.run("https://a.test/v.mp4", stop, stream.clock(), [&] { return ++passes < 3; });
    EXPECT_EQ(end, MpvSession::End::PeerGone);
    EXPECT_EQ(sink.events.back(), PlayerEvent::Exited);
}

TEST_F(SessionFixture, RunOfARetiredSessionPostsNothing) {
    MpvStopSignal stop;
    // Stopped before run begins, so not even the start-up lines may be written.
    stop.stop();
    EXPECT_EQ(session.run("u", stop, stream.clock(), nullptr), MpvSession::End::Retired);
    generation = 9;
    // A fresh signal that nobody stops, so the changed generation alone has to end the second run.
    MpvStopSignal stop2;
    EXPECT_EQ(session.run("u", stop2, stream.clock(), nullptr), MpvSession::End::Retired);
    EXPECT_TRUE(sink.events.empty());
    EXPECT_TRUE(stream.written.empty());
}

// A peer that stops answering, reading or playing ends the session after a
// bounded wait on the session's clock, with the report the player shows.
TEST_F(SessionFixture, APeerThatGoesQuietEndsTheSessionInBoundedTime) {
    struct Case {
        const char* name;
        std::multimap<uint64_t, std::string> peer;  // what mpv says, and when
        size_t reads;                               // what mpv reads (SIZE_MAX: all)
        bool holds;                                 // what it takes never arrives
        MpvSession::End end;
        // Started only tells that the first flush did not fail; it is posted even when mpv takes
        // no byte. What follows depends on the end: a missing answer or a stuck write before any
        // reply gives StartFailed, a stuck write after a reply gives Exited, and a missing first
        // frame gives no further event but an open error.
        std::vector<PlayerEvent> events;
        std::vector<std::string> openErrors;
        uint64_t endsAt;  // on the clock, which starts at 1000
    } cases[] = {
        {"never answers",
         {},
         SIZE_MAX,
         false,
         MpvSession::End::NoAnswer,
         {PlayerEvent::Started, PlayerEvent::StartFailed},
         {},
         1000 + MpvSession::kAnswerWaitMs},
        {"answers too late",
         {{11001, kReply}},
         SIZE_MAX,
         false,
         MpvSession::End::NoAnswer,
         {PlayerEvent::Started, PlayerEvent::StartFailed},
         {},
         1000 + MpvSession::kAnswerWaitMs},
        {"answers just in time, never plays",
         {{10999, kReply}},
         SIZE_MAX,
         false,
         MpvSession::End::NoFirstFrame,
         {PlayerEvent::Started},
         {kFirstFrameTimeout},
         1000 + MpvSession::kFirstFrameWaitMs},
        {"answers, never plays",
         {{1020, kReply}},
         SIZE_MAX,
         false,
         MpvSession::End::NoFirstFrame,
         {PlayerEvent::Started},
         {kFirstFrameTimeout},
         1000 + MpvSession::kFirstFrameWaitMs},
        // The start-up lines go through; the first poll (right after them)
        // finds mpv not reading.
        {"stops reading after the start-up",
         {{1020, kReply}, {1030, kFirstFrame}},
         1,
         false,
         MpvSession::End::WriteStuck,
         {PlayerEvent::Started, PlayerEvent::PlaybackRestart, PlayerEvent::Exited},
         {},
         1000 + MpvSession::kWriteStallMs},
        {"a pipe write that never ends",
         {{1020, kReply}, {1030, kFirstFrame}},
         SIZE_MAX,
         true,
         MpvSession::End::WriteStuck,
         {PlayerEvent::Started, PlayerEvent::PlaybackRestart, PlayerEvent::Exited},
         {},
         1000 + MpvSession::kWriteStallMs},
        {"reads nothing at all",
         {},
         0,
         false,
         MpvSession::End::WriteStuck,
         {PlayerEvent::Started, PlayerEvent::StartFailed},
         {},
         1000 + MpvSession::kWriteStallMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedStream peer;
        // 0 reads nothing; 1 reads the start-up lines and then nothing.
        peer.later = c.peer;
        // The start-up length is measured by a separate session on its own stream, so the limit
        // falls exactly behind the last start-up line and follows any change to those commands.
        peer.room = c.reads == 1 ? startupBytes("https://a.test/v.m3u8") : c.reads;
        // With this set the stream takes the bytes but keeps counting them as pending. A session
        // that looked only at accepted bytes would miss that nothing arrives.
        peer.holdWrites = c.holds;
        RecordingSink reports;
        MpvProperties values;
        // Each row needs its own session, stream and sink, since an ended session takes no more
        // commands and the clock must start at 1000 again. Only the generation is shared, and it
        // stays 4.
        MpvSession s(peer, values, reports, generation, 4);
        MpvStopSignal stop;
        EXPECT_EQ(s.run("https://a.test/v.m3u8", stop, peer.clock(), nullptr), c.end);
        EXPECT_EQ(reports.events, c.events);
        EXPECT_EQ(reports.openErrors, c.openErrors);
        // The wait is bounded, and its end comes on time, not a pass later.
        EXPECT_GE(peer.now, c.endsAt);
        // The wait before the deadline has to be cut to the time left. A full poll interval
        // started just before it would overshoot.
        EXPECT_LT(peer.now, c.endsAt + MpvSession::kPollEveryMs);
        // Nothing but waits on the stream: no pass ran without one.
        for (int w : peer.waits) EXPECT_GE(w, 1);
    }
}

TEST_F(SessionFixture, APeerThatAnswersAndPlaysKeepsTheSession) {
    stream.later = {{1020, kReply}, {5000, kFirstFrame}};
    stream.room = SIZE_MAX;
    MpvStopSignal stop;
    // mpv reads slowly: a few bytes per wait still count as reading.
    stream.onWait = [&] {
        // The first wait that ends past 2000 cuts the room from unlimited to 0, and each later one
        // adds 8 bytes. Lines then leave in small pieces, and each piece taken has to restart the
        // stall timer.
        if (stream.now > 2000) stream.room = stream.room == SIZE_MAX ? 0 : stream.room + 8;
    };
    // The stream stays open and stop is not called, so this limit is what ends the run. It lies at
    // four times the first-frame wait, well after a wrongly running deadline would have struck.
    auto alive = [&] { return stream.now < 1000 + 4 * MpvSession::kFirstFrameWaitMs; };
    EXPECT_EQ(session.run("https://a.test/v.m3u8", stop, stream.clock(), alive),
              MpvSession::End::PeerGone);
    EXPECT_EQ(sink.events,
              (std::vector<PlayerEvent>{PlayerEvent::Started, PlayerEvent::PlaybackRestart,
                                        PlayerEvent::Exited}));
    EXPECT_TRUE(sink.openErrors.empty());
    EXPECT_TRUE(session.answered());
    EXPECT_TRUE(session.firstFrameShown());
}

// Whatever mpv does, a command from the UI returns at once; while mpv does
// not read, the queue behind it stays bounded and polls do not pile up.
TEST_F(SessionFixture, CommandsWhileMpvDoesNotReadAreBoundedAndNeverWait) {
    stream.later = {{1020, kReply}, {1030, kFirstFrame}};
    const size_t startup = startupBytes("https://a.test/v.m3u8");
    stream.room = startup;  // the start-up lines, then nothing
    // Over 4,000 bytes per command fill the queue within few waits, so refusals come before the
    // stall ends the run.
    const std::string command = mpvSetPropertyCommand("volume", std::string(4000, '7'));
    size_t queued = 0, refused = 0;
    // Plays the UI thread: ten commands are sent during each wait, and each is counted as accepted
    // or refused.
    stream.onWait = [&] {
        for (int i = 0; i < 10; ++i) (session.send(command) ? queued : refused) += 1;
    };
    MpvStopSignal stop;
    EXPECT_EQ(session.run("https://a.test/v.m3u8", stop, stream.clock(), nullptr),
              MpvSession::End::WriteStuck);
    // The extra byte is the line feed. Since nothing after the start-up lines is written, every
    // accepted command is still in the queue, so their sum can be held against the queue's limit.
    EXPECT_LE(queued * (command.size() + 1), MpvSession::kMaxQueuedBytes);
    EXPECT_GT(refused, 0u);
    EXPECT_EQ(stream.written.size(), startup);
    EXPECT_GT(stream.wakes, 0);  // each queued command woke the session
    // The session is over: later commands are refused at once.
    EXPECT_FALSE(session.send(kMpvCyclePause));
}

TEST_F(SessionFixture, StopEndsTheWaitInProgress) {
    MpvStopSignal stop;
    stream.onWait = [&] { stop.stop(); };
    EXPECT_EQ(session.run("https://a.test/v.m3u8", stop, stream.clock(), nullptr),
              MpvSession::End::Retired);
    // The wake the session installed reached the stream.
    EXPECT_GE(stream.wakes, 1);
    // A retired session ends silently, with neither Exited nor StartFailed, since the stop came
    // from the player's side.
    EXPECT_EQ(sink.events, std::vector<PlayerEvent>{PlayerEvent::Started});
}

// mpv talking without end still leaves each pass time for the stop.
TEST_F(SessionFixture, AnEndlessTalkerStillLeavesTimeToStop) {
    // Every read returns a full line, so a pump that read until nothing was left would not return.
    // It has to give up after a bounded amount for the wait, and with it the stop, to be reached.
    stream.endless = R"({"event":"property-change","id":12,"name":"seeking","data":true})"
                     "\n";
    MpvStopSignal stop;
    stream.onWait = [&] { stop.stop(); };
    EXPECT_EQ(session.run("https://a.test/v.m3u8", stop, stream.clock(), nullptr),
              MpvSession::End::Retired);
    EXPECT_EQ(stream.waits.size(), 1u);
    // Many changes were read in that pass, but nobody took the first report, so the rest add no
    // post.
    EXPECT_EQ(sink.count(PlayerEvent::PropertyChanged), 1);
}

TEST_F(SessionFixture, AnOverlongLineIsDroppedAndTheNextOneCounts) {
    // Only the beginning of the line; the filler, the closing quote and the brace are added per
    // row to reach the exact length.
    const std::string padded = R"({"event":"end-file","reason":"error","file_error":")";
    struct Case {
        const char* name;
        size_t length;  // of the whole line, without its line feed
        bool kept;
    } cases[] = {
        {"at the limit", MpvSession::kMaxLineBytes, true},
        {"one byte over", MpvSession::kMaxLineBytes + 1, false},
        {"a megabyte", 1 << 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink = RecordingSink();
        props.reportsWaiting = 0;
        // The 2 stands for the closing quote and brace, so prefix, filler and ending add up to
        // c.length.
        std::string line = padded + std::string(c.length - padded.size() - 2, 'x') + "\"}";
        ASSERT_EQ(line.size(), c.length);
        // In reads of 4 KiB, the line feed in its own read after it.
        for (size_t at = 0; at < line.size(); at += MpvSession::kReadChunk) {
            stream.chunks.push_back(line.substr(at, MpvSession::kReadChunk));
        }
        // The line feed ends the long line and the next line follows in the same read, which
        // checks that dropping stops exactly at the line feed.
        stream.chunks.push_back("\n{\"event\":\"playback-restart\"}\n");
        size_t most = 0;
        while (!stream.chunks.empty()) {
            ASSERT_TRUE(session.pump());
            // The highest fill seen after any pump. For the megabyte row it must stay within the
            // limit as well, so excess bytes are discarded while they arrive and not when the line
            // ends.
            most = std::max(most, session.partialLineBytes());
        }
        EXPECT_LE(most, MpvSession::kMaxLineBytes);
        // A line that is too long is dropped whole: no shortened error text may be reported.
        EXPECT_EQ(sink.openErrors.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(sink.events, std::vector<PlayerEvent>{PlayerEvent::PlaybackRestart});
        EXPECT_EQ(session.partialLineBytes(), 0u);
    }
}

// Numbers mpv sends are used only when a file could have them.
TEST_F(SessionFixture, OnlyUsableNumbersAreStored) {
    struct Case {
        const char* data;
        bool position;  // stored as time-pos and duration
        double buffer;  // demuxer-cache-time stored
        double speed;   // cache-speed stored
    } cases[] = {
        {"12.5", true, 12.5, 12.5}, {"-0.04", true, -0.04, 0},  // mpv's own slightly negative start
        {"0", true, 0, 0},          {"1e300", false, 0, 0},    {"-1e300", false, 0, 0},
        {"1e400", false, 0, 0},  // overflows to infinity
        {"-1e400", false, 0, 0},    {"\"12\"", false, 0, 0},   {"true", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        // Starting values that differ from 0, so a kept value can be told from a stored 0: the row
        // "0" must turn 7 into 0, while "1e300" must leave 7.
        props.timePos = 7;
        props.duration = 30;
        // The text is pasted in as raw JSON, so "12" in quotes arrives as a string and true as a
        // boolean. Neither is converted to a number.
        session.handleLine(std::string(R"({"request_id":1,"error":"success","data":)") + c.data +
                           "}");
        session.handleLine(std::string(R"({"request_id":2,"error":"success","data":)") + c.data +
                           "}");
        session.handleLine(std::string(R"({"request_id":3,"error":"success","data":)") + c.data +
                           "}");
        // This event carries no id, so the duration has to be recognised by its name.
        session.handleLine(std::string(R"({"event":"property-change","name":"duration","data":)") +
                           c.data + "}");
        const double want = c.position ? std::atof(c.data) : 0;
        EXPECT_EQ(props.timePos.load(), c.position ? want : 7);
        // Duration is stricter than position. For -0.04 the position and the buffer take -0.04,
        // the duration stays at 30 and the speed reads 0.
        EXPECT_EQ(props.duration.load(), c.position && want >= 0 ? want : 30);
        EXPECT_EQ(props.cacheTime.load(), c.buffer);
        EXPECT_EQ(props.cacheSpeed.load(), c.speed);
    }
}

// 20,000 property changes are one post while the UI has not taken it; the
// first frame and the end always get through, once per burst.
TEST_F(SessionFixture, ABurstOfReportsIsOnePostUntilTheUiTakesIt) {
    std::string burst;
    // Odd rounds send true and even ones false. The last is round 19999, so the value left at the
    // end must be true.
    for (int i = 0; i < 20000; ++i) {
        burst += std::string(R"({"event":"property-change","id":11,"name":"paused-for-cache",)") +
                 (i % 2 ? R"("data":true})" : R"("data":false})") + "\n";
    }
    std::string ends;
    for (int i = 0; i < 100; ++i) {
        ends += R"({"event":"property-change","id":14,"name":"eof-reached","data":true})"
                "\n";
    }
    stream.chunks = {burst, kFirstFrame, kFirstFrame, ends, kFirstFrame, ends};
    while (!stream.chunks.empty()) ASSERT_TRUE(session.pump());
    // Repeats in a row collapse to one post: two first frames give one, a hundred ends give one.
    // Switching between the two lets the other through again although the UI has taken nothing, so
    // the UI sees restart, end, restart, end in the right order.
    EXPECT_EQ(sink.events,
              (std::vector<PlayerEvent>{PlayerEvent::PropertyChanged, PlayerEvent::PlaybackRestart,
                                        PlayerEvent::EndOfFile, PlayerEvent::PlaybackRestart,
                                        PlayerEvent::EndOfFile}));
    EXPECT_TRUE(props.pausedForCache.load());  // the last change's value is in the atomics

    // Once the UI took it, the next change is posted again.
    mpvReportTaken(props, PlayerEvent::PropertyChanged);
    session.handleLine(R"({"event":"property-change","id":10,"name":"pause","data":true})");
    session.handleLine(R"({"event":"property-change","id":10,"name":"pause","data":false})");
    // One from the burst and one from the pair above: the second change finds the first one's
    // report still waiting.
    EXPECT_EQ(sink.count(PlayerEvent::PropertyChanged), 2);

    // A post that could not be made is tried again with the next change.
    sink.refuse = true;
    // Taken first, so that the next change really attempts a post. The sink refuses it, and the
    // session must not count it as waiting, or later changes would be held back for a report that
    // does not exist.
    mpvReportTaken(props, PlayerEvent::PropertyChanged);
    session.handleLine(R"({"event":"property-change","id":10,"name":"pause","data":true})");
    sink.refuse = false;
    session.handleLine(R"({"event":"property-change","id":10,"name":"pause","data":false})");
    EXPECT_EQ(sink.count(PlayerEvent::PropertyChanged), 3);
}

TEST(MpvCommands, Texts) {
    EXPECT_EQ(mpvSeekCommand(99), R"({"command":["seek",99.000,"absolute"]})");
    // Seconds are written with three decimals and rounded, so 12.3456 becomes 12.346 and a whole
    // 99 becomes 99.000.
    EXPECT_EQ(mpvSeekCommand(12.3456), R"({"command":["seek",12.346,"absolute"]})");
    // The value goes in without quotes, so callers must pass text that is already valid JSON. The
    // command has no line feed; the session adds it when sending.
    EXPECT_EQ(mpvSetPropertyCommand("volume", "35"), R"({"command":["set_property","volume",35]})");
    EXPECT_EQ(formatMpvSpeed(1), "1");
    EXPECT_EQ(formatMpvSpeed(1.25), "1.25");
    EXPECT_EQ(formatMpvSpeed(0.5), "0.5");
    EXPECT_EQ(std::string(kMpvCyclePause), R"({"command":["cycle","pause"]})");
}

}  // namespace
}  // namespace qv::player
