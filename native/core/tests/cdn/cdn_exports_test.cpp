// The six qv_cdn_ functions as the player calls them: null texts, the
// difference between "no node to abandon" (null) and "switch, node unknown"
// (""), results released with qv_free, and the watch's clock.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "internal/cdn/process_watch.h"
#include "native/core/qv_core.h"

namespace {

using namespace std::chrono_literals;

std::atomic<int64_t> fakeMs{0};
std::atomic<int> clockReads{0};
qv::cdn::Time fakeNow() {
    ++clockReads;
    return std::chrono::milliseconds(fakeMs.load());
}

// Takes ownership of a result: nullopt for null.
std::optional<std::string> take(char* p) {
    if (p == nullptr) return std::nullopt;
    std::string s(p);
    qv_free(p);
    return s;
}

class CdnExports : public testing::Test {
  protected:
    void SetUp() override {
        fakeMs = 0;
        qv::cdn::setProcessClock(&fakeNow);
        qv_cdn_load("", "", "", 0);
    }
    void TearDown() override {
        qv_cdn_load("", "", "", 0);
        qv::cdn::setProcessClock(nullptr);
    }
};

TEST_F(CdnExports, NullTextsReadAsEmpty) {
    qv_cdn_load(nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(qv_cdn_segment(nullptr), 0);
    EXPECT_EQ(take(qv_cdn_failure(nullptr)), std::nullopt);
    int switchable = 7;
    EXPECT_EQ(take(qv_cdn_reason(nullptr, &switchable)), "");
    EXPECT_EQ(switchable, 0);
    EXPECT_EQ(take(qv_cdn_poll(0, 0, 0, 0, 0, 0, 0)), std::nullopt);
}

TEST_F(CdnExports, ReasonWithoutSwitchablePointer) {
    qv_cdn_load("1:812:0:3", "https://e.test/v/index.m3u8", "hls", 1080);
    EXPECT_EQ(take(qv_cdn_reason("loading failed", nullptr)), "媒体加载失败");
    int switchable = 0;
    EXPECT_EQ(take(qv_cdn_reason("Loading failed", &switchable)), "媒体加载失败");
    EXPECT_EQ(switchable, 1);
}

TEST_F(CdnExports, SegmentFailureNamesTheNode) {
    qv_cdn_load("1:812:0:3", "https://e.test/v/index.m3u8", "", 1080);
    EXPECT_EQ(
        qv_cdn_segment("[ffmpeg/demuxer] hls: Opening 'https://cdn-2.e.test/s/1.ts' for reading"),
        0);
    EXPECT_EQ(qv_cdn_segment("[ffmpeg/demuxer] hls: Failed to open segment 4 of playlist 0"), 1);
    EXPECT_EQ(take(qv_cdn_failure("segment failed")), "63646e2d322e652e74657374");
    EXPECT_EQ(take(qv_cdn_failure("segment failed")), std::nullopt);
    qv_cdn_loaded(1);
    EXPECT_EQ(take(qv_cdn_failure("segment failed")), "63646e2d322e652e74657374");
}

TEST_F(CdnExports, UnknownNodeIsAnEmptyTextNotNull) {
    qv_cdn_load("1:812:0:3", "https://e.test/v/index.m3u8", "", 1080);
    char* first = qv_cdn_failure("loading failed");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "");
    qv_free(first);
    EXPECT_EQ(qv_cdn_failure("loading failed"), nullptr);
}

// One reading of the clock per call, so a call judges at one instant.
TEST_F(CdnExports, EachCallReadsTheClockOnce) {
    struct Case {
        const char* name;
        void (*call)();
        int wantReads;
    };
    const Case cases[] = {
        {"load", [] { qv_cdn_load("2:812:0:3", "https://e.test/v/index.m3u8", "", 720); }, 1},
        {"segment", [] { qv_cdn_segment("hls: Opening 'https://n1.test/a.ts' for reading"); }, 1},
        {"reason", [] { qv_free(qv_cdn_reason("connection reset", nullptr)); }, 1},
        {"poll", [] { qv_free(qv_cdn_poll(10, 100, 0.5, 1 << 20, 0, 0, 0)); }, 1},
        {"failure", [] { qv_free(qv_cdn_failure("Decoder init failed")); }, 1},
        {"loaded", [] { qv_cdn_loaded(1); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clockReads = 0;
        c.call();
        EXPECT_EQ(clockReads.load(), c.wantReads);
    }
}

TEST_F(CdnExports, PollJudgesOnTheClock) {
    qv_cdn_load("2:812:0:3", "https://e.test/v/index.m3u8", "", 720);
    qv_cdn_segment("hls: Opening 'https://n1.test/a.ts' for reading");
    for (int s = 1; s <= 7; ++s) {
        fakeMs = s * 1000;
        EXPECT_EQ(take(qv_cdn_poll(10, 100, 0.5, 1 << 20, 0, 0, 0)), std::nullopt) << s;
    }
    fakeMs = 8000;
    EXPECT_EQ(take(qv_cdn_poll(10, 100, 0.5, 1 << 20, 0, 0, 0)), "6e312e74657374");
    fakeMs = 8500;
    EXPECT_EQ(take(qv_cdn_poll(10, 100, 0.5, 1 << 20, 0, 0, 1)), std::nullopt);
}

TEST_F(CdnExports, ClosingThePlayerTurnsJudgingOff) {
    qv_cdn_load("3:812:0:3", "https://e.test/v/index.m3u8", "", 1080);
    qv_cdn_segment("hls: Opening 'https://n1.test/a.ts' for reading");
    qv_cdn_load("", "", "", 0);
    int switchable = 1;
    EXPECT_EQ(take(qv_cdn_reason("loading failed", &switchable)), "媒体加载失败");
    EXPECT_EQ(switchable, 0);
    EXPECT_EQ(take(qv_cdn_failure("loading failed")), std::nullopt);
    for (int s = 1; s <= 9; ++s) {
        fakeMs = s * 1000;
        EXPECT_EQ(take(qv_cdn_poll(10, 100, 0, 0, 0, 0, 0)), std::nullopt) << s;
    }
}

}  // namespace
